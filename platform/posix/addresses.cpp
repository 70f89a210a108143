// POSIX local interface listing (getifaddrs).
#include "platform/address.hpp"
#include "platform/posix/socket_address.hpp"
#include "platform/sockets.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace pelmora::platform {

// Walks the list from getifaddrs once and copies the matching IPv4 entries into a vector, using
// toAddress for the text. A failed query gives an empty vector, just like a machine without such
// interfaces.
std::vector<InterfaceAddress> localIpv4Addresses() {
    initNetworking();
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test comes first. The
        // family test is what makes the cast to sockaddr_in below valid.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        InterfaceAddress item;
        item.address = toAddress(*reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)).host;
        // The flag decides what the field means: on a point-to-point link the same storage holds
        // the peer's address. Such an entry keeps an empty broadcast.
        if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr != nullptr &&
            entry->ifa_broadaddr->sa_family == AF_INET)
            item.broadcast = toAddress(*reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)).host;
        result.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    return result;
}

}  // namespace pelmora::platform
