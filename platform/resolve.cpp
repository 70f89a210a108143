// Host-and-port resolution with getaddrinfo, the same call on every system; only the headers and the
// socket-address conversion differ.
#include "platform/address.hpp"
#include "platform/sockets.hpp"

#if defined(_WIN32)
#include "platform/windows/socket_address.hpp"
#else
#include "platform/posix/socket_address.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace pelmora::platform {

// Turns a host with an optional port into an IPv4 address. A host that is already numeric is
// returned as parsed; other names go to getaddrinfo, which can block the caller while it asks a
// name server. Of several answers only the first is used.
std::optional<Address> resolveHostPort(std::string_view text, std::uint16_t defaultPort) {
    initNetworking();
    auto parsed = parseHostPort(text, defaultPort);
    if (!parsed) return std::nullopt;
    in_addr numeric{};
    if (::inet_pton(AF_INET, parsed->host.c_str(), &numeric) == 1) return parsed;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    if (::getaddrinfo(parsed->host.c_str(), nullptr, &hints, &answers) != 0 || answers == nullptr) {
        if (answers) ::freeaddrinfo(answers);
        return std::nullopt;
    }
    std::optional<Address> result;
    if (answers->ai_family == AF_INET && answers->ai_addr != nullptr) {
        Address resolved = toAddress(*reinterpret_cast<const sockaddr_in*>(answers->ai_addr));
        // No service was passed to getaddrinfo, so its answer carries no useful port; the parsed
        // one is put in.
        result = Address{resolved.host, parsed->port};
    }
    ::freeaddrinfo(answers);
    return result;
}

}  // namespace pelmora::platform
