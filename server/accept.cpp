// The accept path: accepting, the PROXY phase with its fixed limits, the TLS wrap and the hand-over
// of each framed connection to Server::addClient.
#include "server/accept.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include "net/clock.hpp"
#include "net/plain_stream.hpp"
#include "net/tcp_connection.hpp"
#include "server/log.hpp"
#include "server/server.hpp"
#include "net/tls_stream.hpp"

namespace pelmora::server {

// Can be called again on a running acceptor: the old listening socket, relay list and waiting
// connections are dropped, and nothing is accepted until listen has succeeded with the settings
// copied here.
void Acceptor::configure(const ServerConfig& config, Server* serverIn) {
    settings_ = config;
    server_ = serverIn;
    tlsContext.reset();
    // Handles leave the watch while their sockets are still held; the assignment and the clear
    // below destroy those sockets, and their handles with them.
    if (watch_ != nullptr) {
        if (listenWatched_) watch_->remove(listenSocket_.handle);
        for (const PendingProxy& entry : pending_) watch_->remove(entry.socket.handle);
    }
    listenWatched_ = false;
    listenSocket_ = platform::TcpListenSocket();
    relays_.clear();
    pending_.clear();
    acceptPausedUntil_ = -1;
    lastDescriptorWarning_ = -1;
    for (const std::string& entry : settings_.trustedRelays) {
        if (std::optional<Cidr> cidr = parseCidr(entry)) {
            relays_.push_back(*cidr);
        } else {
            logLine(LogWarn, "relais de confiance ignoré (CIDR invalide) : " + entry);
        }
    }
}

bool Acceptor::listen(std::string& errorText) {
    std::optional<platform::TcpListenSocket> socket = platform::listenTcp(settings_.port, settings_.bindLoopback);
    if (!socket) {
        errorText = "écoute impossible sur le port " + std::to_string(settings_.port);
        return false;
    }
    listenSocket_ = std::move(*socket);
    if (watch_ != nullptr) listenWatched_ = watch_->add(listenSocket_.handle);
    return true;
}

// Takes the earliest of the longest wait, the end of an accept pause and the header deadline of
// each waiting connection. With `longest` at 1000 and a header due in 250 ms the result is about
// 251; a deadline already past gives 1, and a `longest` of 0 gives 0.
int Acceptor::waitMilliseconds(int longest) const {
    const double now = net::nowSeconds();
    double due = now + longest / 1000.0;
    if (acceptPausedUntil_ > now) due = std::min(due, acceptPausedUntil_);
    for (const PendingProxy& entry : pending_) due = std::min(due, entry.arrival + kHeaderTimeout);
    // One millisecond past the time, so that the turn finds it passed.
    return static_cast<int>(std::min<double>(longest, std::ceil(std::max(0.0, due - now) * 1000.0) + 1.0));
}

void Acceptor::update() {
    const double now = net::nowSeconds();
    if (listenSocket_.valid() && now >= acceptPausedUntil_) {
        // Watched again once a pause for want of descriptors is over.
        if (watch_ != nullptr && !listenWatched_) listenWatched_ = watch_->add(listenSocket_.handle);
        while (true) {
            // A shortage and an empty backlog both come back as no socket, so errno has to tell
            // them apart; a value left by an earlier call must not start a pause.
            errno = 0;
            std::optional<platform::TcpSocket> socket = platform::acceptTcp(listenSocket_);
            if (!socket) {
                const int cause = errno;
                if (cause == EMFILE || cause == ENFILE || cause == ENOBUFS || cause == ENOMEM) {
                    // The waiting connection stays in the backlog; accepting again at once would spin.
                    acceptPausedUntil_ = now + kDescriptorBackoff;
                    // While paused the listening socket stays readable; watching it would wake the loop
                    // at once, every turn.
                    if (watch_ != nullptr && listenWatched_) {
                        watch_->remove(listenSocket_.handle);
                        listenWatched_ = false;
                    }
                    // Once a minute at most, however long the shortage lasts.
                    if (lastDescriptorWarning_ < 0 || now - lastDescriptorWarning_ > 60.0) {
                        lastDescriptorWarning_ = now;
                        logLine(LogWarn, "accept impossible (plus de descripteurs libres) : nouvel essai dans 1 s");
                    }
                }
                break;
            }
            const std::string ip = platform::peerAddress(*socket).host;
            // A peer outside the relay list is served under its own address even with the PROXY
            // phase on. No header is parsed for it, so it cannot announce another address.
            const bool viaRelay = settings_.proxyEnabled && isTrustedRelay(relays_, ip);
            if (!viaRelay) {
                openConnection(std::move(*socket), ip, {});
            } else if (pending_.size() >= kMaxPending) {
                socket->close();
            } else {
                if (watch_ != nullptr) watch_->add(socket->handle);
                pending_.push_back(PendingProxy{std::move(*socket), ip, {}, now});
            }
        }
    }
    servePending(now);
}

// Reads each waiting connection until its socket has no more, then parses all its bytes from the
// start. Handing over or refusing erases the entry and moves the next one into the same index, so
// index advances only past an entry that keeps waiting.
void Acceptor::servePending(double now) {
    std::size_t index = 0;
    while (index < pending_.size()) {
        PendingProxy& entry = pending_[index];
        bool refused = false;
        while (true) {
            std::uint8_t buffer[512];
            std::size_t got = 0;
            platform::IoResult io = platform::receiveSome(entry.socket, buffer, got);
            if (io == platform::IoResult::Ok && got > 0) {
                // Tested before the new bytes are added, so an entry can reach 4096 + 512 = 4608
                // bytes before a further read refuses it. Bytes behind a complete header count
                // too, since parsing waits until the socket is drained.
                if (entry.bytes.size() > kMaxHeaderBytes) {
                    refused = true;
                    break;
                }
                entry.bytes.insert(entry.bytes.end(), buffer, buffer + got);
                continue;
            }
            if (io == platform::IoResult::WouldBlock) break;
            refused = true;  // closed or failed, even after a complete header
            break;
        }
        if (refused) {
            refuse(index);
            continue;
        }
        ProxyParseResult header = parseProxyHeader(entry.bytes.data(), entry.bytes.size());
        if (header.status == ProxyParseStatus::Complete) {
            // Without an announced address the relay's own is used. This copy and the bytes past
            // the header must be taken before the erase below ends the life of `entry`.
            const std::string clientIp = header.address.empty() ? entry.ip : header.address;
            std::vector<std::uint8_t> ahead(entry.bytes.begin() + std::ptrdiff_t(header.length), entry.bytes.end());
            platform::TcpSocket socket = std::move(entry.socket);
            // The server registers it again as a client of its own.
            if (watch_ != nullptr) watch_->remove(socket.handle);
            pending_.erase(pending_.begin() + std::ptrdiff_t(index));
            openConnection(std::move(socket), clientIp, std::move(ahead));
            continue;
        }
        // The age runs from the accept and is not renewed by new bytes, so a header sent in small
        // pieces gains no time. The test is strict, which is why waitMilliseconds adds its extra
        // millisecond.
        if (header.status == ProxyParseStatus::Invalid || now - entry.arrival > kHeaderTimeout) {
            refuse(index);
            continue;
        }
        ++index;
    }
}

void Acceptor::refuse(std::size_t index) {
    logLine(LogWarn, "connexion refusée : en-tête PROXY absent ou invalide depuis " + pending_[index].ip);
    if (watch_ != nullptr) watch_->remove(pending_[index].socket.handle);
    pending_.erase(pending_.begin() + std::ptrdiff_t(index));
}

void Acceptor::openConnection(platform::TcpSocket socket, const std::string& ip,
                              std::vector<std::uint8_t> bytesAhead) {
    const std::int64_t handle = socket.handle;
    // Bytes already read past the PROXY header belong to the client's stream. They go in below the
    // TLS wrap, because with TLS on they are the start of the handshake.
    std::unique_ptr<net::ByteStream> stream = net::plainStreamFromSocket(std::move(socket), std::move(bytesAhead));
    if (settings_.tls) {
        // With TLS on but no context set, the connection is dropped rather than served in plain
        // text: returning destroys the stream.
        if (!tlsContext) return;
        stream = net::makeTlsStream(tlsContext, std::move(stream), "");
    }
    std::unique_ptr<net::Connection> connection = std::make_unique<net::TcpConnection>(
        std::move(stream), ip, net::ConnectTimeout(float(settings_.handshakeTimeout)), net::kServerMaxFrame);
    // A unique_ptr cannot be copied, so addClient gets this one by reference; if it is left in
    // place, the connection is destroyed on return.
    if (server_ != nullptr) server_->addClient(connection, ip, handle);
}

}  // namespace pelmora::server
