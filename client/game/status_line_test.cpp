// The status line in every phase, the sea rules' wording, and seats from the state checked before use.
#include "client/game/status_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game/text_fixture.hpp"
#include "client/game/text_format.hpp"

namespace pelmora::client {
namespace {

using engine::Phase;

// Checks the status line through a table whose texts echo their key and arguments, so that a wrong
// key, a wrong order or a wrong number of arguments shows in the compared string. The fixture
// holds a state with four players, and each test alters only the fields it is about. The last
// tests leave the echo table and load the real language files, to check the wording and how the
// entries fit together. A seat number is an index into this list, so seat 2 reads as "Cleo".
const std::vector<std::string> kNames{"Ann", "Ben", "Cleo", "Dan"};

// The table and state are built anew for each test, so counts set in one test do not reach
// another.
class StatusLine : public ::testing::Test {
protected:
    StatusLine() {
        // A key that statusLine uses must be listed here to be echoed. A placeholder without an
        // argument stays as it is: "status.respond[Cleo|Ann|{2}|{3}]" means exactly two arguments
        // were passed.
        testing::addEcho(table, {
            "status.setup_settlement", "status.setup_road", "status.setup_road_or_ship", "status.pre_roll",
            "status.discard", "status.robber", "status.robber_or_pirate", "status.main", "status.respond",
            "status.road_building", "status.road_building_sea", "status.game_over", "status.special_build",
            "status.choose_gold", "status.lose_city", "status.defender_reward", "status.discard_progress",
            "status.give_cards", "status.peek", "status.remove_knight", "status.place_knight", "status.harbor",
        });
        state.players.resize(4);
        state.currentPlayer = 0;
    }
    // The phase stays set in the shared state after the call; the other fields are left as the
    // test prepared them.
    std::string line(Phase phase, std::uint8_t seat) {
        state.phase = phase;
        return statusLine(table, state, seat, kNames);
    }

    TextTable table;
    engine::GameState state;
};

TEST_F(StatusLine, EveryPhase) {
    // Seats 1 and 2 owe different numbers of cards, so reading the wrong player's count gives 9
    // instead of 4. The winner, the receiver and the pending seat likewise differ from the acting
    // seat in their cases.
    state.players[1].discardOwed = 4;
    state.players[2].discardOwed = 9;
    state.players[1].goldOwed = 2;
    state.players[3].giveCardsOwed = 3;
    state.players[3].giveCardsTo = 0;
    state.freeRoads = 2;
    state.winner = 2;
    state.pendingSeat = 3;
    struct Case {
        Phase phase;
        std::uint8_t seat;
        std::string text;
    };
    // The last two rows use numbers that no case of the switch handles and expect an empty line.
    const Case cases[] = {
        {Phase::SetupSettlement, 1, "status.setup_settlement[Ben|{1}|{2}|{3}]"},
        {Phase::SetupRoad, 1, "status.setup_road[Ben|{1}|{2}|{3}]"},
        {Phase::PreRoll, 0, "status.pre_roll[Ann|{1}|{2}|{3}]"},
        {Phase::Discard, 1, "status.discard[Ben|4|{2}|{3}]"},  // the seat's own count, not the table's
        {Phase::Robber, 0, "status.robber[Ann|{1}|{2}|{3}]"},
        {Phase::Main, 0, "status.main[Ann|{1}|{2}|{3}]"},
        {Phase::Main, 2, "status.respond[Cleo|Ann|{2}|{3}]"},
        {Phase::RoadBuilding, 0, "status.road_building[Ann|2|{2}|{3}]"},
        {Phase::GameOver, 1, "status.game_over[Cleo|{1}|{2}|{3}]"},  // the winner, not the acting seat
        {Phase::SpecialBuild, 3, "status.special_build[Dan|{1}|{2}|{3}]"},
        {Phase::ChooseGold, 1, "status.choose_gold[Ben|2|{2}|{3}]"},
        {Phase::LoseCity, 2, "status.lose_city[Cleo|{1}|{2}|{3}]"},
        {Phase::DefenderReward, 2, "status.defender_reward[Cleo|{1}|{2}|{3}]"},
        {Phase::DiscardProgress, 1, "status.discard_progress[Ben|{1}|{2}|{3}]"},
        {Phase::GiveCards, 3, "status.give_cards[Dan|3|Ann|{3}]"},
        {Phase::Peek, 0, "status.peek[Ann|Dan|{2}|{3}]"},
        {Phase::RemoveKnight, 3, "status.remove_knight[Dan|{1}|{2}|{3}]"},
        {Phase::PlaceKnight, 3, "status.place_knight[Dan|{1}|{2}|{3}]"},
        {Phase::Harbor, 0, "status.harbor[Ann|{1}|{2}|{3}]"},
        {static_cast<Phase>(18), 0, ""},
        {static_cast<Phase>(255), 0, ""},
    };
    // The phase number is printed on failure, since the rows share one assertion.
    for (const Case& c : cases) EXPECT_EQ(line(c.phase, c.seat), c.text) << int(c.phase);
}

TEST_F(StatusLine, SeaRulesChangeRoadsAndRobber) {
    // Runs the three phases whose wording depends on the sea rules. No free roads are set in this
    // test, hence the 0 in the last line.
    auto check = [&](const char* road, const char* robber, const char* building) {
        EXPECT_EQ(line(Phase::SetupRoad, 0), std::string(road) + "[Ann|{1}|{2}|{3}]");
        EXPECT_EQ(line(Phase::Robber, 0), std::string(robber) + "[Ann|{1}|{2}|{3}]");
        EXPECT_EQ(line(Phase::RoadBuilding, 0), std::string(building) + "[Ann|0|{2}|{3}]");
    };
    // A custom board is judged by its hexes: with hills and forest alone the land texts are
    // expected.
    state.config.boardKind = engine::BoardKind::Custom;
    state.config.hexes = {{0, 0, engine::Terrain::Hills, 6}, {1, 0, engine::Terrain::Forest, 4}};
    check("status.setup_road", "status.robber", "status.road_building");
    for (engine::Terrain water : {engine::Terrain::Sea, engine::Terrain::Gold}) {
        state.config.hexes.push_back({2, 0, water, 0});
        check("status.setup_road_or_ship", "status.robber_or_pirate", "status.road_building_sea");
        // The hex is taken off again so that gold is tested without the sea hex, and the board is
        // back to land for the loop below.
        state.config.hexes.pop_back();
    }
    // The hexes are land only at this point, so the board kind alone must bring the sea texts.
    for (auto kind : {engine::BoardKind::Tolvane, engine::BoardKind::Brisquel, engine::BoardKind::Archipelago}) {
        state.config.boardKind = kind;
        check("status.setup_road_or_ship", "status.robber_or_pirate", "status.road_building_sea");
    }
}

TEST_F(StatusLine, SeatsFromTheStateAreCheckedBeforeUse) {
    // Only four players and four names exist, so 255, 200 and 9 in this test are all out of range.
    state.winner = 255;
    EXPECT_EQ(line(Phase::GameOver, 0), "status.game_over[?|{1}|{2}|{3}]");
    state.players[1].giveCardsOwed = 2;
    state.players[1].giveCardsTo = 200;
    // The bad receiver spoils only its own name; the giver's name and count are still read.
    EXPECT_EQ(line(Phase::GiveCards, 1), "status.give_cards[Ben|2|?|{3}]");
    state.pendingSeat = 255;
    EXPECT_EQ(line(Phase::Peek, 1), "status.peek[Ben|?|{2}|{3}]");
    state.currentPlayer = 9;
    // Seat 1 is not the current player 9, so the line takes the answering form and looks up the
    // name of seat 9.
    EXPECT_EQ(line(Phase::Main, 1), "status.respond[Ben|?|{2}|{3}]");
    // An acting seat without a player record: "?" and counts of 0, no read past the players.
    EXPECT_EQ(line(Phase::Discard, 7), "status.discard[?|0|{2}|{3}]");
    // Here the receiver comes from the empty record, and it too must read as "?".
    EXPECT_EQ(line(Phase::GiveCards, 255), "status.give_cards[?|0|?|{3}]");
    // Seat 4 is the first one past the four players, which catches a bounds check that is off by
    // one.
    EXPECT_EQ(line(Phase::ChooseGold, 4), "status.choose_gold[?|0|{2}|{3}]");
}

// A count of one, and of zero where the language says so, takes the ".one" text when the table has one.
TEST_F(StatusLine, CountsTakeTheSingularTextOfTheirLanguage) {
    // This text has just two placeholders, so its result ends after the count, unlike the echoed
    // ones.
    testing::addEntry(table, "status.road_building.one", "status.road_building.one[{0}|{1}]");
    state.players[0].goldOwed = 1;  // no ".one" entry: the plural text stays
    state.freeRoads = 1;
    EXPECT_EQ(line(Phase::RoadBuilding, 0), "status.road_building.one[Ann|1]");
    EXPECT_EQ(line(Phase::ChooseGold, 0), "status.choose_gold[Ann|1|{2}|{3}]");
    state.freeRoads = 2;
    EXPECT_EQ(line(Phase::RoadBuilding, 0), "status.road_building[Ann|2|{2}|{3}]");
    // Zero is checked on both sides of the language setting: plural while the table lacks
    // "plural.zero", singular once the entry is added below.
    state.freeRoads = 0;
    EXPECT_EQ(line(Phase::RoadBuilding, 0), "status.road_building[Ann|0|{2}|{3}]");
    testing::addEntry(table, "plural.zero", "singular");
    EXPECT_EQ(line(Phase::RoadBuilding, 0), "status.road_building.one[Ann|0]");
}

// The language files themselves: counted texts in both languages.

TEST(CountedTexts, BothLanguagesSayOneThingAndZeroAsTheirGrammarWants) {
    const auto load = testing::languageFile;
    const TextTable en = load("en");
    const TextTable fr = load("fr");
    struct Case {
        const TextTable* table;
        const char* key;
        std::int64_t count;
        const char* expected;
    };
    // Zero separates the languages: English says "0 hexes" but French "0 case". The French texts
    // have a no-break space before the colon, and the comparison is exact.
    const Case cases[] = {
        {&en, "editor.valid", 1, "Valid board: 1 hex"},
        {&en, "editor.valid", 0, "Valid board: 0 hexes"},
        {&en, "editor.valid", 19, "Valid board: 19 hexes"},
        {&fr, "editor.valid", 1, "Plateau valable\u00A0: 1 case"},
        {&fr, "editor.valid", 0, "Plateau valable\u00A0: 0 case"},
        {&fr, "editor.valid", 2, "Plateau valable\u00A0: 2 cases"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countedTextWith(*c.table, c.key, {decimal(c.count)}, c.count), c.expected) << c.key << " " << c.count;
    }
    EXPECT_EQ(countedTextWith(en, "status.road_building", {"Ann", "1"}, 1), "Ann builds 1 free road");
    EXPECT_EQ(countedTextWith(en, "dialog.gold.title", {"Ann", "1"}, 1), "Ann picks 1 resource from the gold");
    EXPECT_EQ(countedTextWith(fr, "status.choose_gold", {"Ann", "1"}, 1), "Ann choisit 1 ressource");
    // Every singular text has its plural beside it in each file.
    for (const TextTable* table : {&en, &fr}) {
        for (const auto& [key, text] : table->entries) {
            // The length test leaves out a key that is nothing but ".one". Removing four
            // characters turns "status.road_building.one" into "status.road_building", which must
            // exist; a plural without a singular is allowed, as countedTextWith then uses the
            // plural.
            if (key.size() > 4 && key.compare(key.size() - 4, 4, ".one") == 0) {
                EXPECT_TRUE(table->contains(key.substr(0, key.size() - 4))) << key;
            }
        }
    }
}

// An unreachable server is reported with the way to fix it: the account page's server button by name.
TEST(CountedTexts, AnUnreachableServerNamesTheServerButton) {
    for (const char* code : {"en", "fr"}) {
        const TextTable table = testing::languageFile(code);
        const std::string hint(table.translate("account.status.unreachable_hint"));
        // The hint must contain the button's label word for word, so renaming the button in a
        // language file means changing the hint there as well.
        EXPECT_NE(hint.find(std::string(table.translate("account.server_settings"))), std::string::npos)
            << code << ": " << hint;
    }
}

}  // namespace
}  // namespace pelmora::client
