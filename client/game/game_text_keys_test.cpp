// The game texts' key tables, their fallbacks, the board labels and the main menu's board choice cycle.
#include "client/game/game_text_keys.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client/game/text_fixture.hpp"

namespace pelmora::client {
namespace {

using engine::BoardKind;
using engine::GameConfig;

// Checks the key lookups with tables of code and expected key, and the board cycle by stepping one
// GameConfig repeatedly and comparing it after each step. The lookup cases share one
// function-pointer type, so a single loop covers them all. The cycle tests carry state from step
// to step: the order of the calls and the fields reset between them are part of what is tested.
// Translations use a TextTable filled by hand, so the texts compared are the ones set here.
struct KeyCase {
    std::string_view (*function)(std::uint8_t);
    std::uint8_t code;
    std::string_view key;
};

TEST(GameTextKeys, CodesAndTheirFallbacks) {
    // The cases sit at the edges of each table: typically the first code, the last one, and the
    // first past the end, where the fallback starts. 255 is the largest value a std::uint8_t can
    // hold.
    const KeyCase cases[] = {
        {resourceKey, 0, "resource.brick"},       {resourceKey, 7, "resource.coin"},
        {resourceKey, 8, "resource.unknown"},     {resourceKey, 255, "resource.unknown"},
        {devCardKey, 0, "devcard.knight"},        {devCardKey, 4, "devcard.monopoly"},
        {devCardKey, 5, "devcard.unknown"},       {trackKey, 0, "track.trade"},
        {trackKey, 1, "track.politics"},          {trackKey, 2, "track.science"},
        {trackKey, 3, "track.trade"},             {trackKey, 255, "track.trade"},
        {progressCardKey, 0, "progress.alchemist"}, {progressCardKey, 20, "progress.master_merchant"},
        {progressCardKey, 24, "progress.trade_monopoly"}, {progressCardKey, 25, "progress.unknown"},
        {progressCardKey, 255, "progress.unknown"}, {eventCardKey, 0, "event.none"},
        {eventCardKey, 7, "event.neighborly_assistance"}, {eventCardKey, 9, "event.plentiful_year"},
        {eventCardKey, 10, "event.none"},         {eventCardKey, 200, "event.none"},
        {terrainKey, 0, "terrain.desert"},        {terrainKey, 5, "terrain.mountains"},
        {terrainKey, 6, "terrain.sea"},           {terrainKey, 7, "terrain.gold"},
        {terrainKey, 8, "terrain.sea"},           {botLevelKey, 0, "bot.level.simple"},
        {botLevelKey, 2, "bot.level.hard"},       {botLevelKey, 3, "bot.level.medium"},
        {portsModeKey, 0, "house.ports_standard"}, {portsModeKey, 1, "house.ports_shuffled"},
        {portsModeKey, 2, "house.ports_none"},    {portsModeKey, 3, "house.ports_standard"},
    };
    // The code is cast to int for the message because a std::uint8_t would be streamed as a
    // character.
    for (const KeyCase& c : cases) EXPECT_EQ(c.function(c.code), c.key) << "code " << int(c.code);
}

TEST(GameTextKeys, TablesHoldEveryCodeOnce) {
    // A set drops duplicates, so a key entered twice would leave fewer than 25 elements, although
    // the array's size would still be right.
    std::set<std::string_view> progress(kProgressCardKeys.begin(), kProgressCardKeys.end());
    EXPECT_EQ(progress.size(), 25u);
    std::set<std::string_view> events(kEventCardKeys.begin(), kEventCardKeys.end());
    EXPECT_EQ(events.size(), 10u);
    // Going through the engine's enumerators ties the table's order to the enum's order; two
    // swapped entries would pass the size check above but could fail here.
    EXPECT_EQ(progressCardKey(static_cast<std::uint8_t>(engine::ProgressCard::Smith)), "progress.smith");
    EXPECT_EQ(progressCardKey(static_cast<std::uint8_t>(engine::ProgressCard::Harbor)), "progress.harbor");
    EXPECT_EQ(eventCardKey(static_cast<std::uint8_t>(engine::EventCard::CalmSea)), "event.calm_sea");
}

TEST(GameTextKeys, TooltipAndRuleErrorTexts) {
    TextTable table;
    testing::addEntry(table, "tip.resource.coin", "Coins pay for politics");
    testing::addEntry(table, "error.FriendlyRobber", "The friendly robber protects this hex");
    testing::addEntry(table, "error.Unknown", "Refused");
    // A decoy: code 8 has to give an empty tooltip even though the table holds a text for the
    // unknown resource.
    testing::addEntry(table, "resource.unknown", "must not be consulted");
    EXPECT_EQ(resourceTipText(table, 7), "Coins pay for politics");
    EXPECT_EQ(resourceTipText(table, 8), "");
    // 57 still has a name of its own, while 58 and 255 both fall to the shared Unknown entry.
    EXPECT_EQ(ruleErrorText(table, 57), "The friendly robber protects this hex");
    EXPECT_EQ(ruleErrorText(table, 58), "Refused");
    EXPECT_EQ(ruleErrorText(table, 255), "Refused");

    // With no entries the translation falls back to the key, which also shows the identifier that
    // was built from the code.
    const TextTable empty;
    EXPECT_EQ(ruleErrorText(empty, 2), "error.NotYourTurn");
    EXPECT_EQ(ruleErrorText(empty, 0), "error.GameOver");
    EXPECT_EQ(resourceTipText(empty, 0), "tip.resource.brick");
}

TEST(GameTextKeys, BoardLabels) {
    struct Case {
        std::uint8_t kind;
        bool keldar;
        std::string_view key;
    };
    // Kinds 2 and 3 are given keldar to show that the flag does not change their label. Kind 9 is
    // outside the known choices and reads as random with the flag on or off.
    const Case cases[] = {
        {0, false, "menu.board_random"},        {0, true, "menu.board_kd_random"},
        {1, false, "menu.board_beginner"},      {1, true, "menu.board_kd_beginner"},
        {2, true, "menu.board_custom"},         {3, true, "menu.board_sea_tol_vane"},
        {4, false, "menu.board_sea_bris_quel"}, {5, false, "menu.board_sea_archipelago"},
        {9, false, "menu.board_random"},        {9, true, "menu.board_random"},
    };
    for (const Case& c : cases) {
        GameConfig config;
        config.boardKind = static_cast<BoardKind>(c.kind);
        config.keldar = c.keldar ? 1 : 0;
        EXPECT_EQ(boardLabelKey(config), c.key) << int(c.kind) << " " << c.keldar;
    }
}

TEST(NextBoardChoice, CyclesThroughEveryBoardWithItsPointsAndLimit) {
    GameConfig config;
    // Starts at the highest limit, so that a drop to 4 is visible.
    config.players = 6;
    config.discardLimit = 9;
    config.friendlyRobber = 1;
    config.portsMode = 2;
    struct Step {
        BoardKind kind;
        bool keldar;
        std::int32_t points;
        std::int32_t players;
    };
    // The custom board is absent because config.hexes is empty, so archipelago leads straight to
    // random. The last row repeats the first choice, now with 4 players, which shows that the
    // cycle has closed and the lowered count remains.
    const Step expected[] = {
        {BoardKind::Beginner, false, 10, 6}, {BoardKind::Random, true, 13, 6},
        {BoardKind::Beginner, true, 13, 6},  {BoardKind::Tolvane, false, 14, 4},
        {BoardKind::Brisquel, false, 13, 4}, {BoardKind::Archipelago, false, 13, 4},
        {BoardKind::Random, false, 10, 4},   {BoardKind::Beginner, false, 10, 4},
    };
    for (const Step& step : expected) {
        config.victoryPoints = 21;  // every step overwrites what the user set
        nextBoardChoice(config);
        EXPECT_EQ(config.boardKind, step.kind);
        EXPECT_EQ(config.keldar != 0, step.keldar);
        EXPECT_EQ(config.victoryPoints, step.points);
        EXPECT_EQ(config.players, step.players) << "the limit only lowers";
    }
    // These fields were set before the loop and must come through all eight steps untouched, so
    // the step may not rebuild the configuration from defaults.
    EXPECT_EQ(config.discardLimit, 9);
    EXPECT_EQ(config.friendlyRobber, 1);
    EXPECT_EQ(config.portsMode, 2);
}

TEST(NextBoardChoice, CustomBoardFollowsArchipelagoOnlyWithHexes) {
    GameConfig config;
    config.boardKind = BoardKind::Archipelago;
    config.players = 6;
    nextBoardChoice(config);
    EXPECT_EQ(config.boardKind, BoardKind::Random);
    EXPECT_EQ(config.victoryPoints, 10);

    config.boardKind = BoardKind::Archipelago;
    // The player count is still 6 at this point, because the step to random above has a limit of
    // 6. The two land hexes must therefore leave it alone.
    config.hexes = {{0, 0, engine::Terrain::Hills, 8}, {1, 0, engine::Terrain::Forest, 5}};
    nextBoardChoice(config);
    EXPECT_EQ(config.boardKind, BoardKind::Custom);
    EXPECT_EQ(config.players, 6) << "land-only custom boards allow six players";
    nextBoardChoice(config);
    EXPECT_EQ(config.boardKind, BoardKind::Random);

    // Sea and gold are tried one at a time, so each has to trigger the lower limit by itself.
    for (engine::Terrain water : {engine::Terrain::Sea, engine::Terrain::Gold}) {
        config.boardKind = BoardKind::Archipelago;
        // Has to be reset in each pass: the first one lowers it to 4, and the second would then
        // pass without any lowering.
        config.players = 6;
        config.hexes.push_back({2, 0, water, 0});
        nextBoardChoice(config);
        EXPECT_EQ(config.boardKind, BoardKind::Custom);
        EXPECT_EQ(config.players, 4);
        // Takes the water hex out again, so that the gold pass does not succeed because of the sea
        // hex.
        config.hexes.pop_back();
    }

    // 77 matches no case of the switch, so the step takes the defaults; keldar goes off because
    // the step clears it before choosing.
    config.boardKind = static_cast<BoardKind>(77);
    config.keldar = 1;
    nextBoardChoice(config);
    EXPECT_EQ(config.boardKind, BoardKind::Random);
    EXPECT_EQ(config.keldar, 0);
}

TEST(NextBoardChoice, KeldarSwitchesTheEventCardsOff) {
    GameConfig config;
    config.keldar = 1;
    config.eventCards = 1;  // an impossible pair from outside: the step repairs it
    nextBoardChoice(config);
    EXPECT_EQ(config.boardKind, BoardKind::Beginner);
    EXPECT_EQ(config.keldar, 1);
    EXPECT_EQ(config.eventCards, 0);
    EXPECT_EQ(config.victoryPoints, 13);

    // Two steps on one configuration separate the causes: the variant survives a board change as
    // such and is dropped only when keldar comes on.
    GameConfig plain;
    plain.eventCards = 1;
    nextBoardChoice(plain);  // random -> beginner keeps the variant
    EXPECT_EQ(plain.eventCards, 1);
    nextBoardChoice(plain);  // beginner -> keldar random drops it
    EXPECT_EQ(plain.keldar, 1);
    EXPECT_EQ(plain.eventCards, 0);
}

}  // namespace
}  // namespace pelmora::client
