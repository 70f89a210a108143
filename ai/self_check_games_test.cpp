// Engine self-check over whole games of the random bot: many seeds of every rule set built so far give
// no message.
#include "engine/self_check.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "ai/bot_factory.hpp"

namespace pelmora::engine {
namespace {

using Messages = std::vector<std::string>;

// Whole games of the random bot: every check on, no message; base games also reach their end within the
// turn limit (a keldar game of random moves may not).
void expectCleanGames(const GameConfig& config, std::uint64_t seeds, bool mustFinish = true) {
    SelfCheckOptions options;
    for (std::uint64_t seed = 0; seed < seeds; ++seed) {
        std::vector<std::unique_ptr<ai::Bot>> owned;
        std::vector<SeatPlayer*> bots;
        for (int seat = 0; seat < config.players; ++seat) {
            owned.push_back(ai::makeBot(0, seed * 1000003u + static_cast<std::uint64_t>(seat)));
            bots.push_back(owned.back().get());
        }
        SelfCheckResult result = selfCheckGame(config, seed, bots, options);
        EXPECT_EQ(result.messages, Messages{}) << "seed " << seed;
        if (mustFinish) {
            EXPECT_TRUE(result.finished) << "seed " << seed;
        }
        if (!result.messages.empty()) return;
    }
}

TEST(SelfCheck, RandomGamesBaseFourPlayers) { expectCleanGames(GameConfig{}, 100); }

TEST(SelfCheck, RandomGamesSixPlayersSpecialBuild) {
    GameConfig config;
    config.players = 6;
    expectCleanGames(config, 40);
}

TEST(SelfCheck, RandomGamesHouseRules) {
    GameConfig config;
    config.players = 3;
    config.boardKind = BoardKind::Beginner;
    config.balancedDice = 1;
    config.noEarlySeven = 1;
    config.portsMode = 1;
    config.victoryPoints = 6;
    expectCleanGames(config, 80);
}

TEST(SelfCheck, RandomGamesKeldar) {
    GameConfig config;
    config.keldar = 1;
    expectCleanGames(config, 40, false);
}

TEST(SelfCheck, RandomGamesEventCards) {
    GameConfig config;
    config.eventCards = 1;
    config.players = 5;
    expectCleanGames(config, 40);
}

TEST(SelfCheck, RandomGamesFriendlyRobberAndHarbourMaster) {
    GameConfig config;
    config.friendlyRobber = 1;
    config.harborMaster = 1;
    config.portsMode = 2;
    expectCleanGames(config, 40);
}

}  // namespace
}  // namespace pelmora::engine
