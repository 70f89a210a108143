// Tests of the sea rules: building and moving ships, the pirate, gold picks and their cut to the bank,
// the gold choice and the island bonus.
#include <gtest/gtest.h>

#include "engine/sea_rules_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace seatest;

// Named places on the east coast of the main island: vS lies between the hills and two sea hexes, vF
// between the hills, the forest and a sea hex; C joins them, D runs on from vF along the forest coast
// to vG, and E leaves vS between the hills and the north-east sea.
struct Coast {
    // All members are plain 16-bit indices, so the compiler does not notice a hex passed where an
    // edge is meant. The sea members up to seaSouthEast are hexes, the v members are vertices, and
    // C, D, E, seaSea and landLand are edges.
    std::uint16_t seaEast, seaNorthEast, seaSouthEast;  // (2, -1), (2, -2), (2, 0)
    std::uint16_t vS, vF, vG;
    std::uint16_t C, D, E, seaSea, landLand;
};

// Looks every place up from hex coordinates, so it depends on the board alone: a Coast taken from
// one seaState() also fits its copies and any other seaState(). The lookup helpers return 0 after
// a recorded failure, so a broken board shows up as failures here and not as a crash.
Coast coastOf(const GameState& state) {
    Coast c{};
    c.seaEast = hexOf(state, 2, -1);
    c.seaNorthEast = hexOf(state, 2, -2);
    c.seaSouthEast = hexOf(state, 2, 0);
    c.vS = vertexOfHexes(state, kHills, c.seaEast, c.seaNorthEast);
    c.vF = vertexOfHexes(state, kHills, c.seaEast, kForest);
    c.vG = vertexOfHexes(state, kForest, c.seaEast, c.seaSouthEast);
    c.C = edgeBetweenHexes(state, kHills, c.seaEast);
    c.D = edgeBetweenHexes(state, kForest, c.seaEast);
    c.E = edgeBetweenHexes(state, kHills, c.seaNorthEast);
    c.seaSea = edgeBetweenHexes(state, c.seaEast, c.seaSouthEast);  // at vG
    c.landLand = edgeBetweenHexes(state, kHills, kForest);          // at vF
    return c;
}

// Guards the geometry that the tests below take for granted. If the order of the hexes or the
// numbering of the sides changes, this test shows it first, while the rule tests would fail with
// misleading errors.
TEST(SeaBoardFixture, CoastGeometryIsAsNamed) {
    GameState state = seaState();
    Coast c = coastOf(state);
    // Accepts the two ends in either order, since which vertex of an edge is stored as a and which
    // as b is not part of what is being tested.
    auto ends = [&](std::uint16_t edge, std::uint16_t x, std::uint16_t y) {
        const auto& side = state.board->edges[edge];
        return (side.a == x && side.b == y) || (side.a == y && side.b == x);
    };
    EXPECT_TRUE(ends(c.C, c.vS, c.vF));
    EXPECT_TRUE(ends(c.D, c.vF, c.vG));
    EXPECT_TRUE(state.seaRules());
    EXPECT_TRUE(state.board->edgeTouchesSea(c.C));
    EXPECT_FALSE(state.board->edgeTouchesSea(c.landLand));
    // The island bonus tests need two separate islands: the ring of sea must keep the gold hexes
    // from sharing an island number with the main island.
    EXPECT_NE(state.board->vertexIsland(c.vS), state.board->vertexIsland(vertexOfHexes(state, kGoldA, kGoldB, kFarForest)));
}

// --- BuildShip ---

TEST(BuildShip, ValidatorReportsTheFirstFailingRule) {
    // In this base a ship on C is legal: it is seat 0's turn in Main, the settlement at vS touches
    // C, and the hand holds exactly one ship's cost. Each case can therefore change one thing and
    // expect one error.
    GameState base = seaState();
    Coast c = coastOf(base);
    putBuilding(base, 0, c.vS);
    give(base, 0, shipCost());
    // Both sides are land and nothing of seat 0 is near, so this edge breaks two rules. Expecting
    // NotNextToSea fixes that the sea test comes before the connection test.
    const std::uint16_t goldGold = edgeBetweenHexes(base, kGoldA, kGoldB);
    // A free edge between two sea hexes on the far west side, so that being unconnected is the
    // only rule it breaks.
    const std::uint16_t farSea = edgeBetweenHexes(base, hexOf(base, -2, 0), hexOf(base, -2, 1));

    struct Case {
        const char* name;
        // A plain function pointer, which only lambdas without captures convert to. That is why
        // the Coast is handed in as a parameter and not captured.
        void (*prepare)(GameState&, const Coast&);
        std::uint8_t seat;
        std::uint16_t edge;
        RuleError error;
    };
    // Several rows remove a second reason for refusal or rely on one. The "two land hexes" row
    // puts a settlement at vF so that landLand is connected and only the sea test can fail. In the
    // "other seat" row, seat 1 also has no cards and no pieces near, yet the turn is reported
    // first.
    const Case cases[] = {
        {"other seat", [](GameState&, const Coast&) {}, 1, c.C, RuleError::NotYourTurn},
        {"no sea rules", [](GameState& s, const Coast&) { s.config.boardKind = BoardKind::Random; }, 0, c.C,
         RuleError::ActionNotAvailable},
        {"no ships left", [](GameState& s, const Coast&) { s.players[0].shipsLeft = 0; }, 0, c.C,
         RuleError::NoPiecesLeft},
        {"no wool", [](GameState& s, const Coast&) { give(s, 0, counts(0, 0, -1, 0, 0)); }, 0, c.C,
         RuleError::NotEnoughResources},
        {"edge past the board", [](GameState&, const Coast&) {}, 0, 9999, RuleError::InvalidEdge},
        {"edge taken by a road", [](GameState& s, const Coast& k) { putRoad(s, 1, k.C); }, 0, c.C,
         RuleError::Occupied},
        {"two land hexes", [](GameState& s, const Coast& k) { putBuilding(s, 0, k.vF); }, 0, c.landLand,
         RuleError::NotNextToSea},
        {"two gold hexes", [](GameState&, const Coast&) {}, 0, goldGold, RuleError::NotNextToSea},
        {"pirate on a side", [](GameState& s, const Coast& k) { s.pirateHex = k.seaEast; }, 0, c.C,
         RuleError::PirateBlocks},
        {"nothing of the seat near", [](GameState&, const Coast&) {}, 0, farSea, RuleError::NotConnected},
        {"before the roll", [](GameState& s, const Coast&) { s.phase = Phase::PreRoll; }, 0, c.C,
         RuleError::WrongPhase},
        {"robber phase", [](GameState& s, const Coast&) { s.phase = Phase::Robber; }, 0, c.C, RuleError::WrongPhase},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh copy for each case, because prepare changes the state and one case's pirate or
        // phase must not reach the next.
        GameState state = base;
        test.prepare(state, c);
        expectRefused(state, Action(test.seat, action::BuildShip{test.edge}), test.error);
    }
    // The counterpart of the table: check returns an error or nothing, and the untouched base must
    // give nothing. Without this, a validator that refused everything for some unrelated reason
    // could go unnoticed.
    EXPECT_FALSE(base.check(Action(0, action::BuildShip{c.C})).has_value());
    GameState special = base;
    special.phase = Phase::SpecialBuild;
    EXPECT_FALSE(special.check(Action(0, action::BuildShip{c.C})).has_value());
    // A damaged road stops roads, not ships.
    GameState damaged = base;
    damaged.players[0].damagedRoad = c.landLand;
    EXPECT_FALSE(damaged.check(Action(0, action::BuildShip{c.C})).has_value());
}

TEST(BuildShip, ShipsAndRoadsJoinOnlyAtTheSeatsOwnBuildings) {
    GameState base = seaState();
    Coast c = coastOf(base);
    putBuilding(base, 0, c.vS);
    // Enough for one ship and one road, so none of the refusals below can come from the cost. C
    // and D meet at vF, which is where the kinds of piece are tested against each other.
    give(base, 0, shipCost() + counts(1, 1, 0, 0, 0));

    {
        SCOPED_TRACE("a road ends at a bare vertex: no ship from there");
        GameState state = base;
        putRoad(state, 0, c.C);
        expectRefused(state, Action(0, action::BuildShip{c.D}), RuleError::NotConnected);
    }
    {
        SCOPED_TRACE("a ship ends at a bare vertex: no road from there");
        GameState state = base;
        putShip(state, 0, c.C);
        expectRefused(state, Action(0, action::BuildRoad{c.D}), RuleError::NotConnected);
        // The same vertex that stops the road lets a ship pass: ship C carries on as ship D at vF
        // without any building there.
        EXPECT_FALSE(state.check(Action(0, action::BuildShip{c.D})).has_value());
    }
    {
        SCOPED_TRACE("the seat's settlement joins road and ship");
        GameState state = base;
        putRoad(state, 0, c.C);
        // The settlement stands at vG, the far end of D, while road C meets D at the bare vertex
        // vF. The building is what connects the ship, since the road alone was refused above.
        putBuilding(state, 0, c.vG);
        EXPECT_FALSE(state.check(Action(0, action::BuildShip{c.D})).has_value());
    }
    {
        SCOPED_TRACE("another seat's building cuts the line of ships");
        GameState state = base;
        putShip(state, 0, c.C);
        putBuilding(state, 1, c.vF);
        expectRefused(state, Action(0, action::BuildShip{c.D}), RuleError::NotConnected);
    }
}

// A new piece at a bare end keeps the remembered trail and measures only the trails through it: those
// must still turn between road and ship only at the seat's own building. Here a line of three roads
// meets the ship line at a bare vertex, so a ship added there does not lengthen it, while the road
// and ship joined at the settlement do.
TEST(BuildShip, RememberedTrailAfterANewPieceTurnsOnlyAtTheSeatsBuilding) {
    GameState state = seaState();
    Coast c = coastOf(state);
    // The three roads run inland from vF: landLand to the corner of hills, forest and desert, then
    // along the forest and desert to the corner with the pasture, then along the pasture and
    // desert to last. Each otherEnd call gives the vertex where the next edge starts.
    const std::uint16_t inner = otherEnd(state, c.landLand, c.vF);
    const std::uint16_t forestCentre = edgeBetweenHexes(state, kForest, kCentre);
    const std::uint16_t further = otherEnd(state, forestCentre, inner);
    const std::uint16_t pastureCentre = edgeBetweenHexes(state, kPasture, kCentre);
    const std::uint16_t last = otherEnd(state, pastureCentre, further);
    putBuilding(state, 0, c.vS);
    putRoad(state, 0, c.E);
    putShip(state, 0, c.C);
    for (std::uint16_t road : {c.landLand, forestCentre, pastureCentre}) putRoad(state, 0, road);
    give(state, 0, shipCost() + counts(1, 1, 0, 0, 0));
    // Road E and ship C join at the settlement on vS for a length of 2, and the inland roads make
    // 3. If ship C could turn onto landLand at the bare vertex vF, the result would be 5. All
    // fixture pieces lie before this first measurement; later ones go through apply.
    ASSERT_EQ(StateInternals::measuredRoad(state, 0), 3);  // remembered from here on

    ASSERT_TRUE(state.apply(Action(0, action::BuildShip{c.D})).hasValue());
    // A wrong turn at vF would show here as 4, the three roads plus ship D, so the expected 3
    // tells the two apart.
    EXPECT_EQ(state.longestRoad(0), 3);  // road E, ship C, ship D; the roads cannot turn onto ship D
    EXPECT_EQ(StateInternals::measuredRoad(state, 0), state.longestRoad(0));

    // Either remaining edge at this inland corner lengthens the line of roads from 3 to 4, so it
    // does not matter which one comes first.
    const std::uint16_t next = otherEdges(state, last, pastureCentre).front();
    ASSERT_TRUE(state.apply(Action(0, action::BuildRoad{next})).hasValue());
    EXPECT_EQ(state.longestRoad(0), 4);
    EXPECT_EQ(StateInternals::measuredRoad(state, 0), state.longestRoad(0));
}

TEST(BuildShip, BuiltInMainPaysAndStaysFixedThisTurn) {
    GameState state = seaState();
    Coast c = coastOf(state);
    putBuilding(state, 0, c.vS);
    give(state, 0, shipCost());
    const ResourceCounts bankBefore = state.bank;

    EventList events = applyOk(state, Action(0, action::BuildShip{c.C}));
    ASSERT_EQ(eventsOf<event::ShipBuilt>(events).size(), 1u);
    // The last value is the free flag: 0 for a ship that was paid for, 1 for one placed in
    // RoadBuilding or the set-up.
    EXPECT_EQ(eventsOf<event::ShipBuilt>(events)[0], (event::ShipBuilt{0, c.C, 0}));
    EXPECT_EQ(state.edgeOwner[c.C], 0);
    EXPECT_EQ(state.edgeIsShip[c.C], 1);
    EXPECT_EQ(state.players[0].shipsLeft, 14);
    EXPECT_EQ(state.players[0].hand.total(), 0);
    EXPECT_EQ(state.bank, bankBefore + shipCost());
    // This list is what keeps a new ship in place: the move validator answers ShipCannotMove for
    // an edge found in it.
    EXPECT_EQ(state.shipsBuiltThisTurn, (std::vector<std::uint16_t>{c.C}));
    EXPECT_EQ(state.phase, Phase::Main);

    // An empty ship table is filled in on the first ship.
    GameState bare = seaState();
    bare.edgeIsShip.clear();
    putBuilding(bare, 0, c.vS);
    give(bare, 0, shipCost());
    applyOk(bare, Action(0, action::BuildShip{c.C}));
    // The table is indexed by edge like edgeOwner, so the first ship must bring it to full length
    // and not just up to its own edge.
    ASSERT_EQ(bare.edgeIsShip.size(), bare.edgeOwner.size());
    EXPECT_EQ(bare.edgeIsShip[c.C], 1);
}

// Seat 0 gets no cards here, so both ships must be free. Each one takes 1 from freeRoads, 2 to 1
// to 0, and at 0 the phase goes to returnPhase. D is legal only after C, because C is what reaches
// vF.
TEST(BuildShip, RoadBuildingPlacesFreeShipsAndReturns) {
    GameState state = seaState();
    Coast c = coastOf(state);
    putBuilding(state, 0, c.vS);
    state.phase = Phase::RoadBuilding;
    state.returnPhase = Phase::Main;
    state.freeRoads = 2;

    EventList first = applyOk(state, Action(0, action::BuildShip{c.C}));
    EXPECT_EQ(eventsOf<event::ShipBuilt>(first)[0].free, 1);
    EXPECT_EQ(state.phase, Phase::RoadBuilding);
    EXPECT_EQ(state.freeRoads, 1);
    applyOk(state, Action(0, action::BuildShip{c.D}));
    EXPECT_EQ(state.phase, Phase::Main);
    EXPECT_EQ(state.freeRoads, 0);
    EXPECT_EQ(state.players[0].hand.total(), 0);
    // Free ships count as built this turn as well, so they are held to the same rule about moving.
    EXPECT_EQ(state.shipsBuiltThisTurn.size(), 2u);
}

TEST(BuildShip, SetupShipNextToTheNewSettlement) {
    GameState base = seaState();
    Coast c = coastOf(base);
    base.phase = Phase::SetupRoad;
    base.turn = 0;
    putBuilding(base, 0, c.vS);
    base.setupVertex = c.vS;

    {
        GameState state = base;
        state.pirateHex = c.seaNorthEast;
        expectRefused(state, Action(0, action::BuildShip{c.E}), RuleError::PirateBlocks);
    }
    // D starts at vF and so does not touch setupVertex, which is vS. C and E both do.
    expectRefused(base, Action(0, action::BuildShip{c.D}), RuleError::NotAdjacentToSetupSettlement);
    {
        GameState state = base;
        state.players[0].shipsLeft = 0;  // no stock or cost test in the set-up
        EXPECT_FALSE(state.check(Action(0, action::BuildShip{c.C})).has_value());
    }
    GameState state = base;
    EventList events = applyOk(state, Action(0, action::BuildShip{c.E}));
    EXPECT_EQ(eventsOf<event::ShipBuilt>(events), (std::vector<event::ShipBuilt>{{0, c.E, 1}}));
    EXPECT_EQ(state.shipsBuiltThisTurn, (std::vector<std::uint16_t>{c.E}));
    // The set-up goes on with the next seat's settlement.
    EXPECT_EQ(state.phase, Phase::SetupSettlement);
    EXPECT_EQ(state.currentPlayer, 1);
}

// --- MoveShip ---

// Seat 0's settlement at vS with ships on C and D: D's end at vG is loose.
GameState lineOfShips(Coast& c) {
    GameState state = seaState();
    c = coastOf(state);
    putBuilding(state, 0, c.vS);
    putShip(state, 0, c.C);
    // With both ships down, C is held at vS by the settlement and at vF by D, while D is held only
    // at vF. D is therefore the one ship that may move. The two ships also bring the stock from 15
    // to 13.
    putShip(state, 0, c.D);
    return state;
}

TEST(MoveShip, ValidatorReportsTheFirstFailingRule) {
    Coast c{};
    GameState base = lineOfShips(c);
    // Seat 1's ship lies far from the coast used here and serves twice: as a ship that seat 0 may
    // not move, and as a taken target edge.
    const std::uint16_t otherShip = edgeBetweenHexes(base, hexOf(base, -2, 0), hexOf(base, -2, 1));
    putShip(base, 1, otherShip);

    struct Case {
        const char* name;
        void (*prepare)(GameState&, const Coast&);
        std::uint8_t seat;
        std::uint16_t from, to;
        RuleError error;
    };
    // The move from D to E is legal in the base, so each row using it fails through its prepare or
    // its seat. The two pirate rows differ in the hex: seaEast borders D but not E, and
    // seaNorthEast borders E but not D. The seaSea target meets only D, at vG, so once D is lifted
    // nothing of the seat touches it.
    const Case cases[] = {
        {"other seat", [](GameState&, const Coast&) {}, 1, c.D, c.E, RuleError::NotYourTurn},
        {"no sea rules", [](GameState& s, const Coast&) { s.config.boardKind = BoardKind::Beginner; }, 0, c.D, c.E,
         RuleError::ActionNotAvailable},
        {"before the roll", [](GameState& s, const Coast&) { s.phase = Phase::PreRoll; }, 0, c.D, c.E,
         RuleError::WrongPhase},
        {"special build", [](GameState& s, const Coast&) { s.phase = Phase::SpecialBuild; }, 0, c.D, c.E,
         RuleError::WrongPhase},
        {"second move", [](GameState& s, const Coast&) { s.shipMovedThisTurn = 1; }, 0, c.D, c.E,
         RuleError::ShipAlreadyMoved},
        {"from past the board", [](GameState&, const Coast&) {}, 0, 9999, c.E, RuleError::InvalidEdge},
        {"another seat's ship", [](GameState&, const Coast&) {}, 0, otherShip, c.E, RuleError::InvalidEdge},
        {"a road", [](GameState& s, const Coast& k) { putRoad(s, 0, k.landLand); }, 0, c.landLand, c.E,
         RuleError::InvalidEdge},
        {"onto itself", [](GameState&, const Coast&) {}, 0, c.D, c.D, RuleError::InvalidEdge},
        {"built this turn", [](GameState& s, const Coast& k) { s.shipsBuiltThisTurn.push_back(k.D); }, 0, c.D, c.E,
         RuleError::ShipCannotMove},
        {"pirate beside it", [](GameState& s, const Coast& k) { s.pirateHex = k.seaEast; }, 0, c.D, c.E,
         RuleError::PirateBlocks},
        {"both ends held", [](GameState&, const Coast&) {}, 0, c.C, c.E, RuleError::ShipCannotMove},
        {"to past the board", [](GameState&, const Coast&) {}, 0, c.D, 65000, RuleError::InvalidEdge},
        {"to a taken edge", [](GameState&, const Coast&) {}, 0, c.D, otherShip, RuleError::Occupied},
        {"to a land edge", [](GameState&, const Coast&) {}, 0, c.D, c.landLand, RuleError::NotNextToSea},
        {"pirate at the target", [](GameState& s, const Coast& k) { s.pirateHex = k.seaNorthEast; }, 0, c.D, c.E,
         RuleError::PirateBlocks},
        {"target touches only the old place", [](GameState&, const Coast&) {}, 0, c.D, c.seaSea,
         RuleError::NotConnected},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = base;
        test.prepare(state, c);
        expectRefused(state, Action(test.seat, action::MoveShip{test.from, test.to}), test.error);
    }
}

TEST(MoveShip, LooseEndMovesOncePerTurn) {
    Coast c{};
    GameState state = lineOfShips(c);
    EventList events = applyOk(state, Action(0, action::MoveShip{c.D, c.E}));
    EXPECT_EQ(eventsOf<event::ShipMoved>(events), (std::vector<event::ShipMoved>{{0, c.D, c.E}}));
    EXPECT_EQ(state.edgeOwner[c.D], kNoSeat);
    EXPECT_EQ(state.edgeIsShip[c.D], 0);
    EXPECT_EQ(state.edgeOwner[c.E], 0);
    EXPECT_EQ(state.edgeIsShip[c.E], 1);
    EXPECT_EQ(state.shipMovedThisTurn, 1);
    EXPECT_TRUE(state.shipsBuiltThisTurn.empty());
    // A move leaves the stock alone: still the 13 that remained after the two ships of the
    // fixture.
    EXPECT_EQ(state.players[0].shipsLeft, 13);
    // Moving back would otherwise be allowed, since E's outer end is loose and D touches ship C at
    // vF. Only the once-per-turn flag stands in the way.
    expectRefused(state, Action(0, action::MoveShip{c.E, c.D}), RuleError::ShipAlreadyMoved);

    // The flag goes with the turn.
    applyOk(state, Action(0, action::EndTurn{}));
    EXPECT_EQ(state.shipMovedThisTurn, 0);
}

TEST(MoveShip, OpponentsBuildingLeavesTheEndLoose) {
    Coast c{};
    GameState state = lineOfShips(c);
    putBuilding(state, 1, c.vG);
    EXPECT_FALSE(state.check(Action(0, action::MoveShip{c.D, c.E})).has_value());
    // A building of the seat itself holds the end.
    GameState own = lineOfShips(c);
    putBuilding(own, 0, c.vG);
    expectRefused(own, Action(0, action::MoveShip{c.D, c.E}), RuleError::ShipCannotMove);
}

TEST(MoveShip, ListedOnlyFromLooseEnds) {
    Coast c{};
    GameState state = lineOfShips(c);
    auto legal = state.legalActions(0);
    // The checks in the loop would pass on a list without any ship move, so this flag makes sure
    // that at least one was seen.
    bool fromD = false;
    for (const Action& candidate : legal) {
        if (const auto* move = std::get_if<action::MoveShip>(&candidate.payload)) {
            EXPECT_EQ(move->from, c.D);
            EXPECT_NE(move->to, c.seaSea);
            fromD = true;
        }
    }
    EXPECT_TRUE(fromD);
    EXPECT_NE(std::find(legal.begin(), legal.end(), Action(0, action::MoveShip{c.D, c.E})), legal.end());
}

// --- The pirate ---

TEST(Pirate, MovesOnSeaRobsShipOwnersAndLeavesTheRobber) {
    Coast c{};
    GameState state = lineOfShips(c);
    putShip(state, 1, c.seaSea);
    // Two cards of one kind make the stolen card certain to be grain, whatever the random draw.
    // Seat 0's own ships also border seaEast, but the mover is no victim, which leaves seat 1.
    give(state, 1, counts(0, 0, 0, 2, 0));
    state.phase = Phase::Robber;
    state.returnPhase = Phase::Main;

    expectRefused(state, Action(0, action::MoveRobber{c.seaEast, kNoSeat}), RuleError::VictimRequired);
    EventList events = applyOk(state, Action(0, action::MoveRobber{c.seaEast, 1}));
    EXPECT_EQ(eventsOf<event::PirateMoved>(events), (std::vector<event::PirateMoved>{{0, c.seaEast}}));
    EXPECT_EQ(eventsOf<event::CardStolen>(events), (std::vector<event::CardStolen>{{0, 1, Resource::Grain, 1}}));
    EXPECT_EQ(state.pirateHex, c.seaEast);
    EXPECT_EQ(state.robberHex, kCentre);
    EXPECT_EQ(state.phase, Phase::Main);

    // Every side of the pirate's hex is closed to ships, also for moving away.
    give(state, 0, shipCost());
    expectRefused(state, Action(0, action::MoveShip{c.D, c.E}), RuleError::PirateBlocks);
    // C has seaEast on one side. E lies between the hills and seaNorthEast, so the pirate does not
    // touch it. An index past the board must give false and not read outside the edge table.
    EXPECT_TRUE(StateInternals::pirateBorders(state, c.C));
    EXPECT_FALSE(StateInternals::pirateBorders(state, c.E));
    EXPECT_FALSE(StateInternals::pirateBorders(state, 9999));

    state.phase = Phase::Robber;
    // The pirate, like the robber, may not stay where it is. This is reported even though seat 1
    // could be robbed there and no victim is named.
    expectRefused(state, Action(0, action::MoveRobber{c.seaEast, kNoSeat}), RuleError::RobberMustMove);
}

// --- Gold picks and the gold choice ---

TEST(GoldChoice, PicksAreCutToTheBankInSeatOrder) {
    struct Case {
        const char* name;
        ResourceCounts bank;
        std::vector<std::int32_t> picks;
        std::vector<std::int32_t> owed;  // empty: nothing owed, no phase change
    };
    // The cut goes by the total number of cards in the bank, whatever their kind, and serves the
    // seats in order. With 3 wool and picks of 2, 2 and 2, seat 0 keeps 2, seat 1 gets the 1 left
    // and seat 2 gets none. A list shorter than the number of seats is filled up with zeros.
    const Case cases[] = {
        {"enough for all", counts(5, 5, 5, 5, 5), {1, 0, 2, 0}, {1, 0, 2, 0}},
        {"two cards for three picks", counts(1, 0, 0, 1, 0), {2, 1, 0, 0}, {2, 0, 0, 0}},
        {"cut in the middle", counts(0, 0, 3, 0, 0), {2, 2, 2, 0}, {2, 1, 0, 0}},
        {"empty bank", counts(0, 0, 0, 0, 0), {2, 1, 0, 0}, {}},
        {"no picks", counts(5, 5, 5, 5, 5), {0, 0, 0, 0}, {}},
        {"short list", counts(5, 5, 5, 5, 5), {0, 3}, {0, 3, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = seaState();
        state.bank = test.bank;
        state.phase = Phase::PreRoll;
        state.returnPhase = Phase::PreRoll;
        EventList events;
        StateInternals::requireGoldChoice(state, test.picks, Phase::Main, events);
        // With nothing owed the phase must stay as it was. Every ChooseGold would be refused with
        // NoGoldToChoose, so a game put into that phase could not leave it by choosing.
        if (test.owed.empty()) {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(state.phase, Phase::PreRoll);
            EXPECT_EQ(state.returnPhase, Phase::PreRoll);
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(std::get<event::GoldChoiceRequired>(events[0]).owed, test.owed);
        EXPECT_EQ(state.phase, Phase::ChooseGold);
        EXPECT_EQ(state.returnPhase, Phase::Main);
        for (std::size_t seat = 0; seat < test.owed.size(); ++seat)
            EXPECT_EQ(state.players[seat].goldOwed, test.owed[seat]) << "seat " << seat;
    }
}

TEST(GoldChoice, ValidatorReportsTheFirstFailingRule) {
    GameState base = seaState();
    base.phase = Phase::ChooseGold;
    base.returnPhase = Phase::Main;
    base.players[0].goldOwed = 1;
    ResourceCounts paper;
    // One paper card matches the one pick owed in number, so the refusal must come from its kind:
    // gold gives only the five resources.
    paper[Resource::Paper] = 1;
    struct Case {
        const char* name;
        std::uint8_t seat;
        ResourceCounts picks;
        RuleError error;
    };
    // The negative row adds up to 1, as owed (-1 + 2), so comparing totals is not enough; each
    // count has to be tested as well.
    const Case cases[] = {
        {"nothing owed", 1, counts(1, 0, 0, 0, 0), RuleError::NoGoldToChoose},
        {"a commodity", 0, paper, RuleError::WrongGoldCount},
        {"two cards for one pick", 0, counts(1, 1, 0, 0, 0), RuleError::WrongGoldCount},
        {"no card", 0, counts(0, 0, 0, 0, 0), RuleError::WrongGoldCount},
        {"a negative count", 0, counts(-1, 2, 0, 0, 0), RuleError::WrongGoldCount},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        expectRefused(base, Action(test.seat, action::ChooseGold{test.picks}), test.error);
    }
    GameState empty = base;
    empty.bank[Resource::Ore] = 0;
    expectRefused(empty, Action(0, action::ChooseGold{counts(0, 0, 0, 0, 1)}), RuleError::BankEmpty);
    GameState main = base;
    main.phase = Phase::Main;
    expectRefused(main, Action(0, action::ChooseGold{counts(1, 0, 0, 0, 0)}), RuleError::WrongPhase);
}

TEST(GoldChoice, SeatsChooseInAnyOrderAndThePhaseEndsAfterTheLast) {
    GameState state = seaState();
    state.phase = Phase::ChooseGold;
    state.returnPhase = Phase::Main;
    state.players[0].goldOwed = 1;
    state.players[2].goldOwed = 2;
    const ResourceCounts bankBefore = state.bank;

    // Neither choice needs the turn.
    EventList later = applyOk(state, Action(2, action::ChooseGold{counts(0, 0, 2, 0, 0)}));
    EXPECT_EQ(eventsOf<event::GoldChosen>(later), (std::vector<event::GoldChosen>{{2, counts(0, 0, 2, 0, 0)}}));
    // Seat 0 still owes a pick, so the phase stays. It ends with the choice that brings the last
    // goldOwed to 0, whichever seat makes it.
    EXPECT_EQ(state.phase, Phase::ChooseGold);
    EXPECT_EQ(state.players[2].goldOwed, 0);
    expectRefused(state, Action(2, action::ChooseGold{counts(1, 0, 0, 0, 0)}), RuleError::NoGoldToChoose);
    applyOk(state, Action(0, action::ChooseGold{counts(0, 0, 0, 0, 1)}));
    EXPECT_EQ(state.phase, Phase::Main);
    EXPECT_EQ(state.players[0].hand, counts(0, 0, 0, 0, 1));
    EXPECT_EQ(state.players[2].hand, counts(0, 0, 2, 0, 0));
    EXPECT_EQ(state.bank + counts(0, 0, 2, 0, 1), bankBefore);
}

TEST(GoldChoice, GoldHexesYieldPicksInProduction) {
    GameState state = seaState();
    const std::uint16_t corner = vertexOfHexes(state, kGoldA, kGoldB, kFarForest);
    putBuilding(state, 1, corner, 2);
    EventList events;
    // Of the three hexes at this corner only the first gold hex has number 11. The picks come back
    // as one count per seat and no card is dealt, since the owner has yet to choose.
    auto picks = StateInternals::produce(state, 11, false, events);
    ASSERT_EQ(picks.size(), 4u);
    EXPECT_EQ(picks[1], 2);  // a city on gold: two picks
    EXPECT_EQ(state.players[1].hand.total(), 0);
}

TEST(GoldChoice, SecondSetupSettlementOnGoldReturnsToTheSetupRoad) {
    GameState state = seaState(2);
    state.phase = Phase::SetupSettlement;
    state.turn = 0;
    // One settlement for each seat is already down, which makes the next one seat 1's second, the
    // one that yields starting resources.
    putBuilding(state, 0, vertexOfHexes(state, kPasture, kFields, hexOf(state, -1, 2)));
    putBuilding(state, 1, vertexOfHexes(state, kMountains, kHills2, hexOf(state, -1, -1)));
    const std::uint16_t corner = vertexOfHexes(state, kGoldA, kGoldB, kFarForest);
    state.currentPlayer = 1;

    EventList events = applyOk(state, Action(1, action::BuildSettlement{corner}));
    EXPECT_EQ(eventsOf<event::StartingResources>(events),
              (std::vector<event::StartingResources>{{1, counts(0, 1, 0, 0, 0)}}));
    // The corner touches two gold hexes and the far forest: the forest gives one lumber at once,
    // and each gold hex gives one pick, so seat 1 owes 2.
    EXPECT_EQ(eventsOf<event::GoldChoiceRequired>(events),
              (std::vector<event::GoldChoiceRequired>{{std::vector<std::int32_t>{0, 2}}}));
    EXPECT_EQ(state.phase, Phase::ChooseGold);
    EXPECT_EQ(state.returnPhase, Phase::SetupRoad);
    // The field holds one bit per island. Seat 1's settlement on the main island came from the
    // fixture and not from the rules, so only the far island's bit is set.
    EXPECT_EQ(state.players[1].homeIslands, 1 << state.board->vertexIsland(corner));
    EXPECT_TRUE(eventsOf<event::IslandSettled>(events).empty());

    applyOk(state, Action(1, action::ChooseGold{counts(1, 0, 0, 1, 0)}));
    EXPECT_EQ(state.phase, Phase::SetupRoad);
    EXPECT_EQ(state.players[1].hand, counts(1, 1, 0, 1, 0));
}

// --- The island bonus ---

TEST(IslandBonus, FirstSettlementOnAFurtherIslandScoresTwoOnce) {
    GameState state = seaState();
    Coast c = coastOf(state);
    const std::uint16_t home = vertexOfHexes(state, kMountains, kHills2, hexOf(state, -1, -1));
    putBuilding(state, 0, home);
    state.players[0].homeIslands = 1 << state.board->vertexIsland(home);
    // Two coastal corners of the far island, two steps apart, each reached by a ship.
    const std::uint16_t first = vertexOfHexes(state, kGoldA, c.seaEast, c.seaNorthEast);
    const std::uint16_t second = vertexOfHexes(state, kGoldB, c.seaEast, c.seaSouthEast);
    // The two ships run end to end along the sea hex, from first through the corner of both gold
    // hexes to second. Each settlement therefore has a ship at its vertex, and the two are far
    // enough apart to be legal.
    putShip(state, 0, edgeBetweenHexes(state, kGoldA, c.seaEast));
    putShip(state, 0, edgeBetweenHexes(state, kGoldB, c.seaEast));
    const std::int32_t island = state.board->vertexIsland(first);
    ASSERT_EQ(island, state.board->vertexIsland(second));
    ASSERT_NE(island, state.board->vertexIsland(home));

    give(state, 0, counts(2, 2, 2, 2, 0));
    const std::int32_t before = state.publicVictoryPoints(0);
    EventList events = applyOk(state, Action(0, action::BuildSettlement{first}));
    EXPECT_EQ(eventsOf<event::IslandSettled>(events), (std::vector<event::IslandSettled>{{0, 2}}));
    EXPECT_EQ(state.players[0].islandPoints, 2);
    EXPECT_EQ(state.players[0].bonusIslands, 1 << island);
    // One point for the settlement and two for the island.
    EXPECT_EQ(state.publicVictoryPoints(0), before + 3);

    // The second settlement is paid for and legal, but the island's bit in bonusIslands is already
    // set, so no event and no points follow.
    EventList again = applyOk(state, Action(0, action::BuildSettlement{second}));
    EXPECT_TRUE(eventsOf<event::IslandSettled>(again).empty());
    EXPECT_EQ(state.players[0].islandPoints, 2);
}

TEST(IslandBonus, SetupIslandsAndOtherSeatsBonuses) {
    GameState state = seaState();
    Coast c = coastOf(state);
    const std::uint16_t far = vertexOfHexes(state, kGoldA, c.seaEast, c.seaNorthEast);
    const std::int32_t island = state.board->vertexIsland(far);
    EventList events;

    // A set-up placement only marks the home island.
    StateInternals::settleIsland(state, 0, far, true, events);
    EXPECT_EQ(state.players[0].homeIslands, 1 << island);
    StateInternals::settleIsland(state, 0, far, false, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(state.players[0].islandPoints, 0);

    // Each seat is rewarded on its own account.
    StateInternals::settleIsland(state, 1, far, false, events);
    StateInternals::settleIsland(state, 2, far, false, events);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(state.players[1].islandPoints, 2);
    EXPECT_EQ(state.players[2].islandPoints, 2);

    // Without the sea rules, and for impossible seats or vertices, nothing happens.
    GameState land = seaState();
    land.config.boardKind = BoardKind::Random;
    EventList none;
    StateInternals::settleIsland(land, 0, far, false, none);
    StateInternals::settleIsland(land, 9, far, false, none);
    // This call uses the state in which the sea rules hold and a seat that has had no bonus yet,
    // so only the vertex past the board can be the reason that nothing happens.
    StateInternals::settleIsland(state, 3, 60000, false, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(land.players[0].islandPoints, 0);
}

}  // namespace
}  // namespace pelmora::engine
