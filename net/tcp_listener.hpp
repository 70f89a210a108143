// The TCP listener that hands out accepted sockets as framed connections.
#pragma once

#include "net/connection.hpp"
#include "platform/sockets.hpp"

#include <cstdint>
#include <memory>

namespace pelmora::net {

class TcpListenerTransport final : public Listener {
public:
    // Null when the port cannot be opened (for example when it is taken). Port 0 lets the system choose.
    static std::unique_ptr<TcpListenerTransport> open(std::uint16_t port, bool loopbackOnly);

    explicit TcpListenerTransport(platform::TcpListenSocket socket) : socket_(std::move(socket)) {}

    // The port bound, the chosen one when 0 was asked.
    std::uint16_t port() const { return socket_.port; }
    void update() override {}
    std::unique_ptr<Connection> accept() override;

private:
    platform::TcpListenSocket socket_;
};

}  // namespace pelmora::net
