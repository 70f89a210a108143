// Validation order of a game configuration: counts first, then board and rule combinations.
#include "engine/config.hpp"

#include <array>

namespace pelmora::engine {

namespace {

// Looked up by the numeric value of a ConfigError, so the names must stand in the order of the
// enumerators' values; a code without an entry here comes out as "Unknown".
constexpr std::array<std::string_view, 4> kConfigErrorNames{"PlayerCount", "VictoryPoints", "DiscardLimit",
                                                            "Combination"};

// Gold counts as well as Sea: one Gold hex on a Custom board is enough for the four-player limit
// and for usesSeaRules. An empty list gives false.
bool hasSeaTerrain(const std::vector<HexSpec>& hexes) {
    for (const HexSpec& hex : hexes)
        if (hex.terrain == Terrain::Sea || hex.terrain == Terrain::Gold) return true;
    return false;
}

}  // namespace

std::string_view configErrorName(ConfigError code) {
    auto index = static_cast<std::size_t>(code);
    return index < kConfigErrorNames.size() ? kConfigErrorNames[index] : std::string_view("Unknown");
}

// The first failing check decides the code: 7 players with a discard limit of 1 give PlayerCount.
std::optional<ConfigError> GameConfig::validate() const {
    if (players < 2 || players > 6) return ConfigError::PlayerCount;
    if (victoryPoints < 3 || victoryPoints > 30) return ConfigError::VictoryPoints;
    if (discardLimit < 2 || discardLimit > 50) return ConfigError::DiscardLimit;
    // The flags are bytes that a peer may send as anything; any non-zero value counts as on.
    switch (boardKind) {
        case BoardKind::Custom:
            if (hexes.empty()) return ConfigError::Combination;
            if (hasSeaTerrain(hexes) && players > 4) return ConfigError::PlayerCount;
            // With keldar on, event cards are refused by themselves and balanced dice are allowed;
            // with it off, only the two together are refused.
            if (keldar) {
                if (hasSeaTerrain(hexes) || eventCards) return ConfigError::Combination;
            } else if (eventCards && balancedDice) {
                return ConfigError::Combination;
            }
            break;
        case BoardKind::Tolvane:
        case BoardKind::Brisquel:
        case BoardKind::Archipelago:
            if (players > 4) return ConfigError::PlayerCount;
            if (keldar) return ConfigError::Combination;
            if (eventCards && balancedDice) return ConfigError::Combination;
            break;
        // Hexes and ports are not looked at here, so lists left over in a Random configuration do
        // not make it invalid.
        default:
            if (keldar) {
                if (eventCards) return ConfigError::Combination;
            } else if (eventCards && balancedDice) {
                return ConfigError::Combination;
            }
            break;
    }
    if (portsMode > 2) return ConfigError::Combination;
    return std::nullopt;
}

bool GameConfig::usesSeaRules() const {
    switch (boardKind) {
        case BoardKind::Tolvane:
        case BoardKind::Brisquel:
        case BoardKind::Archipelago: return true;
        // The hex list matters for a Custom board alone; the other kinds are decided by the kind.
        case BoardKind::Custom: return hasSeaTerrain(hexes);
        default: return false;
    }
}

}  // namespace pelmora::engine
