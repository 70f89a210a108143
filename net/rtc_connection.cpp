// The WebRTC connection.
#include "net/rtc_connection.hpp"

#include "net/clock.hpp"
#include "net/rtc_peer.hpp"
#include "platform/services.hpp"

#include <deque>

namespace pelmora::net {

namespace {

// Carries whole messages over the data channel of a Peer, driven by an owner that keeps calling
// update. Each update takes in signals when this object reads the signalling channel itself, then
// checks the connect deadline, then empties the queue once the Peer is open. send goes straight to
// the channel or joins that queue, and receive takes from the Peer's inbox. The inbox and the
// channel pointer are shared under the Peer's mutex, while the queue has no lock, so calls on one
// connection must not overlap.
class RtcConnection final : public Connection {
public:
    RtcConnection(std::shared_ptr<Peer> peer, std::shared_ptr<SignalingChannel> signaling, bool pumpsSignaling,
                  double deadline)
        : peer_(std::move(peer)), signaling_(std::move(signaling)), pumpsSignaling_(pumpsSignaling),
          deadline_(deadline) {}
    ~RtcConnection() override { peer_->close(); }

    void update() override {
        // The answering form leaves the channel alone: the listener reads it, and a receive here
        // would take signals meant for other Peers.
        if (pumpsSignaling_) {
            signaling_->update();
            while (auto received = signaling_->receive()) {
                if (received->first != peer_->remoteId || received->second.session != peer_->session) continue;
                peer_->applyRemote(received->second);
            }
            peer_->flushSignals(*signaling_);
        }
        // Zero means no deadline. With a 25 second time-out opened at 100, the Peer still waits at
        // 125.0 and closes at the first update after it.
        if (peer_->current() == Peer::State::Connecting && deadline_ > 0 && nowSeconds() > deadline_) {
            rtc::log("connection to peer " + peer_->remoteId + " timed out");
            peer_->close();
        }
        if (peer_->current() == Peer::State::Open) flushPending();
    }

    // The cast needs both enums to number their states alike; reordering one of them breaks this.
    ConnectionState state() const override { return static_cast<ConnectionState>(peer_->state.load()); }

    bool send(const std::vector<std::uint8_t>& message) override {
        if (peer_->current() == Peer::State::Closed || message.size() > kRtcMaxMessage) return false;
        // Direct sending waits until the queue is empty, otherwise a new message would overtake
        // older ones.
        if (peer_->current() != Peer::State::Connecting && pending_.empty()) {
            auto channel = currentChannel();
            if (channel) {
                // What the other side cannot take is refused here rather than lost on the way.
                if (message.size() > channel->maxMessageSize()) return false;
                transmit(*channel, message);
                return true;
            }
        }
        // The limit is inclusive: sixteen messages of 0x40000 bytes fill it exactly, and one more
        // byte is refused.
        if (pendingBytes_ + message.size() > kRtcPendingLimit) return false;
        pendingBytes_ += message.size();
        pending_.push_back(message);
        return true;
    }

    std::optional<std::vector<std::uint8_t>> receive() override {
        // No state check, so messages that arrived before a close can still be read.
        std::lock_guard lock(peer_->mutex);
        if (peer_->inbox.empty()) return std::nullopt;
        auto message = std::move(peer_->inbox.front());
        peer_->inbox.pop_front();
        return message;
    }

    void close() override { peer_->close(); }
    std::string peerAddress() const override { return peer_->remoteId; }

    // Queued here plus what the data channel still buffers.
    std::uint64_t pendingOutBytes() const override {
        std::uint64_t total = pendingBytes_;
        if (peer_->current() != Peer::State::Closed)
            if (auto channel = currentChannel()) total += channel->bufferedAmount();
        return total;
    }

private:
    std::shared_ptr<rtc::DataChannel> currentChannel() const {
        // The copied pointer keeps the channel alive after the lock is gone, even if the Peer lets
        // go of it.
        std::lock_guard lock(peer_->mutex);
        return peer_->channel;
    }

    void transmit(rtc::DataChannel& channel, const std::vector<std::uint8_t>& message) {
        try {
            channel.send(message);
        } catch (const std::exception& error) {
            rtc::log("send to peer " + peer_->remoteId + " failed: " + error.what());
            peer_->close();
        }
    }

    void flushPending() {
        while (!pending_.empty()) {
            auto channel = currentChannel();
            if (!channel) return;
            auto message = std::move(pending_.front());
            pending_.pop_front();
            pendingBytes_ -= message.size();
            if (message.size() > channel->maxMessageSize()) {
                // Accepted while the other side's limit was unknown: the link cannot carry it, and a
                // gap in the stream would be worse than the end of the connection.
                rtc::log("message of " + std::to_string(message.size()) + " bytes is more than peer " +
                         peer_->remoteId + " takes; closing");
                peer_->close();
                return;
            }
            transmit(*channel, message);
            // After a failed send the rest stays queued and keeps counting in pendingOutBytes.
            if (peer_->current() == Peer::State::Closed) return;
        }
    }

    std::shared_ptr<Peer> peer_;
    std::shared_ptr<SignalingChannel> signaling_;
    bool pumpsSignaling_;
    double deadline_;
    std::deque<std::vector<std::uint8_t>> pending_;
    // Sum of the sizes in pending_; each push and pop must adjust it.
    std::uint64_t pendingBytes_ = 0;
};

}  // namespace

std::unique_ptr<Connection> openRtcConnection(std::shared_ptr<SignalingChannel> signaling, std::string remoteId,
                                              const std::vector<std::string>& iceUrls, float timeoutSeconds) {
    const auto session = static_cast<std::uint32_t>(platform::randomU64());
    auto peer = makePeer(std::move(remoteId), session);
    // setup makes peer->connection, so it comes first; creating the channel can produce the offer
    // at once, which setup's callbacks must catch.
    peer->setup(rtcConfiguration(iceUrls));
    auto channel = peer->connection->createDataChannel(kRtcChannelLabel);
    peer->attach(channel);
    const double deadline = nowSeconds() + static_cast<double>(timeoutSeconds);
    return std::make_unique<RtcConnection>(std::move(peer), std::move(signaling), true, deadline);
}

std::unique_ptr<Connection> makeAnsweringRtcConnection(std::shared_ptr<Peer> peer,
                                                       std::shared_ptr<SignalingChannel> signaling) {
    return std::make_unique<RtcConnection>(std::move(peer), std::move(signaling), false, 0.0);
}

}  // namespace pelmora::net
