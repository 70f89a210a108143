// The framed message connection over a byte stream (a 32-bit little-endian length, then the payload)
// and the start of one to a numeric address.
#pragma once

#include "net/byte_stream.hpp"
#include "net/connection.hpp"
#include "platform/address.hpp"
#include "platform/sockets.hpp"

#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace pelmora::net {

// The two numbers of a connection are distinct types, so that swapping them does not compile.
struct ConnectTimeout {
    constexpr explicit ConnectTimeout(float value) : seconds(value) {}
    float seconds;
};
struct MaxFrame {
    constexpr explicit MaxFrame(std::uint64_t value) : bytes(value) {}
    template <std::floating_point T>
    MaxFrame(T) = delete;
    std::uint64_t bytes;
};

// Frame limits: LAN game connections and the single-instance link, and the client-server link.
inline constexpr MaxFrame kLanMaxFrame{0x40000};
inline constexpr MaxFrame kServerMaxFrame{0x10000};

class TcpConnection final : public Connection {
public:
    // Over a stream that is connecting (or already connected); closes with Timeout when it has not
    // connected within the time-out.
    TcpConnection(std::unique_ptr<ByteStream> stream, std::string name, ConnectTimeout timeout, MaxFrame maxFrame);
    // Over an accepted socket: open at once, frames up to maxFrame, named by the peer's address.
    explicit TcpConnection(platform::TcpSocket accepted, MaxFrame maxFrame = kLanMaxFrame);

    void update() override;
    // Writes only; a connection still connecting is left to update.
    void flush() override;
    ConnectionState state() const override { return state_; }
    bool send(const std::vector<std::uint8_t>& message) override;
    std::optional<std::vector<std::uint8_t>> receive() override;
    void close() override;
    std::string peerAddress() const override { return name_; }
    CloseReason closeReason() const override { return closeReason_; }
    std::uint64_t pendingOutBytes() const override { return outBuffer_.size() - outSent_; }

private:
    friend std::unique_ptr<TcpConnection> openTcpConnection(const platform::Address&, float);

    // Closes with the reason unless a reason is already kept or the connection is already closed.
    void fail(CloseReason reason);
    // Moves whole frames from the in buffer to the inbox; false on a frame above the limit.
    bool cutFrames();
    // Writes until the stream would block; false when the connection failed.
    bool writeQueued();

    std::unique_ptr<ByteStream> stream_;
    ConnectionState state_ = ConnectionState::Connecting;
    CloseReason closeReason_ = CloseReason::None;
    std::string name_;
    std::uint64_t maxFrame_;
    std::vector<std::uint8_t> outBuffer_;
    std::uint64_t outSent_ = 0;
    std::vector<std::uint8_t> inBuffer_;
    std::deque<std::vector<std::uint8_t>> inbox_;
    double connectDeadline_ = 0;
};

// Starts a connection to a dotted IPv4 address with frames up to kLanMaxFrame. Never null: without a
// socket the connection comes back closed with reason Connect.
std::unique_ptr<TcpConnection> openTcpConnection(const platform::Address& address, float timeoutSeconds);

}  // namespace pelmora::net
