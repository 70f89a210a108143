// Tests of the evaluation functions on small hand-made boards whose values can be worked out by hand.
#include "ai/eval.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/strategic_fixture.hpp"

namespace pelmora::ai {
namespace {

using engine::GameState;
using engine::PortType;
using engine::Resource;
using engine::ResourceCounts;
using engine::Terrain;
using testing::counts;
using testing::stateOn;
using testing::vertexTouching;

// Hills 6 (index 0), Forest 8 (1) and Fields 3 (2) around one vertex: pips 5, 5 and 2.
engine::BoardSpec threeHexes() {
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Forest, 8}, {0, 1, Terrain::Fields, 3}};
    return spec;
}

TEST(PipCount, TokenTable) {
    const std::pair<int, int> cases[] = {{0, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4},  {6, 5},  {7, 0},
                                         {8, 5}, {9, 4}, {10, 3}, {11, 2}, {12, 1}, {13, 0}, {-6, 0}};
    for (auto [number, pips] : cases) EXPECT_EQ(pipCount(number), pips) << number;
}

TEST(VertexPips, RobberSwapsAndBarrenHexes) {
    GameState state = stateOn(threeHexes(), 2);
    const std::uint16_t triple = vertexTouching(*state.board, {0, 1, 2});
    ASSERT_NE(triple, engine::kNoIndex);
    EXPECT_EQ(vertexPips(state, triple, true), counts({{Resource::Brick, 5}, {Resource::Lumber, 5}, {Resource::Grain, 2}}));

    state.robberHex = 0;
    EXPECT_EQ(vertexPips(state, triple, true), counts({{Resource::Lumber, 5}, {Resource::Grain, 2}}));
    EXPECT_EQ(vertexPips(state, triple, false)[Resource::Brick], 5);

    // After a swap the pips follow the current numbers; the scarcity keeps the printed ones.
    const Scarcity before = resourceScarcity(state);
    state.numberOverride = {3, 8, 6};
    EXPECT_EQ(vertexPips(state, triple, false), counts({{Resource::Brick, 2}, {Resource::Lumber, 5}, {Resource::Grain, 5}}));
    EXPECT_EQ(resourceScarcity(state), before);

    engine::BoardSpec barren;
    barren.hexes = {{0, 0, Terrain::Desert, 0}, {1, 0, Terrain::Sea, 0}, {0, 1, Terrain::Hills, 6}};
    GameState coast = stateOn(barren, 2);
    const std::uint16_t desertSea = vertexTouching(*coast.board, {0, 1});
    ASSERT_NE(desertSea, engine::kNoIndex);
    EXPECT_EQ(vertexPips(coast, desertSea, false), ResourceCounts{});
}

TEST(PlayerPips, CityCountsTwiceRobberSkipped) {
    GameState state = stateOn(threeHexes(), 2);
    EXPECT_EQ(playerPips(state, 0), ResourceCounts{});
    const std::uint16_t triple = vertexTouching(*state.board, {0, 1, 2});
    const std::uint16_t hillsOnly = vertexTouching(*state.board, {0});
    testing::build(state, 0, triple, 2);
    testing::build(state, 0, hillsOnly, 1);
    EXPECT_EQ(playerPips(state, 0), counts({{Resource::Brick, 15}, {Resource::Lumber, 10}, {Resource::Grain, 4}}));
    state.robberHex = 1;
    EXPECT_EQ(playerPips(state, 0), counts({{Resource::Brick, 15}, {Resource::Grain, 4}}));
    EXPECT_EQ(playerPips(state, 1), ResourceCounts{});
}

TEST(ResourceScarcity, WeightsFromBoardNumbers) {
    struct Case {
        std::vector<engine::HexSpec> hexes;
        Scarcity expected;
    };
    const Case cases[] = {
        // P = 5, 5, 0, 2, 0; A = 2.4: absent Wool and Ore weigh 1.5, Grain sqrt(1.2).
        {{{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Forest, 8}, {0, 1, Terrain::Fields, 3}},
         {0.75, 0.75, 1.5, std::sqrt(1.2), 1.5}},
        // P = 5 for Brick only; A = 1: the absent resources weigh sqrt(1) = 1.
        {{{0, 0, Terrain::Hills, 6}}, {0.75, 1, 1, 1, 1}},
        // A = 0.2: sqrt(A) is held at 0.75.
        {{{0, 0, Terrain::Hills, 2}}, {0.75, 0.75, 0.75, 0.75, 0.75}},
        // Gold and desert produce nothing here.
        {{{0, 0, Terrain::Gold, 6}, {1, 0, Terrain::Mountains, 6}, {0, 1, Terrain::Desert, 0}},
         {1, 1, 1, 1, 0.75}},
    };
    for (const Case& c : cases) {
        engine::BoardSpec spec;
        spec.hexes = c.hexes;
        GameState state = stateOn(spec, 2);
        const Scarcity weights = resourceScarcity(state);
        for (std::size_t r = 0; r < weights.size(); ++r) EXPECT_NEAR(weights[r], c.expected[r], 1e-12) << r;
        EXPECT_EQ(resourceWeight(state, 2), weights[2]);
        for (std::uint8_t commodity : {5, 6, 7}) EXPECT_EQ(resourceWeight(state, commodity), 1.15);
    }
}

TEST(IsOpenSite, DistanceRuleAndLand) {
    engine::BoardSpec spec = threeHexes();
    spec.hexes.push_back({1, -1, Terrain::Sea, 0});
    spec.hexes.push_back({2, -1, Terrain::Sea, 0});
    GameState state = stateOn(spec, 2);
    const std::uint16_t triple = vertexTouching(*state.board, {0, 1, 2});
    EXPECT_TRUE(isOpenSite(state, triple));
    const auto& record = state.board->vertices[triple];
    testing::build(state, 1, record.neighbours[0]);
    EXPECT_FALSE(isOpenSite(state, triple));
    EXPECT_FALSE(isOpenSite(state, record.neighbours[0]));
    // A road next to the vertex plays no part.
    GameState roads = stateOn(spec, 2);
    roads.edgeOwner[record.edges[0]] = 1;
    EXPECT_TRUE(isOpenSite(roads, triple));
    // A vertex touching only the two sea hexes is not land.
    const std::uint16_t seaOnly = vertexTouching(*state.board, {3, 4});
    ASSERT_NE(seaOnly, engine::kNoIndex);
    EXPECT_FALSE(isOpenSite(roads, seaOnly));
}

TEST(SiteValue, NewResourcesPortsAndGold) {
    GameState state = stateOn(threeHexes(), 2);
    const std::uint16_t triple = vertexTouching(*state.board, {0, 1, 2});
    // 0.75 * 5 + 0.75 * 5 + sqrt(1.2) * 2, plus 0.25 * pips + 2 for each of the three new resources.
    const double fresh = 7.5 + 2 * std::sqrt(1.2) + 3.25 + 3.25 + 2.5;
    EXPECT_NEAR(siteValue(state, 0, triple), fresh, 1e-9);
    // A seat that produces Brick already loses that resource's bonus.
    testing::build(state, 0, vertexTouching(*state.board, {0}));
    EXPECT_NEAR(siteValue(state, 0, triple), fresh - 3.25, 1e-9);
    EXPECT_NEAR(siteValue(state, 1, triple), fresh, 1e-9);

    // Ports on side 0 of the Hills hex: one of its ends touches the Hills hex alone (H = 5 Brick).
    struct PortCase {
        PortType type;
        double bonus;
    };
    const PortCase ports[] = {
        {PortType::Brick, 0.35 * 5 + 1},  // s = 0 + 5 > 4
        {PortType::Wool, 0.3},            // s = 0
        {PortType::Generic, 0.04 * 5 + 1},
    };
    for (const PortCase& port : ports) {
        engine::BoardSpec spec = threeHexes();
        spec.ports.push_back({0, 0, 0, port.type});
        GameState harbour = stateOn(spec, 2);
        std::uint16_t vertex = engine::kNoIndex;
        for (std::size_t v = 0; v < harbour.board->vertexCount(); ++v)
            if (harbour.board->vertices[v].hasPort && harbour.board->vertices[v].hexCount == 1)
                vertex = static_cast<std::uint16_t>(v);
        ASSERT_NE(vertex, engine::kNoIndex);
        EXPECT_NEAR(siteValue(harbour, 0, vertex), 0.75 * 5 + 3.25 + port.bonus, 1e-9)
            << static_cast<int>(port.type);
    }

    // Gold counts 1.3 per pip of the printed number.
    engine::BoardSpec goldSpec;
    goldSpec.hexes = {{0, 0, Terrain::Gold, 8}, {1, 0, Terrain::Sea, 0}};
    GameState gold = stateOn(goldSpec, 2);
    EXPECT_NEAR(siteValue(gold, 0, vertexTouching(*gold.board, {0})), 1.3 * 5, 1e-9);
}

TEST(GivesIslandBonus, OnlyForNewIslandsOnSeaMaps) {
    // Two islands parted by a sea hex: island 0 (0, 0) and island 1 (2, 0).
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Sea, 0}, {2, 0, Terrain::Forest, 8}};
    GameState state = stateOn(spec, 2);
    const std::uint16_t far = vertexTouching(*state.board, {2});
    const std::uint16_t home = vertexTouching(*state.board, {0});
    ASSERT_NE(far, engine::kNoIndex);
    EXPECT_FALSE(givesIslandBonus(state, 0, far));  // not a sea configuration

    state.config.boardKind = engine::BoardKind::Custom;
    state.config.hexes = spec.hexes;
    state.players[0].homeIslands = 1 << state.board->vertexIsland(home);
    EXPECT_TRUE(givesIslandBonus(state, 0, far));
    EXPECT_FALSE(givesIslandBonus(state, 0, home));
    // The bonus adds 6 to the site's worth.
    GameState plain = state;
    plain.config.boardKind = engine::BoardKind::Random;
    plain.config.hexes.clear();
    EXPECT_NEAR(siteValue(state, 0, far) - siteValue(plain, 0, far), 6, 1e-9);
    state.players[0].bonusIslands = 1 << state.board->vertexIsland(far);
    EXPECT_FALSE(givesIslandBonus(state, 0, far));
    state.players[0].bonusIslands = 0;
    state.phase = engine::Phase::SetupSettlement;
    EXPECT_FALSE(givesIslandBonus(state, 0, far));
    // A vertex touching only sea has no island.
    state.phase = engine::Phase::Main;
    EXPECT_FALSE(givesIslandBonus(state, 0, vertexTouching(*state.board, {1})));
}

TEST(CardsShort, TradesCountPerResource) {
    GameState state = stateOn(threeHexes(), 2);  // no ports: every ratio is 4
    struct Case {
        ResourceCounts hand;
        ResourceCounts cost;
        int expected;
    };
    const Case cases[] = {
        {counts({{Resource::Ore, 3}}), {}, 0},
        {counts({{Resource::Brick, 8}}), counts({{Resource::Ore, 2}}), 0},
        {counts({{Resource::Brick, 7}}), counts({{Resource::Ore, 2}}), 1},
        // Remainders of two resources never make a trade together.
        {counts({{Resource::Brick, 3}, {Resource::Lumber, 3}}), counts({{Resource::Ore, 1}}), 1},
        {counts({{Resource::Grain, 1}}), counts({{Resource::Grain, 2}, {Resource::Ore, 3}}), 4},
        // More trades than missing cards never make the result negative.
        {counts({{Resource::Brick, 12}}), counts({{Resource::Ore, 1}}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cardsShort(state, 0, c.hand, c.cost), c.expected);
}

// On the 19-hex board: an inner vertex v, its neighbour b and b's neighbour w (w not v), all of degree 3.
struct Line {
    std::uint16_t v, b, w;
};
Line innerLine(const engine::Board& board) {
    for (std::size_t v = 0; v < board.vertexCount(); ++v) {
        const auto& vr = board.vertices[v];
        if (vr.degree != 3 || vr.hexCount != 3) continue;
        for (std::uint8_t i = 0; i < 3; ++i) {
            const auto& br = board.vertices[vr.neighbours[i]];
            if (br.degree != 3 || br.hexCount != 3) continue;
            for (std::uint8_t j = 0; j < 3; ++j)
                if (br.neighbours[j] != v && board.vertices[br.neighbours[j]].hexCount == 3)
                    return {static_cast<std::uint16_t>(v), vr.neighbours[i], br.neighbours[j]};
        }
    }
    return {0, 0, 0};
}

TEST(RoadDistances, SourcesBlockersAndLimits) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    const Line line = innerLine(*state.board);
    ASSERT_NE(line.v, line.w);
    testing::build(state, 0, line.v);

    std::vector<std::int32_t> dist = roadDistances(state, 0, 3);
    EXPECT_EQ(dist[line.v], 0);
    EXPECT_EQ(dist[line.b], 1);
    EXPECT_EQ(dist[line.w], 2);

    // A road of the seat costs nothing and its free end is a source of its own.
    state.edgeOwner[testing::edgeBetween(*state.board, line.v, line.b)] = 0;
    dist = roadDistances(state, 0, 0);
    for (std::size_t u = 0; u < dist.size(); ++u)
        EXPECT_EQ(dist[u], (u == line.v || u == line.b) ? 0 : -1) << u;
    EXPECT_EQ(roadDistances(state, 0, 3)[line.w], 1);

    // Another seat's building on b keeps its distance but blocks the way; the way round is 4 roads.
    GameState blocked = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    testing::build(blocked, 0, line.v);
    testing::build(blocked, 1, line.b);
    dist = roadDistances(blocked, 0, 3);
    EXPECT_EQ(dist[line.b], 1);
    EXPECT_EQ(dist[line.w], -1);
    EXPECT_EQ(roadDistances(blocked, 0, 4)[line.w], 4);

    // Another seat's road is never crossed.
    GameState road = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    testing::build(road, 0, line.v);
    road.edgeOwner[testing::edgeBetween(*road.board, line.v, line.b)] = 1;
    EXPECT_NE(roadDistances(road, 0, 3)[line.b], 1);

}

TEST(RoadDistances, SeaEdgesOnlyUnderSeaRules) {
    // Land hex 0 with two sea hexes to its north-east; the edge between the two sea hexes leads from
    // the vertex they share with the land hex to a vertex touching only sea.
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Sea, 0}, {1, -1, Terrain::Sea, 0}};
    GameState state = stateOn(spec, 2);
    const std::uint16_t shore = vertexTouching(*state.board, {0, 1, 2});
    const std::uint16_t open = vertexTouching(*state.board, {1, 2});
    ASSERT_NE(shore, engine::kNoIndex);
    ASSERT_NE(open, engine::kNoIndex);
    testing::build(state, 0, shore);
    EXPECT_EQ(roadDistances(state, 0, 3)[open], -1);
    state.config.boardKind = engine::BoardKind::Custom;
    state.config.hexes = spec.hexes;
    EXPECT_EQ(roadDistances(state, 0, 3)[open], 1);
}

TEST(ExpansionValue, BestReachableSiteDiscounted) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    EXPECT_EQ(expansionValue(state, 0), 0);  // nothing to start from
    const Line line = innerLine(*state.board);
    testing::build(state, 0, line.v);
    // Every vertex of the uniform board has the same pips around, so the best site is one of the
    // nearest open ones: at distance 2 (the neighbours are too close to build on).
    const double value = expansionValue(state, 0);
    EXPECT_GT(value, 0);
    EXPECT_NEAR(value, siteValue(state, 0, line.w) / (0.6 * 2 + 1), 1e-9);
    // Fill every vertex: nothing is open, and the value is 0, never negative.
    for (std::size_t v = 0; v < state.vertexOwner.size(); ++v) testing::build(state, 1, static_cast<std::uint16_t>(v));
    testing::build(state, 0, line.v);
    EXPECT_EQ(expansionValue(state, 0), 0);
}

}  // namespace
}  // namespace pelmora::ai
