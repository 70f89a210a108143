// Whole keldar games played by random players to the end, for 2 to 6 seats and the options keldar
// allows: every listed action passes the full state's check, also when listed on the acting seat's
// view, every applied state keeps the invariants, and the games finish.
#include <gtest/gtest.h>

#include <string>

#include "engine/pcg32.hpp"
#include "engine/random_play.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {
namespace {

using randomplay::randomCards;

struct GameOutcome {
    bool finished = false;
    std::string failure;
    std::int64_t knightsBuilt = 0;
    std::int64_t cardsPlayed = 0;
    std::int64_t attacks = 0;
};

// The actions a seat may compose itself (discards and gold picks) are composed here; everything else
// comes from the legal list. End of turn is taken less often than other moves so that games advance.
GameOutcome playGame(const GameConfig& config, std::uint64_t seed, int maxSteps) {
    GameOutcome outcome;
    auto created = GameState::newGame(config, seed);
    if (!created) {
        outcome.failure = "new game refused";
        return outcome;
    }
    GameState state = *created;
    Pcg32 rng(seed, 77);
    for (int step = 0; step < maxSteps; ++step) {
        if (state.phase == Phase::GameOver) {
            outcome.finished = true;
            return outcome;
        }
        Action chosen;
        bool have = false;
        if (state.phase == Phase::Discard || state.phase == Phase::ChooseGold) {
            for (std::uint8_t seat = 0; seat < state.players.size() && !have; ++seat) {
                const auto& player = state.players[seat];
                if (state.phase == Phase::Discard && player.discardOwed > 0) {
                    chosen = Action(seat, action::Discard{randomCards(rng, player.hand, player.discardOwed, 8)});
                    have = true;
                } else if (state.phase == Phase::ChooseGold && player.goldOwed > 0) {
                    chosen = Action(seat, action::ChooseGold{randomCards(rng, state.bank, player.goldOwed, 5)});
                    have = true;
                }
            }
        } else {
            std::uint8_t seat = state.seatToAct();
            auto legal = state.legalActions(seat);
            // What the seat's own view lists must be accepted by the full state.
            auto view = state.viewFor(seat);
            for (const auto& candidate : view.legalActions(seat)) {
                if (auto error = state.check(candidate)) {
                    outcome.failure = "step " + std::to_string(step) + ": view lists action " +
                                      std::to_string(candidate.index()) + " refused with " +
                                      std::to_string(static_cast<int>(*error));
                    return outcome;
                }
            }
            if (legal.empty()) {
                outcome.failure = "step " + std::to_string(step) + ": nothing legal in phase " +
                                  std::to_string(static_cast<int>(state.phase));
                return outcome;
            }
            std::size_t pick = rng.below(static_cast<std::uint32_t>(legal.size()));
            if (legal[pick].is<action::EndTurn>() && legal.size() > 1 && rng.below(4) != 0)
                pick = rng.below(static_cast<std::uint32_t>(legal.size()));
            chosen = legal[pick];
            have = true;
        }
        if (!have) {
            outcome.failure = "step " + std::to_string(step) + ": nobody owes the open decision";
            return outcome;
        }
        if (chosen.is<action::BuildKnight>()) outcome.knightsBuilt += 1;
        if (chosen.is<action::PlayProgressCard>()) outcome.cardsPlayed += 1;
        auto events = state.apply(chosen);
        if (!events) {
            outcome.failure = "step " + std::to_string(step) + ": listed action " +
                              std::to_string(chosen.index()) + " refused with " +
                              std::to_string(static_cast<int>(events.error()));
            return outcome;
        }
        for (const auto& e : *events)
            if (std::holds_alternative<event::BarbarianAttackResolved>(e)) outcome.attacks += 1;
        auto messages = state.checkInvariants();
        if (!messages.empty()) {
            outcome.failure = "step " + std::to_string(step) + " after action " + std::to_string(chosen.index()) +
                              ": " + messages.front();
            return outcome;
        }
    }
    outcome.failure = "no winner within the step limit";
    return outcome;
}

TEST(KeldarGames, RandomPlayersFinishCleanGamesForEveryPlayerCountAndOption) {
    std::int64_t knights = 0, cards = 0, attacks = 0;
    for (int players = 2; players <= 6; ++players) {
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            GameConfig config;
            config.players = players;
            config.keldar = 1;
            config.victoryPoints = 8;
            config.boardKind = seed % 2 ? BoardKind::Random : BoardKind::Beginner;
            config.friendlyRobber = seed % 3 == 0;
            config.harborMaster = seed % 4 == 1;
            config.balancedDice = seed % 5 == 2;
            config.noEarlySeven = seed % 3 == 1;
            config.portsMode = static_cast<std::uint8_t>(seed % 3);
            auto outcome = playGame(config, seed * 1000 + static_cast<std::uint64_t>(players), 40000);
            EXPECT_TRUE(outcome.finished) << players << " players, seed " << seed << ": " << outcome.failure;
            knights += outcome.knightsBuilt;
            cards += outcome.cardsPlayed;
            attacks += outcome.attacks;
        }
    }
    // The games must actually exercise the rule set, not only end.
    EXPECT_GT(knights, 0);
    EXPECT_GT(cards, 0);
    EXPECT_GT(attacks, 0);
}

}  // namespace
}  // namespace pelmora::engine
