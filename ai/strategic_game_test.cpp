// Whole games of strategic bots: every game ends, every action a bot returns is accepted by the
// engine, and equal seeds replay equal games.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/strategic_bot.hpp"

namespace pelmora::ai {
namespace {

using engine::Action;
using engine::GameConfig;
using engine::GameState;

struct GameRun {
    GameState state;
    std::vector<Action> actions;
    int refused = 0;
};

// Plays to the end (or to the action cap) with one bot per seat, as a session would: each seat sees
// its own view and its legal list.
GameRun playGame(const GameConfig& config, std::uint64_t seed, std::vector<std::unique_ptr<Bot>>& bots,
                 int cap = 20000) {
    GameRun run;
    auto game = GameState::newGame(config, seed);
    EXPECT_TRUE(game.hasValue());
    if (!game) return run;
    run.state = *game;
    for (int step = 0; step < cap && run.state.phase != engine::Phase::GameOver; ++step) {
        const std::uint8_t seat = run.state.seatToAct();
        const std::vector<Action> legal = run.state.legalActions(seat);
        const Action chosen = bots[seat]->chooseAction(run.state.viewFor(seat), seat, legal);
        run.actions.push_back(chosen);
        if (run.state.apply(chosen)) continue;
        ++run.refused;
        if (legal.empty() || !run.state.apply(legal.front())) break;
    }
    return run;
}

std::vector<std::unique_ptr<Bot>> strategicBots(std::initializer_list<std::pair<std::uint8_t, std::int32_t>> seats,
                                                std::uint64_t seed) {
    std::vector<std::unique_ptr<Bot>> bots;
    std::uint64_t seat = 0;
    for (auto [level, samples] : seats) bots.push_back(std::make_unique<StrategicBot>(level, seed * 1000003 + seat++, samples));
    return bots;
}

TEST(StrategicGame, MediumBotsFinishBaseGames) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        for (int players : {2, 3, 4}) {
            GameConfig config;
            config.players = players;
            std::vector<std::unique_ptr<Bot>> bots;
            for (int seat = 0; seat < players; ++seat)
                bots.push_back(std::make_unique<StrategicBot>(1, seed * 1000003 + seat, 16));
            GameRun run = playGame(config, seed, bots);
            EXPECT_EQ(run.state.phase, engine::Phase::GameOver) << "seed " << seed << ", " << players << " players";
            EXPECT_EQ(run.refused, 0) << "seed " << seed << ", " << players << " players";
            EXPECT_GE(run.state.totalVictoryPoints(run.state.winner), config.victoryPoints);
        }
    }
}

TEST(StrategicGame, HardAndMixedBotsFinishBaseGames) {
    // Few samples keep the test quick; the planner's paths are the same as with the full 16.
    for (std::uint64_t seed : {4u, 5u}) {
        GameConfig config;
        config.players = 4;
        auto bots = strategicBots({{2, 2}, {1, 16}, {2, 1}, {1, 16}}, seed);
        GameRun run = playGame(config, seed, bots);
        EXPECT_EQ(run.state.phase, engine::Phase::GameOver) << seed;
        EXPECT_EQ(run.refused, 0) << seed;
    }
}

TEST(StrategicGame, LevelsAboveTwoPlayLikeMedium) {
    GameConfig config;
    config.players = 3;
    auto medium = strategicBots({{1, 16}, {1, 16}, {1, 16}}, 12);
    auto other = strategicBots({{3, 16}, {200, 16}, {1, 16}}, 12);
    GameRun a = playGame(config, 12, medium);
    GameRun b = playGame(config, 12, other);
    EXPECT_EQ(a.actions, b.actions);
}

TEST(StrategicGame, EqualSeedsReplayEqualGames) {
    GameConfig config;
    config.players = 3;
    auto first = strategicBots({{1, 16}, {2, 1}, {1, 16}}, 77);
    auto second = strategicBots({{1, 16}, {2, 1}, {1, 16}}, 77);
    GameRun a = playGame(config, 77, first, 600);
    GameRun b = playGame(config, 77, second, 600);
    EXPECT_EQ(a.actions, b.actions);
    EXPECT_EQ(a.state, b.state);
}

}  // namespace
}  // namespace pelmora::ai
