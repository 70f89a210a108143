// The random bot's composed decisions and preferences, and defaultAction.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ai/bot_factory.hpp"
#include "ai/random_bot.hpp"
#include "ai/strategic_bot.hpp"
#include "engine/state.hpp"

namespace pelmora::ai {
namespace {

using namespace pelmora::engine;

// Checks the random bot in two ways: by the kind of action it returns in set-up states, and by
// replaying its draws on a second generator with the same seed and stream. The states start from a
// fixed beginner game made here and are then edited directly, so phase, hands and offers are
// exactly what a test needs. Chosen actions are not applied, so repeated calls see the same state
// and only the bot's own generator and counters move. The last test covers defaultAction with a
// stub bot that counts its calls.
GameState newState(int players = 4) {
    GameConfig config;
    config.players = players;
    config.boardKind = BoardKind::Beginner;
    auto state = GameState::newGame(config, 7);
    EXPECT_TRUE(state.hasValue());
    return std::move(*state);
}

TEST(RandomBotTest, SeedingUsesItsOwnStream) {
    RandomBot bot(12345);
    // The stream number is written out instead of taken from RandomBot::kStream, so a change to
    // that constant fails here.
    Pcg32 expected(12345, 31249);
    EXPECT_EQ(bot.rng, expected);
    EXPECT_EQ(bot.lastTurn, -1);
    auto made = makeBot(0, 12345);
    ASSERT_NE(dynamic_cast<RandomBot*>(made.get()), nullptr);
    EXPECT_EQ(dynamic_cast<RandomBot*>(made.get())->rng, expected);
    // Level 7 shows that a number above 2 still gives a strategic bot.
    for (std::uint8_t level : {1, 2, 7}) EXPECT_NE(dynamic_cast<StrategicBot*>(makeBot(level, 5).get()), nullptr);
}

TEST(RandomBotTest, EmptyListGivesEndTurn) {
    GameState state = newState();
    state.phase = Phase::Main;
    RandomBot bot(1);
    // With nothing listed, every pick comes back empty and the final fallback answers, using the
    // seat passed in.
    auto action = bot.chooseAction(state, 2, {});
    EXPECT_TRUE(action.is<action::EndTurn>());
    EXPECT_EQ(action.player, 2);
}

TEST(RandomBotTest, DiscardDrawsFromTheHand) {
    GameState state = newState();
    state.phase = Phase::Discard;
    state.players[1].hand = makeCounts(1, 0, 0, 0, 3);
    // Four cards owed from a hand of four leave one possible discard, so the expected result does
    // not depend on the seed.
    state.players[1].discardOwed = 4;
    RandomBot bot(3);
    auto action = bot.chooseAction(state.viewFor(1), 1, {});
    ASSERT_TRUE(action.is<action::Discard>());
    EXPECT_EQ(action.as<action::Discard>()->cards, makeCounts(1, 0, 0, 0, 3));
    EXPECT_FALSE(state.check(action).has_value());
}

TEST(RandomBotTest, GoldPicksFollowTheBank) {
    GameState state = newState();
    state.phase = Phase::ChooseGold;
    state.players[0].goldOwed = 2;
    // Only one kind is in stock, so both picks must fall on it whatever is drawn.
    state.bank = makeCounts(0, 0, 5, 0, 0);
    RandomBot bot(4);
    auto action = bot.chooseAction(state, 0, {});
    ASSERT_TRUE(action.is<action::ChooseGold>());
    EXPECT_EQ(action.as<action::ChooseGold>()->picks, makeCounts(0, 0, 2, 0, 0));
    // With an empty bank the first draw finds nothing. The bot still returns a gold choice, with
    // no picks in it, although two are owed.
    state.bank = ResourceCounts{};
    action = bot.chooseAction(state, 0, {});
    EXPECT_EQ(action.as<action::ChooseGold>()->picks, ResourceCounts{});
}

TEST(RandomBotTest, PreRollWithoutKnightAlwaysRolls) {
    GameState state = newState();
    state.phase = Phase::PreRoll;
    state.currentPlayer = 0;
    auto legal = state.legalActions(0);
    // A single listed action means that no knight play is available, which the loop below depends
    // on.
    ASSERT_EQ(legal.size(), 1u);
    RandomBot bot(5);
    for (int i = 0; i < 20; ++i) {
        Pcg32 before = bot.rng;
        EXPECT_TRUE(bot.chooseAction(state, 0, legal).is<action::RollDice>());
        EXPECT_FALSE(bot.rng == before);  // the knight gate is drawn all the same
    }
}

TEST(RandomBotTest, AtMostTwoBankTradesAndOneProposalPerTurn) {
    GameState state = newState();
    state.phase = Phase::Main;
    state.currentPlayer = 0;
    state.turn = 5;
    // The hand stays at 12 cards through all calls, well above the 5 that bank trades require, so
    // only the counters can stop the trading.
    state.players[0].hand = makeCounts(12, 0, 0, 0, 0);
    state.bank -= makeCounts(12, 0, 0, 0, 0);
    auto legal = state.legalActions(0);
    RandomBot bot(6);
    int trades = 0;
    int proposals = 0;
    for (int i = 0; i < 200; ++i) {
        auto action = bot.chooseAction(state, 0, legal);
        trades += action.is<action::BankTrade>();
        proposals += action.is<action::ProposeTrade>();
    }
    EXPECT_EQ(trades, 2);
    // The attempt may draw brick for brick and propose nothing, so the number of proposals is 0 or
    // 1, while the attempt counter below is exactly 1.
    EXPECT_LE(proposals, 1);
    EXPECT_EQ(bot.bankTrades, 2);
    EXPECT_EQ(bot.proposals, 1);
    state.turn = 6;  // a new turn resets both counters
    bot.chooseAction(state, 0, legal);
    // One call can make at most one bank trade, so a value of 2 would mean that the old count
    // survived the turn change.
    EXPECT_LE(bot.bankTrades, 1);
}

// Both bots also carry turn counters, so equal choices over 50 calls need these to move in step as
// well as the generators.
TEST(RandomBotTest, SameSeedSameChoices) {
    GameState state = newState();
    state.phase = Phase::Main;
    state.players[0].hand = makeCounts(3, 3, 3, 3, 3);
    auto legal = state.legalActions(0);
    RandomBot a(9);
    RandomBot b(9);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(a.chooseAction(state, 0, legal), b.chooseAction(state, 0, legal));
}

TEST(RandomBotTest, SeatWithoutCardsAnswersOffersWithoutCountering) {
    GameState state = newState();
    state.phase = Phase::Main;
    state.currentPlayer = 0;
    state.players[0].hand = makeCounts(1, 0, 0, 0, 0);
    // The mask 0b0010 aims the offer at seat 1 alone, whose hand is left empty.
    state.offers.push_back(TradeOffer{1, 0, 0b0010, makeCounts(1, 0, 0, 0, 0), makeCounts(0, 1, 0, 0, 0), 0, 0, 0});
    state.offerCounter = 2;
    auto legal = state.legalActions(1);
    RandomBot bot(10);
    for (int i = 0; i < 50; ++i) {
        auto action = bot.chooseAction(state.viewFor(1), 1, legal);
        // Holds on every call only because no acceptance is listed for a seat that cannot pay;
        // otherwise the 40 percent gate would let some through.
        EXPECT_TRUE(action.is<action::DeclineOffer>());
    }
}

// The random bot's draws, followed on a second stream of the same seed and stream step by step: which
// gates are drawn, in which order, and when a pick draws nothing. Replays and network players rely on
// the exact sequence, not only on the kinds of action chosen.
ResourceCounts oneOf(Resource resource) {
    ResourceCounts cards;
    cards[resource] = 1;
    return cards;
}

TEST(RandomBotTest, MainTurnDrawsItsGatesInOrder) {
    GameState state = newState();
    state.phase = Phase::Main;
    state.currentPlayer = 0;
    state.turn = 5;
    // Six cards is just over the bank-trade threshold of 5, and a single kind makes the card given
    // away predictable.
    state.players[0].hand = makeCounts(6, 0, 0, 0, 0);
    state.bank -= makeCounts(6, 0, 0, 0, 0);
    const action::BankTrade brickForOre{makeCounts(4, 0, 0, 0, 0), makeCounts(0, 0, 0, 0, 1)};
    // Written by hand so the positions are known: 0 to 2 are the road and ship builds, 3 the bank
    // trade and 4 the end of the turn.
    const std::vector<Action> legal{Action(0, action::BuildRoad{5}), Action(0, action::BuildRoad{9}),
                                    Action(0, action::BuildShip{3}), Action(0, brickForOre),
                                    Action(0, action::EndTurn{})};
    RandomBot bot(2027);
    // Must make exactly the bot's calls to below, with the same bounds and in the same order, or
    // the two generators part.
    Pcg32 mirror(2027, 31249);
    int bankTrades = 0;
    bool proposed = false;
    int seenProposals = 0;
    for (int call = 0; call < 300; ++call) {
        SCOPED_TRACE(call);
        // ConfirmTrade, BuildCity and BuildSettlement have no candidate: no draw. The gates of
        // AcceptOffer, BuyDevelopmentCard and the card plays are drawn although nothing follows them.
        for (int gate = 0; gate < 3; ++gate) mirror.below(100);
        Action expected(0, action::EndTurn{});
        bool decided = false;
        if (mirror.below(100) < 50) {
            expected = legal[mirror.below(3)];  // roads and the ship, in list order
            decided = true;
        } else if (bankTrades < 2) {
            // A pick with one candidate still costs a draw, here with bound 1.
            mirror.below(1);
            expected = legal[3];
            ++bankTrades;
            decided = true;
        } else if (!proposed && mirror.below(100) < 30) {
            proposed = true;  // the one attempt of the turn is used even when it yields nothing
            mirror.below(6);  // the card given: the hand holds brick only
            auto want = static_cast<Resource>(mirror.below(5));
            if (want != Resource::Brick) {
                // The mask 0b1110 names seats 1 to 3, everyone but the proposer.
                expected = Action(0, action::ProposeTrade{oneOf(Resource::Brick), oneOf(want), 0b1110});
                decided = true;
            }
        }
        if (!decided) mirror.below(1);  // EndTurn, the only candidate of its step
        Action chosen = bot.chooseAction(state, 0, legal);
        ASSERT_EQ(chosen, expected);
        // Comparing the generators after each call catches an extra or missing draw even when the
        // chosen action happens to agree.
        ASSERT_EQ(bot.rng, mirror);
        seenProposals += chosen.is<action::ProposeTrade>();
    }
    EXPECT_EQ(bankTrades, 2);
    // The single attempt yields no proposal when the wanted card comes out as brick.
    EXPECT_LE(seenProposals, 1);
}

TEST(RandomBotTest, AnswersAndPreRollDrawInOrder) {
    GameState state = newState();
    state.phase = Phase::Main;
    state.currentPlayer = 0;
    state.players[1].hand = makeCounts(2, 0, 0, 0, 0);
    state.bank -= makeCounts(2, 0, 0, 0, 0);
    state.offers.push_back(TradeOffer{7, 0, 0b0110, makeCounts(0, 1, 0, 0, 0), makeCounts(0, 0, 1, 0, 0), 0, 0, 0});
    state.offerCounter = 8;
    // The bot picks from the list as given, so both answers are available here whatever the hand
    // could pay for.
    const std::vector<Action> answers{Action(1, action::AcceptOffer{7}), Action(1, action::DeclineOffer{7})};
    RandomBot bot(99);
    Pcg32 mirror(99, 31249);
    for (int call = 0; call < 200; ++call) {
        SCOPED_TRACE(call);
        std::optional<Action> expected;
        // One offer is open to this seat, so there is one counter-offer gate per call.
        if (mirror.below(100) < 10) {
            mirror.below(2);  // the card offered back: brick, the only kind held
            auto want = static_cast<Resource>(mirror.below(5));
            if (want != Resource::Brick)
                expected = Action(1, action::CounterOffer{7, oneOf(Resource::Brick), oneOf(want)});
        }
        // Reached when the gate fails, and also when the wanted card is brick. In the second case
        // both card draws are already spent before the acceptance gate.
        if (!expected) {
            expected = mirror.below(100) < 40 ? answers[0] : answers[1];
            // Accepting and declining each have one candidate, so either way the pick costs the
            // same draw.
            mirror.below(1);
        }
        ASSERT_EQ(bot.chooseAction(state, 1, answers), *expected);
        ASSERT_EQ(bot.rng, mirror);
    }

    state.offers.clear();
    state.phase = Phase::PreRoll;
    // The knight stands second although its gate comes first: picks go by kind, so the list order
    // of different kinds does not matter. The mirror carries on from the answers above without
    // being reseeded.
    const std::vector<Action> preRoll{Action(0, action::RollDice{}), Action(0, action::PlayKnight{})};
    for (int call = 0; call < 100; ++call) {
        SCOPED_TRACE(call);
        const Action& expected = mirror.below(100) < 30 ? preRoll[1] : preRoll[0];
        mirror.below(1);
        ASSERT_EQ(bot.chooseAction(state, 0, preRoll), expected);
        ASSERT_EQ(bot.rng, mirror);
    }
}

// A stub whose answer defaultAction would not give by itself, so seeing a card purchase proves
// that the bot was asked.
class FixedBot : public Bot {
public:
    Action chooseAction(const GameState&, std::uint8_t seat, std::span<const Action>) override {
        ++calls;
        return Action(seat, action::BuyDevelopmentCard{});
    }
    int calls = 0;
};

TEST(DefaultActionTest, RollEndDeclineOrTheBot) {
    GameState state = newState();
    FixedBot bot;
    state.phase = Phase::PreRoll;
    auto legal = state.legalActions(state.currentPlayer);
    EXPECT_TRUE(defaultAction(state, state.currentPlayer, legal, bot).is<action::RollDice>());

    state.phase = Phase::Main;
    std::uint8_t current = state.currentPlayer;
    std::uint8_t other = state.nextSeat(current);
    state.players[current].hand = makeCounts(1, 0, 0, 0, 0);
    state.players[other].hand = makeCounts(0, 1, 0, 0, 0);
    // The offer is aimed at the other seat only, and that seat holds the card asked for, so
    // declining is not merely the lack of a choice.
    state.offers.push_back(TradeOffer{1, current, 1u << other, makeCounts(1, 0, 0, 0, 0), makeCounts(0, 1, 0, 0, 0), 0, 0, 0});
    legal = state.legalActions(other);
    auto answer = defaultAction(state, other, legal, bot);
    ASSERT_TRUE(answer.is<action::DeclineOffer>());
    EXPECT_EQ(answer.as<action::DeclineOffer>()->offerId, 1u);

    state.phase = Phase::Robber;
    legal = state.legalActions(current);
    auto chosen = defaultAction(state, current, legal, bot);
    EXPECT_TRUE(chosen.is<action::BuyDevelopmentCard>());  // returned unchanged, even when not listed
    // One call in total shows that the roll and the decline above were settled without asking the
    // bot.
    EXPECT_EQ(bot.calls, 1);
}

}  // namespace
}  // namespace pelmora::ai
