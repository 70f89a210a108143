// New games of every board kind and rule set against the formats: no invariant broken, and snapshots of
// the state and of every seat's view read back as the same bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/snapshot.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {
namespace {

// Creates games from a wide set of configurations and checks their invariants and their snapshots,
// then feeds hand-made decks through the same path. configurations crosses five board kinds with
// five player counts and four option sets and adds one small custom board; it does not ask whether
// a combination is allowed, which the first test does through validate. That test writes each
// state and each seat's view, reads them back and compares. The second one alters a fresh game,
// sends it through a snapshot and then rolls the dice on what was read.
std::vector<GameConfig> configurations() {
    std::vector<GameConfig> configs;
    for (BoardKind kind : {BoardKind::Random, BoardKind::Beginner, BoardKind::Tolvane, BoardKind::Brisquel,
                           BoardKind::Archipelago}) {
        for (int players : {2, 3, 4, 5, 6}) {
            GameConfig base;
            base.boardKind = kind;
            base.players = players;
            configs.push_back(base);
            GameConfig house = base;
            house.balancedDice = 1;
            house.noEarlySeven = 1;
            house.portsMode = 1;
            house.harborMaster = 1;
            house.friendlyRobber = 1;
            configs.push_back(house);
            GameConfig events = base;
            events.eventCards = 1;
            events.portsMode = 2;
            configs.push_back(events);
            GameConfig keldar = base;
            keldar.keldar = 1;
            configs.push_back(keldar);
        }
    }
    GameConfig custom;
    custom.boardKind = BoardKind::Custom;
    custom.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Sea, 0}, {0, 1, Terrain::Gold, 8}};
    configs.push_back(custom);
    return configs;
}

TEST(NewGameFormats, EveryConfigurationIsConsistentAndRoundTrips) {
    int games = 0;
    for (const GameConfig& config : configurations()) {
        // Refused combinations are passed over silently; the count at the end guards against too
        // many of them. There are 101 configurations and three seeds, so at most 303 games.
        if (config.validate()) continue;
        for (std::uint64_t seed : {0ull, 1ull, 0xdeadbeefull}) {
            auto game = GameState::newGame(config, seed);
            ASSERT_TRUE(game.hasValue()) << "kind " << int(config.boardKind) << " players " << config.players;
            ++games;
            EXPECT_EQ(game->checkInvariants(), std::vector<std::string>{})
                << "kind " << int(config.boardKind) << " players " << config.players << " keldar "
                << int(config.keldar) << " seed " << seed;
            EXPECT_TRUE(snapshotFits(*game));
            std::vector<std::uint8_t> bytes = writeSnapshot(*game);
            auto back = readSnapshot(bytes);
            ASSERT_TRUE(back.hasValue()) << "error " << int(back.error());
            EXPECT_TRUE(*back == *game);
            // Goes further than the comparison of states: writing what was read must reproduce the
            // first bytes, so the format has one spelling for this state.
            EXPECT_EQ(writeSnapshot(*back), bytes);
            for (std::uint8_t seat = 0; seat < game->players.size(); ++seat) {
                GameState view = game->viewFor(seat);
                std::vector<std::uint8_t> viewBytes = writeSnapshot(view);
                auto viewBack = readSnapshot(viewBytes);
                ASSERT_TRUE(viewBack.hasValue()) << "view error " << int(viewBack.error());
                // For views the digests are compared, a shorter test than the two made on the full
                // state.
                EXPECT_EQ(snapshotDigest(*viewBack), snapshotDigest(view));
            }
        }
    }
    EXPECT_GT(games, 100);
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

// Decks that no game deals, arriving in a snapshot: the invariant check reports them, and a roll on the
// state read back still ends.
TEST(NewGameFormats, CraftedDecksAreReportedAndDoNotHangTheRoll) {
    struct Case {
        const char* name;
        // Chooses which option the game is created with: event cards when true, balanced dice when
        // false. In both cases the deck goes into the same eventDeck field.
        bool eventCards;
        std::vector<std::uint8_t> deck;
    };
    const Case cases[] = {
        {"balanced dice, only sevens", false, std::vector<std::uint8_t>(36, 5)},  // 1 + 6
        {"balanced dice, empty deck", false, {}},
        {"event cards, empty deck", true, {}},
    };
    for (const Case& c : cases) {
        GameConfig config;
        // Forbids a seven in the early turns. A deck of nothing but sevens cannot meet that by
        // drawing again, which is why the roll has to end some other way.
        config.noEarlySeven = 1;
        (c.eventCards ? config.eventCards : config.balancedDice) = 1;
        auto game = GameState::newGame(config, 3);
        ASSERT_TRUE(game.hasValue()) << c.name;
        GameState crafted = *game;
        // A new game starts in the setup phase, so phase and turn are set by hand to make the roll
        // the next action.
        crafted.phase = Phase::PreRoll;
        crafted.turn = 1;
        crafted.eventDeck = c.deck;
        // With the drawn cards gone as well, an empty deck has no pile to be rebuilt from.
        crafted.eventDrawn.clear();
        auto read = readSnapshot(writeSnapshot(crafted));
        // Reading succeeds even with these decks; it is the invariant check that reports them.
        ASSERT_TRUE(read.hasValue()) << c.name;
        std::vector<std::string> messages = read->checkInvariants();
        // The text must equal the message of checkInvariants letter for letter, accents included,
        // so rewording it there means changing it here.
        EXPECT_TRUE(std::find(messages.begin(), messages.end(), "cartes événements incohérentes") != messages.end())
            << c.name;
        auto rolled = read->apply(Action(read->currentPlayer, action::RollDice{}));
        ASSERT_TRUE(rolled.hasValue()) << c.name;
        EXPECT_NE(read->dice[0] + read->dice[1], 7) << c.name;  // no seven this early
    }
}

}  // namespace
}  // namespace pelmora::engine
