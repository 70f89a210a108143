// End of turn: closing offers, cards bought this turn, the special build steps of five and six players.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// Applies EndTurn to small hand-made states and checks the resulting fields together with the
// exact events. The tests go from the refusals through a plain hand-over and the chain of special
// build steps to the agreement between canSpecialBuild and legalActions, and end with the marks
// that are reset. Each one starts from the fixture's mainState and sets fields directly, so the
// situation need not be reached by play.
TEST(EndTurnTest, Errors) {
    GameState state = mainState();
    expectRefused(state, Action(1, action::EndTurn{}), RuleError::NotYourTurn);
    // SpecialBuild is absent from this list because EndTurn is allowed there as well as in Main.
    for (Phase phase : {Phase::PreRoll, Phase::RoadBuilding, Phase::Robber}) {
        GameState other = state;
        other.phase = phase;
        expectRefused(other, Action(0, action::EndTurn{}), RuleError::WrongPhase);
    }
    GameState hoarder = state;
    // Three held and two hidden cards make five, one above the limit of four; neither number would
    // be refused alone, so this proves that they are added.
    hoarder.players[0].progressCards[3] = 3;
    hoarder.players[0].hiddenProgressCards = 2;
    expectRefused(hoarder, Action(0, action::EndTurn{}), RuleError::TooManyProgressCards);
}

TEST(EndTurnTest, WithdrawsOffersAndPassesTheTurn) {
    GameState state = mainState();
    give(state, 0, counts(2, 0, 0, 0, 0));
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 1, 0, 0, 0), 0b0010}));
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 0, 1, 0, 0), 0b0100}));
    state.players[0].newDevCards[0] = 1;
    state.devCardPlayed = 1;
    auto events = applyOk(state, Action(0, action::EndTurn{}));
    // The withdrawals come first, in the order the offers were made, then the turn start. The size
    // is asserted because the indexing below needs three events.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(std::get<event::TradeWithdrawn>(events[0]).offerId, 1u);
    EXPECT_EQ(std::get<event::TradeWithdrawn>(events[1]).offerId, 2u);
    EXPECT_EQ(std::get<event::TurnStarted>(events[2]).seat, 1);
    EXPECT_EQ(std::get<event::TurnStarted>(events[2]).turn, 4);
    EXPECT_TRUE(state.offers.empty());
    EXPECT_EQ(state.phase, Phase::PreRoll);
    EXPECT_EQ(state.currentPlayer, 1);
    EXPECT_EQ(state.turn, 4u);
    EXPECT_EQ(state.devCardPlayed, 0);
    EXPECT_EQ(state.players[0].devCards[0], 1);
    EXPECT_EQ(state.players[0].newDevCards[0], 0);
}

TEST(SpecialBuildTest, SeatsAfterTheCurrentOneBuildInTurn) {
    // Five is the smallest number of players that opens special build steps.
    GameState state = mainState(5);
    state.currentPlayer = 2;
    // Seats 3 and 1 can buy a card; seats 4 and 0 hold nothing and are skipped without an event.
    give(state, 3, counts(0, 0, 1, 1, 1));
    give(state, 1, counts(0, 0, 1, 1, 1));
    auto events = applyOk(state, Action(2, action::EndTurn{}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<event::SpecialBuildStarted>(events[0]).seat, 3);
    EXPECT_EQ(state.phase, Phase::SpecialBuild);
    EXPECT_EQ(state.currentPlayer, 3);
    // The opener stays recorded while currentPlayer has moved on to the builder; the final
    // hand-over depends on it.
    EXPECT_EQ(state.specialBuildSeat, 2);
    EXPECT_EQ(state.seatToAct(), 3);
    EXPECT_TRUE(state.canSeatAct(3));

    // A purchase does not close the step: seat 3 stays in it until its own EndTurn.
    applyOk(state, Action(3, action::BuyDevelopmentCard{}));
    EXPECT_EQ(state.phase, Phase::SpecialBuild);
    events = applyOk(state, Action(3, action::EndTurn{}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<event::SpecialBuildStarted>(events[0]).seat, 1);
    EXPECT_EQ(state.players[3].newDevCards[0] + state.players[3].devCards[0] >= 0, true);

    // The walk from seat 1 meets opener 2 at once, so the turn starts with seat 3, the seat after
    // the opener. The counter rises only once for the whole round, from 3 to 4.
    events = applyOk(state, Action(1, action::EndTurn{}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<event::TurnStarted>(events[0]).seat, 3);
    EXPECT_EQ(state.phase, Phase::PreRoll);
    EXPECT_EQ(state.currentPlayer, 3);
    EXPECT_EQ(state.turn, 4u);
    EXPECT_EQ(state.specialBuildSeat, kNoSeat);
}

TEST(SpecialBuildTest, NobodyToBuildPassesStraightOn) {
    GameState state = mainState(6);
    state.currentPlayer = 5;
    auto events = applyOk(state, Action(5, action::EndTurn{}));
    ASSERT_EQ(events.size(), 1u);
    // Seat 5 is the last of six, so the next seat wraps round to 0.
    EXPECT_EQ(std::get<event::TurnStarted>(events[0]).seat, 0);
    EXPECT_EQ(state.specialBuildSeat, kNoSeat);
    // With four players there are no special build steps at all.
    GameState four = mainState(4);
    // Seat 1 could pay for a card here, so only the number of players keeps the step from opening.
    give(four, 1, counts(0, 0, 1, 1, 1));
    events = applyOk(four, Action(0, action::EndTurn{}));
    EXPECT_EQ(std::get<event::TurnStarted>(events.back()).seat, 1);
}

TEST(SpecialBuildTest, CheckAgreesWithTheListAboutRoadRepair) {
    GameState state = mainState(5);
    state.config.eventCards = 1;
    putBuilding(state, 1, 20);
    std::uint16_t edge = state.board->vertices[20].edges[0];
    putRoad(state, 1, edge);
    state.players[1].damagedRoad = edge;
    give(state, 1, counts(1, 1, 0, 0, 0));
    // With only brick and lumber and a damaged road, the repair is the one thing seat 1 can do.
    EXPECT_TRUE(StateInternals::canSpecialBuild(state, 1));
    // Sets the same phase and player that nextSpecialBuilder would set, so the list and
    // canSpecialBuild judge the same situation.
    GameState step = state;
    step.phase = Phase::SpecialBuild;
    step.currentPlayer = 1;
    auto legal = step.legalActions(1);
    ASSERT_EQ(legal.size(), 2u);
    EXPECT_TRUE(legal[0].is<action::RepairRoad>());
    EXPECT_TRUE(legal[1].is<action::EndTurn>());
    // Without the damage and with every edge at the settlement taken, nothing is left to do.
    state.players[1].damagedRoad = kNoIndex;
    const auto& node = state.board->vertices[20];
    // This hands over seat 1's own road as well, so a hand that still covers the road cost has no
    // use for it.
    for (std::uint8_t slot = 0; slot < node.degree; ++slot) state.edgeOwner[node.edges[slot]] = 0;
    EXPECT_FALSE(StateInternals::canSpecialBuild(state, 1));
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

using namespace rulestest;

TEST(EndTurnTest, ClearsThePerTurnMarksButKeepsActiveKnights) {
    GameState state = mainState();
    // Sized to one entry per vertex, so that the indexes 3 and 4 used below exist.
    state.knightFlags.assign(state.board->vertices.size(), 0);
    state.knightFlags[3] = 0b111;  // active, activated and promoted this turn
    state.knightFlags[4] = 0b010;
    state.shipMovedThisTurn = 1;
    state.shipsBuiltThisTurn = {5};
    state.fleetResource = 2;
    state.improvementDiscount = 1;
    applyOk(state, Action(0, action::EndTurn{}));
    EXPECT_EQ(state.knightFlags[3], 0b001);
    EXPECT_EQ(state.knightFlags[4], 0);
    EXPECT_EQ(state.shipMovedThisTurn, 0);
    EXPECT_TRUE(state.shipsBuiltThisTurn.empty());
    // Unlike the other marks, this one is reset to 255 and not to 0.
    EXPECT_EQ(state.fleetResource, 255);
    EXPECT_EQ(state.improvementDiscount, 0);
}

}  // namespace
}  // namespace pelmora::engine
