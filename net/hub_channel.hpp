// The signalling relay over the server link (a SignalingChannel whose signals travel as Signal
// messages through the server client's Hub) and the room connection, which joins an online room on the
// server and then carries its messages over a WebRTC connection to the room's host.
#pragma once

#include "net/connection.hpp"
#include "net/server_client.hpp"
#include "net/signaling.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelmora::net {

// A listening-side channel over the client's Hub, for an RtcListener: the host of an online room and
// a joining client's standby listener.
std::shared_ptr<SignalingChannel> makeHubChannel(ServerClient& client);
// A channel of either side over a Hub; a room connection makes its connecting-side channel so.
std::shared_ptr<SignalingChannel> makeHubChannel(std::shared_ptr<ServerClient::Hub> hub, bool connecting);

// What a room connection opens once the host's peer id is known, over its own connecting-side channel.
using RoomLinkOpener = std::function<std::unique_ptr<Connection>(
    std::shared_ptr<SignalingChannel> channel, const std::string& hostPeerId,
    const std::vector<std::string>& iceServers, float timeoutSeconds)>;

// A connection to the host of an online room (a code that normalises is kept normalised): it asks the
// server to join once signed in, waits for the host's peer id, then opens the link to it with `open`;
// messages sent before that wait. Never fails and does no I/O here; the time-out, on the nowSeconds
// clock, bounds the waiting for the host's peer id and what is left of it (at least 1 s) goes to the
// link. An opener that throws closes the connection with reason 2.
std::unique_ptr<Connection> connectRoom(ServerClient& client, const std::string& roomCode,
                                        const std::vector<std::string>& iceServers, float timeoutSeconds,
                                        RoomLinkOpener open);
// The same over a WebRTC connection (openRtcConnection), as online play uses it.
std::unique_ptr<Connection> connectRoom(ServerClient& client, const std::string& roomCode,
                                        const std::vector<std::string>& iceServers, float timeoutSeconds);

}  // namespace pelmora::net
