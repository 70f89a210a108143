// A client of the server protocol over one framed connection (plain, or any stream the caller builds),
// with waits bounded in time so that a caller never hangs on a silent server. Used by the load program
// and by the tests that talk to a server.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/connection.hpp"
#include "net/server_protocol.hpp"
#include "platform/sockets.hpp"

namespace pelmora::loopback {

class ProtocolClient {
public:
    // `socket`, when given, is the connection's socket: waits then wake as soon as it is readable.
    explicit ProtocolClient(std::unique_ptr<net::Connection> connection,
                            platform::SocketHandle socket = platform::kNoSocket)
        : connection_(std::move(connection)), socket_(socket) {}

    // A plain connection to 127.0.0.1:port.
    static ProtocolClient connect(std::uint16_t port);

    void send(const net::srv::Message& message) { sendRaw(net::srv::encode(message)); }
    void sendRaw(const std::vector<std::uint8_t>& bytes);

    // Moves bytes both ways once; decoded messages wait in the inbox. A frame that does not decode
    // is kept as an empty optional so that callers can see it.
    void pump();

    // The next message, waiting up to `seconds`; none on time-out or when the link closed first.
    std::optional<net::srv::Message> next(double seconds = 5.0);

    // The next message if it is of type T.
    template <typename T>
    std::optional<T> expect(double seconds = 5.0) {
        std::optional<net::srv::Message> message = next(seconds);
        if (!message) return std::nullopt;
        if (const T* body = std::get_if<T>(&*message)) return *body;
        return std::nullopt;
    }

    // The next message, which must be an Error; {0xFFFF, 0xFF} when something else came.
    net::srv::msg::Error expectError(double seconds = 5.0) {
        return expect<net::srv::msg::Error>(seconds).value_or(net::srv::msg::Error{0xFFFF, 0xFF});
    }

    // True once the server has closed the link (within `seconds`), after the queued messages.
    bool waitClosed(double seconds = 5.0);

    bool open() const { return connection_->state() != net::ConnectionState::Closed; }
    std::size_t queued() const { return inbox_.size(); }
    net::Connection& connection() { return *connection_; }
    platform::SocketHandle socket() const { return socket_; }

    // Hello, then the Welcome (none when something else came).
    std::optional<net::srv::msg::Welcome> hello(const std::string& clientVersion = "test");

private:
    // Waits up to `milliseconds` for the socket (or just sleeps without one).
    void waitForBytes(int milliseconds) const;

    std::unique_ptr<net::Connection> connection_;
    platform::SocketHandle socket_ = platform::kNoSocket;
    std::deque<std::optional<net::srv::Message>> inbox_;
};

}  // namespace pelmora::loopback
