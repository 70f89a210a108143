// The TCP listener that hands out accepted sockets as framed connections.
#pragma once

#include "net/connection.hpp"
#include "net/tcp_connection.hpp"
#include "platform/sockets.hpp"

#include <cstdint>
#include <memory>

namespace pelmora::net {

class TcpListenerTransport final : public Listener {
public:
    // Null when the port cannot be opened (for example when it is taken). Port 0 lets the system choose.
    // Accepted connections close on a frame longer than maxFrame.
    static std::unique_ptr<TcpListenerTransport> open(std::uint16_t port, bool loopbackOnly,
                                                      MaxFrame maxFrame = kLanMaxFrame);

    explicit TcpListenerTransport(platform::TcpListenSocket socket, MaxFrame maxFrame = kLanMaxFrame)
        : socket_(std::move(socket)), maxFrame_(maxFrame) {}

    // The port bound, the chosen one when 0 was asked.
    std::uint16_t port() const { return socket_.port; }
    void update() override {}
    std::unique_ptr<Connection> accept() override;

private:
    platform::TcpListenSocket socket_;
    MaxFrame maxFrame_;
};

}  // namespace pelmora::net
