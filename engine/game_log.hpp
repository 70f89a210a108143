// The game log (PMLG): configuration, seed and every applied action of a game, its binary form, and
// the replay that rebuilds the state of a log or of one of its prefixes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/action.hpp"
#include "engine/action_codec.hpp"
#include "engine/config.hpp"
#include "engine/config_codec.hpp"
#include "engine/rule_error.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

inline constexpr std::uint32_t kGameLogVersion = 4;
inline constexpr std::uint32_t kMaxGameLogActions = 10'000'000;
// The longest log the reader accepts: magic, version, the longest configuration, seed, action count and
// kMaxGameLogActions actions of the longest layout.
inline constexpr std::uint64_t kMaxGameLogBytes =
    4 + 4 + kMaxConfigBytes + 8 + 4 + std::uint64_t{kMaxGameLogActions} * kMaxActionBytes;

struct GameLog {
    std::uint32_t version = kGameLogVersion;  // of the input when read; 4 when built in memory
    GameConfig config;
    std::uint64_t seed = 0;
    std::vector<Action> actions;

    friend bool operator==(const GameLog&, const GameLog&) = default;
};

enum class GameLogError : std::uint8_t { ReadFailed = 0, TrailingBytes = 1, BadMagic = 2, BadVersion = 3 };

struct ReplayError {
    std::uint64_t actionIndex = 0;  // the refused action; 0 when the configuration was refused
    bool configRefused = false;
    RuleError error = RuleError::ActionNotAvailable;
    friend bool operator==(const ReplayError&, const ReplayError&) = default;
};

// Always version 4 in the current layouts, whatever log.version holds.
std::vector<std::uint8_t> writeGameLog(const GameLog& log);

// Exactly one log. Neither the configuration nor the actions are checked against the rules.
Expected<GameLog, GameLogError> readGameLog(const std::uint8_t* data, std::size_t size);
inline Expected<GameLog, GameLogError> readGameLog(const std::vector<std::uint8_t>& bytes) {
    return readGameLog(bytes.data(), bytes.size());
}

inline constexpr std::uint64_t kAllActions = ~std::uint64_t{0};

// Applies the first `count` actions (all of them when count is at or above their number) to the new game
// of the log's configuration and seed. The first refused action ends the replay with its index.
Expected<GameState, ReplayError> replayGameLog(const GameLog& log, std::uint64_t count = kAllActions);

}  // namespace pelmora::engine
