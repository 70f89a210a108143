// LocalSession: a game played entirely on this machine, hot-seat humans and bots, with the log of every
// accepted action. It never writes files; saving is the application's, from `log`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ai/bot.hpp"
#include "client/session/game_session.hpp"
#include "engine/game_log.hpp"

namespace pelmora::client {

// The bot of seat i in a game of seed s is seeded s * 1000003 + i (u64, wrapping).
std::uint64_t botSeed(std::uint64_t gameSeed, std::uint8_t seat);

class LocalSession final : public GameSession {
public:
    // No session when the seat list does not match the player count or the engine refuses the configuration.
    static std::optional<LocalSession> create(const engine::GameConfig& config, std::uint64_t seed,
                                              std::vector<SeatInfo> seats);
    // The game after every logged action; no session when any of them is refused. The bots start afresh.
    static std::optional<LocalSession> resumeFromLog(const engine::GameLog& log, std::vector<SeatInfo> seats);

    // Configuration, seed and every accepted action, in order.
    const engine::GameLog& log() const { return log_; }

    const engine::GameState& state() const override { return state_; }
    const std::vector<SeatInfo>& seats() const override { return seats_; }
    std::uint8_t currentPlayer() override { return state_.seatToAct(); }
    bool isBotSeat(std::uint8_t seat) const override { return seat < bots_.size() && bots_[seat] != nullptr; }
    std::uint16_t submit(const engine::Action& action) override;
    bool stepBot() override;
    std::vector<engine::Event> takeEvents() override { return std::move(pendingEvents_); }
    std::vector<std::uint8_t> localSeats() const override;
    bool isLocalSeat(std::uint8_t seat) const override {
        return seat < seats_.size() && seats_[seat].kind == SeatInfo::kHuman;
    }
    std::optional<std::uint8_t> firstLocalSeat() const override;

private:
    LocalSession() = default;

    engine::GameState state_;
    engine::GameLog log_;
    std::vector<SeatInfo> seats_;
    std::vector<std::unique_ptr<ai::Bot>> bots_;  // one entry per seat, empty for humans
    std::vector<engine::Event> pendingEvents_;
};

}  // namespace pelmora::client
