// The carrier of WebRTC set-up signals (session descriptions and ICE candidates) between text peer
// ids, and an implementation that links endpoints living in one process through a shared table of
// inboxes. The game server's relay implements the same interface on the server link.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::net {

enum class SignalKind : std::uint8_t { Description = 0, Candidate = 1 };

// text: the SDP of a description, or a candidate line. typeOrMid: "offer" or "answer" for a
// description, the media-stream id (mid) for a candidate. session: the connection attempt, drawn
// at random by the connecting side and carried by every signal of both sides.
struct Signal {
    SignalKind kind = SignalKind::Description;
    std::string text;
    std::string typeOrMid;
    std::uint32_t session = 0;
    bool operator==(const Signal&) const = default;
};

// Used on its owners' loop thread only; no operation blocks. A carrier delivers the signals of one
// sender to one receiver in order, each at most once, and may drop some.
class SignalingChannel {
public:
    virtual ~SignalingChannel() = default;
    virtual std::string localId() const = 0;
    virtual void send(const std::string& peerId, const Signal& signal) = 0;
    // The oldest signal addressed to this side, with its sender's peer id.
    virtual std::optional<std::pair<std::string, Signal>> receive() = 0;
    // Lets the carrier do pending work; called before receiving.
    virtual void update() = 0;
};

// The inboxes that the in-memory endpoints of one group share. No lock: all endpoints of one network
// are used on one thread. Must be owned by a shared pointer.
class InMemorySignalingNetwork : public std::enable_shared_from_this<InMemorySignalingNetwork> {
public:
    struct Entry {
        std::string from;
        Signal signal;
    };

    std::map<std::string, std::vector<Entry>> inboxes;
};

class InMemorySignalingEndpoint final : public SignalingChannel {
public:
    InMemorySignalingEndpoint(std::shared_ptr<InMemorySignalingNetwork> network, std::string name);

    std::string localId() const override { return name_; }
    void send(const std::string& peerId, const Signal& signal) override;
    std::optional<std::pair<std::string, Signal>> receive() override;
    void update() override {}

private:
    std::shared_ptr<InMemorySignalingNetwork> network_;
    std::string name_;
};

// A new endpoint named name on the network. Throws std::bad_weak_ptr when the network is not owned by a
// shared pointer. Inboxes are made on the first send to a name or the first receive under it, and stay
// with their waiting entries for as long as the network lives.
std::shared_ptr<InMemorySignalingEndpoint> makeInMemorySignalingEndpoint(InMemorySignalingNetwork& network,
                                                                         std::string name);

}  // namespace pelmora::net
