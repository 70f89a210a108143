// The protocol client: sends flush at once, receives decode every whole frame, waits poll in short steps.
#include "server/protocol_client.hpp"

#include <chrono>

#include "net/plain_stream.hpp"
#include "net/tcp_connection.hpp"
#include "platform/sockets.hpp"

namespace pelmora::loopback {

// Drives one framed connection by polling, without a thread of its own. Sending hands bytes to the
// connection and updates it at once; pump updates it and moves decoded frames into the inbox, from
// which next takes them in arrival order. Both waiting loops alternate pump with short waits until
// a deadline.
ProtocolClient ProtocolClient::connect(std::uint16_t port) {
    const platform::Address address{"127.0.0.1", port};
    std::optional<platform::TcpSocket> socket = platform::connectTcp(address);
    if (!socket) return ProtocolClient(net::openTcpConnection(address, 5));
    const platform::SocketHandle handle = socket->handle;
    return ProtocolClient(std::make_unique<net::TcpConnection>(std::make_unique<net::PlainStream>(std::move(*socket)),
                                                               address.toString(), net::ConnectTimeout(5),
                                                               net::kLanMaxFrame),
                          handle);
}

void ProtocolClient::waitForBytes(int milliseconds) const {
    // Without a usable handle there is nothing to wake on, so the call becomes a plain timed
    // sleep.
    if (socket_ == platform::kNoSocket || connection_->state() != net::ConnectionState::Open) {
        platform::pollSockets({}, milliseconds);
        return;
    }
    const platform::SocketHandle handles[] = {socket_};
    platform::pollSockets(handles, milliseconds);
}

void ProtocolClient::sendRaw(const std::vector<std::uint8_t>& bytes) {
    connection_->send(bytes);
    connection_->update();
}

void ProtocolClient::pump() {
    connection_->update();
    // One update can bring in several frames, so this drains them all.
    while (std::optional<std::vector<std::uint8_t>> frame = connection_->receive()) {
        inbox_.push_back(net::srv::decode(*frame));
    }
}

std::optional<net::srv::Message> ProtocolClient::next(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        pump();
        if (!inbox_.empty()) {
            std::optional<net::srv::Message> message = std::move(inbox_.front());
            inbox_.pop_front();
            return message;
        }
        // Checked after the inbox, so messages received before the close are still handed out
        // first. Because pump runs before the deadline test, a wait of zero seconds still makes
        // one attempt.
        if (connection_->state() == net::ConnectionState::Closed) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        waitForBytes(2);
    }
}

bool ProtocolClient::waitClosed(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Here the deadline comes first: zero seconds returns false without pumping.
    while (std::chrono::steady_clock::now() < deadline) {
        pump();
        if (connection_->state() == net::ConnectionState::Closed) return true;
        waitForBytes(2);
    }
    return false;
}

std::optional<net::srv::msg::Welcome> ProtocolClient::hello(const std::string& clientVersion) {
    net::srv::msg::Hello message;
    message.clientVersion = clientVersion;
    send(message);
    // Takes the next inbox entry, so an older queued message would be consumed in place of the
    // Welcome.
    return expect<net::srv::msg::Welcome>();
}

}  // namespace pelmora::loopback
