// buildResult on finished bot games of each rule set: the rows against the final state, short and mixed
// lobby lists, awards nobody holds, and equal reports from equal states.
#include "client/session/game_result.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/session/session_fixture.hpp"

namespace pelmora::net::srv {
namespace {

using client::LobbySeat;
using client::testing::configFor;

// Plays whole bot games through the session fixture and checks the reports built from their final
// states. The lobby helper puts humans at even indexes and bots at odd ones, so the expected human
// flag follows from the index alone. The first test runs one game per rule set and compares its
// report with the state, with a report from the replayed log, and with itself after encoding and
// decoding. The second edits a copy of a final state and varies the seat list.
std::vector<LobbySeat> lobbyOf(std::size_t count) {
    std::vector<LobbySeat> seats;
    for (std::size_t i = 0; i < count; ++i) {
        const bool bot = i % 2 == 1;
        // Names count from one while indexes count from zero: index 0 gives "Joueur 1" and index 1
        // gives "Bot 2".
        seats.push_back(LobbySeat{bot ? LobbySeat::kBot : LobbySeat::kHuman,
                                  (bot ? "Bot " : "Joueur ") + std::to_string(i + 1), true, false, 1});
    }
    return seats;
}

struct RuleSet {
    const char* name;
    engine::GameConfig config;
    std::uint64_t seed;
};

TEST(BuildResult, RowsFollowTheFinalStateInEachRuleSet) {
    const std::vector<RuleSet> sets = {
        {"base", configFor(4), 41},
        {"maremond", configFor(4, engine::BoardKind::Tolvane), 42},
        {"keldar", configFor(3, engine::BoardKind::Random, true), 43},
    };
    for (const RuleSet& set : sets) {
        SCOPED_TRACE(set.name);
        const client::LocalSession game = client::testing::finishedGame(set.config, set.seed);
        const engine::GameState& state = game.state();
        ASSERT_EQ(state.phase, engine::Phase::GameOver);
        // Sized from the state, so each row has a lobby entry and seats[i] in the loop below stays
        // in range.
        const auto seats = lobbyOf(state.players.size());

        const msg::SubmitResult report = buildResult(state, seats, 2, "K7M2QX");
        EXPECT_EQ(report.roomCode, "K7M2QX");
        EXPECT_EQ(report.fingerprint, state.resultDigest());
        EXPECT_EQ(report.seat, 2);
        EXPECT_EQ(report.turns, state.turn);
        // An assertion, not an expectation, because the code below indexes both lists by the same
        // position.
        ASSERT_EQ(report.players.size(), state.players.size());
        EXPECT_EQ(std::count_if(report.players.begin(), report.players.end(),
                                [](const ResultPlayer& row) { return row.winner; }),
                  1);
        for (std::size_t i = 0; i < report.players.size(); ++i) {
            const auto seat = static_cast<std::uint8_t>(i);
            const ResultPlayer& row = report.players[i];
            EXPECT_EQ(row.human, i % 2 == 0) << i;
            EXPECT_EQ(row.name, seats[i].name);
            EXPECT_EQ(row.victoryPoints, state.totalVictoryPoints(seat));
            EXPECT_EQ(row.winner, seat == state.winner);
            EXPECT_EQ(row.longestRoad, seat == state.longestRoadHolder);
            EXPECT_EQ(row.largestArmy, seat == state.largestArmyHolder);
        }
        // A lower bound, so a winner who ends above the configured target still passes.
        EXPECT_GE(report.players[state.winner].victoryPoints, set.config.victoryPoints);

        // The same state rebuilt from the log, as another client holds it, gives the same report.
        auto rebuilt = engine::replayGameLog(game.log());
        ASSERT_TRUE(rebuilt.hasValue());
        EXPECT_EQ(buildResult(*rebuilt, seats, 2, "K7M2QX"), report);
        // The report crosses the server link.
        auto decoded = decode(encode(report));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::get<msg::SubmitResult>(*decoded), report);
    }
}

TEST(BuildResult, LobbyListsShorterOrOpenAndAwardsNobodyHolds) {
    const client::LocalSession game = client::testing::finishedGame(configFor(4), 44);
    // A copy, since the session exposes its state as const and the awards are overwritten further
    // down.
    engine::GameState state = game.state();

    std::vector<LobbySeat> seats = lobbyOf(2);
    // Three entries for four players: one report then covers a human, a bot, an open seat and a
    // row with no entry.
    seats.push_back(LobbySeat{LobbySeat::kOpen, "", false, false, 1});
    const msg::SubmitResult shortList = buildResult(state, seats, 0, "ABC234");
    ASSERT_EQ(shortList.players.size(), 4u);
    EXPECT_TRUE(shortList.players[0].human);
    EXPECT_FALSE(shortList.players[1].human);  // a bot keeps its name
    EXPECT_EQ(shortList.players[1].name, "Bot 2");
    EXPECT_FALSE(shortList.players[2].human);  // open
    EXPECT_FALSE(shortList.players[3].human);  // beyond the list
    EXPECT_EQ(shortList.players[3].name, "");
    EXPECT_EQ(buildResult(state, {}, 0, "ABC234").players.size(), 4u);

    // Clearing both holders makes the check independent of whether this game happened to give the
    // awards.
    state.longestRoadHolder = engine::kNoSeat;
    state.largestArmyHolder = engine::kNoSeat;
    // Binding the loop to a member of the returned temporary keeps the whole report alive until
    // the loop ends.
    for (const ResultPlayer& row : buildResult(state, seats, 0, "ABC234").players) {
        EXPECT_FALSE(row.longestRoad);
        EXPECT_FALSE(row.largestArmy);
    }
    // No players means no rows, even though the lobby list still has three entries.
    EXPECT_TRUE(buildResult(engine::GameState{}, seats, 0, "").players.empty());
}

}  // namespace
}  // namespace pelmora::net::srv
