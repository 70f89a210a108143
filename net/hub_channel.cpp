// HubChannel: a SignalingChannel whose signals travel through the server client's Hub as Signal
// messages; and RoomConnection, a player's connection to an online room's host.
#include "net/hub_channel.hpp"

#include "net/clock.hpp"
#include "net/room_code.hpp"
#include "net/rtc_connection.hpp"

#include <exception>
#include <string_view>

namespace pelmora::net {

namespace {

// One or more ASCII digits and nothing else, leading zeros allowed, at most 4294967295.
std::optional<std::uint32_t> parsePeerId(std::string_view text) {
    // Without this check an empty text would skip the loop and count as peer 0.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        // Checking after each digit keeps the next multiplication far below the 64-bit limit:
        // 4294967295 passes, while 4294967296 is rejected at its last digit.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return std::uint32_t(value);
}

// One object stands for one channel id in the Hub, open from construction to destruction. It
// shares ownership of the Hub, so it stays usable after the ServerClient is gone.
class HubChannel final : public SignalingChannel {
public:
    HubChannel(std::shared_ptr<ServerClient::Hub> hub, bool connecting)
        : hub_(std::move(hub)), id_(hub_->openChannel(connecting)) {}
    ~HubChannel() override { hub_->closeChannel(id_); }

    std::string localId() const override { return std::to_string(hub_->ownPeerId); }

    void send(const std::string& peerId, const Signal& signal) override {
        std::optional<std::uint32_t> peer = parsePeerId(peerId);
        // A peer id that is not a valid number drops the signal silently; the caller gets no
        // error.
        if (!peer) return;
        srv::msg::Signal body;
        body.peer = *peer;
        body.session = signal.session;
        body.kind = std::uint8_t(signal.kind);
        body.payload = signal.text;
        body.detail = signal.typeOrMid;
        hub_->queueSignal(id_, std::move(body));
    }

    std::optional<std::pair<std::string, Signal>> receive() override {
        std::optional<srv::msg::Signal> relayed = hub_->takeSignal(id_);
        if (!relayed) return std::nullopt;
        Signal signal;
        // Only 0 is read as a description; every other kind value from the wire becomes a
        // candidate.
        signal.kind = relayed->kind == 0 ? SignalKind::Description : SignalKind::Candidate;
        signal.text = std::move(relayed->payload);
        signal.typeOrMid = std::move(relayed->detail);
        signal.session = relayed->session;
        return std::make_pair(std::to_string(relayed->peer), std::move(signal));
    }

    // Nothing to drive here, since send and receive work directly on the Hub.
    void update() override {}

private:
    // The Hub stamps fromListener from the side the channel was opened with.
    std::shared_ptr<ServerClient::Hub> hub_;
    // Must stay declared after hub_: members are initialized in declaration order, and the id
    // comes from a call through hub_.
    ServerClient::Hub::ChannelId id_;
};

// A player's connection to an online room's host: the server join first, then the link it forwards to.
class RoomConnection final : public Connection {
public:
    RoomConnection(std::shared_ptr<ServerClient::Hub> hub, std::string roomCode, std::vector<std::string> iceServers,
                   double deadline, RoomLinkOpener open)
        : hub_(std::move(hub)),
          roomCode_(std::move(roomCode)),
          iceServers_(std::move(iceServers)),
          deadline_(deadline),
          open_(std::move(open)) {}

    // Until the link exists, each call advances the waiting phases by at most one look at the Hub.
    // The call that opens the link also updates it at once, and from then on the state mirrors the
    // link's.
    void update() override {
        if (state_ == ConnectionState::Closed) return;
        if (!inner_ && !openWhenJoined()) return;
        inner_->update();
        state_ = inner_->state();
        if (state_ == ConnectionState::Closed) {
            const CloseReason reason = inner_->closeReason();
            // A link that closed without giving a reason is reported as Lost. An owner's close()
            // never gets here, because update() returns early once the state is Closed.
            closeReason_ = reason != CloseReason::None ? reason : CloseReason::Lost;
        }
    }

    ConnectionState state() const override { return state_; }

    bool send(const std::vector<std::uint8_t>& message) override {
        if (state_ == ConnectionState::Closed) return false;
        if (inner_) return inner_->send(message);
        // Messages sent before the link exists are copied and accepted, then handed over in order
        // when it opens.
        pending_.push_back(message);
        return true;
    }

    std::optional<std::vector<std::uint8_t>> receive() override {
        // Has no state check, so messages the link still holds can be read after closing.
        return inner_ ? inner_->receive() : std::nullopt;
    }

    // Leaves closeReason_ as it was, so closing while still connecting or open reports None.
    // Messages still in pending_ are never sent, as no later update opens the link.
    void close() override {
        if (inner_) inner_->close();
        state_ = ConnectionState::Closed;
    }

    std::string peerAddress() const override { return inner_ ? inner_->peerAddress() : "room:" + roomCode_; }
    CloseReason closeReason() const override { return closeReason_; }

private:
    void fail(CloseReason reason) {
        state_ = ConnectionState::Closed;
        closeReason_ = reason;
    }

    // The waiting phases; true once inner_ exists.
    bool openWhenJoined() {
        const double now = nowSeconds();
        // Checked before the join's answer, so an answer first seen after the deadline still ends
        // in Timeout.
        if (now > deadline_) {
            fail(CloseReason::Timeout);
            return false;
        }
        if (!requested_) {
            // Signing in may take several updates, and the deadline keeps running meanwhile. The
            // request goes out once, and its answer is looked up from the next update on.
            if (hub_->signedIn) {
                hub_->requestJoin(roomCode_);
                requested_ = true;
            }
            return false;
        }
        auto entry = hub_->rooms.find(roomCode_);
        if (entry == hub_->rooms.end()) {
            // The client signed out: it forgets every join.
            fail(CloseReason::Lost);
            return false;
        }
        // An entry without a value means that the server has not answered yet.
        if (!entry->second) return false;
        if (!entry->second->joined) {
            fail(CloseReason::Connect);
            return false;
        }
        const double left = deadline_ - now;
        // The link gets the time that waiting left over, but at least one second: 12.5 seconds
        // left are passed on as 12.5, 0.3 as 1. Connecting can therefore end slightly after
        // deadline_.
        const float timeout = left > 1 ? float(left) : 1.0f;
        try {
            inner_ = open_(makeHubChannel(hub_, true), std::to_string(entry->second->hostPeerId), iceServers_, timeout);
        } catch (const std::exception&) {
            // For instance an ICE server URL from the server's Welcome that the WebRTC library refuses.
            inner_.reset();
        }
        // Covers both an opener that threw and one that returned null.
        if (!inner_) {
            fail(CloseReason::Connect);
            return false;
        }
        // Runs before the caller can send again, so the early messages keep their place ahead of
        // later ones.
        for (const std::vector<std::uint8_t>& message : pending_) inner_->send(message);
        pending_.clear();
        return true;
    }

    std::shared_ptr<ServerClient::Hub> hub_;
    std::string roomCode_;
    std::vector<std::string> iceServers_;
    // An absolute time on the nowSeconds() clock, not a duration.
    double deadline_;
    bool requested_ = false;
    // Null during the waiting phases; once set it is kept, even after closing, so that receive()
    // and peerAddress() still reach it.
    std::unique_ptr<Connection> inner_;
    std::vector<std::vector<std::uint8_t>> pending_;
    ConnectionState state_ = ConnectionState::Connecting;
    CloseReason closeReason_ = CloseReason::None;
    RoomLinkOpener open_;
};

}  // namespace

std::shared_ptr<SignalingChannel> makeHubChannel(std::shared_ptr<ServerClient::Hub> hub, bool connecting) {
    return std::make_shared<HubChannel>(std::move(hub), connecting);
}

// Opens the listening side, the one a room's host uses to answer players.
std::shared_ptr<SignalingChannel> makeHubChannel(ServerClient& client) { return makeHubChannel(client.hub, false); }

std::unique_ptr<Connection> connectRoom(ServerClient& client, const std::string& roomCode,
                                        const std::vector<std::string>& iceServers, float timeoutSeconds,
                                        RoomLinkOpener open) {
    // A code that cannot be normalized is passed on as given. The time-out covers sign-in, join
    // and link together: of 10 seconds, 4 spent waiting leave 6 for the link.
    return std::make_unique<RoomConnection>(client.hub, normalizeRoomCode(roomCode).value_or(roomCode), iceServers,
                                            nowSeconds() + timeoutSeconds, std::move(open));
}

std::unique_ptr<Connection> connectRoom(ServerClient& client, const std::string& roomCode,
                                        const std::vector<std::string>& iceServers, float timeoutSeconds) {
    return connectRoom(client, roomCode, iceServers, timeoutSeconds,
                       [](std::shared_ptr<SignalingChannel> channel, const std::string& hostPeerId,
                          const std::vector<std::string>& ice, float seconds) {
                           return openRtcConnection(std::move(channel), hostPeerId, ice, seconds);
                       });
}

}  // namespace pelmora::net
