// Tests of the hard level's planner: its draws from the bot's stream, refused candidates, ties and the
// per-turn counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/strategic_bot.hpp"
#include "ai/strategic_fixture.hpp"

namespace pelmora::ai {
namespace {

using engine::Action;
using engine::GameState;
using engine::Phase;
namespace action = engine::action;

// A base game played by medium bots until the current player acts in its main turn with a choice of
// at least three actions.
GameState midGame(std::uint64_t seed) {
    engine::GameConfig config;
    config.players = 4;
    GameState state = *GameState::newGame(config, seed);
    std::vector<StrategicBot> bots;
    for (std::uint64_t seat = 0; seat < 4; ++seat) bots.emplace_back(1, seed + seat, 1);
    for (int step = 0; step < 5000; ++step) {
        const std::uint8_t seat = state.seatToAct();
        const auto legal = state.legalActions(seat);
        if (state.turn > 12 && state.phase == Phase::Main && seat == state.currentPlayer && legal.size() >= 3 &&
            state.offers.empty())
            return state;
        if (!state.apply(bots[seat].chooseAction(state.viewFor(seat), seat, legal))) state.apply(legal.front());
    }
    ADD_FAILURE() << "no main turn with a choice";
    return state;
}

TEST(Planner, LoneCandidateDrawsNothing) {
    GameState state = testing::stateOn(testing::uniformBoard(engine::Terrain::Fields, 6), 2);
    state.phase = Phase::Main;
    const std::vector<Action> legal{Action(0, action::EndTurn{})};
    StrategicBot bot(2, 8, 16);
    const engine::Pcg32 before = bot.rng;
    EXPECT_EQ(bot.chooseAction(state, 0, legal), legal[0]);
    EXPECT_EQ(bot.rng, before);
    EXPECT_EQ(bot.planBest(state, 0, {}), nullptr);
}

TEST(Planner, PlanBestDrawsTwoOutputsAndKeepsTies) {
    const GameState game = midGame(31);
    const std::uint8_t seat = game.currentPlayer;
    const GameState view = game.viewFor(seat);
    const auto legal = game.legalActions(seat);
    StrategicBot bot(2, 5, 2);
    engine::Pcg32 expected = bot.rng;
    expected.next();
    expected.next();
    // Two equal candidates meet the same samples and score the same: the first one wins.
    const std::vector<Action> copies{legal[0], legal[0]};
    const std::vector<const Action*> equal{&copies[0], &copies[1]};
    EXPECT_EQ(bot.planBest(view, seat, equal), &copies[0]);
    EXPECT_EQ(bot.rng, expected);
    const engine::Pcg32 after = bot.rng;
    EXPECT_EQ(bot.planBest(view, seat, std::vector<const Action*>{&legal[1]}), &legal[1]);
    EXPECT_EQ(bot.rng, after);
}

TEST(Planner, RefusedCandidateScoresMinusInfinity) {
    const GameState game = midGame(32);
    const std::uint8_t seat = game.currentPlayer;
    const GameState view = game.viewFor(seat);
    StrategicBot bot(2, 5, 3);
    // Another seat's action is refused in every sample.
    const Action foreign(static_cast<std::uint8_t>((seat + 1) % 4), action::EndTurn{});
    EXPECT_EQ(bot.plan(view, seat, foreign, 99), -std::numeric_limits<double>::infinity());
    const Action end(seat, action::EndTurn{});
    const double score = bot.plan(view, seat, end, 99);
    EXPECT_TRUE(std::isfinite(score));
    EXPECT_EQ(bot.plan(view, seat, end, 99), score);  // the same seed replays the same samples
    // When every candidate is refused, the first is returned.
    const Action other(static_cast<std::uint8_t>((seat + 2) % 4), action::EndTurn{});
    const std::vector<const Action*> refused{&foreign, &other};
    EXPECT_EQ(bot.planBest(view, seat, refused), &foreign);
    // A refused candidate loses to an accepted one, wherever it stands.
    const std::vector<const Action*> mixed{&foreign, &end};
    EXPECT_EQ(bot.planBest(view, seat, mixed), &end);
}

TEST(Planner, HardTurnReturnsALegalActionAndCountsOnlyWhatItChooses) {
    for (std::uint64_t seed : {33u, 34u, 35u}) {
        const GameState game = midGame(seed);
        const std::uint8_t seat = game.currentPlayer;
        const GameState view = game.viewFor(seat);
        const auto legal = game.legalActions(seat);
        StrategicBot bot(2, seed, 2);
        bot.lastTurn = static_cast<std::int32_t>(view.turn);
        const Action chosen = bot.chooseAction(view, seat, legal);
        EXPECT_FALSE(game.check(chosen).has_value()) << seed;
        EXPECT_EQ(bot.bankTradesThisTurn, chosen.is<action::BankTrade>() ? 1 : 0) << seed;
        EXPECT_EQ(bot.proposalsThisTurn, chosen.is<action::ProposeTrade>() ? 1 : 0) << seed;
    }
}

TEST(Planner, PreRollWithAKnightDrawsOneSeed) {
    // A real game before a roll, with a knight card given to the seat to act.
    engine::GameConfig config;
    config.players = 3;
    GameState state = *GameState::newGame(config, 41);
    std::vector<StrategicBot> bots;
    for (std::uint64_t seat = 0; seat < 3; ++seat) bots.emplace_back(1, 41 + seat, 1);
    for (int step = 0; step < 5000; ++step) {
        if (state.phase == Phase::PreRoll && state.turn > 6) break;
        const std::uint8_t seat = state.seatToAct();
        const auto legal = state.legalActions(seat);
        if (!state.apply(bots[seat].chooseAction(state.viewFor(seat), seat, legal))) state.apply(legal.front());
    }
    ASSERT_EQ(state.phase, Phase::PreRoll);
    const std::uint8_t seat = state.currentPlayer;
    state.players[seat].devCards[static_cast<std::size_t>(engine::DevCard::Knight)] += 1;
    const auto legal = state.legalActions(seat);
    ASSERT_TRUE(std::any_of(legal.begin(), legal.end(), [](const Action& a) { return a.is<action::PlayKnight>(); }));
    StrategicBot hard(2, 6, 2);
    engine::Pcg32 expected = hard.rng;
    expected.next();
    expected.next();
    const Action chosen = hard.chooseAction(state.viewFor(seat), seat, legal);
    EXPECT_TRUE(chosen.is<action::PlayKnight>() || chosen.is<action::RollDice>());
    EXPECT_EQ(hard.rng, expected);
}

TEST(Planner, PreRollPlansOnlyWithAKnight) {
    GameState state = testing::stateOn(testing::uniformBoard(engine::Terrain::Fields, 6), 2);
    state.phase = Phase::PreRoll;
    StrategicBot bot(2, 8, 2);
    const engine::Pcg32 before = bot.rng;
    const std::vector<Action> rollOnly{Action(0, action::RollDice{})};
    EXPECT_EQ(bot.chooseAction(state, 0, rollOnly), rollOnly[0]);
    EXPECT_EQ(bot.rng, before);
}

}  // namespace
}  // namespace pelmora::ai
