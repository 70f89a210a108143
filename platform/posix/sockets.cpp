// POSIX implementation of the platform sockets on BSD sockets. Waits use poll, never select, so that
// descriptors of any value work.
#include "platform/sockets.hpp"
#include "platform/posix/socket_address.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelmora::platform {

namespace {

// Opens, connects, reads and writes IPv4 sockets in non-blocking mode, so that sending and
// receiving return at once and waiting is left to pollSockets. connectTcp only starts a
// connection; the caller repeats pollConnect until it stops giving Pending, and then uses sendSome
// and receiveSome. listenTcp and bindUdp ask the kernel which port they were given and keep it in
// the socket object. The calls that take a socket object check that it is valid before they make a
// system call.
int fdOf(SocketHandle handle) { return static_cast<int>(handle); }

// Reads the current flags first and adds O_NONBLOCK to them, because F_SETFL replaces the whole
// set of status flags.
bool makeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Turns off Nagle's algorithm, so that small writes go out without waiting for the acknowledgement
// of earlier ones. The result is not checked: a socket without the option still works, with more
// delay.
void setNoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void setFlag(int fd, int option) {
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, option, &one, sizeof one);
}

// EINPROGRESS is in the list for connectTcp, where it means that the connection has started and
// goes on in the background.
bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }

// Asks the kernel for the local port, which is how the caller learns it after binding to port 0,
// where the system picks a free one.
std::optional<std::uint16_t> boundPort(int fd) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return std::nullopt;
    return ntohs(bound.sin_port);
}

// Takes both values in host byte order and converts them: port 8080 (0x1F90) is stored as the
// bytes 1F 90.
sockaddr_in anyAddress(std::uint32_t hostOrderAddress, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostOrderAddress);
    address.sin_port = htons(port);
    return address;
}

// Empty datagrams skipped in one receiveFrom call at most, so that a flood of them cannot hold the
// caller forever.
constexpr int kMaxSkippedEmptyDatagrams = 65536;
// A longer datagram is cut to this size; recvfrom discards the rest of it.
constexpr std::size_t kDatagramBuffer = 2048;

}  // namespace

// Resets the caller's handle to kNoSocket, so that a second call does nothing instead of closing a
// descriptor number that the system may have given out again.
void closeSocketHandle(SocketHandle& handle) {
    if (handle != kNoSocket) {
        ::close(fdOf(handle));
        handle = kNoSocket;
    }
}

// BSD sockets need no start-up, but resolveHostPort calls this on every system, so the function
// has to exist here too.
void initNetworking() {}

std::optional<TcpSocket> connectTcp(const Address& address) {
    initNetworking();
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) return std::nullopt;
    TcpSocket socket(fd);
    // Has to come before connect, which on a blocking socket would hold the caller until the
    // handshake ended or timed out.
    if (!makeNonBlocking(fd)) return std::nullopt;
    setNoDelay(fd);
    sockaddr_in target;
    if (!toSockaddr(address, target)) return std::nullopt;
    // A non-blocking connect normally returns -1 with EINPROGRESS, which counts as a good start;
    // other errors, such as ENETUNREACH, end the attempt here.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && !wouldBlock(errno))
        return std::nullopt;
    return socket;
}

// Looks at the connection without waiting, as the poll timeout is 0. A refused connection ends
// Pending as well, because poll reports errors even when only POLLOUT was asked for.
ConnectStatus pollConnect(const TcpSocket& socket) {
    if (!socket.valid()) return ConnectStatus::Failed;
    pollfd entry{fdOf(socket.handle), POLLOUT, 0};
    const int ready = ::poll(&entry, 1, 0);
    if (ready < 0) return ConnectStatus::Failed;
    if (ready == 0) return ConnectStatus::Pending;
    // Being writable does not prove success, since a failed connection wakes poll too; SO_ERROR
    // tells the two apart. Reading the option also clears it, so a later call no longer sees the
    // same error.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fdOf(socket.handle), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return ConnectStatus::Failed;
    if (entry.revents & (POLLERR | POLLNVAL)) return ConnectStatus::Failed;
    if (entry.revents & POLLOUT) return ConnectStatus::Connected;
    return ConnectStatus::Failed;  // hang-up without becoming writable
}

// Makes one send call, which may take only part of the bytes: with 1000 given and 600 accepted,
// sent is 600 with Ok, and the caller has to offer the other 400 again. sent stays 0 unless the
// result is Ok.
IoResult sendSome(const TcpSocket& socket, std::span<const std::uint8_t> bytes, std::size_t& sent) {
    sent = 0;
    if (!socket.valid()) return IoResult::Closed;
    if (bytes.empty()) return IoResult::Ok;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it SIGPIPE
    // would by default end the process.
    const ssize_t count = ::send(fdOf(socket.handle), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count >= 0) {
        sent = static_cast<std::size_t>(count);
        return IoResult::Ok;
    }
    return wouldBlock(errno) ? IoResult::WouldBlock : IoResult::Error;
}

// Closed means that the peer has ended its side or that the socket is invalid, and WouldBlock that
// nothing has arrived yet. Ok with received at 0 happens only for an empty buffer.
IoResult receiveSome(const TcpSocket& socket, std::span<std::uint8_t> buffer, std::size_t& received) {
    received = 0;
    if (!socket.valid()) return IoResult::Closed;
    if (buffer.empty()) return IoResult::Ok;  // a receive of 0 bytes would read as the peer's close
    const ssize_t count = ::recv(fdOf(socket.handle), buffer.data(), buffer.size(), 0);
    if (count == 0) return IoResult::Closed;
    if (count > 0) {
        received = static_cast<std::size_t>(count);
        return IoResult::Ok;
    }
    return wouldBlock(errno) ? IoResult::WouldBlock : IoResult::Error;
}

std::optional<TcpListenSocket> listenTcp(std::uint16_t port, bool loopbackOnly) {
    initNetworking();
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) return std::nullopt;
    TcpListenSocket socket(fd, 0);
    // Has to be set before bind. It lets the port be bound again while connections of an earlier
    // run are still in TIME_WAIT.
    setFlag(fd, SO_REUSEADDR);
    const sockaddr_in address = anyAddress(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    // The longest queue the system allows: a burst of clients (all of them coming back after a restart)
    // waits there to be accepted instead of falling into SYN retries of 1, 3 and 7 seconds.
    if (::listen(fd, SOMAXCONN) != 0) return std::nullopt;
    if (!makeNonBlocking(fd)) return std::nullopt;
    const auto bound = boundPort(fd);
    if (!bound) return std::nullopt;
    socket.port = *bound;
    return socket;
}

// The result is empty both when no client is waiting and when accept fails; the caller cannot tell
// the two apart.
std::optional<TcpSocket> acceptTcp(const TcpListenSocket& listener) {
    if (!listener.valid()) return std::nullopt;
    const int fd = ::accept(fdOf(listener.handle), nullptr, nullptr);
    if (fd < 0) return std::nullopt;
    // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, so it is set
    // again.
    makeNonBlocking(fd);
    setNoDelay(fd);
    return TcpSocket(fd);
}

// Returns when a handle becomes readable or has an error, or when the time is up; 0 returns at
// once and a negative timeout waits without limit. It does not tell which handle woke it, so the
// caller has to try its sockets afterwards.
void pollSockets(std::span<const SocketHandle> handles, int timeoutMs) {
    std::vector<pollfd> entries;
    entries.reserve(handles.size());
    for (SocketHandle handle : handles) entries.push_back(pollfd{fdOf(handle), POLLIN, 0});
    ::poll(entries.empty() ? nullptr : entries.data(), entries.size(), timeoutMs);
}

std::optional<UdpSocket> bindUdp(std::uint16_t port, bool broadcast) {
    initNetworking();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) return std::nullopt;
    UdpSocket socket(fd, 0);
    setFlag(fd, SO_REUSEADDR);
    setFlag(fd, SO_REUSEPORT);
    // Without this option the kernel refuses to send to a broadcast address.
    if (broadcast) setFlag(fd, SO_BROADCAST);
    const sockaddr_in address = anyAddress(INADDR_ANY, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
    if (!makeNonBlocking(fd)) return std::nullopt;
    const auto bound = boundPort(fd);
    if (!bound) return std::nullopt;
    socket.port = *bound;
    return socket;
}

// True means that the kernel took the whole datagram, not that it arrived.
bool sendTo(const UdpSocket& socket, const Address& address, std::span<const std::uint8_t> bytes) {
    if (!socket.valid()) return false;
    sockaddr_in target;
    if (!toSockaddr(address, target)) return false;
    const ssize_t count = ::sendto(fdOf(socket.handle), bytes.data(), bytes.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&target), sizeof target);
    return count >= 0 && static_cast<std::size_t>(count) == bytes.size();
}

std::optional<Datagram> receiveFrom(const UdpSocket& socket) {
    if (!socket.valid()) return std::nullopt;
    std::uint8_t buffer[kDatagramBuffer];
    for (int skipped = 0; skipped <= kMaxSkippedEmptyDatagrams; ++skipped) {
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t count = ::recvfrom(fdOf(socket.handle), buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&sender), &length);
        if (count < 0) return std::nullopt;
        // On UDP a count of 0 is an empty datagram, not a close as on TCP, so the next one is
        // tried.
        if (count == 0) continue;
        return Datagram{toAddress(sender), std::vector<std::uint8_t>(buffer, buffer + count)};
    }
    return std::nullopt;
}

namespace {

// The IPv4 address getpeername or getsockname reads for the socket; the empty Address otherwise.
Address endAddress(const TcpSocket& socket, int (*query)(int, sockaddr*, socklen_t*)) {
    if (!socket.valid()) return {};
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (query(fdOf(socket.handle), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    if (address.sin_family != AF_INET) return {};
    return toAddress(address);
}

}  // namespace

// Empty as well while the socket is not connected, because getpeername then fails.
Address peerAddress(const TcpSocket& socket) { return endAddress(socket, ::getpeername); }

Address localAddress(const TcpSocket& socket) { return endAddress(socket, ::getsockname); }

}  // namespace pelmora::platform
