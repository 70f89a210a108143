// The language keys of the engine's codes (resources, cards, tracks, terrains, board choices, bot levels,
// rule errors) and the step through the board choices of the game set-up. A key is a view of a static
// literal; the two text functions translate and hand back an owned string.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/config.hpp"

namespace pelmora::client {

struct TextTable;

std::string_view resourceKey(std::uint8_t resource);
std::string_view devCardKey(std::uint8_t card);
std::string_view trackKey(std::uint8_t track);
// Codes past the 25 cards (a state or event from a host is not trusted) give "progress.unknown".
std::string_view progressCardKey(std::uint8_t card);
// Codes past the 10 events give "event.none".
std::string_view eventCardKey(std::uint8_t event);
std::string_view terrainKey(std::uint8_t terrain);
std::string_view botLevelKey(std::uint8_t level);
std::string_view boardLabelKey(const engine::GameConfig& config);
// The house-rules choice of ports: standard, shuffled, none; any other mode reads as standard.
std::string_view portsModeKey(std::uint8_t mode);

// The translated tooltip of a resource; empty for a code above 7, without any lookup.
std::string resourceTipText(const TextTable& texts, std::uint8_t resource);
// The same as a view of the table's text (empty for an unknown resource).
std::string_view resourceTip(const TextTable& texts, std::uint8_t resource);
// The translation of "error." + the rule error's identifier ("error.Unknown" past the last code).
std::string ruleErrorText(const TextTable& texts, std::uint8_t code);

// Steps the configuration to the next board choice of the set-up: random, beginner, keldar random,
// keldar beginner, tolvane, brisquel, archipelago, custom (only with custom hexes), random. Sets the
// victory points of the choice and lowers the player count to its limit.
void nextBoardChoice(engine::GameConfig& config);

// The tables behind the key functions, for callers that enumerate every key (the language check).
extern const std::array<std::string_view, 8> kResourceKeys;
extern const std::array<std::string_view, 8> kResourceTipKeys;
extern const std::array<std::string_view, 5> kDevCardKeys;
extern const std::array<std::string_view, 3> kTrackKeys;
extern const std::array<std::string_view, 25> kProgressCardKeys;
extern const std::array<std::string_view, 10> kEventCardKeys;
extern const std::array<std::string_view, 8> kTerrainKeys;
extern const std::array<std::string_view, 3> kBotLevelKeys;
extern const std::array<std::string_view, 3> kPortsModeKeys;

}  // namespace pelmora::client
