// The WebRTC listener.
#include "net/rtc_listener.hpp"

#include "net/clock.hpp"
#include "net/rtc_connection.hpp"
#include "net/rtc_peer.hpp"

#include <algorithm>
#include <map>

namespace pelmora::net {

// Answers offers from a signalling channel and hands out connections whose data channel has
// opened. update sorts received signals by a key of sender and session, makes a Peer for a new
// offer, flushes replies and then clears what is closed; accept takes an open Peer out of the
// waiting list. Until then that list owns the Peer, and afterwards the accepted connection does.
// The key map holds weak pointers, so it can still route to accepted Peers without keeping them
// alive.
std::string rtcSessionKey(const std::string& sender, std::uint32_t session) {
    return sender + "#" + std::to_string(session);
}

struct RtcListener::Record {
    struct Pending {
        std::shared_ptr<Peer> peer;
        double offeredAt = 0;
    };
    std::shared_ptr<SignalingChannel> signaling;
    rtc::Configuration config;
    std::map<std::string, std::weak_ptr<Peer>> peersByKey;
    std::vector<Pending> pendingPeers;

    std::shared_ptr<Peer> createPeer(const std::string& sender, std::uint32_t session) {
        if (pendingPeers.size() >= kRtcPendingPeers) {
            rtc::log("offer from peer " + sender + " ignored: too many connections waiting");
            return nullptr;
        }
        // Closed Peers stay listed until the end of update, so they are left out of the sender's
        // share.
        const auto fromSender = std::count_if(pendingPeers.begin(), pendingPeers.end(), [&](const Pending& pending) {
            return pending.peer->remoteId == sender && pending.peer->current() != Peer::State::Closed;
        });
        if (static_cast<std::size_t>(fromSender) >= kRtcPendingPeersPerSender) {
            rtc::log("offer from peer " + sender + " ignored: that peer has connections waiting");
            return nullptr;
        }
        try {
            auto peer = makePeer(sender, session);
            peer->setup(config);
            // The Peer holds the connection, which holds this callback; a strong pointer here
            // would keep both alive forever.
            const std::weak_ptr<Peer> weak = peer;
            peer->connection->onDataChannel([weak](std::shared_ptr<rtc::DataChannel> channel) {
                if (auto locked = weak.lock())
                    locked->attachIncoming(channel);
                else
                    channel->close();
            });
            pendingPeers.push_back({peer, nowSeconds()});
            return peer;
        } catch (const std::exception& error) {
            rtc::log("offer from peer " + sender + " not answered: " + error.what());
            return nullptr;
        }
    }
};

RtcListener::RtcListener(std::shared_ptr<SignalingChannel> signaling, const std::vector<std::string>& iceUrls)
    : record_(std::make_unique<Record>()) {
    record_->signaling = std::move(signaling);
    record_->config = rtcConfiguration(iceUrls);
}

RtcListener::~RtcListener() {
    for (auto& pending : record_->pendingPeers) pending.peer->close();
}

void RtcListener::update() {
    auto& r = *record_;
    r.signaling->update();
    while (auto received = r.signaling->receive()) {
        const auto& [sender, signal] = *received;
        const std::string key = rtcSessionKey(sender, signal.session);
        std::shared_ptr<Peer> peer;
        if (auto found = r.peersByKey.find(key); found != r.peersByKey.end()) peer = found->second.lock();
        const bool offer = signal.kind == SignalKind::Description && signal.typeOrMid == "offer";
        // A repeated offer for a live Peer falls through to applyRemote; a closed one is replaced
        // under the same key.
        if (offer && (!peer || peer->current() == Peer::State::Closed)) {
            peer = r.createPeer(sender, signal.session);
            if (!peer) continue;
            r.peersByKey[key] = peer;
        }
        // Signals of an attempt without a Peer, such as candidates ahead of the offer, are
        // dropped.
        if (peer) peer->applyRemote(signal);
    }
    // Comes after the routing, so an answer made above leaves in the same update.
    for (auto& [key, weak] : r.peersByKey)
        if (auto peer = weak.lock()) peer->flushSignals(*r.signaling);
    const double now = nowSeconds();
    for (auto& pending : r.pendingPeers) {
        // An open Peer has no time limit here, however long it waits for accept.
        if (pending.peer->current() != Peer::State::Open && now - pending.offeredAt > kRtcOpenTimeout &&
            pending.peer->current() != Peer::State::Closed) {
            rtc::log("connection from peer " + pending.peer->remoteId + " did not open in time");
            pending.peer->close();
        }
    }
    // This list goes first: erasing a closed Peer here can release the last owner, and the next
    // step then removes its key too.
    std::erase_if(r.pendingPeers, [](const Record::Pending& pending) {
        return pending.peer->current() == Peer::State::Closed;
    });
    std::erase_if(r.peersByKey, [](const auto& entry) { return entry.second.expired(); });
}

std::unique_ptr<Connection> RtcListener::accept() {
    auto& pending = record_->pendingPeers;
    const auto open = std::find_if(pending.begin(), pending.end(), [](const Record::Pending& entry) {
        return entry.peer->current() == Peer::State::Open;
    });
    if (open == pending.end()) return nullptr;
    // Moved out before the erase, so ownership passes to the new connection without a gap.
    auto peer = std::move(open->peer);
    pending.erase(open);
    return makeAnsweringRtcConnection(std::move(peer), record_->signaling);
}

std::size_t RtcListener::pendingCount() const { return record_->pendingPeers.size(); }

}  // namespace pelmora::net
