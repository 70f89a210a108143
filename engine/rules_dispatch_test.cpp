// The dispatcher: the opening tests, refused actions that change nothing, victory, and who may act.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// States are set up by hand and sent through apply, applied and the turn queries, to test what the
// dispatcher adds around the single rules. A finished game is refused first, then an unknown seat,
// and only then does the action's own rule speak. The victory tests rest on checkVictory running
// at the end of apply, for the current player only. The last test follows seatToAct and
// canSeatAct, which differ when several seats may act at once.
TEST(DispatchTest, OpeningTests) {
    GameState state = mainState();
    expectRefused(state, Action(4, action::EndTurn{}), RuleError::InvalidPlayer);
    // The edge number is never looked at: the seat is refused before the action reaches its
    // validator.
    expectRefused(state, Action(200, action::BuildRoad{9999}), RuleError::InvalidPlayer);
    state.phase = Phase::GameOver;
    expectRefused(state, Action(0, action::EndTurn{}), RuleError::GameOver);
    // Seat 9 does not exist either, but the end of the game is tested first.
    expectRefused(state, Action(9, action::EndTurn{}), RuleError::GameOver);
    EXPECT_FALSE(state.canSeatAct(0));
}

TEST(DispatchTest, AppliedLeavesTheSourceUntouched) {
    GameState state = mainState();
    give(state, 0, counts(0, 0, 1, 1, 1));
    GameState before = state;
    auto result = state.applied(Action(0, action::BuyDevelopmentCard{}));
    ASSERT_TRUE(result.hasValue());
    EXPECT_TRUE(state == before);
    // The drawn card is missing only from the copy's deck, 24 of 25.
    EXPECT_EQ(result->first.devDeck.size(), 24u);
    EXPECT_EQ(result->second.size(), 1u);
    auto refused = state.applied(Action(1, action::BuyDevelopmentCard{}));
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error(), RuleError::NotYourTurn);
}

TEST(VictoryTest, TheCurrentPlayerWinsAtOnceInMain) {
    GameState state = mainState();
    state.config.victoryPoints = 10;
    for (std::uint16_t vertex : {0, 12, 20, 40}) putBuilding(state, 0, vertex, 2);  // 8 points
    putBuilding(state, 0, 30);                                                      // 9
    std::uint16_t spot = 47;
    putRoad(state, 0, state.board->vertices[spot].edges[0]);
    // One brick more than a settlement costs. After building, seat 0 can still pay the brick it
    // offers, so recheckOffers keeps the offer and it is the victory that clears it.
    give(state, 0, counts(2, 1, 1, 1, 0));
    give(state, 1, counts(0, 0, 0, 0, 1));
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 0, 0, 0, 1), 0b0010}));
    ASSERT_EQ(state.totalVictoryPoints(0), 9);
    auto events = applyOk(state, Action(0, action::BuildSettlement{spot}));
    ASSERT_FALSE(events.empty());
    // The win is the last event because checkVictory runs after everything else in apply.
    auto won = std::get_if<event::GameWon>(&events.back());
    ASSERT_NE(won, nullptr);
    EXPECT_EQ(won->seat, 0);
    EXPECT_EQ(won->points, 10);
    EXPECT_EQ(state.phase, Phase::GameOver);
    EXPECT_EQ(state.winner, 0);
    EXPECT_TRUE(state.offers.empty());
    EXPECT_TRUE(state.legalActions(0).empty());
}

TEST(VictoryTest, SpecialBuildStepDoesNotEndTheGame) {
    GameState state = mainState(5);
    state.config.victoryPoints = 10;
    for (std::uint16_t vertex : {0, 12, 20, 40}) putBuilding(state, 3, vertex, 2);
    putBuilding(state, 3, 30);
    putRoad(state, 3, state.board->vertices[47].edges[0]);
    give(state, 3, counts(1, 1, 1, 1, 0));
    state.phase = Phase::SpecialBuild;
    state.currentPlayer = 3;
    state.specialBuildSeat = 2;
    // This reaches the 10 points, but checkVictory returns early in SpecialBuild.
    applyOk(state, Action(3, action::BuildSettlement{47}));
    EXPECT_EQ(state.totalVictoryPoints(3), 10);
    EXPECT_EQ(state.phase, Phase::SpecialBuild);
    // Its EndTurn passes the turn on to seat 3 itself (the seat after 2), which then wins.
    auto events = applyOk(state, Action(3, action::EndTurn{}));
    // The score has not changed since the settlement; it counts now because the phase is no longer
    // SpecialBuild.
    EXPECT_EQ(state.phase, Phase::GameOver);
    EXPECT_EQ(state.winner, 3);
    EXPECT_NE(std::get_if<event::GameWon>(&events.back()), nullptr);
}

TEST(TurnQueryTest, SeatToActAndCanSeatAct) {
    GameState state = mainState();
    give(state, 0, counts(1, 0, 0, 0, 0));
    // The mask 0b1010 addresses seats 1 and 3, so seat 2 has nothing to answer.
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 1, 0, 0, 0), 0b1010}));
    EXPECT_EQ(state.seatToAct(), 1);
    EXPECT_TRUE(state.canSeatAct(0));
    EXPECT_TRUE(state.canSeatAct(1));
    EXPECT_FALSE(state.canSeatAct(2));
    EXPECT_TRUE(state.canSeatAct(3));
    applyOk(state, Action(1, action::DeclineOffer{1}));
    // A declined offer no longer awaits seat 1, and the next target is named.
    EXPECT_EQ(state.seatToAct(), 3);
    EXPECT_FALSE(state.canSeatAct(1));
    applyOk(state, Action(3, action::DeclineOffer{1}));
    EXPECT_EQ(state.seatToAct(), 0);

    GameState discard = mainState();
    discard.phase = Phase::Discard;
    discard.currentPlayer = 2;
    discard.players[1].discardOwed = 4;
    discard.players[3].discardOwed = 4;
    // The search starts at the current player and wraps round: 2, 3, 0, 1. Seat 3 is therefore
    // found before seat 1.
    EXPECT_EQ(discard.seatToAct(), 3);
    // Seats that owe cards need not wait for each other, while the current player, owing none, may
    // not act.
    EXPECT_TRUE(discard.canSeatAct(1));
    EXPECT_FALSE(discard.canSeatAct(2));

    GameState gold = mainState();
    gold.phase = Phase::ChooseGold;
    gold.currentPlayer = 1;
    gold.players[0].goldOwed = 1;
    // Searching from seat 1, seat 0 comes last, after the wrap.
    EXPECT_EQ(gold.seatToAct(), 0);
    EXPECT_TRUE(gold.canSeatAct(0));
    EXPECT_FALSE(gold.canSeatAct(1));
}

}  // namespace
}  // namespace pelmora::engine
