// TCP listener: one accept per call, each socket wrapped in an open framed connection.
#include "net/tcp_listener.hpp"

#include "net/tcp_connection.hpp"

namespace pelmora::net {

std::unique_ptr<TcpListenerTransport> TcpListenerTransport::open(std::uint16_t port, bool loopbackOnly,
                                                                 MaxFrame maxFrame) {
    auto socket = platform::listenTcp(port, loopbackOnly);
    if (!socket) return nullptr;
    return std::make_unique<TcpListenerTransport>(std::move(*socket), maxFrame);
}

std::unique_ptr<Connection> TcpListenerTransport::accept() {
    auto socket = platform::acceptTcp(socket_);
    if (!socket) return nullptr;
    return std::make_unique<TcpConnection>(std::move(*socket), maxFrame_);
}

}  // namespace pelmora::net
