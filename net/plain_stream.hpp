// The plain TCP byte stream: to a host and port with the name resolved on a short-lived thread of its
// own, over a socket whose connect has started, or over an accepted socket (with bytes already read).
#pragma once

#include "net/byte_stream.hpp"
#include "platform/address.hpp"
#include "platform/sockets.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::net {

class PlainStream final : public ByteStream {
public:
    // Shared between a stream and its resolver thread; every field after the mutex only under it.
    struct Resolution {
        std::mutex mutex;
        bool done = false;
        std::optional<platform::Address> result;
    };

    enum : std::int32_t { Connecting = 0, ConnectedState = 1, ClosedState = 2 };
    enum : std::int32_t { NoError = 0, ResolveFailed = 1, ConnectFailed = 2 };

    // Resolves "host:port" in the background, then connects. Never waits.
    PlainStream(const std::string& host, std::uint16_t port);
    // Over a socket whose non-blocking connect was started by connectTcp.
    explicit PlainStream(platform::TcpSocket connecting);
    // Over an accepted socket; preRead is served by read before the socket is read.
    PlainStream(platform::TcpSocket accepted, std::vector<std::uint8_t> preRead);

    ConnectStatus pollConnect() override;
    IoResult write(std::span<const std::uint8_t> bytes, std::size_t& written) override;
    IoResult read(std::span<std::uint8_t> buffer, std::size_t& got) override;
    void close() override;
    std::int32_t lastError() const override { return lastError_; }

private:
    std::vector<std::uint8_t> preRead_;
    std::size_t preReadPos_ = 0;
    platform::TcpSocket socket_;
    std::int32_t state_ = Connecting;
    std::int32_t lastError_ = NoError;
    std::shared_ptr<Resolution> resolution_;
};

// A stream in state connecting whose resolver thread has started; failures show through pollConnect
// and lastError.
std::unique_ptr<ByteStream> openPlainStream(const std::string& host, std::uint16_t port);
// A connected stream over an accepted socket, serving preRead first.
std::unique_ptr<ByteStream> plainStreamFromSocket(platform::TcpSocket socket, std::vector<std::uint8_t> preRead = {});

}  // namespace pelmora::net
