// What the socket libraries of every system share: the conversion between the IPv4 socket address and
// Address (inet_ntop, inet_pton), and host-and-port resolution with getaddrinfo. Only the headers differ.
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

Address toAddress(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr copy = address.sin_addr;
    if (::inet_ntop(AF_INET, &copy, text, sizeof text) == nullptr) text[0] = '\0';
    return Address{text, ntohs(address.sin_port)};
}

// Accepts only a dotted IPv4 host, since inet_pton does no name lookup. The family and port are
// written before the host is checked, so use out only when the result is true.
bool toSockaddr(const Address& address, sockaddr_in& out) {
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(address.port);
    return ::inet_pton(AF_INET, address.host.c_str(), &out.sin_addr) == 1;
}

// A dotted host comes back as parsed; a name goes through getaddrinfo, which can block the calling
// thread during the lookup.
std::optional<Address> resolveHostPort(std::string_view text, std::uint16_t defaultPort) {
    initNetworking();
    auto parsed = parseHostPort(text, defaultPort);
    if (!parsed) return std::nullopt;
    in_addr numeric{};
    if (::inet_pton(AF_INET, parsed->host.c_str(), &numeric) == 1) return parsed;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    if (::getaddrinfo(parsed->host.c_str(), nullptr, &hints, &answers) != 0 || answers == nullptr) {
        if (answers) ::freeaddrinfo(answers);
        return std::nullopt;
    }
    std::optional<Address> result;
    // Just the first answer is considered; further addresses of the name are ignored.
    if (answers->ai_family == AF_INET && answers->ai_addr != nullptr) {
        Address resolved = toAddress(*reinterpret_cast<const sockaddr_in*>(answers->ai_addr));
        result = Address{resolved.host, parsed->port};
    }
    ::freeaddrinfo(answers);
    return result;
}

}  // namespace pelmora::platform
