// Set-up placements, building and the longest-road award.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

GameState setupState(int players, std::uint8_t first) {
    GameState state = mainState(players);
    state.phase = Phase::SetupSettlement;
    state.turn = 0;
    state.firstPlayer = first;
    state.currentPlayer = first;
    return state;
}

// Plays the whole set-up with the first legal settlement and road of each placement and records who
// placed; the snake order is a property of advanceSetup, whatever vertices are chosen.
std::vector<int> setupOrder(GameState& state) {
    std::vector<int> order;
    while (state.phase == Phase::SetupSettlement || state.phase == Phase::SetupRoad) {
        std::uint8_t seat = state.currentPlayer;
        auto legal = state.legalActions(seat);
        if (legal.empty()) break;
        if (state.phase == Phase::SetupSettlement) order.push_back(seat);
        applyOk(state, legal.front());
    }
    return order;
}

TEST(SetupTest, SnakeOrderFromTheFirstPlayer) {
    struct Case {
        int players;
        std::uint8_t first;
        std::vector<int> order;
    };
    const Case cases[] = {
        {4, 0, {0, 1, 2, 3, 3, 2, 1, 0}},
        {3, 2, {2, 0, 1, 1, 0, 2}},
        {2, 1, {1, 0, 0, 1}},
        {6, 4, {4, 5, 0, 1, 2, 3, 3, 2, 1, 0, 5, 4}},
    };
    for (const auto& c : cases) {
        GameState state = setupState(c.players, c.first);
        EXPECT_EQ(setupOrder(state), c.order) << c.players << " players";
        EXPECT_EQ(state.phase, Phase::PreRoll);
        EXPECT_EQ(state.currentPlayer, c.first);
        EXPECT_EQ(state.turn, 1u);
        EXPECT_EQ(state.setupVertex, kNoIndex);
    }
}

TEST(SetupTest, LastSetupRoadStartsTurnOne) {
    GameState state = setupState(2, 1);
    EventList last;
    while (state.phase == Phase::SetupSettlement || state.phase == Phase::SetupRoad)
        last = applyOk(state, state.legalActions(state.currentPlayer).front());
    auto started = eventsOf<event::TurnStarted>(last);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].seat, 1);
    EXPECT_EQ(started[0].turn, 1);
}

TEST(SetupTest, PlacementErrors) {
    GameState state = setupState(4, 0);
    const std::uint16_t vertex = 20;
    applyOk(state, Action(0, action::BuildSettlement{vertex}));
    const auto& node = state.board->vertices[vertex];
    // A road that touches another own settlement but not the one just placed.
    std::uint16_t far = 40;
    state.vertexOwner[far] = 0;  // placed by hand, outside the count of set-up placements
    state.vertexBuilding[far] = 1;
    std::uint16_t farEdge = state.board->vertices[far].edges[0];
    expectRefused(state, Action(0, action::BuildRoad{farEdge}), RuleError::NotAdjacentToSetupSettlement);
    expectRefused(state, Action(1, action::BuildRoad{node.edges[0]}), RuleError::NotYourTurn);
    expectRefused(state, Action(0, action::BuildRoad{9999}), RuleError::InvalidEdge);
    expectRefused(state, Action(0, action::BuildSettlement{30}), RuleError::WrongPhase);
    applyOk(state, Action(0, action::BuildRoad{node.edges[0]}));

    ASSERT_EQ(state.phase, Phase::SetupSettlement);
    ASSERT_EQ(state.currentPlayer, 1);
    expectRefused(state, Action(1, action::BuildSettlement{vertex}), RuleError::Occupied);
    expectRefused(state, Action(1, action::BuildSettlement{node.neighbours[1]}), RuleError::TooCloseToSettlement);
    expectRefused(state, Action(1, action::BuildSettlement{9999}), RuleError::InvalidVertex);
    expectRefused(state, Action(0, action::BuildSettlement{30}), RuleError::NotYourTurn);
}

TEST(SetupTest, SettlementOnSeaOnlyVertexIsInvalid) {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Fields, 6}, {3, 0, Terrain::Sea, 0}};
    GameState state = mainState(2, spec);
    state.phase = Phase::SetupSettlement;
    // Vertices 6..11 are the corners of the sea hex, which touches no land.
    expectRefused(state, Action(0, action::BuildSettlement{6}), RuleError::InvalidVertex);
    EXPECT_FALSE(state.check(Action(0, action::BuildSettlement{0})).has_value());
}

// Three mutually adjacent hexes meet at one vertex; the second placement there collects one card per hex.
struct StartingCase {
    Terrain terrains[3];
    std::int32_t bankBrick;
    ResourceCounts expected;
};

TEST(SetupTest, StartingResourcesOfTheSecondPlacement) {
    const StartingCase cases[] = {
        {{Terrain::Hills, Terrain::Hills, Terrain::Desert}, 19, counts(2, 0, 0, 0, 0)},
        {{Terrain::Hills, Terrain::Hills, Terrain::Desert}, 1, counts(1, 0, 0, 0, 0)},
        {{Terrain::Forest, Terrain::Mountains, Terrain::Fields}, 19, counts(0, 1, 0, 1, 1)},
        {{Terrain::Sea, Terrain::Desert, Terrain::Sea}, 19, counts(0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        BoardSpec spec;
        const HexCoord coords[3] = {{0, 0}, {1, -1}, {1, 0}};
        for (int i = 0; i < 3; ++i) {
            Terrain terrain = c.terrains[i];
            bool numbered = terrain != Terrain::Sea && terrain != Terrain::Desert;
            spec.hexes.push_back({coords[i].q, coords[i].r, terrain, numbered ? 5 : 0});
        }
        spec.hexes.push_back({5, 5, Terrain::Fields, 6});  // somewhere to keep a numbered hex
        GameState state = mainState(2, spec);
        state.phase = Phase::SetupSettlement;
        state.bank[Resource::Brick] = c.bankBrick;
        // Both first placements are down (on the far hex), so seat 0 now places its second.
        putBuilding(state, 1, state.board->hexVertices[3][0]);
        putBuilding(state, 0, state.board->hexVertices[3][3]);
        std::uint16_t corner = state.board->hexVertices[0][1];  // upper right of (0, 0): shared by all three
        ASSERT_EQ(state.board->vertices[corner].hexCount, 3);
        auto events = applyOk(state, Action(0, action::BuildSettlement{corner}));
        auto starting = eventsOf<event::StartingResources>(events);
        ASSERT_EQ(starting.size(), 1u);
        EXPECT_EQ(starting[0].cards, c.expected);
        EXPECT_EQ(state.players[0].hand, c.expected);
        EXPECT_EQ(state.phase, Phase::SetupRoad);
        EXPECT_EQ(state.setupVertex, corner);
    }
}

TEST(BuildTest, RuleErrors) {
    GameState state = mainState();
    const std::uint16_t home = 20;
    putBuilding(state, 0, home);
    const auto& node = state.board->vertices[home];
    std::uint16_t roadEdge = node.edges[0];
    putRoad(state, 0, roadEdge);
    std::uint16_t end = node.neighbours[0];  // the road's far end, next to the settlement
    std::uint16_t beyond = kNoIndex;          // a vertex two steps away, reachable over the road
    for (std::uint8_t slot = 0; slot < state.board->vertices[end].degree; ++slot)
        if (state.board->vertices[end].neighbours[slot] != home) beyond = state.board->vertices[end].neighbours[slot];
    std::uint16_t beyondEdge = edgeOf(state, end, beyond);
    putBuilding(state, 2, 45);

    GameState poor = state;
    GameState rich = state;
    give(rich, 0, counts(5, 5, 5, 5, 5));

    struct Case {
        const char* name;
        const GameState* state;
        Action action;
        RuleError error;
    };
    GameState preRoll = rich;
    preRoll.phase = Phase::PreRoll;
    GameState noPieces = rich;
    noPieces.players[0].settlementsLeft = 0;
    noPieces.players[0].roadsLeft = 0;
    noPieces.players[0].citiesLeft = 0;
    GameState damaged = poor;
    damaged.players[0].damagedRoad = roadEdge;
    const Case cases[] = {
        {"settlement, other seat", &rich, Action(1, action::BuildSettlement{30}), RuleError::NotYourTurn},
        {"settlement, pre-roll", &preRoll, Action(0, action::BuildSettlement{beyond}), RuleError::WrongPhase},
        {"settlement, no stock", &noPieces, Action(0, action::BuildSettlement{beyond}), RuleError::NoPiecesLeft},
        {"settlement, no cards first", &poor, Action(0, action::BuildSettlement{9999}), RuleError::NotEnoughResources},
        {"settlement, bad vertex", &rich, Action(0, action::BuildSettlement{9999}), RuleError::InvalidVertex},
        {"settlement, occupied", &rich, Action(0, action::BuildSettlement{45}), RuleError::Occupied},
        {"settlement, too close", &rich, Action(0, action::BuildSettlement{end}), RuleError::TooCloseToSettlement},
        {"settlement, not connected", &rich, Action(0, action::BuildSettlement{30}), RuleError::NotConnected},
        {"road, pre-roll", &preRoll, Action(0, action::BuildRoad{beyondEdge}), RuleError::WrongPhase},
        {"road, no stock", &noPieces, Action(0, action::BuildRoad{beyondEdge}), RuleError::NoPiecesLeft},
        {"road, damaged before cards", &damaged, Action(0, action::BuildRoad{beyondEdge}), RuleError::RoadBroken},
        {"road, no cards", &poor, Action(0, action::BuildRoad{beyondEdge}), RuleError::NotEnoughResources},
        {"road, bad edge", &rich, Action(0, action::BuildRoad{9999}), RuleError::InvalidEdge},
        {"road, occupied", &rich, Action(0, action::BuildRoad{roadEdge}), RuleError::Occupied},
        {"road, not connected", &rich, Action(0, action::BuildRoad{state.board->vertices[30].edges[0]}),
         RuleError::NotConnected},
        {"city, other seat", &rich, Action(1, action::BuildCity{home}), RuleError::NotYourTurn},
        {"city, pre-roll", &preRoll, Action(0, action::BuildCity{home}), RuleError::WrongPhase},
        {"city, bad vertex", &rich, Action(0, action::BuildCity{9999}), RuleError::InvalidVertex},
        {"city, someone else's", &rich, Action(0, action::BuildCity{45}), RuleError::NotYourSettlement},
        {"city, empty vertex", &rich, Action(0, action::BuildCity{30}), RuleError::NotYourSettlement},
        {"city, no stock", &noPieces, Action(0, action::BuildCity{home}), RuleError::NoPiecesLeft},
        {"city, no cards", &poor, Action(0, action::BuildCity{home}), RuleError::NotEnoughResources},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(*c.state, c.action, c.error);
    }

    // And the accepted forms, with their costs.
    GameState build = rich;
    applyOk(build, Action(0, action::BuildRoad{beyondEdge}));
    applyOk(build, Action(0, action::BuildSettlement{beyond}));
    applyOk(build, Action(0, action::BuildCity{home}));
    EXPECT_EQ(build.players[0].hand, counts(3, 3, 4, 2, 2));
    EXPECT_EQ(build.players[0].settlementsLeft, 4);  // two placed, one returned by the city
    EXPECT_EQ(build.players[0].citiesLeft, 3);
    EXPECT_EQ(build.bank, counts(16, 16, 15, 17, 17));
}

TEST(BuildTest, RoadsJoinAcrossBareVerticesButNotOthersBuildings) {
    GameState state = mainState();
    give(state, 0, counts(5, 5, 0, 0, 0));
    auto rim = rowRim(state, -2, 3);
    putRoad(state, 0, rim[0]);
    std::uint16_t joint = sharedVertex(state, rim[0], rim[1]);
    EXPECT_FALSE(state.check(Action(0, action::BuildRoad{rim[1]})).has_value());
    putBuilding(state, 1, joint);
    expectRefused(state, Action(0, action::BuildRoad{rim[1]}), RuleError::NotConnected);
}

TEST(BuildTest, RoadBuildingRoadsAreFree) {
    GameState state = mainState();
    putBuilding(state, 0, 20);
    state.phase = Phase::RoadBuilding;
    state.returnPhase = Phase::Main;
    state.freeRoads = 2;
    auto events = applyOk(state, Action(0, action::BuildRoad{state.board->vertices[20].edges[0]}));
    auto built = eventsOf<event::RoadBuilt>(events);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].free, 1);
    EXPECT_EQ(state.players[0].hand, ResourceCounts{});
    EXPECT_EQ(state.phase, Phase::RoadBuilding);
    EXPECT_EQ(state.freeRoads, 1);
    applyOk(state, Action(0, action::BuildRoad{state.board->vertices[20].edges[1]}));
    EXPECT_EQ(state.phase, Phase::Main);
    EXPECT_EQ(state.freeRoads, 0);
}

// The award moves by the lengths of all seats: first to five takes it, the holder keeps a tie, a longer
// road takes it, a cut holder behind a tie leaves it to nobody, and under five nobody holds it.
TEST(LongestRoadTest, AwardChangesHands) {
    GameState state = mainState();
    auto rim0 = rowRim(state, -2, 8);
    auto rim1 = rowRim(state, 2, 8);
    auto rim2 = rowRim(state, 0, 8);
    auto award = [&]() {
        EventList events;
        StateInternals::updateLongestRoad(state, events);
        return eventsOf<event::LongestRoadChanged>(events);
    };

    roads(state, 0, rim0, 4);
    EXPECT_TRUE(award().empty());
    EXPECT_EQ(state.longestRoadHolder, kNoSeat);

    putRoad(state, 0, rim0[4]);  // 5
    auto changed = award();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, 0);
    EXPECT_EQ(changed[0].length, 5);

    roads(state, 1, rim1, 5);  // the same length does not take it
    EXPECT_TRUE(award().empty());
    EXPECT_EQ(state.longestRoadHolder, 0);

    putRoad(state, 1, rim1[5]);  // 6 beats 5
    changed = award();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, 1);
    EXPECT_EQ(changed[0].length, 6);

    roads(state, 2, rim2, 5);  // seat 2 at 5, seat 0 at 5, holder 1 at 6
    EXPECT_TRUE(award().empty());

    // Cut seat 1's trail in the middle: it falls to 3 while seats 0 and 2 tie at 5.
    putBuilding(state, 3, sharedVertex(state, rim1[2], rim1[3]));
    changed = award();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, kNoSeat);
    EXPECT_EQ(changed[0].length, 5);
    EXPECT_EQ(state.longestRoadHolder, kNoSeat);
    EXPECT_TRUE(award().empty());  // nobody takes a tied award

    putRoad(state, 2, rim2[5]);  // seat 2 alone at 6
    changed = award();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, 2);

    // Break every trail below five: the holder loses it to nobody.
    for (std::uint16_t edge = 0; edge < state.edgeOwner.size(); ++edge)
        if (state.edgeOwner[edge] == 0 || state.edgeOwner[edge] == 2) state.edgeOwner[edge] = kNoSeat;
    putRoad(state, 2, rim2[0]);
    changed = award();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, kNoSeat);
    EXPECT_EQ(changed[0].length, 3);  // seat 1's longest piece
}

TEST(LongestRoadTest, SettlementThatCutsARoadMovesTheAward) {
    GameState state = mainState();
    auto rim0 = rowRim(state, -2, 7);
    auto rim1 = rowRim(state, 2, 5);
    roads(state, 0, rim0, 7);
    roads(state, 1, rim1, 5);
    state.longestRoadHolder = 0;
    // Seat 1 builds a settlement in the middle of seat 0's trail, reached by a road of its own.
    std::uint16_t cut = sharedVertex(state, rim0[3], rim0[4]);
    const auto& node = state.board->vertices[cut];
    std::uint16_t spur = kNoIndex;
    for (std::uint8_t slot = 0; slot < node.degree; ++slot)
        if (state.edgeOwner[node.edges[slot]] == kNoSeat) spur = node.edges[slot];
    ASSERT_NE(spur, kNoIndex);
    putRoad(state, 1, spur);
    state.currentPlayer = 1;
    give(state, 1, counts(1, 1, 1, 1, 0));
    auto events = applyOk(state, Action(1, action::BuildSettlement{cut}));
    auto changed = eventsOf<event::LongestRoadChanged>(events);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, 1);  // seat 0 falls to 4, seat 1 keeps 5
    EXPECT_EQ(changed[0].length, 5);
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

using namespace rulestest;

// On the first and third sea maps the set-up settlements stand on the starting island; the second map
// allows any island.
TEST(SetupTest, StartingIslandOnTheSeaMaps) {
    struct Case {
        BoardKind kind;
        bool restricted;
    };
    for (const auto& c : {Case{BoardKind::Tolvane, true}, Case{BoardKind::Brisquel, false},
                          Case{BoardKind::Archipelago, true}}) {
        GameConfig config;
        config.players = 3;
        config.boardKind = c.kind;
        auto created = GameState::newGame(config, 11);
        ASSERT_TRUE(created.hasValue());
        const GameState& state = *created;
        std::uint16_t offIsland = kNoIndex;
        std::uint16_t onIsland = kNoIndex;
        for (std::uint16_t vertex = 0; vertex < state.board->vertices.size(); ++vertex) {
            if (StateInternals::checkSettlementSpot(state, vertex)) continue;
            std::uint8_t island = state.board->vertexIsland(vertex);
            if (island == state.board->largestIsland) onIsland = std::min(onIsland, vertex);
            else if (island != 255) offIsland = std::min(offIsland, vertex);
        }
        ASSERT_NE(offIsland, kNoIndex);
        ASSERT_NE(onIsland, kNoIndex);
        std::uint8_t seat = state.currentPlayer;
        EXPECT_FALSE(state.check(Action(seat, action::BuildSettlement{onIsland})).has_value());
        if (c.restricted)
            expectRefused(state, Action(seat, action::BuildSettlement{offIsland}), RuleError::NotStartingIsland);
        else
            EXPECT_FALSE(state.check(Action(seat, action::BuildSettlement{offIsland})).has_value());
    }
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

using namespace rulestest;

TEST(BuildTest, RoadsMeetShipsOnlyAtTheOwnersBuildings) {
    GameState state = mainState();
    give(state, 0, counts(2, 2, 0, 0, 0));
    auto rim = rowRim(state, -2, 2);
    state.edgeOwner[rim[0]] = 0;
    state.edgeIsShip[rim[0]] = 1;
    expectRefused(state, Action(0, action::BuildRoad{rim[1]}), RuleError::NotConnected);
    putBuilding(state, 0, sharedVertex(state, rim[0], rim[1]));
    EXPECT_FALSE(state.check(Action(0, action::BuildRoad{rim[1]})).has_value());
}

TEST(SetupTest, KeldarSecondPlacementIsACityWithoutCommodities) {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Forest, 5}, {1, -1, Terrain::Pasture, 6}, {1, 0, Terrain::Mountains, 8},
                  {5, 5, Terrain::Fields, 6}};
    GameState state = mainState(2, spec);
    state.config.keldar = 1;
    state.knightOwner.assign(state.board->vertices.size(), kNoSeat);
    state.phase = Phase::SetupSettlement;
    putBuilding(state, 1, state.board->hexVertices[3][0]);
    putBuilding(state, 0, state.board->hexVertices[3][3]);
    std::uint16_t corner = state.board->hexVertices[0][1];
    auto events = applyOk(state, Action(0, action::BuildSettlement{corner}));
    ASSERT_EQ(eventsOf<event::CityBuilt>(events).size(), 1u);
    EXPECT_EQ(state.vertexBuilding[corner], 2);
    EXPECT_EQ(state.players[0].citiesLeft, 3);
    EXPECT_EQ(state.players[0].settlementsLeft, 4);
    EXPECT_EQ(state.players[0].hand, counts(0, 1, 1, 0, 1));
}

}  // namespace
}  // namespace pelmora::engine
