// Online rooms over the WebRTC backend: the host's listener and the joining client's link, signalled
// through the game server.
#include "client/netplay/online_rooms.hpp"

#include "net/hub_channel.hpp"
#include "net/rtc_listener.hpp"

namespace pelmora::client {

bool onlineRoomsAvailable() { return true; }

std::unique_ptr<net::Listener> openOnlineRoomListener(net::ServerClient& server, const std::vector<std::string>& iceServers) {
    return std::make_unique<net::RtcListener>(net::makeHubChannel(server), iceServers);
}

std::unique_ptr<net::Connection> connectOnlineRoom(net::ServerClient& server, const std::string& code,
                                                   const std::vector<std::string>& iceServers, float timeoutSeconds) {
    return net::connectRoom(server, code, iceServers, timeoutSeconds);
}

}  // namespace pelmora::client
