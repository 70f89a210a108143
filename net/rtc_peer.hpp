// One WebRTC peer connection with at most one data channel, as the outgoing connection and the listener
// use it. The backend's callbacks run on its own threads and only fill this record: local signals and
// received messages are queued under the mutex, the progress is one atomic state. Internal to the
// WebRTC transport.
#pragma once

#include "net/rtc_backend.hpp"
#include "net/signaling.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelmora::net {

// Largest message of the WebRTC transport, and the size the data channels advertise (1 KiB above).
inline constexpr std::size_t kRtcMaxMessage = 0x40000;
inline constexpr std::size_t kRtcAdvertisedMessage = 0x40400;
// The label and only channel of a connection.
inline constexpr const char* kRtcChannelLabel = "pelmora";
// Remote candidates held until the remote description is applied.
inline constexpr std::size_t kRtcHeldCandidates = 64;

class Peer {
public:
    // The values of ConnectionState. Closed is final.
    enum class State : std::int32_t { Connecting = 0, Open = 1, Closed = 2 };

    std::mutex mutex;  // guards inbox, outbox and channel
    std::deque<std::vector<std::uint8_t>> inbox;
    std::deque<Signal> outbox;
    std::atomic<std::int32_t> state{static_cast<std::int32_t>(State::Connecting)};
    std::shared_ptr<rtc::PeerConnection> connection;
    std::shared_ptr<rtc::DataChannel> channel;
    std::string remoteId;
    std::uint32_t session = 0;
    std::weak_ptr<Peer> self;

    // Creates the peer connection from the configuration on the current backend and hooks its callbacks.
    // Backend failures are exceptions.
    void setup(const rtc::Configuration& configuration);
    // Takes the data channel and hooks its callbacks; open already makes the Peer Open.
    void attach(const std::shared_ptr<rtc::DataChannel>& dataChannel);
    // A channel that the other side opened: attached when it is the first, labelled "pelmora", ordered
    // and reliable; any other is closed with a log line. Runs on the backend's threads.
    void attachIncoming(const std::shared_ptr<rtc::DataChannel>& dataChannel);
    // Sends every queued local signal once, stamped with the session, to remoteId.
    void flushSignals(SignalingChannel& signaling);
    // Applies a remote description or candidate on the loop thread. Candidates that come before the
    // description are held (up to 64) and applied right after it. A signal that the backend refuses
    // closes the Peer; false then.
    bool applyRemote(const Signal& signal);
    // Closed for good: callbacks reset (none runs once this returns), channel and connection closed.
    void close();

    State current() const { return static_cast<State>(state.load()); }
    // Open only from Connecting: a Closed Peer never opens again.
    void markOpen();
    void markClosed() { state.exchange(static_cast<std::int32_t>(State::Closed)); }

private:
    // Loop thread only.
    bool remoteDescribed_ = false;
    std::vector<Signal> heldCandidates_;
};

std::shared_ptr<Peer> makePeer(std::string remoteId, std::uint32_t session);

// The configuration of every peer connection of the transport: the ICE servers of the URLs that parse
// (others skipped with a log line) and the advertised message size.
rtc::Configuration rtcConfiguration(const std::vector<std::string>& iceUrls);

}  // namespace pelmora::net
