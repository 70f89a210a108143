// Whole games by random players on the sea maps, on custom sea boards and with the variants alone and
// together: every listed or composed action is accepted, the invariants hold after every action, and
// the sea and variant rules are actually reached. PELMORA_GAME_SEEDS=N plays N seeds per configuration
// (a few by default, so that the suite stays quick; a few hundred for a long run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/random_play.hpp"
#include "engine/sea_rules_fixture.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {
namespace {

// Plays seeded random games until they end or reach the action limit, and tallies what happened in
// them. playGame draws an action, applies it, hands the events to count and checks the invariants,
// stopping at the first failure. Each test repeats this for seeds 1 to N and then requires chosen
// counters to be above zero, so a rule that no game reaches makes the test fail. One Tally spans
// all seeds of a configuration, so these demands are on the batch and not on a single game.
struct Tally {
    int games = 0;
    int finished = 0;
    int shipsBuilt = 0;
    int shipsMoved = 0;
    int goldChosen = 0;
    int islandsSettled = 0;
    int pirateMoves = 0;
    int eventCards = 0;
    int newYears = 0;
    int roadsDamaged = 0;
    int roadsRepaired = 0;
    int cardsGiven = 0;
    int harbourChanges = 0;
    int friendlyRefusals = 0;
};

// Text that does not start with a number parses as 0 and gives the fallback, just like an unset
// variable: "20" yields 20, while "0" and "abc" yield the caller's default.
std::uint64_t seedCount(std::uint64_t fallback) {
    if (const char* text = std::getenv("PELMORA_GAME_SEEDS")) {
        const auto value = std::strtoull(text, nullptr, 10);
        if (value > 0) return value;
    }
    return fallback;
}

// The tests call this before checking the counters, so the numbers are printed even when a check
// then fails.
void report(const char* name, const Tally& tally) {
    std::printf("%s: %d games, %d finished; ships %d built %d moved, gold %d, islands %d, pirate %d, "
                "event cards %d (new year %d), roads %d damaged %d repaired, cards given %d, harbour %d, "
                "friendly refusals %d\n",
                name, tally.games, tally.finished, tally.shipsBuilt, tally.shipsMoved, tally.goldChosen,
                tally.islandsSettled, tally.pirateMoves, tally.eventCards, tally.newYears, tally.roadsDamaged,
                tally.roadsRepaired, tally.cardsGiven, tally.harbourChanges, tally.friendlyRefusals);
}

// Adds to the running totals and resets nothing, so it can be called after each action. Event
// types without a counter are passed over.
void count(Tally& tally, const EventList& events) {
    for (const Event& e : events) {
        if (std::holds_alternative<event::ShipBuilt>(e)) ++tally.shipsBuilt;
        if (std::holds_alternative<event::ShipMoved>(e)) ++tally.shipsMoved;
        if (std::holds_alternative<event::GoldChosen>(e)) ++tally.goldChosen;
        if (std::holds_alternative<event::IslandSettled>(e)) ++tally.islandsSettled;
        if (std::holds_alternative<event::PirateMoved>(e)) ++tally.pirateMoves;
        if (std::holds_alternative<event::RoadDamaged>(e)) ++tally.roadsDamaged;
        if (std::holds_alternative<event::RoadRepaired>(e)) ++tally.roadsRepaired;
        if (std::holds_alternative<event::CardsGiven>(e)) ++tally.cardsGiven;
        if (std::holds_alternative<event::HarborMasterChanged>(e)) ++tally.harbourChanges;
        if (const auto* drawn = std::get_if<event::EventCardDrawn>(&e)) {
            ++tally.eventCards;
            // The card numbered 36 raises two counters, once as an event card and once as a new
            // year.
            if (drawn->card == 36) ++tally.newYears;
        }
    }
}

// Plays one game to its end or to the action limit; returns false after the first failure.
bool playGame(const GameConfig& config, std::uint64_t seed, Tally& tally, int actionLimit = 4000) {
    auto started = GameState::newGame(config, seed);
    if (!started.hasValue()) {
        ADD_FAILURE() << "new game refused, seed " << seed;
        return false;
    }
    GameState state = std::move(*started);
    Pcg32 rng;
    // The random players have a generator of their own, apart from the game state. Both start from
    // `seed`, so the seed in a failure message, with the same configuration, is enough to replay
    // the game.
    rng.seed(seed, 77);
    // Raised only after the game has started, so a refused configuration leaves the count below
    // the number of seeds and the callers' check on it fails too.
    ++tally.games;
    for (int step = 0; step < actionLimit && state.phase != Phase::GameOver; ++step) {
        const std::uint8_t seat = state.seatToAct();
        const std::optional<Action> next = randomplay::randomAction(state, rng);
        // No action while the game is not over means that play is stuck, which is a failure and
        // not an early end.
        if (!next) {
            ADD_FAILURE() << "no action for seat " << int(seat) << " in phase " << int(state.phase) << ", seed "
                          << seed << ", step " << step;
            return false;
        }
        const Action chosen = *next;
        // Random play picks actions that are expected to be accepted, so refusals have to be
        // sought by probing the hexes, and before apply moves the game on. The counter counts
        // refused hexes, not robber moves: three refused hexes in one step add three.
        if (config.friendlyRobber && state.phase == Phase::Robber) {
            for (std::uint16_t hex = 0; hex < state.board->hexCount(); ++hex)
                if (state.check(Action(seat, action::MoveRobber{hex, kNoSeat})) == RuleError::FriendlyRobber)
                    ++tally.friendlyRefusals;
        }
        auto events = state.apply(chosen);
        if (!events.hasValue()) {
            ADD_FAILURE() << "listed action " << int(chosen.payload.index()) << " refused with "
                          << ruleErrorName(events.error()) << ", seed " << seed << ", step " << step;
            return false;
        }
        // Counted before the invariant check, so the tally includes the action that broke an
        // invariant.
        count(tally, *events);
        auto broken = state.checkInvariants();
        if (!broken.empty()) {
            ADD_FAILURE() << "after action " << int(chosen.payload.index()) << ", seed " << seed << ", step " << step
                          << ": " << broken.front();
            return false;
        }
        // With the variant off the holder must stay kNoSeat throughout; the test is made after
        // each action, so the step that wrongly set it is caught at once.
        if (config.harborMaster == 0 && state.harborMasterHolder != kNoSeat) {
            ADD_FAILURE() << "harbour master outside the variant, seed " << seed;
            return false;
        }
    }
    // A game cut off by the action limit still returns true. It is only missing from `finished`,
    // which the tests require to be above zero and not equal to the number of games.
    if (state.phase == Phase::GameOver) ++tally.finished;
    return true;
}

// Sets only the board, the players and the points to win; the variant switches keep the defaults
// of GameConfig.
GameConfig sea(BoardKind kind, int players) {
    GameConfig config;
    config.boardKind = kind;
    config.players = players;
    config.victoryPoints = kind == BoardKind::Archipelago ? 12 : 10;
    return config;
}

TEST(SeaGames, ScenarioMapsPlayToTheEnd) {
    const std::uint64_t seeds = seedCount(5);
    // Summed over the four configurations and checked after the loop, so a single map may go
    // without a settled island while the whole set may not.
    int islands = 0;
    for (auto [kind, players] : {std::pair{BoardKind::Tolvane, 4}, std::pair{BoardKind::Brisquel, 3},
                                 std::pair{BoardKind::Archipelago, 4}, std::pair{BoardKind::Archipelago, 2}}) {
        SCOPED_TRACE("board kind " + std::to_string(int(kind)) + ", players " + std::to_string(players));
        Tally tally;
        // Stops at the first failing seed, which playGame has already reported; if seeds were
        // still to come, the check on `games` below fails as well.
        for (std::uint64_t seed = 1; seed <= seeds; ++seed)
            if (!playGame(sea(kind, players), seed, tally)) break;
        report(("board kind " + std::to_string(int(kind))).c_str(), tally);
        EXPECT_EQ(tally.games, static_cast<int>(seeds));
        EXPECT_GT(tally.finished, 0);
        EXPECT_GT(tally.shipsBuilt, 0);
        EXPECT_GT(tally.shipsMoved, 0);
        EXPECT_GT(tally.pirateMoves, 0);
        islands += tally.islandsSettled;
    }
    EXPECT_GT(islands, 0);
}

TEST(SeaGames, CustomSeaBoardWithGold) {
    const std::uint64_t seeds = seedCount(15);
    GameConfig config;
    config.boardKind = BoardKind::Custom;
    // Only the hexes are taken from the fixture's board; no other part of it is passed on.
    config.hexes = seatest::seaBoard().hexes;
    config.players = 3;
    config.victoryPoints = 8;
    Tally tally;
    for (std::uint64_t seed = 1; seed <= seeds; ++seed)
        if (!playGame(config, seed, tally)) break;
    report("custom sea board", tally);
    EXPECT_EQ(tally.games, static_cast<int>(seeds));
    EXPECT_GT(tally.finished, 0);
    // Of the tests here, this is the one that requires a gold choice; the scenario maps only
    // report theirs.
    EXPECT_GT(tally.goldChosen, 0);
    EXPECT_GT(tally.shipsBuilt, 0);
}

TEST(SeaGames, VariantsAloneAndTogether) {
    const std::uint64_t seeds = seedCount(5);
    // The four switches are filled by position in the rows below, so their order matters: 1, 1, 1,
    // 0 turns on all but noEarlySeven.
    struct Case {
        const char* name;
        BoardKind kind;
        std::uint8_t friendly, events, harbour, noEarlySeven;
    };
    const Case cases[] = {
        {"friendly robber", BoardKind::Random, 1, 0, 0, 0},
        {"event cards", BoardKind::Random, 0, 1, 0, 0},
        {"event cards, no early seven", BoardKind::Beginner, 0, 1, 0, 1},
        {"harbour master", BoardKind::Random, 0, 0, 1, 0},
        {"all three", BoardKind::Random, 1, 1, 1, 1},
        {"all three at sea", BoardKind::Tolvane, 1, 1, 1, 0},
        {"event cards at sea", BoardKind::Archipelago, 0, 1, 0, 1},
    };
    // Collects the counters that are required only over all cases together, since no single case
    // is asked to reach them.
    Tally all;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameConfig config;
        config.boardKind = test.kind;
        config.players = 4;
        config.friendlyRobber = test.friendly;
        config.eventCards = test.events;
        config.harborMaster = test.harbour;
        config.noEarlySeven = test.noEarlySeven;
        Tally tally;
        for (std::uint64_t seed = 1; seed <= seeds; ++seed)
            if (!playGame(config, seed, tally)) break;
        report(test.name, tally);
        EXPECT_EQ(tally.games, static_cast<int>(seeds));
        EXPECT_GT(tally.finished, 0);
        // Demanded only with the switch on; the other cases play without event cards.
        if (test.events) {
            EXPECT_GT(tally.eventCards, 0);
            EXPECT_GT(tally.newYears, 0);
        }
        if (test.harbour) {
            // This is the counterpart of the check in playGame: here the holder must change at
            // least once, there it must never be set.
            EXPECT_GT(tally.harbourChanges, 0);
        }
        all.roadsDamaged += tally.roadsDamaged;
        all.roadsRepaired += tally.roadsRepaired;
        all.cardsGiven += tally.cardsGiven;
        all.friendlyRefusals += tally.friendlyRefusals;
    }
    EXPECT_GT(all.roadsDamaged, 0);
    EXPECT_GT(all.roadsRepaired, 0);
    EXPECT_GT(all.cardsGiven, 0);
    // Only the three cases with the friendly robber on can raise this, as playGame skips the probe
    // in the others.
    EXPECT_GT(all.friendlyRefusals, 0);
}

}  // namespace
}  // namespace pelmora::engine
