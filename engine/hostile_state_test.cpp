// Regression tests for states read from outside: every state here is one that readSnapshot accepts, and
// the views, legal actions, check, apply and queries on it stay within bounds and end.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// The state as a peer would receive it: written and read back, so that the test holds only for states
// that the reader accepts.
GameState received(const GameState& state) {
    auto read = readSnapshot(writeSnapshot(state));
    EXPECT_TRUE(read.hasValue()) << "the reader refused the fixture";
    return read ? *read : GameState{};
}

// Everything a client runs on a received snapshot, for every seat.
void exercise(GameState& state) {
    for (std::uint8_t seat = 0; seat < state.players.size(); ++seat) {
        GameState view = state.viewFor(seat);
        for (const Action& action : view.legalActions(seat)) EXPECT_FALSE(view.check(action).has_value());
        (void)view.checkInvariants();
        (void)state.longestRoad(seat);
        (void)state.totalVictoryPoints(seat);
    }
    (void)state.checkInvariants();
}

// The reader takes up to eight player records, more than a configuration may have: the awards and the
// production still count every seat of such a state.
TEST(HostileState, EightSeatsBuildAndRoll) {
    for (int players : {7, 8}) {
        SCOPED_TRACE(players);
        GameState state = mainState(players);
        const std::uint8_t last = static_cast<std::uint8_t>(players - 1);
        const std::vector<std::uint16_t> rim = rowRim(state, 0, 6);
        putBuilding(state, last, sharedVertex(state, rim[0], rim[1]), 2);
        roads(state, last, rim, 5);
        give(state, last, counts(1, 1, 0, 0, 0));
        state.currentPlayer = last;
        state = received(state);
        exercise(state);

        auto built = state.apply(Action(last, action::BuildRoad{rim[5]}));
        ASSERT_TRUE(built.hasValue());
        EXPECT_EQ(state.longestRoadHolder, last);

        state.phase = Phase::PreRoll;
        for (int roll = 0; roll < 10 && state.phase != Phase::GameOver; ++roll) {
            state.phase = Phase::PreRoll;
            state.currentPlayer = last;
            ASSERT_TRUE(state.apply(Action(last, action::RollDice{})).hasValue());
        }
        exercise(state);
    }
}


// Trails are searched exhaustively, which is exponential in the pieces of a seat: a state in which one
// seat owns every edge of the board must still give an answer at once.
TEST(HostileState, LongestRoadOfAnImpossibleNetworkEnds) {
    GameState state = mainState(2);
    std::fill(state.edgeOwner.begin(), state.edgeOwner.end(), std::uint8_t{0});
    state.players[0].roadsLeft = 0;
    state = received(state);
    EXPECT_EQ(state.longestRoad(0), 0);
    EXPECT_EQ(state.longestRoad(1), 0);
    EXPECT_TRUE(state.apply(Action(0, action::EndTurn{})).hasValue());
}

// The seven centre hexes have 30 sides, as many as a seat has roads and ships: the search over them is
// still exhaustive. Twelve of their corners join three sides, so a trail leaves out at least five sides.
TEST(HostileState, LongestRoadOfThirtyPiecesIsExact) {
    GameState state = mainState(2);
    const std::uint16_t centre[] = {4, 5, 8, 9, 10, 13, 14};
    int owned = 0;
    for (std::uint16_t hex : centre)
        for (int side = 0; side < 6; ++side) {
            const std::uint16_t edge = state.board->hexEdges[hex][static_cast<std::size_t>(side)];
            if (state.edgeOwner[edge] == kNoSeat) ++owned;
            state.edgeOwner[edge] = 0;
        }
    ASSERT_EQ(owned, 30);
    EXPECT_EQ(state.longestRoad(0), 25);
}

// The ways to give k cards number C(k + 7, 7): listed for the two cards of a real gift, not for a debt
// of 200 cards that only a state from outside holds.
TEST(HostileState, GiftCombinationsOfAHugeDebtAreNotListed) {
    GameState state = mainState(3);
    state.config.keldar = 1;
    state.phase = Phase::GiveCards;
    state.players[1].giveCardsTo = 0;
    struct Case {
        std::int32_t owed;
        ResourceCounts hand;
        std::size_t listed;
    };
    for (const Case& c : {Case{2, counts(2, 0, 1, 0, 0), 2}, Case{200, counts(250, 250, 250, 250, 250), 0}}) {
        SCOPED_TRACE(c.owed);
        state.players[1].giveCardsOwed = c.owed;
        state.players[1].hand = c.hand;
        GameState copy = received(state);
        EXPECT_EQ(copy.legalActions(1).size(), c.listed);
        EXPECT_EQ(copy.viewFor(1).legalActions(1).size(), c.listed);
    }
}

}  // namespace
}  // namespace pelmora::engine
