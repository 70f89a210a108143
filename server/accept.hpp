// The server's network front: the listening socket, accepting connections, the PROXY header phase
// for connections from trusted relays, the TLS wrap and the framed connection handed to the Server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sockets.hpp"
#include "server/config.hpp"
#include "server/proxy_protocol.hpp"

namespace pelmora::net {
class TlsContext;
}

namespace pelmora::server {

class Server;

struct PendingProxy {
    platform::TcpSocket socket;
    std::string ip;  // the relay's own address
    std::vector<std::uint8_t> bytes;
    double arrival = 0;
};

class Acceptor {
public:
    // Fixed limits of the PROXY phase.
    static constexpr std::size_t kMaxPending = 64;
    static constexpr std::size_t kMaxHeaderBytes = 4096;
    static constexpr double kHeaderTimeout = 5.0;
    // How long accepting pauses when the process has no descriptor left.
    static constexpr double kDescriptorBackoff = 1.0;

    void configure(const ServerConfig& config, Server* server);
    // The listening socket and the connections in their PROXY phase are registered in the watch, so that
    // they wake the loop (none in tests that call update themselves).
    void watchWith(platform::SocketWatch* watch) { watch_ = watch; }
    bool listen(std::string& errorText);
    void update();
    // How long the loop may wait before accepting is due again, at most `longest`.
    int waitMilliseconds(int longest) const;

    std::uint16_t port() const { return listenSocket_.port; }
    std::size_t pendingCount() const { return pending_.size(); }

    // Set by the owner after configure and on every certificate reload; empty when TLS is off.
    std::shared_ptr<net::TlsContext> tlsContext;

private:
    void openConnection(platform::TcpSocket socket, const std::string& ip, std::vector<std::uint8_t> bytesAhead);
    void servePending(double now);
    void refuse(std::size_t index);

    ServerConfig settings_;
    Server* server_ = nullptr;
    platform::TcpListenSocket listenSocket_;
    std::vector<Cidr> relays_;
    std::vector<PendingProxy> pending_;
    double acceptPausedUntil_ = -1;
    double lastDescriptorWarning_ = -1;
    platform::SocketWatch* watch_ = nullptr;
    bool listenWatched_ = false;
};

}  // namespace pelmora::server
