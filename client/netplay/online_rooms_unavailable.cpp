// Online rooms in a build without the WebRTC backend: there are none.
#include "client/netplay/online_rooms.hpp"

namespace pelmora::client {

bool onlineRoomsAvailable() { return false; }

std::unique_ptr<net::Listener> openOnlineRoomListener(net::ServerClient&, const std::vector<std::string>&) {
    return nullptr;
}

std::unique_ptr<net::Connection> connectOnlineRoom(net::ServerClient&, const std::string&, const std::vector<std::string>&,
                                                   float) {
    return nullptr;
}

}  // namespace pelmora::client
