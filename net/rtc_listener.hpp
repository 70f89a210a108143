// The answering side of the WebRTC transport: a Listener that answers offers arriving on a signalling
// channel with one Peer per connection attempt and hands out a Connection once its data channel is open.
#pragma once

#include "net/connection.hpp"
#include "net/signaling.hpp"

#include <memory>
#include <string>
#include <vector>

namespace pelmora::net {

// Peers answered and not yet accepted, at most, in all and per sender; and the time an answered Peer
// has to open.
inline constexpr std::size_t kRtcPendingPeers = 16;
inline constexpr std::size_t kRtcPendingPeersPerSender = 2;
inline constexpr double kRtcOpenTimeout = 30.0;

class RtcListener final : public Listener {
public:
    // A URL that does not parse is skipped with a log line.
    RtcListener(std::shared_ptr<SignalingChannel> signaling, const std::vector<std::string>& iceUrls);
    ~RtcListener() override;
    RtcListener(const RtcListener&) = delete;
    RtcListener& operator=(const RtcListener&) = delete;

    // Routes every waiting signal, sends what the Peers queued, drops the Peers that are done.
    void update() override;
    // The next connection whose data channel is open, or null.
    std::unique_ptr<Connection> accept() override;

    // Peers answered and not yet accepted (for the host's status and tests).
    std::size_t pendingCount() const;

private:
    struct Record;
    std::unique_ptr<Record> record_;
};

// The key of a connection attempt: the sender, "#", the session in unsigned decimal ("17#305").
std::string rtcSessionKey(const std::string& sender, std::uint32_t session);

}  // namespace pelmora::net
