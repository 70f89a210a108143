// ReplaySession: a recorded game played back step by step or sought to any position, from keyframes
// kept every 64 actions. The user's moves are refused; the game screen's replay controls drive it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "client/session/game_session.hpp"
#include "engine/game_log.hpp"

namespace pelmora::client {

class ReplaySession final : public GameSession {
public:
    static constexpr std::uint64_t keyframeInterval = 64;

    // No session when the seat list does not match the player count, the log holds more than
    // kMaxRecordedActions,
    // or the engine refuses the configuration or any recorded action. Starts at position 0, playing.
    static std::optional<ReplaySession> create(const engine::GameLog& log, std::vector<SeatInfo> seats);

    // Applies the next recorded action; false at the end (which also stops playing).
    bool stepForward();
    // Moves to min(target, actionCount()). One step forward is an ordinary step; anything else rebuilds the
    // state from the nearest keyframe, drops the pending events and sets the jumped flag.
    void seek(std::uint64_t target);
    bool takeJumped() { return std::exchange(jumped_, false); }

    std::uint64_t position() const { return position_; }
    std::uint64_t actionCount() const { return log_.actions.size(); }
    std::size_t keyframeCount() const { return keyframes_.size(); }
    const engine::GameLog& log() const { return log_; }
    bool playing = true;
    float speed = 1.0F;  // read by the game screen to pace stepBot; the session never reads it

    const engine::GameState& state() const override { return state_; }
    const std::vector<SeatInfo>& seats() const override { return seats_; }
    std::uint8_t currentPlayer() override;
    bool isBotSeat(std::uint8_t) const override { return true; }
    std::uint16_t submit(const engine::Action&) override { return refusal(engine::RuleError::ActionNotAvailable); }
    bool stepBot() override { return playing && stepForward(); }
    std::vector<engine::Event> takeEvents() override { return std::move(pendingEvents_); }
    std::vector<std::uint8_t> localSeats() const override { return {}; }
    bool isLocalSeat(std::uint8_t) const override { return false; }
    std::optional<std::uint8_t> firstLocalSeat() const override { return std::nullopt; }

private:
    ReplaySession() = default;

    engine::GameLog log_;
    engine::GameState state_;
    std::vector<SeatInfo> seats_;
    std::vector<engine::GameState> keyframes_;  // entry k: the state after 64 * k actions
    std::uint64_t position_ = 0;
    bool jumped_ = false;
    std::vector<engine::Event> pendingEvents_;
};

}  // namespace pelmora::client
