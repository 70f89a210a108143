// Windows implementation of the platform sockets on Winsock 2.
#include "platform/sockets.hpp"
#include "platform/windows/socket_address.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace pelmora::platform {

namespace {

// Wraps Winsock in non-blocking TCP and UDP sockets that report results as values instead of
// throwing. The functions that create sockets start the library themselves, and the others take a
// socket made by one of them. A TCP connection begins in connectTcp, is followed with pollConnect
// until it is settled, and then carries bytes through sendSome and receiveSome, which may move
// fewer than asked. UDP sockets send and receive whole datagrams.
SOCKET socketOf(SocketHandle handle) { return static_cast<SOCKET>(handle); }
SocketHandle handleOf(SOCKET socket) { return socket == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(socket); }

bool makeNonBlocking(SOCKET socket) {
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

void setOption(SOCKET socket, int level, int option) {
    BOOL on = TRUE;
    ::setsockopt(socket, level, option, reinterpret_cast<const char*>(&on), sizeof on);
}

// Tells "not now, try again" from a real failure; it must get the error code before another
// Winsock call replaces it.
bool wouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }

// Asks the system for the port, because a bind to port 0 leaves the choice to it and the real
// number is known only afterwards.
std::optional<std::uint16_t> boundPort(SOCKET socket) {
    sockaddr_in bound{};
    int length = sizeof bound;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return std::nullopt;
    return ntohs(bound.sin_port);
}

// Takes both values in host byte order and swaps them here: INADDR_LOOPBACK, 0x7F000001, becomes
// the bytes 127, 0, 0, 1. Passing values already in network order would swap them twice.
sockaddr_in anyAddress(std::uint32_t hostOrderAddress, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostOrderAddress);
    address.sin_port = htons(port);
    return address;
}

// Winsock takes lengths as int. Cutting a larger size is harmless for a TCP stream, where the
// caller has to expect partial transfers anyway; sendTo refuses such a size instead.
int clampedLength(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

// Datagrams skipped in one receiveFrom call at most (empty, over-long, or the echo of an ICMP error),
// so that a flood of them cannot hold the caller forever.
constexpr int kMaxSkippedDatagrams = 65536;
// The largest datagram receiveFrom hands out: 2048 bytes still fit, 2049 are skipped as over-long.
constexpr std::size_t kDatagramBuffer = 2048;

}  // namespace

void closeSocketHandle(SocketHandle& handle) {
    if (handle != kNoSocket) {
        ::closesocket(socketOf(handle));
        // Resetting the caller's handle makes a second call do nothing; otherwise it could close
        // an unrelated socket that had been given the same number.
        handle = kNoSocket;
    }
}

void initNetworking() {
    static std::once_flag started;
    // Threads that arrive during the first start wait until it has finished, so none of them
    // creates a socket too early.
    std::call_once(started, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);  // a failed start shows as failing sockets
    });
}

std::optional<TcpSocket> connectTcp(const Address& address) {
    initNetworking();
    const SOCKET raw = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (raw == INVALID_SOCKET) return std::nullopt;
    TcpSocket socket(handleOf(raw));
    // Set before connect, which would otherwise hold the caller until the peer answers or the
    // attempt times out.
    if (!makeNonBlocking(raw)) return std::nullopt;
    setOption(raw, IPPROTO_TCP, TCP_NODELAY);
    sockaddr_in target;
    if (!toSockaddr(address, target)) return std::nullopt;
    // Would-block is the normal outcome here: the attempt is under way, and a returned socket is
    // not yet a connected one.
    if (::connect(raw, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
        !wouldBlock(::WSAGetLastError()))
        return std::nullopt;
    return socket;
}

// Looks at the attempt without waiting. Winsock reports success through the write set and failure
// through the exception set, so both are needed; with the write set alone, a refused connection
// would stay Pending.
ConnectStatus pollConnect(const TcpSocket& socket) {
    if (!socket.valid()) return ConnectStatus::Failed;
    const SOCKET raw = socketOf(socket.handle);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(raw, &writable);
    FD_SET(raw, &failed);
    timeval zero{0, 0};
    // Winsock ignores the first argument, and the zero timeout makes the call return at once.
    const int ready = ::select(0, nullptr, &writable, &failed, &zero);
    if (ready == SOCKET_ERROR) return ConnectStatus::Failed;
    if (ready == 0) return ConnectStatus::Pending;
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(raw, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0)
        return ConnectStatus::Failed;
    if (FD_ISSET(raw, &failed)) return ConnectStatus::Failed;
    return ConnectStatus::Connected;
}

IoResult sendSome(const TcpSocket& socket, std::span<const std::uint8_t> bytes, std::size_t& sent) {
    sent = 0;
    if (!socket.valid()) return IoResult::Closed;
    if (bytes.empty()) return IoResult::Ok;
    const int count = ::send(socketOf(socket.handle), reinterpret_cast<const char*>(bytes.data()),
                             clampedLength(bytes.size()), 0);
    if (count >= 0) {
        // May be less than asked: if 65536 of 70000 bytes are taken, the result is still Ok and
        // the caller has to send the remaining 4464 later.
        sent = static_cast<std::size_t>(count);
        return IoResult::Ok;
    }
    return wouldBlock(::WSAGetLastError()) ? IoResult::WouldBlock : IoResult::Error;
}

IoResult receiveSome(const TcpSocket& socket, std::span<std::uint8_t> buffer, std::size_t& received) {
    received = 0;
    if (!socket.valid()) return IoResult::Closed;
    if (buffer.empty()) return IoResult::Ok;  // a receive of 0 bytes would read as the peer's close
    const int count =
        ::recv(socketOf(socket.handle), reinterpret_cast<char*>(buffer.data()), clampedLength(buffer.size()), 0);
    // Since empty buffers were answered above, 0 can only mean that the peer has ended its side of
    // the stream.
    if (count == 0) return IoResult::Closed;
    if (count > 0) {
        received = static_cast<std::size_t>(count);
        return IoResult::Ok;
    }
    return wouldBlock(::WSAGetLastError()) ? IoResult::WouldBlock : IoResult::Error;
}

std::optional<TcpListenSocket> listenTcp(std::uint16_t port, bool loopbackOnly) {
    initNetworking();
    const SOCKET raw = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (raw == INVALID_SOCKET) return std::nullopt;
    TcpListenSocket socket(handleOf(raw), 0);
    // Without it another program could bind the same port over this listener (with SO_REUSEADDR) and
    // take the game's or the single-instance check's connections.
    setOption(raw, SOL_SOCKET, SO_EXCLUSIVEADDRUSE);
    const sockaddr_in address = anyAddress(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY, port);
    if (::bind(raw, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    if (::listen(raw, SOMAXCONN) != 0) return std::nullopt;
    // Lets acceptTcp return at once when no connection is waiting.
    if (!makeNonBlocking(raw)) return std::nullopt;
    const auto bound = boundPort(raw);
    if (!bound) return std::nullopt;
    // The port really bound, which differs from the one asked for when that was 0.
    socket.port = *bound;
    return socket;
}

std::optional<TcpSocket> acceptTcp(const TcpListenSocket& listener) {
    if (!listener.valid()) return std::nullopt;
    const SOCKET raw = ::accept(socketOf(listener.handle), nullptr, nullptr);
    // No waiting connection and a failed accept look the same to the caller: nullopt.
    if (raw == INVALID_SOCKET) return std::nullopt;
    makeNonBlocking(raw);
    setOption(raw, IPPROTO_TCP, TCP_NODELAY);
    return TcpSocket(handleOf(raw));
}

void pollSockets(std::span<const SocketHandle> handles, int timeoutMs) {
    // WSAPoll fails at once on an empty array, so the wait is done by sleeping; a negative timeout
    // counts as 0.
    if (handles.empty()) {
        ::Sleep(static_cast<DWORD>(std::max(timeoutMs, 0)));
        return;
    }
    std::vector<WSAPOLLFD> entries;
    entries.reserve(handles.size());
    // The answers stay in this local array and are dropped: the call only waits, and the caller
    // finds out which socket is ready by trying them.
    for (SocketHandle handle : handles) entries.push_back(WSAPOLLFD{socketOf(handle), POLLRDNORM, 0});
    ::WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), timeoutMs);
}

std::optional<UdpSocket> bindUdp(std::uint16_t port, bool broadcast) {
    initNetworking();
    const SOCKET raw = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (raw == INVALID_SOCKET) return std::nullopt;
    UdpSocket socket(handleOf(raw), 0);
    // Shared on purpose: two clients on one machine browse the same discovery port.
    setOption(raw, SOL_SOCKET, SO_REUSEADDR);
    if (broadcast) setOption(raw, SOL_SOCKET, SO_BROADCAST);
    const sockaddr_in address = anyAddress(INADDR_ANY, port);
    if (::bind(raw, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    if (!makeNonBlocking(raw)) return std::nullopt;
    const auto bound = boundPort(raw);
    if (!bound) return std::nullopt;
    socket.port = *bound;
    return socket;
}

bool sendTo(const UdpSocket& socket, const Address& address, std::span<const std::uint8_t> bytes) {
    // A datagram goes out whole or not at all, so a size beyond int is refused rather than cut.
    if (!socket.valid() || bytes.size() > INT_MAX) return false;
    sockaddr_in target;
    if (!toSockaddr(address, target)) return false;
    const int count = ::sendto(socketOf(socket.handle), reinterpret_cast<const char*>(bytes.data()),
                               static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&target),
                               sizeof target);
    // True means that the system took the whole datagram, not that it arrived.
    return count >= 0 && static_cast<std::size_t>(count) == bytes.size();
}

std::optional<Datagram> receiveFrom(const UdpSocket& socket) {
    if (!socket.valid()) return std::nullopt;
    char buffer[kDatagramBuffer];
    for (int skipped = 0; skipped <= kMaxSkippedDatagrams; ++skipped) {
        sockaddr_in sender{};
        int length = sizeof sender;
        const int count = ::recvfrom(socketOf(socket.handle), buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&sender), &length);
        // On UDP a count of 0 is an empty datagram, not a closed connection, so reading goes on.
        if (count == 0) continue;
        if (count < 0) {
            // An over-long datagram is dropped by the system with WSAEMSGSIZE, and an earlier send to a
            // closed port comes back as WSAECONNRESET: neither is the end of the queue, so read on.
            const int error = ::WSAGetLastError();
            if (error == WSAEMSGSIZE || error == WSAECONNRESET) continue;
            // Also the ordinary end: an empty queue reports WSAEWOULDBLOCK, and nullopt tells the
            // caller to stop reading.
            return std::nullopt;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
        // The bytes are copied because the buffer ends with this call.
        return Datagram{toAddress(sender), std::vector<std::uint8_t>(bytes, bytes + count)};
    }
    return std::nullopt;
}

namespace {

// One end of a connected socket (getpeername or getsockname); the empty Address on failure.
Address socketEnd(const TcpSocket& socket, int(WSAAPI* query)(SOCKET, sockaddr*, int*)) {
    if (!socket.valid()) return {};
    sockaddr_in address{};
    int length = sizeof address;
    // getpeername fails while the socket is not connected, so peerAddress then gives the empty
    // Address.
    if (query(socketOf(socket.handle), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    if (address.sin_family != AF_INET) return {};
    return toAddress(address);
}

}  // namespace

Address peerAddress(const TcpSocket& socket) { return socketEnd(socket, ::getpeername); }

Address localAddress(const TcpSocket& socket) { return socketEnd(socket, ::getsockname); }

}  // namespace pelmora::platform
