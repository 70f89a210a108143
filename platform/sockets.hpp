// The platform's socket interface: move-only owners of TCP and UDP socket handles and the non-blocking
// operations on them. IPv4 only; every socket handed out is non-blocking. One implementation per system.
#pragma once

#include "platform/address.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelmora::platform {

// The system's socket handle widened to 64 bits; -1 means no socket.
using SocketHandle = std::int64_t;
inline constexpr SocketHandle kNoSocket = -1;

enum class IoResult : std::int32_t { Ok = 0, WouldBlock = 1, Closed = 2, Error = 3 };
enum class ConnectStatus : std::int32_t { Pending = 0, Connected = 1, Failed = 2 };

// Closes the handle if there is one and sets it to none. Implemented by the platform build.
void closeSocketHandle(SocketHandle& handle);

// Owns one socket handle: moving hands the handle over, and destroying, closing or assigning over the
// owner closes it. The socket classes below hold one and add what is their own.
class SocketOwner {
public:
    SocketHandle handle = kNoSocket;

    void close() { closeSocketHandle(handle); }
    bool valid() const { return handle != kNoSocket; }

protected:
    SocketOwner() = default;
    explicit SocketOwner(SocketHandle owned) : handle(owned) {}
    SocketOwner(SocketOwner&& other) noexcept : handle(other.handle) { other.handle = kNoSocket; }
    SocketOwner& operator=(SocketOwner&& other) noexcept {
        if (this != &other) {
            closeSocketHandle(handle);
            handle = other.handle;
            other.handle = kNoSocket;
        }
        return *this;
    }
    SocketOwner(const SocketOwner&) = delete;
    SocketOwner& operator=(const SocketOwner&) = delete;
    ~SocketOwner() { closeSocketHandle(handle); }
};

// A connected or connecting TCP socket.
class TcpSocket : public SocketOwner {
public:
    TcpSocket() = default;
    explicit TcpSocket(SocketHandle owned) : SocketOwner(owned) {}
};

// A listening TCP socket and the port it is bound to.
class TcpListenSocket : public SocketOwner {
public:
    std::uint16_t port = 0;

    TcpListenSocket() = default;
    TcpListenSocket(SocketHandle owned, std::uint16_t boundPort) : SocketOwner(owned), port(boundPort) {}
};

// A bound UDP socket and the port it is bound to.
class UdpSocket : public SocketOwner {
public:
    std::uint16_t port = 0;

    UdpSocket() = default;
    UdpSocket(SocketHandle owned, std::uint16_t boundPort) : SocketOwner(owned), port(boundPort) {}
};

// One received UDP datagram: the sender and 1 to 2048 bytes.
struct Datagram {
    Address from;
    std::vector<std::uint8_t> bytes;
};

// Starts the socket library once per process (nothing to do on POSIX). Safe from several threads.
void initNetworking();

// Starts a non-blocking connect to a dotted IPv4 address; the connect may still be running.
std::optional<TcpSocket> connectTcp(const Address& address);
// Never waits. Works for any descriptor value.
ConnectStatus pollConnect(const TcpSocket& socket);
// sent / received are set to 0 first and hold the bytes moved when the result is Ok.
IoResult sendSome(const TcpSocket& socket, std::span<const std::uint8_t> bytes, std::size_t& sent);
IoResult receiveSome(const TcpSocket& socket, std::span<std::uint8_t> buffer, std::size_t& received);

// Binds to 127.0.0.1 (loopback only) or 0.0.0.0; port 0 lets the system choose, and the socket
// carries the port actually bound.
std::optional<TcpListenSocket> listenTcp(std::uint16_t port, bool loopbackOnly);
// Nothing when no connection is waiting. The socket comes back non-blocking with TCP_NODELAY set.
std::optional<TcpSocket> acceptTcp(const TcpListenSocket& listener);
// Waits until one of the sockets is readable (or in error) or the time-out has passed; an empty list
// sleeps for the whole time-out. What became ready is not reported.
void pollSockets(std::span<const SocketHandle> handles, int timeoutMs);

// What became ready on one watched socket. A socket in error or hung up reads as readable, so that the
// owner's next read sees the failure.
struct SocketEvent {
    SocketHandle handle = kNoSocket;
    bool readable = false;
    bool writable = false;
};

// The registration form of pollSockets, for a loop that holds many sockets of which few are busy: each
// socket is added once and removed before it is closed, and a wait reports the sockets that are ready.
// On Linux it is built on epoll, elsewhere (or when epoll cannot be had) on poll; the environment
// variable PELMORA_SOCKET_WAIT=poll asks for poll everywhere.
class SocketWatch {
public:
    enum class Backend : std::int32_t { Epoll = 0, Poll = 1 };

    // The backend a default watch uses.
    static Backend defaultBackend();

    SocketWatch();
    // Epoll falls back to poll where the system lacks it.
    explicit SocketWatch(Backend backend);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    Backend backend() const;
    std::size_t size() const;

    // Watches the socket for reading (adding it again only resets its interest); false when refused.
    bool add(SocketHandle handle);
    // Watches the socket for writing as well, or no longer; a socket not added is ignored.
    void wantWrite(SocketHandle handle, bool on);
    // Forgets the socket; call before closing it. A socket not added is ignored.
    void remove(SocketHandle handle);

    // Waits until a watched socket is ready or the time-out has passed (or a signal came), then returns
    // the ready sockets; the span stays valid until the next call.
    std::span<const SocketEvent> wait(int timeoutMs);
    // The result of the last wait.
    std::span<const SocketEvent> events() const;

private:
    struct State;
    State* state_;
};

std::optional<UdpSocket> bindUdp(std::uint16_t port, bool broadcast);
// True only when the whole span went out as one datagram.
bool sendTo(const UdpSocket& socket, const Address& address, std::span<const std::uint8_t> bytes);
// The next non-empty datagram, cut to its first 2048 bytes; nothing when none is waiting.
// Empty datagrams are skipped, so they never hide the datagrams queued behind them.
std::optional<Datagram> receiveFrom(const UdpSocket& socket);

// The remote or local end; the empty Address when it cannot be read.
Address peerAddress(const TcpSocket& socket);
Address localAddress(const TcpSocket& socket);

}  // namespace pelmora::platform
