// One running client per user: it listens on a loopback port, and a later client started with a join
// link hands the link over and ends. The hand-over is one framed message holding the link text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/connection.hpp"

namespace pelmora::client {

inline constexpr std::string_view kInstanceWord = "pelmora";
inline constexpr std::string_view kJoinLinkScheme = "tarvo";
// The longest link taken, the most connections held at once, and how long one may stay without
// delivering its link.
inline constexpr std::size_t kMaxForwardedLink = 512;
inline constexpr std::size_t kMaxInstanceConnections = 8;
inline constexpr double kInstanceIdleSeconds = 2.0;

// 47000 + (FNV-1a 32 of the word) mod 1000.
std::uint16_t instancePort(std::string_view word);

struct InstanceConnection {
    std::unique_ptr<net::Connection> connection;
    double deadline = 0;  // closed when it has not delivered its link by then
};

struct InstanceListener {
    std::unique_ptr<net::Listener> listener;
    std::vector<InstanceConnection> connections;  // in the order of acceptance
};

// A listener on 127.0.0.1 at the port, or none when it cannot be opened (most often because the running
// client holds it).
std::unique_ptr<InstanceListener> openInstanceListener(std::uint16_t port);

// The join links received since the last call, in the order of their connections' acceptance. Only
// texts that parse as join links are returned; each connection is closed after its one message, when
// its frame announces more than kMaxForwardedLink bytes, or at its deadline. At most
// kMaxInstanceConnections are held: later ones wait in the system's queue.
std::vector<std::string> pollInstanceMessages(InstanceListener& instance);
// The same at a given steady time (net::nowSeconds() above).
std::vector<std::string> pollInstanceMessages(InstanceListener& instance, double now);

// Hands the link, exactly as given, to the client listening on the port: true once all its bytes were
// written. A link over kMaxForwardedLink bytes, which the running client would drop, is not sent.
bool forwardLinkToRunningInstance(std::uint16_t port, std::string_view link);

}  // namespace pelmora::client
