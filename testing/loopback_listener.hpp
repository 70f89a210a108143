// Test support: a plain listening socket on 127.0.0.1 at a port the test chooses, for tests that play
// the listening end of a connection themselves (POSIX only).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace pelmora::testing {

// The listening descriptor, or -1 when the port cannot be bound. SO_REUSEADDR lets a test that closed a
// listener on the port bind it again at once.
inline int listenOnLoopback(std::uint16_t port, int backlog = 4) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return -1;
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

}  // namespace pelmora::testing
