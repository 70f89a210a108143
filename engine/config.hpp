// GameConfig, the complete set-up of one game, with its validation and equality.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/board.hpp"
#include "engine/types.hpp"

namespace pelmora::engine {

enum class ConfigError : std::uint8_t { PlayerCount = 0, VictoryPoints = 1, DiscardLimit = 2, Combination = 3 };

// "PlayerCount", "VictoryPoints", "DiscardLimit", "Combination"; "Unknown" for any other code.
std::string_view configErrorName(ConfigError code);

struct GameConfig {
    std::int32_t players = 4;
    std::int32_t victoryPoints = 10;
    std::int32_t discardLimit = 7;
    BoardKind boardKind = BoardKind::Random;
    std::vector<HexSpec> hexes;  // a Custom board's hexes
    std::vector<PortSpec> ports; // a Custom board's ports
    std::uint8_t keldar = 0;
    std::uint8_t friendlyRobber = 0;
    std::uint8_t eventCards = 0;
    std::uint8_t harborMaster = 0;
    std::uint8_t balancedDice = 0;
    std::uint8_t portsMode = 0;  // 0 standard, 1 shuffled types, 2 no ports
    std::uint8_t noEarlySeven = 0;

    // Empty when the configuration may be played. Reads nothing but the configuration.
    std::optional<ConfigError> validate() const;

    // Ships, the pirate and gold exist: a sea scenario map, or a Custom board with a Sea or Gold hex.
    bool usesSeaRules() const;

    friend bool operator==(const GameConfig&, const GameConfig&) = default;
};

}  // namespace pelmora::engine
