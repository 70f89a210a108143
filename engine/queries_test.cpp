// State queries on hand-made positions: points, longest road, trade ratio, victims, limits, decisions,
// and impossible indices from a state read from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/rules_common.hpp"
#include "engine/state.hpp"
#include "engine/state_fixture.hpp"

namespace pelmora::engine {
namespace {

using testing::landBoard;
using testing::stateOn;

// A vertex-simple path of `length` edges from `start`, found depth first in slot order.
bool extendPath(const Board& board, std::vector<std::uint16_t>& vertices, std::vector<std::uint16_t>& edges,
                std::size_t length) {
    // Callers seed `vertices` with the start, since `back()` needs an entry; `edges` starts empty
    // and stays one shorter than `vertices`.
    if (edges.size() == length) return true;
    const Board::Vertex& at = board.vertices[vertices.back()];
    for (std::uint8_t slot = 0; slot < at.degree; ++slot) {
        std::uint16_t next = at.neighbours[slot];
        // Skipping visited vertices keeps the path from closing into a ring, so the longest trail
        // over it is simply its edge count.
        if (std::find(vertices.begin(), vertices.end(), next) != vertices.end()) continue;
        vertices.push_back(next);
        edges.push_back(at.edges[slot]);
        if (extendPath(board, vertices, edges, length)) return true;
        // Both vectors are undone together, so a failed branch leaves them as it found them and
        // the next slot starts from the same prefix.
        vertices.pop_back();
        edges.pop_back();
    }
    return false;
}

// `edges[i]` joins `vertices[i]` and `vertices[i + 1]`, so blocking `vertices[k]` leaves k edges
// before it and the others after it.
struct Path {
    std::vector<std::uint16_t> vertices;  // edges.size() + 1 entries
    std::vector<std::uint16_t> edges;
};

Path simplePath(const Board& board, std::uint16_t start, std::size_t length) {
    Path path{{start}, {}};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a Path.
    EXPECT_TRUE(extendPath(board, path.vertices, path.edges, length));
    return path;
}

// The ship flag is written on every call, also when it is 0, so owning an edge again as a road
// clears an earlier ship.
void own(GameState& state, const std::vector<std::uint16_t>& edges, std::uint8_t seat, bool ships = false) {
    for (std::uint16_t edge : edges) {
        state.edgeOwner[edge] = seat;
        state.edgeIsShip[edge] = ships ? 1 : 0;
    }
}

TEST(LongestRoad, ChainsAndBlockingBuildings) {
    GameState state = stateOn(landBoard(), 3);
    EXPECT_EQ(state.longestRoad(0), 0);
    Path path = simplePath(*state.board, 0, 6);
    own(state, {path.edges[0]}, 0);
    EXPECT_EQ(state.longestRoad(0), 1);

    own(state, path.edges, 0);
    EXPECT_EQ(state.longestRoad(0), 6);
    const std::uint16_t middle = path.vertices[3];
    state.vertexOwner[middle] = 1;
    state.vertexBuilding[middle] = 1;
    // The building of seat 1 at `vertices[3]` cuts six edges into 3 + 3; a trail may reach that
    // vertex but not go on through it.
    EXPECT_EQ(state.longestRoad(0), 3);
    // The same building in the hands of seat 0 no longer cuts the chain, so the block depends on
    // the owner and not on the building.
    state.vertexOwner[middle] = 0;
    EXPECT_EQ(state.longestRoad(0), 6);
    // A trail may start at another player's building: only vertices reached are tested.
    state.vertexOwner[middle] = kNoSeat;
    state.vertexOwner[path.vertices[0]] = 2;
    EXPECT_EQ(state.longestRoad(0), 6);
    EXPECT_EQ(state.longestRoad(1), 0);
}

TEST(LongestRoad, LoopsAndTails) {
    GameState state = stateOn(landBoard(), 2);
    const std::uint16_t centre = *state.board->hexAt(0, 0);
    std::vector<std::uint16_t> ring(state.board->hexEdges[centre].begin(), state.board->hexEdges[centre].end());
    own(state, ring, 0);
    // The closed ring counts all six edges although the trail ends on the vertex where it began:
    // edges may not repeat, vertices may.
    EXPECT_EQ(state.longestRoad(0), 6);

    // A tail of two edges leaving the ring at corner 0 of the centre hex.
    const std::uint16_t corner = state.board->hexVertices[centre][0];
    const Board::Vertex& at = state.board->vertices[corner];
    std::uint16_t outward = kNoIndex;
    std::uint16_t beyond = kNoIndex;
    // Of the edges at the corner, the one that is not part of the ring leads away from the hex;
    // its slot also gives the vertex at its far end.
    for (std::uint8_t slot = 0; slot < at.degree; ++slot) {
        if (std::find(ring.begin(), ring.end(), at.edges[slot]) == ring.end()) {
            outward = at.edges[slot];
            beyond = at.neighbours[slot];
        }
    }
    // Stops the test here, because `beyond` would still be kNoIndex and would be used as an index
    // on the next line.
    ASSERT_NE(outward, kNoIndex);
    const Board::Vertex& far = state.board->vertices[beyond];
    // Takes an edge at the far vertex other than the one just arrived by, so the tail goes on
    // outward instead of doubling back.
    std::uint16_t second = far.edges[0] == outward ? far.edges[1] : far.edges[0];
    own(state, {outward, second}, 0);
    // 6 + 2: the trail leaves the corner, goes round the ring back to it and then out along the
    // tail, passing the corner twice.
    EXPECT_EQ(state.longestRoad(0), 8);
}

TEST(LongestRoad, RoadsAndShipsJoinOnlyAtOwnBuildings) {
    GameState state = stateOn(landBoard(), 2, /*keldar=*/true);
    Path path = simplePath(*state.board, 0, 5);
    // Edges 0 to 2 become roads and edges 3 and 4 ships, so the two kinds meet at `vertices[3]`.
    own(state, {path.edges.begin(), path.edges.begin() + 3}, 0);
    own(state, {path.edges.begin() + 3, path.edges.end()}, 0, /*ships=*/true);
    const std::uint16_t junction = path.vertices[3];
    // Without a building at the junction the pieces count separately, and the longer one wins: 3
    // roads against 2 ships.
    EXPECT_EQ(state.longestRoad(0), 3);
    state.knightOwner[junction] = 0;
    state.knightLevel[junction] = 1;
    EXPECT_EQ(state.longestRoad(0), 3);  // an own knight does not join them
    state.knightOwner[junction] = kNoSeat;
    state.vertexOwner[junction] = 0;
    state.vertexBuilding[junction] = 2;
    // An own building at the junction joins them: 3 + 2.
    EXPECT_EQ(state.longestRoad(0), 5);
    // Another player's knight blocks a trail like a building.
    state.vertexOwner[junction] = kNoSeat;
    // Turns the two ships back into roads, so that the knight alone accounts for the cut into 3
    // and 2 below.
    own(state, path.edges, 0);
    state.knightOwner[junction] = 1;
    EXPECT_EQ(state.longestRoad(0), 3);
}

TEST(LongestRoad, DamagedRoadSplitsTheChain) {
    GameState state = stateOn(landBoard(), 2);
    Path path = simplePath(*state.board, 0, 6);
    own(state, path.edges, 1);
    // The damaged edge neither counts nor connects: of six edges, two remain before it and three
    // after it, so the answer is 3.
    state.players[1].damagedRoad = path.edges[2];
    EXPECT_EQ(state.longestRoad(1), 3);
}

TEST(TradeRatio, PortsAndKeldarBonuses) {
    BoardSpec spec = landBoard();
    spec.ports = {{0, -2, 5, PortType::Generic}, {2, -2, 1, PortType::Ore}};
    GameState state = stateOn(spec, 3, /*keldar=*/true);
    // Cleared so that the first half tests ports alone; it is set to 1 again before the
    // improvement, merchant and Fleet bonuses are checked.
    state.config.keldar = 0;
    const Board& board = *state.board;
    EXPECT_EQ(state.tradeRatio(0, Resource::Ore), 4);

    // The generic port is used from end `a` of its edge and the ore port from end `b`, so both
    // ends of a harbour edge must give access.
    const std::uint16_t genericVertex = board.edges[board.harbours[0].edge].a;
    const std::uint16_t oreVertex = board.edges[board.harbours[1].edge].b;
    state.vertexOwner[genericVertex] = 0;
    state.vertexBuilding[genericVertex] = 1;
    EXPECT_EQ(state.tradeRatio(0, Resource::Ore), 3);
    EXPECT_EQ(state.tradeRatio(0, Resource::Brick), 3);
    state.vertexOwner[oreVertex] = 0;
    state.vertexBuilding[oreVertex] = 2;
    // With both ports in hand the better ratio wins for ore, while wool still gets the generic 3
    // and seat 1, who has no port, stays at 4.
    EXPECT_EQ(state.tradeRatio(0, Resource::Ore), 2);
    EXPECT_EQ(state.tradeRatio(0, Resource::Wool), 3);
    EXPECT_EQ(state.tradeRatio(1, Resource::Ore), 4);

    state.config.keldar = 1;
    EXPECT_EQ(state.tradeRatio(1, Resource::Cloth), 4);
    // Trade level 3 lowers cloth to 2 but leaves grain, a basic resource, at 4.
    state.players[1].improvements[static_cast<std::size_t>(Track::Trade)] = 3;
    EXPECT_EQ(state.tradeRatio(1, Resource::Cloth), 2);
    EXPECT_EQ(state.tradeRatio(1, Resource::Grain), 4);
    state.merchantOwner = 2;
    state.merchantHex = 0;  // Fields: grain
    EXPECT_EQ(state.tradeRatio(2, Resource::Grain), 2);
    EXPECT_EQ(state.tradeRatio(2, Resource::Lumber), 4);
    // The Fleet stores a resource but no owner here, so `currentPlayer` decides whose ratio it
    // lowers.
    state.currentPlayer = 2;
    state.fleetResource = static_cast<std::uint8_t>(Resource::Lumber);
    EXPECT_EQ(state.tradeRatio(2, Resource::Lumber), 2);
    EXPECT_EQ(state.tradeRatio(1, Resource::Lumber), 4);  // only the current player's Fleet
}

TEST(RobberVictims, BuildingsOnLandShipsAtSea) {
    BoardSpec spec = landBoard();
    // Replaced in place, so the sea hex keeps index 0, which the second half of the test passes to
    // robberVictims.
    spec.hexes[0] = {0, -2, Terrain::Sea, 0};
    GameState state = stateOn(spec, 4, /*keldar=*/true);
    // Everyone gets a card, so that at first only ownership decides who is listed and not an empty
    // hand.
    for (auto& player : state.players) player.hand[Resource::Wool] = 1;
    const std::uint16_t centre = *state.board->hexAt(0, 0);
    const auto& corners = state.board->hexVertices[centre];
    state.vertexOwner[corners[0]] = 3;
    state.vertexOwner[corners[1]] = 0;  // the mover
    state.vertexOwner[corners[2]] = 1;
    state.vertexOwner[corners[4]] = 3;  // a second building of seat 3
    state.knightOwner[corners[5]] = 2;  // knights are never robbed
    // The corners name seats 3, 0, 1 and 3, yet the answer is 1, 3: ascending by seat, without
    // repeats and without the mover.
    EXPECT_EQ(state.robberVictims(centre, 0), (std::vector<std::uint8_t>{1, 3}));
    state.players[3].hand = {};
    state.players[3].hiddenHand = 2;  // cards hidden in a view still count
    EXPECT_EQ(state.robberVictims(centre, 0), (std::vector<std::uint8_t>{1, 3}));
    state.players[3].hiddenHand = 0;
    // With neither visible nor hidden cards, seat 3 has nothing to take and drops out although its
    // buildings still stand.
    EXPECT_EQ(state.robberVictims(centre, 0), (std::vector<std::uint8_t>{1}));

    // At sea only ship owners count.
    const auto& sides = state.board->hexEdges[0];
    state.edgeOwner[sides[1]] = 2;  // a road, not a ship
    // Seat 2 also holds a card and borders this hex, but with a road; only the ship of seat 1
    // makes a victim.
    state.edgeOwner[sides[2]] = 1;
    state.edgeIsShip[sides[2]] = 1;
    state.vertexOwner[state.board->hexVertices[0][2]] = 3;
    EXPECT_EQ(state.robberVictims(0, 0), (std::vector<std::uint8_t>{1}));
    // With the ship table empty, an edge without an entry counts as a road, so seat 1 is no longer
    // listed either.
    state.edgeIsShip.clear();
    EXPECT_TRUE(state.robberVictims(0, 0).empty());
}

TEST(StateQueries, VictoryPointsAndLimits) {
    GameState state = stateOn(landBoard(), 4, /*keldar=*/true);
    state.vertexOwner[0] = 1;
    state.vertexBuilding[0] = 2;
    // The table holds a vertex index, so the owner of vertex 0 gets the points: 2 for the city and
    // 2 more for the metropolis.
    state.metropolis[static_cast<std::size_t>(Track::Science)] = 0;
    EXPECT_EQ(state.publicVictoryPoints(1), 4);
    state.merchantOwner = 1;
    EXPECT_EQ(state.publicVictoryPoints(1), 5);
    state.harborMasterHolder = 1;
    state.longestRoadHolder = 1;
    state.largestArmyHolder = 1;
    // The three holder titles add two points each: 5 + 6 = 11.
    EXPECT_EQ(state.publicVictoryPoints(1), 11);
    state.vertexOwner[10] = 1;
    state.vertexBuilding[10] = 1;
    state.players[1].islandPoints = 2;
    state.players[1].progressPoints = 1;
    state.players[1].defenderPoints = 1;
    // 11 plus 1 for the settlement, 2 island, 1 progress and 1 defender point gives 16.
    EXPECT_EQ(state.publicVictoryPoints(1), 16);
    state.players[1].devCards[static_cast<std::size_t>(DevCard::VictoryPoint)] = 1;
    state.players[1].newDevCards[static_cast<std::size_t>(DevCard::VictoryPoint)] = 2;
    state.players[1].devCards[static_cast<std::size_t>(DevCard::Knight)] = 4;
    EXPECT_EQ(state.publicVictoryPoints(1), 16);
    // Victory point cards count only in the total, those just bought included: 16 + 1 + 2 = 19.
    // The four knight cards add nothing.
    EXPECT_EQ(state.totalVictoryPoints(1), 19);
    EXPECT_EQ(state.publicVictoryPoints(0), 0);

    EXPECT_EQ(state.citiesOnBoard(), 1);
    state.cityWall[0] = 1;
    state.vertexOwner[20] = 1;
    state.vertexBuilding[20] = 2;
    state.cityWall[20] = 1;
    state.vertexOwner[30] = 2;
    state.vertexBuilding[30] = 2;
    state.cityWall[30] = 1;
    // 7 plus 2 for each of the walls at vertices 0 and 20; the wall at vertex 30 belongs to seat
    // 2.
    EXPECT_EQ(state.handLimit(1), 11);
    EXPECT_EQ(state.handLimit(0), 7);
    EXPECT_EQ(state.citiesOnBoard(), 3);

    state.knightOwner[5] = 2;
    state.knightLevel[5] = 3;
    state.knightFlags[5] = 1;
    state.knightOwner[6] = 2;
    state.knightLevel[6] = 2;  // inactive
    // Only the level 3 knight has its active flag set; counting the other one as well would give
    // 5.
    EXPECT_EQ(state.activeKnightStrength(2), 3);

    EXPECT_EQ(state.nextSeat(3), 0);
    EXPECT_EQ(state.nextSeat(1), 2);
    EXPECT_EQ(state.hexNumber(3), 6);
    // An entry in the override table takes precedence over the number on the board, so hex 3
    // changes from 6 to 9.
    state.numberOverride.assign(state.board->hexCount(), 9);
    EXPECT_EQ(state.hexNumber(3), 9);
}

// The block scan behind the per-seat searches gives the indices a byte-by-byte scan gives, in the same
// order, for every length and limit around the block sizes, with neighbouring values (which a borrow in
// the eight-byte test can mistake for the value) and the empty seat 0xff.
TEST(StateQueries, IndexScanMatchesAPlainScan) {
    for (std::size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 70}) {
        for (std::uint8_t value : {0x00, 0x01, 0x02, 0xff}) {
            std::vector<std::uint8_t> table(size);
            for (std::size_t i = 0; i < size; ++i) {
                // Since 7 and 5 share no factor, any five neighbouring entries hold all five
                // cases. For size 8, the picks from index 0 on are 3, 0, 2, 4, 1.
                const std::size_t pick = (i * 7 + size) % 5;
                table[i] = pick == 0 ? value : pick == 1 ? static_cast<std::uint8_t>(value + 1)
                         : pick == 2 ? static_cast<std::uint8_t>(value - 1) : pick == 3 ? 0xfe : 0x80;
            }
            // Forces a match in the last entry, where an incomplete final block must still be
            // scanned; `back()` on an empty vector would be undefined.
            if (size != 0) table.back() = value;
            // A count beyond the table, `size + 5`, must stop at the table's end, just as the
            // plain scan does with `std::min`.
            for (std::size_t count : {std::size_t{0}, size / 2, size, size + 5}) {
                std::vector<std::size_t> expected;
                for (std::size_t i = 0; i < std::min(count, size); ++i)
                    if (table[i] == value) expected.push_back(i);
                std::vector<std::size_t> seen;
                forEachIndexOf(table, count, value, [&](std::size_t index) { seen.push_back(index); });
                EXPECT_EQ(seen, expected) << "size " << size << " value " << int(value) << " count " << count;
            }
        }
    }
}

TEST(StateQueries, OwedDecisionsByPhase) {
    GameState state = stateOn(landBoard(), 3);
    PlayerState& player = state.players[1];
    // Every debt is set at once, so that within the loop only the phase can change the answers.
    player.discardOwed = 2;
    player.goldOwed = 1;
    player.citiesToLose = 1;
    player.defenderRewardOwed = 1;
    player.progressDiscardOwed = 1;
    player.giveCardsOwed = 1;
    state.pendingSeat = 1;
    state.displacedKnightOwner = 1;
    // Discard and ChooseGold are left out although seat 1 owes both: mustDiscard and
    // mustChooseGold answer for those.
    const Phase owing[] = {Phase::LoseCity, Phase::DefenderReward, Phase::DiscardProgress, Phase::GiveCards,
                           Phase::RemoveKnight, Phase::PlaceKnight};
    // The bound is a literal, so a phase with a value above 17 is not visited until it is raised.
    for (int value = 0; value <= 17; ++value) {
        state.phase = static_cast<Phase>(value);
        bool expected = std::find(std::begin(owing), std::end(owing), state.phase) != std::end(owing);
        EXPECT_EQ(state.owesDecision(1), expected) << value;
        EXPECT_FALSE(state.owesDecision(0)) << value;
        EXPECT_EQ(state.mustDiscard(1), state.phase == Phase::Discard) << value;
        EXPECT_EQ(state.mustChooseGold(1), state.phase == Phase::ChooseGold) << value;
    }
    // With nobody designated (255), no seat owes the knight decisions, and 255 is no seat either.
    state.pendingSeat = kNoSeat;
    // Both fields now equal the seat that is asked about, so a bare comparison would say yes; the
    // query must also reject 255 as a seat.
    state.displacedKnightOwner = kNoSeat;
    state.phase = Phase::RemoveKnight;
    EXPECT_FALSE(state.owesDecision(kNoSeat));
    EXPECT_FALSE(state.owesDecision(1));
    state.phase = Phase::PlaceKnight;
    EXPECT_FALSE(state.owesDecision(kNoSeat));
}

TEST(StateQueries, ImpossibleIndicesGiveZero) {
    // A state read from outside: seats, hexes and vertices beyond the tables, tables shorter than the board.
    GameState state = stateOn(landBoard(), 2, /*keldar=*/true);
    // Index 70 is out of range for `vertexOwner`, which is cut to ten entries below, so the lookup
    // of a metropolis owner must check the table's size.
    state.metropolis = {60000, 70, kNoIndex};
    state.merchantHex = 9999;
    state.merchantOwner = 0;
    state.vertexOwner.resize(10);
    state.edgeOwner.assign(5, 0);
    state.edgeIsShip.resize(3);
    state.knightOwner.assign(2, 0);
    state.knightFlags.assign(50, 1);
    state.cityWall.assign(90, 1);
    state.numberOverride.assign(4, 5);
    state.players[0].damagedRoad = 60000;
    state.config.keldar = 1;

    EXPECT_EQ(state.publicVictoryPoints(7), 0);
    EXPECT_EQ(state.totalVictoryPoints(200), 0);
    EXPECT_EQ(state.longestRoad(9), 0);
    // No exact length is pinned for the cut tables; the point is that the search returns without
    // reading past them.
    EXPECT_GE(state.longestRoad(0), 0);
    // An unknown seat or resource falls back to 4, the ratio without any bonus, rather than to 0.
    EXPECT_EQ(state.tradeRatio(9, Resource::Coin), 4);
    EXPECT_EQ(state.tradeRatio(0, static_cast<Resource>(200)), 4);
    // The override table has only four entries, and hex 3 is the last one it covers.
    EXPECT_EQ(state.hexNumber(3), 5);
    EXPECT_EQ(state.hexNumber(60000), 0);
    EXPECT_EQ(state.activeKnightStrength(0), 0);
    EXPECT_EQ(state.activeKnightStrength(kNoSeat), 0);
    // Unowned vertices carry kNoSeat, so without a seat check their walls would raise the limit of
    // seat 255 above 7.
    EXPECT_EQ(state.handLimit(kNoSeat), 7);
    EXPECT_TRUE(state.robberVictims(60000, 0).empty());
    EXPECT_TRUE(state.robberVictims(18, 1).empty());
    EXPECT_EQ(state.cardCount(99), 0);
    EXPECT_FALSE(state.mustDiscard(99));

    // With zero players there is no seat to wrap round to, so nextSeat must give 0 without taking
    // a remainder by the player count.
    GameState empty;  // no board, no players
    EXPECT_EQ(empty.longestRoad(0), 0);
    EXPECT_EQ(empty.hexNumber(0), 0);
    EXPECT_EQ(empty.nextSeat(0), 0);
    EXPECT_TRUE(empty.robberVictims(0, 0).empty());
}

}  // namespace
}  // namespace pelmora::engine
