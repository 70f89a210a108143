// The single-instance port: a loopback listener that takes one join link per connection, and the
// hand-over of a link by a later client.
#include "client/base/single_instance.hpp"

#include <chrono>
#include <thread>

#include "net/clock.hpp"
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
    return pollInstanceMessages(instance, net::nowSeconds());
}

std::vector<std::string> pollInstanceMessages(InstanceListener& instance, double now) {
    std::vector<std::string> links;
    if (instance.listener) {
        instance.listener->update();
        // Beyond the limit, later connections wait in the system's queue until a place is free.
        while (instance.connections.size() < kMaxInstanceConnections) {
            std::unique_ptr<net::Connection> accepted = instance.listener->accept();
            if (!accepted) break;
            instance.connections.push_back(InstanceConnection{std::move(accepted), now + kInstanceIdleSeconds});
        }
    }
    for (InstanceConnection& held : instance.connections) {
        net::Connection& connection = *held.connection;
        connection.update();
        // One message per connection: the first one decides, and the connection is closed after it.
        if (auto message = connection.receive()) {
            const std::string_view text(reinterpret_cast<const char*>(message->data()), message->size());
            if (takesLink(text)) links.emplace_back(text);
            connection.close();
        } else if (now >= held.deadline) {
            connection.close();
        }
    }
    std::erase_if(instance.connections, [](const InstanceConnection& held) {
        return held.connection->state() == net::ConnectionState::Closed;
    });
    return links;
}

bool forwardLinkToRunningInstance(std::uint16_t port, std::string_view link) {
    // The running client drops a longer message, so it would be lost; this client opens it instead.
    if (link.size() > kMaxForwardedLink) return false;
    auto connection = net::openTcpConnection(platform::Address{"127.0.0.1", port}, 2.0f);
    connection->send(std::vector<std::uint8_t>(link.begin(), link.end()));
    for (int pass = 0; pass < 200; ++pass) {
        if (connection->state() == net::ConnectionState::Closed) return false;
        connection->update();
        if (connection->state() == net::ConnectionState::Open && pass > 5 && connection->pendingOutBytes() == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace pelmora::client
