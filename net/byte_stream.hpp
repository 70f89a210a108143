// The abstract non-blocking byte stream under every message connection: plain TCP or TLS, connecting
// or connected. The owner polls it until it connects, then writes and reads without ever waiting.
#pragma once

#include "platform/sockets.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmora::net {

using platform::ConnectStatus;
using platform::IoResult;

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Pending while connecting, Connected once bytes can flow, Failed when it failed or was closed.
    virtual ConnectStatus pollConnect() = 0;
    // written / got are set to 0 first. Ok moves at least one byte for a non-empty span.
    virtual IoResult write(std::span<const std::uint8_t> bytes, std::size_t& written) = 0;
    virtual IoResult read(std::span<std::uint8_t> buffer, std::size_t& got) = 0;
    // Closes the transport at once; harmless twice.
    virtual void close() = 0;
    // Why connecting failed: 0 none, otherwise a CloseReason code (net/connection.hpp).
    virtual std::int32_t lastError() const = 0;
};

}  // namespace pelmora::net
