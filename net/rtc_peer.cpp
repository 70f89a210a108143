// The WebRTC peer.
#include "net/rtc_peer.hpp"

#include <stdexcept>

namespace pelmora::net {

// Drives one peer connection from creation to close. makePeer stores in the Peer a weak reference
// to itself, which setup and attach copy into the backend callbacks, so it must be in place before
// either runs. Local descriptions and candidates go from the callbacks into outbox and leave
// through flushSignals, the other side's signals enter through applyRemote, and binary messages
// gather in inbox. The state is atomic because callbacks and the owner both change it.
std::shared_ptr<Peer> makePeer(std::string remoteId, std::uint32_t session) {
    auto peer = std::make_shared<Peer>();
    peer->remoteId = std::move(remoteId);
    peer->session = session;
    peer->self = peer;
    return peer;
}

rtc::Configuration rtcConfiguration(const std::vector<std::string>& iceUrls) {
    rtc::Configuration configuration;
    configuration.iceServers = rtc::parseIceServers(iceUrls);
    configuration.maxMessageSize = kRtcAdvertisedMessage;
    return configuration;
}

// One compare-and-swap instead of a load and a store, so a markClosed on another thread cannot
// fall between check and write and be overwritten. A second call changes nothing.
void Peer::markOpen() {
    auto expected = static_cast<std::int32_t>(State::Connecting);
    state.compare_exchange_strong(expected, static_cast<std::int32_t>(State::Open));
}

void Peer::setup(const rtc::Configuration& configuration) {
    const rtc::Configuration copy = configuration;
    connection = rtc::currentBackend()->createPeerConnection(copy);
    // The Peer owns the connection and the connection holds these lambdas, so capturing a
    // shared_ptr would form a cycle that keeps both alive.
    const std::weak_ptr<Peer> weak = self;
    connection->onLocalDescription([weak](rtc::Description description) {
        auto peer = weak.lock();
        if (!peer) return;
        std::lock_guard lock(peer->mutex);
        // The session stays 0 here; flushSignals stamps it before sending.
        peer->outbox.push_back({SignalKind::Description, std::move(description.sdp), std::move(description.type), 0});
    });
    connection->onLocalCandidate([weak](rtc::Candidate candidate) {
        auto peer = weak.lock();
        if (!peer) return;
        std::lock_guard lock(peer->mutex);
        peer->outbox.push_back({SignalKind::Candidate, std::move(candidate.line), std::move(candidate.mid), 0});
    });
    connection->onStateChange([weak](rtc::PeerConnectionState connectionState) {
        auto peer = weak.lock();
        if (!peer) return;
        // Other states are ignored: the Peer becomes Open through its data channel, not through
        // the connection.
        if (connectionState == rtc::PeerConnectionState::Failed || connectionState == rtc::PeerConnectionState::Closed)
            peer->markClosed();
    });
}

void Peer::attach(const std::shared_ptr<rtc::DataChannel>& dataChannel) {
    {
        // Held only for the assignment, since onMessage locks the same non-recursive mutex.
        std::lock_guard lock(mutex);
        channel = dataChannel;
    }
    const std::weak_ptr<Peer> weak = self;
    dataChannel->onOpen([weak] {
        if (auto peer = weak.lock()) peer->markOpen();
    });
    dataChannel->onClosed([weak] {
        if (auto peer = weak.lock()) peer->markClosed();
    });
    dataChannel->onMessage([weak](rtc::Message message) {
        auto peer = weak.lock();
        if (!peer) return;
        auto* binary = std::get_if<rtc::Binary>(&message);
        if (!binary) return;  // text messages are not part of the protocol
        // 262144 bytes still pass; 262145 close the Peer and the message is not queued.
        if (binary->size() > kRtcMaxMessage) {
            peer->markClosed();
            return;
        }
        std::lock_guard lock(peer->mutex);
        peer->inbox.push_back(std::move(*binary));
    });
    // The channel may have opened before onOpen was hooked. If both paths call markOpen, the
    // second has no effect.
    if (dataChannel->isOpen()) markOpen();
}

void Peer::attachIncoming(const std::shared_ptr<rtc::DataChannel>& dataChannel) {
    bool first = false;
    {
        // Released before attach, which locks the mutex again and would deadlock.
        std::lock_guard lock(mutex);
        first = !channel;
    }
    const char* refusal = nullptr;
    if (!first)
        refusal = "a second data channel";
    else if (dataChannel->label() != kRtcChannelLabel)
        refusal = "a data channel of another label";
    else if (!dataChannel->ordered() || !dataChannel->reliable())
        refusal = "an unordered or unreliable data channel";
    if (refusal) {
        rtc::log(std::string("closed ") + refusal + " from peer " + remoteId);
        dataChannel->resetCallbacks();
        dataChannel->close();
        return;
    }
    attach(dataChannel);
}

void Peer::flushSignals(SignalingChannel& signaling) {
    std::deque<Signal> taken;
    {
        std::lock_guard lock(mutex);
        // Swapping lets the sends run without the mutex, so callbacks can go on queueing; what
        // they add now waits for the next call.
        taken.swap(outbox);
    }
    for (auto& signal : taken) {
        signal.session = session;
        signaling.send(remoteId, signal);
    }
}

bool Peer::applyRemote(const Signal& signal) {
    if (current() == State::Closed || !connection) return false;
    try {
        if (signal.kind == SignalKind::Description) {
            connection->setRemoteDescription({signal.text, signal.typeOrMid});
            // Set only once the backend has accepted the description; an exception goes to the
            // catch block with the flag unchanged.
            remoteDescribed_ = true;
            auto held = std::move(heldCandidates_);
            heldCandidates_.clear();
            for (const auto& candidate : held) connection->addRemoteCandidate({candidate.text, candidate.typeOrMid});
        } else if (!remoteDescribed_) {
            // The 65th early candidate is dropped and logged, but the call still returns true and
            // the Peer lives on.
            if (heldCandidates_.size() < kRtcHeldCandidates)
                heldCandidates_.push_back(signal);
            else
                rtc::log("candidate dropped: too many before the description from peer " + remoteId);
        } else {
            connection->addRemoteCandidate({signal.text, signal.typeOrMid});
        }
        return true;
    } catch (const std::exception& error) {
        rtc::log("signal refused from peer " + remoteId + ": " + error.what());
        close();
        return false;
    }
}

void Peer::close() {
    markClosed();
    std::shared_ptr<rtc::DataChannel> current;
    {
        std::lock_guard lock(mutex);
        // The copy keeps the channel alive and lets the mutex go, so a callback waiting for it can
        // finish while the callbacks are reset.
        current = channel;
    }
    try {
        if (current) {
            current->resetCallbacks();
            current->close();
        }
        if (connection) {
            connection->resetCallbacks();
            connection->close();
        }
    } catch (const std::exception& error) {
        rtc::log(std::string("close: ") + error.what());
    }
}

}  // namespace pelmora::net
