// Online rooms: a hosted game's players and a joining client's link reach the room's host over WebRTC,
// with the signals relayed by the game server. A build without the WebRTC backend has no online rooms:
// the server link still serves accounts, profiles, leaderboards and room lists, hosted games stay on
// the LAN and a join by the server fails at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/connection.hpp"
#include "net/server_client.hpp"

namespace pelmora::client {

// False in a build without the WebRTC backend.
bool onlineRoomsAvailable();

// The listener that takes the players of an online room (or a joining client's standby for a host
// migration), over the server link. Null without online rooms.
std::unique_ptr<net::Listener> openOnlineRoomListener(net::ServerClient& server, const std::vector<std::string>& iceServers);

// A connection to the host of the online room `code`, over the server link. Null without online rooms.
std::unique_ptr<net::Connection> connectOnlineRoom(net::ServerClient& server, const std::string& code,
                                                   const std::vector<std::string>& iceServers, float timeoutSeconds);

}  // namespace pelmora::client
