// The game session of a network game: forwards to the controller's host when this player hosts (from
// the start or after a migration), else to its game client, deciding again on every call.
#include <utility>

#include "client/netplay/network_controller.hpp"

namespace pelmora::client {

namespace {

// Holds the controller by reference, so the controller must outlive the session. Host and client
// pointers are not kept between calls, because a migration can replace the client with a host in
// mid-game. The seat list is the only data the session stores itself.
class NetworkGameSession final : public GameSession {
public:
    explicit NetworkGameSession(NetworkController& controller) : controller_(controller) {}

    // The reference points into the current host or client, so callers should fetch it again
    // rather than keep it across a migration. One of the two must exist.
    const engine::GameState& state() const override {
        if (GameHost* host = controller_.gameHost()) return host->hostView();
        return controller_.gameClient()->view;
    }

    // The list is rebuilt in place on each call, and by isBotSeat too, so references to single
    // entries don't survive the next call.
    const std::vector<SeatInfo>& seats() const override {
        refreshSeats();
        return seats_;
    }

    std::uint8_t currentPlayer() override { return state().seatToAct(); }

    // A human's seat that a bot is playing for counts as a bot seat. An index past the list gives
    // false.
    bool isBotSeat(std::uint8_t seat) const override {
        refreshSeats();
        if (seat >= seats_.size()) return false;
        return seats_[seat].kind == SeatInfo::kBot || seats_[seat].botControlled != 0;
    }

    // Hosting: the host's answer at once. Joined: 0 only when the action went to the host; a local
    // refusal is answered here and not queued again for takeRejections.
    std::uint16_t submit(const engine::Action& action) override {
        if (GameHost* host = controller_.gameHost()) return host->submitLocal(action);
        return controller_.gameClient()->submitAction(action);
    }

    // No bot turn is played through this session.
    bool stepBot() override { return false; }

    std::vector<engine::Event> takeEvents() override {
        if (GameHost* host = controller_.gameHost()) return host->takeEvents();
        return controller_.gameClient()->takeEvents();
    }

    std::vector<std::uint8_t> localSeats() const override { return {ownSeat()}; }
    bool isLocalSeat(std::uint8_t seat) const override { return seat == ownSeat(); }
    // Never an empty optional: without a seat it holds kNoSeat.
    std::optional<std::uint8_t> firstLocalSeat() const override { return ownSeat(); }

    // The host has nothing to collect, since submit already returned its answer directly.
    std::vector<std::uint8_t> takeRejections() override {
        if (controller_.gameHost()) return {};
        return controller_.gameClient()->takeRejections();
    }

    // Promoted counts as connected, so the change from client to host does not look like a lost
    // connection. The switch has no default, which lets the compiler point out a newly added
    // state; the return after it covers values outside the enum.
    int connectionStatus() const override {
        if (controller_.gameHost()) return kConnected;
        switch (controller_.gameClient()->state) {
            case GameClient::State::InLobby:
            case GameClient::State::InGame:
            case GameClient::State::Promoted: return kConnected;
            case GameClient::State::Joining:
            case GameClient::State::Reconnecting: return kConnecting;
            case GameClient::State::Refused:
            case GameClient::State::Left: return kDisconnected;
        }
        return kDisconnected;
    }

    bool isNetworked() const override { return true; }

    void sendChat(const std::string& text) override {
        if (GameHost* host = controller_.gameHost()) {
            host->sendChat(text);
        } else if (GameClient* client = controller_.gameClient()) {
            client->sendChat(text);
        }
    }

    void sendQuickMessage(std::uint8_t code) override {
        if (GameHost* host = controller_.gameHost()) {
            host->sendQuickMessage(code);
        } else if (GameClient* client = controller_.gameClient()) {
            client->sendQuickMessage(code);
        }
    }

    std::vector<ChatLine> takeChat() override {
        std::vector<ChatLine> lines;
        auto add = [&lines](std::uint8_t seat, std::string text, std::uint8_t quick) {
            // Typed text is marked differently in the protocol and in ChatLine, so that one value
            // is translated; a quick message code passes through unchanged.
            lines.push_back(ChatLine{seat, std::move(text), quick == protocol::kTypedText ? ChatLine::kTyped : quick});
        };
        if (GameHost* host = controller_.gameHost()) {
            for (GameHost::ChatEntry& entry : host->takeChat()) add(entry.seat, std::move(entry.text), entry.quickCode);
        } else if (GameClient* client = controller_.gameClient()) {
            for (GameClient::ChatEntry& entry : client->takeChat()) add(entry.seat, std::move(entry.text), entry.quickCode);
        }
        return lines;
    }

    std::vector<TurnTimer> turnTimers() const override {
        std::vector<protocol::msg::SeatTimer> timers;
        if (GameHost* host = controller_.gameHost()) {
            timers = host->turnTimers();
        } else if (GameClient* client = controller_.gameClient()) {
            timers = client->turnTimers();
        }
        std::vector<TurnTimer> out;
        out.reserve(timers.size());
        // The protocol counts in tenths of a second: 125 becomes 12.5.
        for (const auto& timer : timers) out.push_back(TurnTimer{timer.seat, static_cast<float>(timer.tenthsLeft) / 10.0f});
        return out;
    }

    // Const because const getters call it, hence the mutable list. A successful pass replaces the
    // whole list, so seats that changed or left need no separate handling.
    void refreshSeats() const {
        const std::vector<LobbySeat>* source = nullptr;
        if (GameHost* host = controller_.gameHost()) {
            source = &host->lobby().seats;
        } else {
            GameClient* client = controller_.gameClient();
            // Without a client or an assigned seat the last list is kept, so the display does not
            // lose its players in between.
            if (!client || client->seat == engine::kNoSeat) return;
            source = &client->lobby.seats;
        }
        seats_.clear();
        for (const LobbySeat& seat : *source) {
            SeatInfo info;
            info.kind = seat.kind == LobbySeat::kBot ? SeatInfo::kBot : SeatInfo::kHuman;
            info.name = seat.name;
            // Only a human seat can be disconnected. A bot always shows as connected, and so does
            // an open seat, which the line for kind turns into kHuman.
            info.connected = seat.kind == LobbySeat::kHuman ? (seat.connected ? 1 : 0) : 1;
            info.botControlled = seat.botControlled ? 1 : 0;
            info.botLevel = seat.botLevel;
            seats_.push_back(std::move(info));
        }
    }

private:
    // The host's seat while this client hosts, else the joined client's.
    std::uint8_t ownSeat() const {
        if (GameHost* host = controller_.gameHost()) return host->hostSeat();
        return controller_.gameClient()->seat;
    }

    NetworkController& controller_;
    mutable std::vector<SeatInfo> seats_;
};

}  // namespace

std::unique_ptr<GameSession> makeNetworkGameSession(NetworkController& controller) {
    auto session = std::make_unique<NetworkGameSession>(controller);
    // Fills the list at once, so that a later early return in refreshSeats has something to fall
    // back on.
    session->refreshSeats();
    return session;
}

}  // namespace pelmora::client
