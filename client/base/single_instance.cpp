// The single-instance port: a loopback listener that takes the join links sent over its connections,
// and the hand-over of a link by a later client.
#include "client/base/single_instance.hpp"

#include <chrono>
#include <thread>

#include "net/room_code.hpp"
#include "net/tcp_connection.hpp"
#include "net/tcp_listener.hpp"

namespace pelmora::client {

namespace {

bool takesLink(std::string_view link) {
    return link.size() <= kMaxForwardedLink && net::parseJoinLink(kJoinLinkScheme, link).has_value();
}

}  // namespace

std::uint16_t instancePort(std::string_view word) {
    std::uint32_t hash = 2166136261u;
    for (char c : word) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>(47000 + hash % 1000);
}

std::unique_ptr<InstanceListener> openInstanceListener(std::uint16_t port) {
    // A frame announcing more than a link's bytes closes its connection at once, so no peer makes this
    // client buffer more than that.
    auto listener = net::TcpListenerTransport::open(port, true, net::MaxFrame(kMaxForwardedLink));
    if (!listener) return nullptr;
    auto instance = std::make_unique<InstanceListener>();
    instance->listener = std::move(listener);
    return instance;
}

std::vector<std::string> pollInstanceMessages(InstanceListener& instance) {
    std::vector<std::string> links;
    if (instance.listener) {
        instance.listener->update();
        for (std::size_t taken = 0; taken < kMaxInstanceAcceptsPerPoll; ++taken) {
            std::unique_ptr<net::Connection> accepted = instance.listener->accept();
            if (!accepted) break;
            instance.connections.push_back(InstanceConnection{std::move(accepted)});
        }
    }
    // Every connection is read before any is let go, so a link that has arrived is taken even while
    // the bound is exceeded.
    for (InstanceConnection& held : instance.connections) {
        net::Connection& connection = *held.connection;
        connection.update();
        while (auto message = connection.receive()) {
            held.delivered = true;
            const std::string_view text(reinterpret_cast<const char*>(message->data()), message->size());
            if (takesLink(text)) links.emplace_back(text);
        }
    }
    std::erase_if(instance.connections, [](const InstanceConnection& held) {
        return held.connection->state() == net::ConnectionState::Closed;
    });
    // Past the bound, those whose link was taken go first, then the ones held longest without one; a
    // connection just accepted is the last to go, as it most likely carries a link still on its way.
    for (const bool delivered : {true, false}) {
        std::size_t excess = instance.connections.size() > kMaxInstanceConnections
                                 ? instance.connections.size() - kMaxInstanceConnections
                                 : 0;
        for (InstanceConnection& held : instance.connections) {
            if (excess == 0) break;
            if (held.delivered != delivered) continue;
            held.connection->close();
            --excess;
        }
        std::erase_if(instance.connections, [](const InstanceConnection& held) {
            return held.connection->state() == net::ConnectionState::Closed;
        });
    }
    return links;
}

bool forwardLinkToRunningInstance(std::uint16_t port, std::string_view link) {
    // The running client drops a longer message, so it would be lost; this client opens it instead.
    if (link.size() > kMaxForwardedLink) return false;
    auto connection = net::openTcpConnection(platform::Address{"127.0.0.1", port}, 2.0f);
    if (!connection->send(std::vector<std::uint8_t>(link.begin(), link.end()))) return false;
    // Handed over once every byte is written: the running client may close its end as soon as it has
    // read them, or keep it open, and either is success. A close with bytes still queued is a failure.
    for (int pass = 0; pass < 200; ++pass) {
        connection->update();
        if (connection->pendingOutBytes() == 0) return true;
        if (connection->state() == net::ConnectionState::Closed) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace pelmora::client
