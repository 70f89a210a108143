// The interface through which the game screen shows and drives any running game (local, replay or
// network), with the seat, chat and timer records it reads. The sessions themselves live in their own files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/action.hpp"
#include "engine/event.hpp"
#include "engine/state.hpp"

namespace pelmora::client {

struct SeatInfo {
    static constexpr std::uint8_t kHuman = 0;
    static constexpr std::uint8_t kBot = 1;

    std::uint8_t kind = kHuman;
    std::string name;
    std::uint8_t connected = 1;      // the seat's player is present (network sessions)
    std::uint8_t botControlled = 0;  // a computer player plays this human seat (network sessions)
    std::uint8_t botLevel = 1;       // 0 to 2, as makeBot takes it

    friend bool operator==(const SeatInfo&, const SeatInfo&) = default;
};

struct ChatLine {
    static constexpr std::int32_t kTyped = -1;

    std::uint8_t seat = 0;
    std::string text;
    std::int32_t quick = kTyped;  // the quick-message code, or kTyped for typed text

    friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

struct TurnTimer {
    std::uint8_t seat = 0;
    float secondsLeft = 0.0F;

    friend bool operator==(const TurnTimer&, const TurnTimer&) = default;
};

// What submit answers: 0 accepted, else kRefused plus the engine's RuleError code.
inline constexpr std::uint16_t kSubmitAccepted = 0;
inline constexpr std::uint16_t kRefused = 0x100;
inline constexpr std::uint16_t refusal(engine::RuleError error) {
    return static_cast<std::uint16_t>(kRefused + static_cast<std::uint8_t>(error));
}
// GameState::check in the same form: what submit would answer, changing nothing.
inline std::uint16_t checkCode(const engine::GameState& state, const engine::Action& action) {
    const auto error = state.check(action);
    return error ? refusal(*error) : kSubmitAccepted;
}

// The longest game a replay or a save file may hold. A replay keeps one GameState per 64 actions, so the
// bound caps its memory; real games have about a thousand actions.
inline constexpr std::uint64_t kMaxRecordedActions = 100'000;

// connectionStatus values.
inline constexpr int kNotNetworked = 0;
inline constexpr int kConnected = 1;
inline constexpr int kConnecting = 2;
inline constexpr int kDisconnected = 3;

class GameSession {
public:
    virtual ~GameSession() = default;

    virtual const engine::GameState& state() const = 0;
    virtual const std::vector<SeatInfo>& seats() const = 0;
    // The seat that must act now.
    virtual std::uint8_t currentPlayer() = 0;
    // A computer player decides for the seat, so the screen paces it with stepBot instead of waiting.
    virtual bool isBotSeat(std::uint8_t seat) const = 0;
    // A move of a seat decided on this machine: 0 accepted, else refusal(code).
    virtual std::uint16_t submit(const engine::Action& action) = 0;
    // Advances once by itself (a bot's move, a replay step); true when something was applied.
    virtual bool stepBot() = 0;
    // The events of every action applied since the last call, in order; leaves the session's list empty.
    virtual std::vector<engine::Event> takeEvents() = 0;
    // The seats whose decisions the user at this machine makes.
    virtual std::vector<std::uint8_t> localSeats() const = 0;
    // Queries of that list that build none, for the screen's every frame: whether it holds the seat, and
    // its first seat (none for an empty list).
    virtual bool isLocalSeat(std::uint8_t seat) const {
        const std::vector<std::uint8_t> local = localSeats();
        return std::find(local.begin(), local.end(), seat) != local.end();
    }
    virtual std::optional<std::uint8_t> firstLocalSeat() const {
        const std::vector<std::uint8_t> local = localSeats();
        if (local.empty()) return std::nullopt;
        return local.front();
    }

    // The network operations; sessions that are not networked keep these.
    virtual std::vector<std::uint8_t> takeRejections() { return {}; }
    virtual int connectionStatus() const { return kNotNetworked; }
    virtual bool isNetworked() const { return false; }
    virtual void sendChat(const std::string&) {}
    virtual void sendQuickMessage(std::uint8_t) {}
    virtual std::vector<ChatLine> takeChat() { return {}; }
    virtual std::vector<TurnTimer> turnTimers() const { return {}; }
};

}  // namespace pelmora::client
