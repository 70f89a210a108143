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
// The longest link taken, and the most connections held at once: a local program that opens many
// connections costs this client at most that many sockets.
inline constexpr std::size_t kMaxForwardedLink = 512;
inline constexpr std::size_t kMaxInstanceConnections = 8;
// Connections taken from the system's queue in one poll, so that a flood of them cannot stall a frame;
// what is left waits for the next poll.
inline constexpr std::size_t kMaxInstanceAcceptsPerPoll = 64;

// 47000 + (FNV-1a 32 of the word) mod 1000.
std::uint16_t instancePort(std::string_view word);

struct InstanceConnection {
    std::unique_ptr<net::Connection> connection;
    bool delivered = false;  // has handed over a message
};

struct InstanceListener {
    std::unique_ptr<net::Listener> listener;
    std::vector<InstanceConnection> connections;  // in the order of acceptance
};

// A listener on 127.0.0.1 at the port, or none when it cannot be opened (most often because the running
// client holds it).
std::unique_ptr<InstanceListener> openInstanceListener(std::uint16_t port);

// The join links received since the last call, in the order of their connections' acceptance; only
// texts that parse as join links are returned. A connection is kept until its peer closes it, or until
// its frame announces more than kMaxForwardedLink bytes. The connections waiting in the system's queue
// (up to kMaxInstanceAcceptsPerPoll a poll) are accepted and read before any is let go, so a link is
// taken within a few polls of its arrival however many idle connections other programs hold; past
// kMaxInstanceConnections those that already delivered their link are closed first, then the
// longest-held idle ones.
std::vector<std::string> pollInstanceMessages(InstanceListener& instance);

// Hands the link, exactly as given, to the client listening on the port: true once all its bytes were
// written, whether the listener then closes the connection or keeps it open. A link over
// kMaxForwardedLink bytes, which the running client would drop, is not sent.
bool forwardLinkToRunningInstance(std::uint16_t port, std::string_view link);

}  // namespace pelmora::client
