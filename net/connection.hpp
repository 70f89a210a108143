// The abstract message connection and listener that every transport implements (TCP, WebRTC, the
// server's room link, the in-memory test pair), with their state codes and close reasons.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::net {

enum class ConnectionState : std::int32_t { Connecting = 0, Open = 1, Closed = 2 };

// A connection keeps the first reason it is given.
enum class CloseReason : std::int32_t {
    None = 0,         // open, still connecting, or closed by its owner
    Resolve = 1,      // the host name did not resolve
    Connect = 2,      // no socket, or the connect did not start or failed
    Timeout = 3,      // the connect deadline passed
    Tls = 4,          // the TLS handshake failed
    Certificate = 5,  // the peer's certificate was not verified
    Lost = 6,         // after connecting: a write or read failed, the peer closed, or a frame was too long
};

// The text key shown for a close reason code: "failure.resolve" and so on; unknown codes give
// "failure.none".
std::string_view closeReasonKey(std::int32_t code);
inline std::string_view closeReasonKey(CloseReason reason) { return closeReasonKey(static_cast<std::int32_t>(reason)); }

class Connection {
public:
    virtual ~Connection() = default;
    // Finishes connecting, writes what is queued, reads what has arrived, applies time-outs.
    virtual void update() = 0;
    // Writes what is queued and reads nothing, so that no message waits unseen behind the caller's last
    // receive. A connection that cannot write apart from reading does a whole update.
    virtual void flush() { update(); }
    virtual ConnectionState state() const = 0;
    // Queues one whole message; true when accepted. The caller keeps its vector.
    virtual bool send(const std::vector<std::uint8_t>& message) = 0;
    // The oldest whole message received, also after the connection closed.
    virtual std::optional<std::vector<std::uint8_t>> receive() = 0;
    // Closes at once; queued messages not yet written are dropped.
    virtual void close() = 0;
    virtual std::string peerAddress() const = 0;
    virtual CloseReason closeReason() const { return CloseReason::None; }
    virtual std::uint64_t pendingOutBytes() const { return 0; }
};

class Listener {
public:
    virtual ~Listener() = default;
    virtual void update() = 0;
    // Writes what is queued and reads nothing, so that no message waits unseen behind the caller's last
    // receive. A connection that cannot write apart from reading does a whole update.
    virtual void flush() { update(); }
    // At most one new connection per call; none when nobody is waiting.
    virtual std::unique_ptr<Connection> accept() = 0;
};

}  // namespace pelmora::net
