// Whole games of strategic bots, alone and mixed with random bots, under the engine's self-check in
// every rule set, board kind and variant: each game must end with a winner and pass every check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ai/bot_factory.hpp"
#include "ai/strategic_bot.hpp"
#include "engine/self_check.hpp"

namespace pelmora::ai {
namespace {

using engine::BoardKind;
using engine::GameConfig;
using engine::Terrain;

// Plays whole games over a list of setups and checks that each one finishes in GameOver without a
// message from the self-check. variants builds the list, and the test turns every level of an
// entry into a bot for the seat at that position, so levels needs one entry per player of the
// config. Level 2 is built directly with a small sample count, other levels come from makeBot.
struct Variant {
    const char* name;
    GameConfig config;
    std::vector<std::uint8_t> levels;
};

GameConfig configOf(int players, BoardKind board, bool keldar = false) {
    GameConfig config;
    config.players = players;
    config.boardKind = board;
    config.keldar = keldar ? 1 : 0;
    return config;
}

std::vector<Variant> variants() {
    std::vector<Variant> list;
    list.push_back({"base, medium", configOf(4, BoardKind::Random), {1, 1, 1, 1}});
    list.push_back({"base, hard and medium", configOf(4, BoardKind::Random), {2, 1, 2, 1}});
    list.push_back({"beginner, mixed", configOf(3, BoardKind::Beginner), {0, 1, 2}});
    list.push_back({"six players, mixed", configOf(6, BoardKind::Random), {1, 0, 2, 1, 0, 1}});
    list.push_back({"two players, hard", configOf(2, BoardKind::Random), {2, 2}});
    list.push_back({"keldar, medium", configOf(4, BoardKind::Random, true), {1, 1, 1, 1}});
    list.push_back({"keldar, mixed", configOf(3, BoardKind::Beginner, true), {2, 0, 1}});
    list.push_back({"tolvane, mixed", configOf(4, BoardKind::Tolvane), {1, 2, 0, 1}});
    list.push_back({"brisquel, medium", configOf(3, BoardKind::Brisquel), {1, 1, 2}});
    list.push_back({"archipelago, mixed", configOf(4, BoardKind::Archipelago), {2, 1, 1, 0}});
    GameConfig events = configOf(4, BoardKind::Random);
    events.eventCards = 1;
    events.friendlyRobber = 1;
    list.push_back({"event cards and friendly robber", events, {1, 2, 1, 0}});
    GameConfig dice = configOf(4, BoardKind::Random);
    dice.balancedDice = 1;
    dice.harborMaster = 1;
    dice.noEarlySeven = 1;
    list.push_back({"balanced dice, harbour master, no early seven", dice, {2, 1, 1, 1}});
    GameConfig short10 = configOf(5, BoardKind::Random);
    // The low target and the raised discard limit move both settings off their usual values in one
    // game.
    short10.victoryPoints = 5;
    short10.discardLimit = 9;
    list.push_back({"five players, 5 points, limit 9", short10, {1, 1, 2, 0, 1}});
    // Custom boards: the standard shape with its own terrain and numbers, alone and inside a sea ring.
    GameConfig custom = configOf(4, BoardKind::Custom);
    const Terrain terrains[] = {Terrain::Hills, Terrain::Forest, Terrain::Pasture, Terrain::Fields, Terrain::Mountains};
    const int numbers[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    int index = 0;
    for (int r = -3; r <= 3; ++r) {
        // Axial coordinates: these bounds keep q, r and q + r within 3, which gives 4 hexes in the
        // row r = -3, 7 in the row r = 0 and 37 in all.
        for (int q = std::max(-3, -r - 3); q <= std::min(3, 3 - r); ++q) {
            // The largest of the three distances is the number of steps from the centre, so 3
            // marks the outer ring of 18 hexes and leaves 19 for the land.
            const bool ring = std::max({std::abs(q), std::abs(r), std::abs(q + r)}) == 3;
            if (ring) continue;
            // Terrain and number repeat every 5 and 10 hexes, so the board is fixed without any
            // random draw. Index 7 gives Pasture on 9.
            custom.hexes.push_back({q, r, terrains[index % 5], numbers[index % 10]});
            ++index;
        }
    }
    list.push_back({"custom land board", custom, {1, 2, 0, 1}});
    // Copies the finished land hexes and then adds the 18 ring hexes as Sea, with number 0 because
    // they produce nothing.
    GameConfig island = custom;
    for (int r = -3; r <= 3; ++r)
        for (int q = std::max(-3, -r - 3); q <= std::min(3, 3 - r); ++q)
            if (std::max({std::abs(q), std::abs(r), std::abs(q + r)}) == 3) island.hexes.push_back({q, r, Terrain::Sea, 0});
    list.push_back({"custom island in a sea ring", island, {2, 1, 1, 0}});
    return list;
}

TEST(StrategicSelfCheck, EveryRuleSetAndBoardEnds) {
    for (const Variant& setup : variants()) {
        for (std::uint64_t seed : {101u, 202u}) {
            // The hard level plans with two samples here: its paths are those of the full sixteen.
            std::vector<std::unique_ptr<Bot>> bots;
            for (std::size_t seat = 0; seat < setup.levels.size(); ++seat) {
                // Gives each seat its own seed. The large factor keeps the ranges of the two games
                // apart, and the fixed seeds let a failing game be played again.
                const std::uint64_t botSeed = seed * 1000003 + seat;
                if (setup.levels[seat] == 2)
                    bots.push_back(std::make_unique<StrategicBot>(2, botSeed, 2));
                else
                    bots.push_back(makeBot(setup.levels[seat], botSeed));
            }
            // These pointers do not own the bots; bots must stay alive until selfCheckGame
            // returns.
            std::vector<engine::SeatPlayer*> seats;
            for (auto& bot : bots) seats.push_back(bot.get());
            engine::SelfCheckOptions options;
            const engine::SelfCheckResult result = engine::selfCheckGame(setup.config, seed, seats, options);
            // Joins all messages, so one failure shows everything that went wrong in that game.
            // The checks do not stop the loop, and the remaining setups still run.
            std::string messages;
            for (const std::string& message : result.messages) messages += message + "\n";
            EXPECT_TRUE(result.finished) << setup.name << ", seed " << seed;
            EXPECT_TRUE(result.messages.empty()) << setup.name << ", seed " << seed << ":\n" << messages;
            EXPECT_EQ(result.state.phase, engine::Phase::GameOver) << setup.name << ", seed " << seed;
        }
    }
}

}  // namespace
}  // namespace pelmora::ai
