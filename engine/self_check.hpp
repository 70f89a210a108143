// selfCheckGame: plays one whole game with the given bots and verifies, on the way and at the end, the
// views' legal actions, the bots' actions, the invariants, the turn length, the event codec, and the
// replay, snapshot and log round trips. Everything it finds is a French message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/config.hpp"
#include "engine/game_log.hpp"
#include "engine/seat_player.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

struct SelfCheckOptions {
    std::int32_t maxTurns = 1000;           // played while GameState::turn is at most this
    std::int32_t maxActionsPerTurn = 1000;  // actions in a row without a change of turn before it counts as stuck
    bool checkInvariants = true;
    bool compareViews = true;
    bool roundTrips = true;
};

struct SelfCheckResult {
    GameLog log;      // version 4, the configuration and seed, every applied action
    GameState state;  // the state reached; a default state when the game did not start
    bool finished = false;
    std::vector<std::string> messages;
};

// One player per seat (a bot), in seat order, owned by the caller.
SelfCheckResult selfCheckGame(const GameConfig& config, std::uint64_t seed, std::span<SeatPlayer* const> bots,
                              const SelfCheckOptions& options);

}  // namespace pelmora::engine
