// Engine self-check: its stopping rules and messages, with scripted bots.
#include "engine/self_check.hpp"

#include <gtest/gtest.h>


namespace pelmora::engine {
namespace {

using Messages = std::vector<std::string>;

// Always the first legal action (the set-up then places pieces in list order).
class FirstLegalBot : public SeatPlayer {
public:
    // Ends the turn when no action is offered, because front must not be called on an empty list.
    Action chooseAction(const GameState&, std::uint8_t seat, std::span<const Action> legal) override {
        return legal.empty() ? Action(seat, action::EndTurn{}) : legal.front();
    }
};

// An action the rules refuse at the start: a city where nothing stands.
class CityBot : public SeatPlayer {
public:
    // Ignores the legal list, so the refusal has to come from apply inside selfCheckGame.
    Action chooseAction(const GameState&, std::uint8_t seat, std::span<const Action>) override {
        return Action(seat, action::BuildCity{0});
    }
};

SelfCheckResult run(const GameConfig& config, SeatPlayer& bot, SelfCheckOptions options, std::size_t seats = 0) {
    // One bot object sits on every seat, which works because these bots keep no state. A seats
    // value of 0 means as many as the configuration has players.
    std::vector<SeatPlayer*> bots(seats ? seats : static_cast<std::size_t>(config.players), &bot);
    return selfCheckGame(config, 42, bots, options);
}

TEST(SelfCheck, SetUpOnlyAndTurnLimits) {
    FirstLegalBot bot;
    SelfCheckOptions options;
    // The set-up is played in turn 0, so this limit stops the game once the sixteenth action
    // brings turn 1.
    options.maxTurns = 0;
    SelfCheckResult setup = run(GameConfig{}, bot, options);
    EXPECT_EQ(setup.messages, Messages{});
    EXPECT_FALSE(setup.finished);
    EXPECT_EQ(setup.log.actions.size(), 16u);  // two settlements and two roads per seat
    EXPECT_EQ(setup.state.turn, 1u);
    EXPECT_EQ(setup.log.version, 4u);
    EXPECT_EQ(setup.log.seed, 42u);

    // Turn 0 is already above this limit, so the loop is never entered.
    options.maxTurns = -1;
    SelfCheckResult none = run(GameConfig{}, bot, options);
    EXPECT_EQ(none.messages, Messages{});
    EXPECT_TRUE(none.log.actions.empty());

    options.maxTurns = 0;
    // The first 15 set-up actions leave the turn at 0 and the sixteenth changes it. The fifteenth
    // exceeds a limit of 14, while a limit of 15 is just enough.
    options.maxActionsPerTurn = 14;
    EXPECT_EQ(run(GameConfig{}, bot, options).messages, Messages{"tour bloqué (trop d'actions)"});
    options.maxActionsPerTurn = 15;
    EXPECT_EQ(run(GameConfig{}, bot, options).messages, Messages{});
}

TEST(SelfCheck, RefusalsAreMessages) {
    FirstLegalBot bot;
    // Three bots for four seats: the game is created, but the count is refused before any action.
    SelfCheckResult three = run(GameConfig{}, bot, SelfCheckOptions{}, 3);
    EXPECT_EQ(three.messages, Messages{"nombre de bots incorrect"});
    EXPECT_TRUE(three.log.actions.empty());

    GameConfig refused;
    refused.players = 7;
    SelfCheckResult config = run(refused, bot, SelfCheckOptions{});
    EXPECT_EQ(config.messages, Messages{"configuration refusée"});
    EXPECT_TRUE(config.log.actions.empty());
    EXPECT_FALSE(config.finished);
    EXPECT_TRUE(config.state.players.empty());

    CityBot city;
    SelfCheckResult illegal = run(GameConfig{}, city, SelfCheckOptions{});
    ASSERT_EQ(illegal.messages.size(), 1u);
    // The expected error is taken from the rules on a fresh game with the same seed, so the test
    // does not fix which error it is.
    auto fresh = GameState::newGame(GameConfig{}, 42);
    auto expected = fresh->check(Action(fresh->seatToAct(), action::BuildCity{0}));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(illegal.messages[0], "action refusée : " + std::string(ruleErrorName(*expected)) + " (action 0)");
    EXPECT_TRUE(illegal.log.actions.empty());
}

}  // namespace
}  // namespace pelmora::engine
