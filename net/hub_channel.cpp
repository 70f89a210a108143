// HubChannel: a SignalingChannel whose signals travel through the server client's Hub as Signal
// messages; and RoomConnection, a player's connection to an online room's host.
#include "net/hub_channel.hpp"

#include <string_view>

namespace pelmora::net {

namespace {

// One or more ASCII digits and nothing else, leading zeros allowed, at most 4294967295.
std::optional<std::uint32_t> parsePeerId(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return std::uint32_t(value);
}

class HubChannel final : public SignalingChannel {
public:
    HubChannel(std::shared_ptr<ServerClient::Hub> hub, bool connecting)
        : hub_(std::move(hub)), id_(hub_->openChannel(connecting)) {}
    ~HubChannel() override { hub_->closeChannel(id_); }

    std::string localId() const override { return std::to_string(hub_->ownPeerId); }

    void send(const std::string& peerId, const Signal& signal) override {
        std::optional<std::uint32_t> peer = parsePeerId(peerId);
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
        signal.kind = relayed->kind == 0 ? SignalKind::Description : SignalKind::Candidate;
        signal.text = std::move(relayed->payload);
        signal.typeOrMid = std::move(relayed->detail);
        signal.session = relayed->session;
        return std::make_pair(std::to_string(relayed->peer), std::move(signal));
    }

    void update() override {}

private:
    // The Hub stamps fromListener from the side the channel was opened with.
    std::shared_ptr<ServerClient::Hub> hub_;
    ServerClient::Hub::ChannelId id_;
};

}  // namespace

std::shared_ptr<SignalingChannel> makeHubChannel(std::shared_ptr<ServerClient::Hub> hub, bool connecting) {
    return std::make_shared<HubChannel>(std::move(hub), connecting);
}

std::shared_ptr<SignalingChannel> makeHubChannel(ServerClient& client) { return makeHubChannel(client.hub, false); }

}  // namespace pelmora::net
