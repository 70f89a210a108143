// Tests of the tournament figures: the interval, the percentile and the report's lines.
#include "ai/strategic_stats.hpp"

#include <gtest/gtest.h>

namespace pelmora::ai {
namespace {

// Covers both ends, where the bounds meet 0 and 1, and two cases between them.
TEST(TournamentStats, WilsonInterval) {
    struct Case {
        std::uint64_t wins, games;
        double low, high;
    };
    // Reference values of the Wilson score interval at z = 1.96.
    const Case cases[] = {
        {0, 10, 0.0, 0.2775}, {5, 10, 0.2366, 0.7634}, {10, 10, 0.7225, 1.0}, {25, 100, 0.1754, 0.3430},
    };
    for (const Case& c : cases) {
        Interval interval = winInterval(c.wins, c.games);
        // The reference values have four decimals, hence the tolerance of 1e-4.
        EXPECT_NEAR(interval.low, c.low, 1e-4) << c.wins << "/" << c.games;
        EXPECT_NEAR(interval.high, c.high, 1e-4) << c.wins << "/" << c.games;
    }
    // No games must yield the full range instead of a division by zero.
    const Interval none = winInterval(0, 0);
    EXPECT_EQ(none.low, 0);
    EXPECT_EQ(none.high, 1);
}

TEST(TournamentStats, NearestRankPercentile) {
    std::vector<double> seconds;
    // Filled in descending order, so the percentile and maximum come out right only if
    // summarizeTimes sorts.
    for (int i = 200; i >= 1; --i) seconds.push_back(i);
    const DecisionTimes times = summarizeTimes(seconds);
    EXPECT_EQ(times.count, 200u);
    EXPECT_EQ(times.p99, 198);  // the 198th of 200
    EXPECT_EQ(times.max, 200);
    EXPECT_DOUBLE_EQ(times.mean, 100.5);
    // A single time is its own 99th percentile, and an empty list must not be indexed.
    EXPECT_EQ(summarizeTimes({0.5}).p99, 0.5);
    EXPECT_EQ(summarizeTimes({}).count, 0u);
}

// Ends the turn without reading the state or the legal actions, so the tests can pass an empty
// list.
class FixedBot : public Bot {
public:
    engine::Action chooseAction(const engine::GameState&, std::uint8_t seat, std::span<const engine::Action>) override {
        return engine::Action(seat, engine::action::EndTurn{});
    }
};

TEST(TournamentStats, Report) {
    TournamentTally tally({2, 1});
    TimedBot hard(std::make_unique<FixedBot>());
    TimedBot medium(std::make_unique<FixedBot>());
    const engine::GameState state;
    // The wrapper must hand back exactly what the inner bot chose.
    EXPECT_EQ(hard.chooseAction(state, 0, {}), engine::Action(0, engine::action::EndTurn{}));
    hard.chooseAction(state, 0, {});
    medium.chooseAction(state, 1, {});
    tally.addGame(0, true, 60, {&hard, &medium});
    // Seat 255 is outside the two seats: the game and its 81 turns count, but nobody gains a win.
    tally.addGame(255, false, 81, {&hard, &medium});
    // Null bots still count the game and the win but add no times. The turns now total 211, or
    // 70.3 a game.
    tally.addGame(0, true, 70, {nullptr, nullptr});
    const std::string report = formatTournament(tally);
    // Times vary; the lines around them do not.
    EXPECT_EQ(report.substr(0, report.find("level 1:")),
              "seat 0: level 2, wins 2/3 66.7% (95% 20.8% to 93.9%)\n"
              "seat 1: level 1, wins 0/3 0.0% (95% 0.0% to 56.1%)\n"
              "games: 3 played, 2 finished, mean length 70.3 turns\n");
    // The medium bot's one decision was added with two games, making 2; the hard bot's two make 4
    // the same way.
    EXPECT_NE(report.find("level 1: 2 decisions, mean "), std::string::npos);
    EXPECT_NE(report.find("level 2: 4 decisions, mean "), std::string::npos);
    // Level 0 has a slot below the highest level, but no seat plays it, so it gets no line.
    EXPECT_EQ(report.find("level 0"), std::string::npos);
}

}  // namespace
}  // namespace pelmora::ai
