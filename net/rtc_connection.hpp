// The message connection of online play: whole messages over one WebRTC data channel. The outgoing
// form connects to a peer id through its own signalling channel; the listener hands out the answering
// form (net/rtc_listener.hpp).
#pragma once

#include "net/connection.hpp"
#include "net/signaling.hpp"

#include <memory>
#include <string>
#include <vector>

namespace pelmora::net {

class Peer;

// Opens a connection to remoteId over signaling, with the ICE servers of the URLs (a URL that does not
// parse is skipped with a log line) and a connect time-out in seconds. Throws std::exception when the
// peer connection or its data channel cannot be made.
std::unique_ptr<Connection> openRtcConnection(std::shared_ptr<SignalingChannel> signaling, std::string remoteId,
                                              const std::vector<std::string>& iceUrls, float timeoutSeconds);

// The answering form, for the listener: the Peer's data channel is open; the listener keeps routing
// its signals.
std::unique_ptr<Connection> makeAnsweringRtcConnection(std::shared_ptr<Peer> peer,
                                                       std::shared_ptr<SignalingChannel> signaling);

// Messages that send queues while the channel is not open, at most.
inline constexpr std::size_t kRtcPendingLimit = 4u << 20;

}  // namespace pelmora::net
