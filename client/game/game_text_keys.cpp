// Key tables of the engine's codes and the board-choice cycle of the set-up screens.
#include "client/game/game_text_keys.hpp"

#include <algorithm>
#include <string>

#include "client/game/text_format.hpp"
#include "engine/rule_error.hpp"

namespace pelmora::client {

// Turns the engine's small integer codes into language keys by using each code as an index into a
// constant table, so the order of the entries is the mapping itself. The lookups go through keyOr
// or a check of their own, which gives a code past the end a fallback and not a read outside the
// array. The text functions go one step further and translate the key through a TextTable.
// Separately, nextBoardChoice rewrites a GameConfig in place, and boardLabelKey names the result
// from the same two fields, boardKind and keldar.
const std::array<std::string_view, 8> kResourceKeys{
    "resource.brick", "resource.lumber", "resource.wool", "resource.grain",
    "resource.ore",   "resource.paper",  "resource.cloth", "resource.coin",
};
// Runs parallel to kResourceKeys: index 7 is the coin in both, so a resource added or moved in one
// table has to be added or moved in the other.
const std::array<std::string_view, 8> kResourceTipKeys{
    "tip.resource.brick", "tip.resource.lumber", "tip.resource.wool", "tip.resource.grain",
    "tip.resource.ore",   "tip.resource.paper",  "tip.resource.cloth", "tip.resource.coin",
};
const std::array<std::string_view, 5> kDevCardKeys{
    "devcard.knight", "devcard.victory_point", "devcard.road_building", "devcard.year_of_plenty",
    "devcard.monopoly",
};
const std::array<std::string_view, 3> kTrackKeys{"track.trade", "track.politics", "track.science"};
const std::array<std::string_view, 25> kProgressCardKeys{
    "progress.alchemist",  "progress.inventor",        "progress.crane",          "progress.engineer",
    "progress.irrigation", "progress.medicine",        "progress.mining",         "progress.printing",
    "progress.roads",      "progress.smith",           "progress.bishop",         "progress.constitution",
    "progress.deserter",   "progress.diplomat",        "progress.intrigue",       "progress.saboteur",
    "progress.spy",        "progress.warlord",         "progress.wedding",        "progress.harbor",
    "progress.master_merchant", "progress.merchant",   "progress.fleet",          "progress.resource_monopoly",
    "progress.trade_monopoly",
};
const std::array<std::string_view, 10> kEventCardKeys{
    "event.none",         "event.epidemic",  "event.earthquake",
    "event.good_neighbors", "event.tournament", "event.trade_advantage",
    "event.calm_sea",     "event.neighborly_assistance", "event.conflict",
    "event.plentiful_year",
};
const std::array<std::string_view, 8> kTerrainKeys{
    "terrain.desert", "terrain.hills",     "terrain.forest", "terrain.pasture",
    "terrain.fields", "terrain.mountains", "terrain.sea",    "terrain.gold",
};
const std::array<std::string_view, 3> kBotLevelKeys{"bot.level.simple", "bot.level.medium", "bot.level.hard"};
const std::array<std::string_view, 3> kPortsModeKeys{"house.ports_standard", "house.ports_shuffled",
                                                     "house.ports_none"};

namespace {

// N is deduced from the table, so the bound follows its size: code 8 on an eight-entry table gives
// the fallback. The fallback comes back as a view, so it must outlive the call; the callers pass
// literals or table entries.
template <std::size_t N>
std::string_view keyOr(const std::array<std::string_view, N>& table, std::uint8_t code, std::string_view fallback) {
    return code < N ? table[code] : fallback;
}

}  // namespace

std::string_view resourceKey(std::uint8_t resource) { return keyOr(kResourceKeys, resource, "resource.unknown"); }
std::string_view devCardKey(std::uint8_t card) { return keyOr(kDevCardKeys, card, "devcard.unknown"); }
// The limit is the literal 2, the last index of the table, so it has to change together with the
// table's size.
std::string_view trackKey(std::uint8_t track) { return track <= 2 ? kTrackKeys[track] : kTrackKeys[0]; }
std::string_view progressCardKey(std::uint8_t card) { return keyOr(kProgressCardKeys, card, "progress.unknown"); }
std::string_view eventCardKey(std::uint8_t event) { return keyOr(kEventCardKeys, event, kEventCardKeys[0]); }
// The fallback equals the key of code 6, so a caller cannot tell an unknown terrain from sea.
std::string_view terrainKey(std::uint8_t terrain) { return keyOr(kTerrainKeys, terrain, "terrain.sea"); }
std::string_view botLevelKey(std::uint8_t level) { return keyOr(kBotLevelKeys, level, kBotLevelKeys[1]); }
std::string_view portsModeKey(std::uint8_t mode) { return keyOr(kPortsModeKeys, mode, kPortsModeKeys[0]); }

// The keldar flag picks the label for kinds 0 and 1 only; kind 9 with the flag set still reads as
// the plain random board.
std::string_view boardLabelKey(const engine::GameConfig& config) {
    const bool keldar = config.keldar != 0;
    switch (static_cast<std::uint8_t>(config.boardKind)) {
        case 0: return keldar ? "menu.board_kd_random" : "menu.board_random";
        case 1: return keldar ? "menu.board_kd_beginner" : "menu.board_beginner";
        case 2: return "menu.board_custom";
        case 3: return "menu.board_sea_tol_vane";
        case 4: return "menu.board_sea_bris_quel";
        case 5: return "menu.board_sea_archipelago";
        default: return "menu.board_random";
    }
}

std::string resourceTipText(const TextTable& texts, std::uint8_t resource) {
    return std::string(resourceTip(texts, resource));
}

std::string_view resourceTip(const TextTable& texts, std::uint8_t resource) {
    if (resource >= kResourceTipKeys.size()) return {};
    return translateKey(texts, kResourceTipKeys[resource]);
}

// The copy into a std::string matters: key is a local, and without an entry the translation is the
// key's own text, so a view of it could not be relied on after the return.
std::string ruleErrorText(const TextTable& texts, std::uint8_t code) {
    std::string key = "error.";
    key += engine::ruleErrorName(static_cast<engine::RuleError>(code));
    return std::string(translateKey(texts, key));
}

void nextBoardChoice(engine::GameConfig& config) {
    using engine::BoardKind;
    // Read before the field is cleared, because the steps from random and beginner depend on the
    // old value.
    const bool keldarWas = config.keldar != 0;
    config.keldar = 0;
    // The defaults describe the plain random board, so a case sets only what differs, and a case
    // that sets nothing restarts the cycle.
    BoardKind kind = BoardKind::Random;
    std::int32_t points = 10;
    std::int32_t limit = 6;
    switch (static_cast<std::uint8_t>(config.boardKind)) {
        case 0:
            kind = BoardKind::Beginner;
            if (keldarWas) {
                config.keldar = 1;
                points = 13;
            }
            break;
        case 1:
            if (keldarWas) {
                kind = BoardKind::Tolvane;
                points = 14;
                limit = 4;
            } else {
                kind = BoardKind::Random;
                config.keldar = 1;
                points = 13;
            }
            break;
        case 3:
            kind = BoardKind::Brisquel;
            points = 13;
            limit = 4;
            break;
        case 4:
            kind = BoardKind::Archipelago;
            points = 13;
            limit = 4;
            break;
        case 5:
            // With no hexes the defaults stand and the step lands on random, so the cycle does not
            // offer an empty custom board.
            if (!config.hexes.empty()) {
                kind = BoardKind::Custom;
                const bool sea = std::any_of(config.hexes.begin(), config.hexes.end(), [](const engine::HexSpec& hex) {
                    return hex.terrain == engine::Terrain::Sea || hex.terrain == engine::Terrain::Gold;
                });
                // One sea or gold hex is enough for the limit of 4; a land-only board keeps 6.
                if (sea) limit = 4;
            }
            break;
        default:  // custom and unknown kinds start the cycle again
            break;
    }
    config.boardKind = kind;
    config.victoryPoints = points;
    // keldar and the event-card variant exclude each other.
    if (config.keldar != 0) config.eventCards = 0;
    // A group of 6 becomes 4 at Tolvane and stays 4 when the cycle returns to random, since the
    // minimum does not raise it again.
    config.players = std::min(config.players, limit);
}

}  // namespace pelmora::client
