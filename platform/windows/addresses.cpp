// Windows local interface listing (GetAdaptersAddresses).
#include "platform/address.hpp"
#include "platform/sockets.hpp"
#include "platform/windows/socket_address.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <vector>

namespace pelmora::platform {

// Asks Windows for the IPv4 adapters and turns the unicast addresses of those that are up,
// loopback aside, into pairs of host and broadcast address. The adapter records form linked lists
// inside one byte buffer, so the pointers followed in both loops hold only while that buffer lives
// unchanged. A failed query gives an empty list, the same answer as a machine with no suitable
// interface.
std::vector<InterfaceAddress> localIpv4Addresses() {
    initNetworking();
    std::vector<InterfaceAddress> result;
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16384;
    std::vector<std::uint8_t> buffer(size);
    ULONG answer = ::GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                          reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    // On overflow the call has stored the needed byte count in size, so the second try gets a
    // buffer of that length.
    if (answer == ERROR_BUFFER_OVERFLOW) {
        buffer.assign(size, 0);
        answer = ::GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (answer != NO_ERROR) return result;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR* raw = unicast->Address.lpSockaddr;
            if (raw == nullptr || raw->sa_family != AF_INET) continue;
            InterfaceAddress entry;
            // Filled in before the broadcast address, which is worked out from this text.
            entry.address = toAddress(*reinterpret_cast<const sockaddr_in*>(raw)).host;
            entry.broadcast = broadcastForPrefix(entry.address, unicast->OnLinkPrefixLength);
            result.push_back(std::move(entry));
        }
    }
    return result;
}

}  // namespace pelmora::platform
