// Tests of the harbour-master award: the threshold of 3, the holder keeping a tie, losing the award to a
// tie of others or below 3, and the award's place in the dispatch and the victory points.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// The standard shape with a harbour on the outward side of each of its six corner hexes: twelve
// harbour corners.
GameState harbourState() {
    BoardSpec spec = mixedBoard();
    spec.ports = {{0, -2, 5, PortType::Generic}, {2, -2, 0, PortType::Brick}, {2, 0, 1, PortType::Lumber},
                  {0, 2, 2, PortType::Wool},     {-2, 2, 3, PortType::Grain}, {-2, 0, 4, PortType::Ore}};
    GameState state = mainState(4, spec);
    state.config.harborMaster = 1;
    return state;
}

std::vector<std::uint16_t> harbourCorners(const GameState& state) {
    std::vector<std::uint16_t> corners;
    for (std::uint16_t v = 0; v < state.board->vertices.size(); ++v)
        if (state.board->vertices[v].hasPort) corners.push_back(v);
    return corners;
}

EventList update(GameState& state) {
    EventList events;
    StateInternals::updateHarborMaster(state, events);
    return events;
}

using Changes = std::vector<event::HarborMasterChanged>;

TEST(HarbourMaster, ThreePointsTakeTheAwardAndTheHolderKeepsATie) {
    GameState state = harbourState();
    auto corners = harbourCorners(state);
    ASSERT_EQ(corners.size(), 12u);

    putBuilding(state, 0, corners[0]);
    putBuilding(state, 0, corners[1]);
    EXPECT_TRUE(update(state).empty());  // two points: no award
    EXPECT_EQ(state.harborMasterHolder, kNoSeat);

    // A city counts 2: the upgrade brings 3.
    state.vertexBuilding[corners[1]] = 2;
    EXPECT_EQ(eventsOf<event::HarborMasterChanged>(update(state)), (Changes{{0, 3}}));
    EXPECT_EQ(state.harborMasterHolder, 0);
    EXPECT_TRUE(update(state).empty());

    // Another seat reaching 3 leaves the award with its holder; 4 takes it.
    putBuilding(state, 1, corners[2]);
    putBuilding(state, 1, corners[3], 2);
    EXPECT_TRUE(update(state).empty());
    EXPECT_EQ(state.harborMasterHolder, 0);
    putBuilding(state, 1, corners[4]);
    EXPECT_EQ(eventsOf<event::HarborMasterChanged>(update(state)), (Changes{{1, 4}}));
    EXPECT_EQ(state.harborMasterHolder, 1);
}

TEST(HarbourMaster, OvertakenByTwoAtOnceNobodyHoldsIt) {
    GameState state = harbourState();
    auto corners = harbourCorners(state);
    for (int i = 0; i < 3; ++i) putBuilding(state, 0, corners[i]);
    ASSERT_EQ(eventsOf<event::HarborMasterChanged>(update(state)), (Changes{{0, 3}}));

    putBuilding(state, 1, corners[3], 2);
    putBuilding(state, 1, corners[4], 2);
    putBuilding(state, 2, corners[5], 2);
    putBuilding(state, 2, corners[6], 2);
    EXPECT_EQ(eventsOf<event::HarborMasterChanged>(update(state)), (Changes{{kNoSeat, 4}}));
    EXPECT_EQ(state.harborMasterHolder, kNoSeat);
    EXPECT_TRUE(update(state).empty());  // a tie gives the award to nobody

    putBuilding(state, 2, corners[7]);
    EXPECT_EQ(eventsOf<event::HarborMasterChanged>(update(state)), (Changes{{2, 5}}));
}

TEST(HarbourMaster, HolderBelowThreeLosesIt) {
    GameState state = harbourState();
    auto corners = harbourCorners(state);
    putBuilding(state, 3, corners[0], 2);
    putBuilding(state, 3, corners[1]);
    ASSERT_EQ(eventsOf<event::HarborMasterChanged>(update(state)), (Changes{{3, 3}}));
    state.vertexBuilding[corners[0]] = 1;  // as after a city is lost
    EXPECT_EQ(eventsOf<event::HarborMasterChanged>(update(state)), (Changes{{kNoSeat, 2}}));
    EXPECT_TRUE(update(state).empty());
}

TEST(HarbourMaster, DispatchReexaminesItAndItCanWinTheGame) {
    GameState state = harbourState();
    auto corners = harbourCorners(state);
    putBuilding(state, 0, corners[0]);
    putBuilding(state, 0, corners[1]);
    putBuilding(state, 0, corners[2]);
    state.config.victoryPoints = 6;  // 2 settlements + 1 city + the award's 2 make 6
    give(state, 0, counts(0, 0, 0, 2, 3));

    GameState off = state;
    off.config.harborMaster = 0;
    EventList plain = applyOk(off, Action(0, action::BuildCity{corners[0]}));
    EXPECT_TRUE(eventsOf<event::HarborMasterChanged>(plain).empty());
    EXPECT_EQ(off.harborMasterHolder, kNoSeat);
    EXPECT_EQ(off.phase, Phase::Main);

    EventList events = applyOk(state, Action(0, action::BuildCity{corners[0]}));
    EXPECT_EQ(eventsOf<event::HarborMasterChanged>(events), (Changes{{0, 4}}));
    EXPECT_EQ(state.publicVictoryPoints(0), 6);
    EXPECT_EQ(eventsOf<event::GameWon>(events), (std::vector<event::GameWon>{{0, 6}}));
    EXPECT_EQ(state.phase, Phase::GameOver);
}

}  // namespace
}  // namespace pelmora::engine
