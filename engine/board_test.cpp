// Board numbering, validation errors, islands, harbours and the perimeter walk.
#include "engine/board.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/board_fixture.hpp"

namespace pelmora::engine {
namespace {

using namespace boardtest;

std::vector<HexCoord> standardCoords() {
    std::vector<HexCoord> coords;
    for (int r = -2; r <= 2; ++r)
        for (int q = std::max(-2, -r - 2); q <= std::min(2, 2 - r); ++q) coords.push_back({q, r});
    return coords;
}

std::vector<HexCoord> largeCoords() {
    std::vector<HexCoord> coords;
    for (int r = -3; r <= 3; ++r) {
        int start = r < 0 ? -r - 2 : -2;
        for (int i = 0; i < 6 - std::abs(r); ++i) coords.push_back({start + i, r});
    }
    return coords;
}

BoardSpec landSpec(const std::vector<HexCoord>& coords, Terrain terrain = Terrain::Fields, int number = 6) {
    BoardSpec spec;
    for (const HexCoord& c : coords) spec.hexes.push_back({c.q, c.r, terrain, number});
    return spec;
}

std::optional<BoardError> buildError(BoardSpec spec) {
    auto result = Board::build(std::move(spec));
    if (result) return std::nullopt;
    return result.error();
}

TEST(BoardError, IdentifiersAndUnknown) {
    const std::pair<int, std::string_view> table[] = {
        {0, "Empty"},          {1, "TooLarge"},       {2, "DuplicateHex"},  {3, "InvalidNumber"},
        {4, "UnknownPortHex"}, {5, "PortNotCoastal"}, {6, "PortsTooClose"}, {7, "NoLand"},
        {8, "Unknown"},        {255, "Unknown"},
    };
    for (auto [code, name] : table) EXPECT_EQ(boardErrorName(static_cast<BoardError>(code)), name) << code;
}

TEST(BoardBuild, CountsOfTheStandardAndLargeShapes) {
    auto standard = buildOk(landSpec(standardCoords()));
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->hexCount(), 19u);
    EXPECT_EQ(standard->vertexCount(), 54u);
    EXPECT_EQ(standard->edgeCount(), 72u);
    auto large = buildOk(landSpec(largeCoords()));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->hexCount(), 30u);
    EXPECT_EQ(large->vertexCount(), 80u);
    EXPECT_EQ(large->edgeCount(), 109u);
}

TEST(BoardBuild, NumberingFollowsHexAndCornerOrder) {
    auto board = buildOk(landSpec(standardCoords()));
    ASSERT_TRUE(board);
    for (std::uint16_t k = 0; k < 6; ++k) {
        EXPECT_EQ(board->hexVertices[0][k], k);
        EXPECT_EQ(board->hexEdges[0][k], k);
    }
    // Hex 0 is (0,-2): corner 0 has key (0,-2,1), corner 1 key (1,-3,0), corner 3 key (0,-2,0).
    EXPECT_EQ(board->vertexAt(0, -2, 1), 0);
    EXPECT_EQ(board->vertexAt(1, -3, 0), 1);
    EXPECT_EQ(board->vertexAt(0, -1, 1), 2);
    EXPECT_EQ(board->vertexAt(0, -2, 0), 3);
    EXPECT_EQ(board->vertexAt(-1, -1, 1), 4);
    EXPECT_EQ(board->vertexAt(0, -3, 0), 5);
    // The second hex (1,-2) shares hex 0's right side.
    EXPECT_EQ(board->hexVertices[1][4], 2);
    EXPECT_EQ(board->hexVertices[1][5], 1);
    EXPECT_EQ(board->hexEdges[1][4], 1);
    EXPECT_EQ(board->hexVertices[1][0], 6);  // the first new corner of hex 1
    EXPECT_EQ(board->hexEdges[1][0], 6);

    const Board::Edge& shared = board->edges[1];
    EXPECT_EQ(shared.a, 1);
    EXPECT_EQ(shared.b, 2);
    EXPECT_EQ(shared.hexCount, 2);
    EXPECT_EQ(shared.hexes[0], 0);
    EXPECT_EQ(shared.hexes[1], 1);

    // Vertex 0 (top of hex 0) is on the rim: edges 5 (to vertex 5) and 0 (to vertex 1).
    const Board::Vertex& top = board->vertices[0];
    EXPECT_EQ(top.degree, 2);
    EXPECT_EQ(top.hexCount, 1);
    EXPECT_EQ(top.edges[0], 0);
    EXPECT_EQ(top.neighbours[0], 1);
    EXPECT_EQ(top.edges[1], 5);
    EXPECT_EQ(top.neighbours[1], 5);
    EXPECT_EQ(board->edgeBetween(0, 1), 0);
    EXPECT_EQ(board->edgeBetween(1, 0), 0);
    EXPECT_EQ(board->edgeBetween(0, 2), std::nullopt);

    // Every edge joins two vertices that list it, a < b, and every inner vertex has degree 3.
    for (std::size_t e = 0; e < board->edgeCount(); ++e) {
        const Board::Edge& edge = board->edges[e];
        EXPECT_LT(edge.a, edge.b);
        EXPECT_EQ(board->edgeBetween(edge.a, edge.b), e);
    }
    auto centre = *board->hexAt(0, 0);
    for (std::uint16_t vertex : board->hexVertices[centre]) {
        EXPECT_EQ(board->vertices[vertex].degree, 3);
        EXPECT_EQ(board->vertices[vertex].hexCount, 3);
    }
}

TEST(BoardBuild, Queries) {
    BoardSpec spec = landSpec(standardCoords());
    spec.hexes[0].terrain = Terrain::Sea;
    spec.hexes[0].number = 0;
    spec.hexes[5].terrain = Terrain::Desert;
    spec.hexes[5].number = 0;
    auto board = buildOk(spec);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->hexAt(1, -2), 1);
    EXPECT_EQ(board->hexAt(5, 5), std::nullopt);
    EXPECT_EQ(board->hexEdge(0, -2, 3), 3);
    EXPECT_EQ(board->hexEdge(0, -2, 6), std::nullopt);
    EXPECT_EQ(board->hexEdge(0, -2, -1), std::nullopt);
    EXPECT_EQ(board->hexEdge(9, 9, 0), std::nullopt);
    EXPECT_TRUE(board->hexesAdjacent(0, 1));
    EXPECT_TRUE(board->hexesAdjacent(1, 0));
    EXPECT_FALSE(board->hexesAdjacent(0, 0));
    EXPECT_FALSE(board->hexesAdjacent(0, 2));
    EXPECT_FALSE(board->hexesAdjacent(0, 500));
    EXPECT_EQ(board->robberStartHex(), 5);

    // Vertex 0 and 5 touch only the Sea hex 0; edge 0 is a rim side of that Sea hex.
    EXPECT_EQ(board->vertexIsland(0), 255);
    EXPECT_FALSE(board->vertices[0].touchesLand);
    EXPECT_TRUE(board->edgeTouchesSea(0));
    EXPECT_FALSE(board->edges[0].touchesLand);
    // Edge 1 lies between the Sea hex 0 and land hex 1.
    EXPECT_TRUE(board->edgeTouchesSea(1));
    EXPECT_TRUE(board->edges[1].touchesLand);
    EXPECT_EQ(board->vertexIsland(2), 0);
    // A rim side of a land hex does not touch the sea.
    EXPECT_FALSE(board->edgeTouchesSea(board->hexEdges[2][1]));
    EXPECT_FALSE(board->edgeTouchesSea(60000));
    EXPECT_EQ(board->vertexIsland(60000), 255);
}

TEST(BoardBuild, RobberStartWithoutDesert) {
    BoardSpec spec = landSpec({{0, 0}, {1, 0}, {2, 0}});
    spec.hexes[0] = {0, 0, Terrain::Sea, 0};
    auto board = buildOk(spec);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->robberStartHex(), 1);
}

TEST(BoardBuild, RefusedBoardSpecs) {
    BoardSpec emptyWithPorts;
    emptyWithPorts.ports.push_back({0, 0, 0, PortType::Generic});

    BoardSpec tooLarge;
    BoardSpec largest;
    for (int i = 0; i < 2001; ++i) tooLarge.hexes.push_back({i, 0, Terrain::Fields, 6});
    largest.hexes.assign(tooLarge.hexes.begin(), tooLarge.hexes.begin() + 2000);

    BoardSpec duplicate = landSpec({{0, 0}, {1, 0}});
    duplicate.hexes.push_back({0, 0, Terrain::Sea, 0});

    BoardSpec badNumberBeforeDuplicate = landSpec({{0, 0}, {1, 0}});
    badNumberBeforeDuplicate.hexes[0].number = 7;
    badNumberBeforeDuplicate.hexes.push_back({0, 0, Terrain::Fields, 6});

    BoardSpec noLand;
    noLand.hexes = {{0, 0, Terrain::Desert, 0}, {1, 0, Terrain::Sea, 0}};

    EXPECT_EQ(buildError(emptyWithPorts), BoardError::Empty);
    EXPECT_EQ(buildError(tooLarge), BoardError::TooLarge);
    EXPECT_EQ(buildError(largest), std::nullopt);
    EXPECT_EQ(buildError(duplicate), BoardError::DuplicateHex);
    EXPECT_EQ(buildError(badNumberBeforeDuplicate), BoardError::InvalidNumber);
    EXPECT_EQ(buildError(noLand), BoardError::NoLand);
}

TEST(BoardBuild, NumberTokensAllowedByTerrain) {
    struct Case {
        Terrain terrain;
        int number;
        bool accepted;
    };
    const Case cases[] = {
        {Terrain::Fields, 2, true},     {Terrain::Fields, 12, true},   {Terrain::Hills, 8, true},
        {Terrain::Gold, 6, true},       {Terrain::Mountains, 0, false}, {Terrain::Forest, 1, false},
        {Terrain::Pasture, 7, false},   {Terrain::Fields, 13, false},  {Terrain::Gold, 0, false},
        {Terrain::Fields, -4, false},   {Terrain::Desert, 6, false},   {Terrain::Sea, 3, false},
    };
    for (const Case& c : cases) {
        // A second hex carries a number so that NoLand never hides the outcome.
        BoardSpec spec;
        spec.hexes = {{0, 0, c.terrain, c.number}, {1, 0, Terrain::Hills, 5}};
        EXPECT_EQ(buildError(spec), c.accepted ? std::nullopt : std::optional(BoardError::InvalidNumber))
            << static_cast<int>(c.terrain) << " " << c.number;
    }
    // An out-of-range terrain byte from a peer is not producing: only 0 is allowed.
    BoardSpec odd;
    odd.hexes = {{0, 0, static_cast<Terrain>(9), 4}, {1, 0, Terrain::Hills, 5}};
    EXPECT_EQ(buildError(odd), BoardError::InvalidNumber);
}

TEST(BoardBuild, Harbours) {
    // Three land hexes in a row with a Sea hex below the middle one.
    auto spec = [](std::vector<PortSpec> ports) {
        BoardSpec s;
        s.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Hills, 5}, {2, 0, Terrain::Forest, 4},
                   {1, 1, Terrain::Sea, 0}};
        s.ports = std::move(ports);
        return s;
    };
    EXPECT_EQ(buildError(spec({{0, 0, 6, PortType::Generic}})), BoardError::UnknownPortHex);
    EXPECT_EQ(buildError(spec({{0, 0, -1, PortType::Generic}})), BoardError::UnknownPortHex);
    EXPECT_EQ(buildError(spec({{5, 5, 0, PortType::Generic}})), BoardError::UnknownPortHex);
    EXPECT_EQ(buildError(spec({{1, 1, 0, PortType::Generic}})), BoardError::PortNotCoastal);  // on the Sea hex
    EXPECT_EQ(buildError(spec({{0, 0, 1, PortType::Generic}})), BoardError::PortNotCoastal);  // faces land
    EXPECT_EQ(buildError(spec({{0, 0, 5, PortType::Brick}, {0, 0, 0, PortType::Ore}})),
              BoardError::PortsTooClose);  // neighbouring sides share corner 0
    EXPECT_EQ(buildError(spec({{0, 0, 4, PortType::Brick}, {0, 0, 4, PortType::Brick}})),
              BoardError::PortsTooClose);

    // One harbour facing the board's edge, one facing the Sea hex (side 2 of (1,0) faces (1,1)).
    auto board = buildOk(spec({{0, 0, 4, PortType::Wool}, {1, 0, 2, PortType::Generic}}));
    ASSERT_TRUE(board);
    ASSERT_EQ(board->harbours.size(), 2u);
    EXPECT_EQ(board->harbours[0].edge, board->hexEdges[0][4]);
    EXPECT_EQ(board->harbours[0].type, PortType::Wool);
    EXPECT_EQ(board->harbours[1].edge, board->hexEdges[1][2]);
    const Board::Edge& edge = board->edges[board->harbours[0].edge];
    for (std::uint16_t vertex : {edge.a, edge.b}) {
        EXPECT_TRUE(board->vertices[vertex].hasPort);
        EXPECT_EQ(board->vertices[vertex].portType, PortType::Wool);
    }
    int withPort = 0;
    for (const auto& vertex : board->vertices) withPort += vertex.hasPort ? 1 : 0;
    EXPECT_EQ(withPort, 4);
    EXPECT_EQ(board->ports.size(), 2u);
}

TEST(BoardBuild, Islands) {
    auto single = buildOk(landSpec(standardCoords()));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->islandCount, 1);
    EXPECT_EQ(single->largestIsland, 0);
    for (auto island : single->hexIsland) EXPECT_EQ(island, 0);

    // Row of hexes: L L S D S G G S L  -> islands {0,1}, {3}, {5,6}, {8}; Desert and Gold belong to islands.
    BoardSpec row;
    const Terrain terrains[] = {Terrain::Fields, Terrain::Hills, Terrain::Sea,  Terrain::Desert, Terrain::Sea,
                                Terrain::Gold,   Terrain::Gold,  Terrain::Sea,  Terrain::Forest};
    for (int i = 0; i < 9; ++i) {
        Terrain t = terrains[i];
        int number = (t == Terrain::Sea || t == Terrain::Desert) ? 0 : 8;
        row.hexes.push_back({i, 0, t, number});
    }
    auto board = buildOk(row);
    ASSERT_TRUE(board);
    const std::uint8_t expected[] = {0, 0, 255, 1, 255, 2, 2, 255, 3};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(board->hexIsland[i], expected[i]) << i;
    EXPECT_EQ(board->islandCount, 4);
    EXPECT_EQ(board->largestIsland, 0);  // islands 0 and 2 tie: the lower number wins

    // 256 one-hex islands separated by sea: the last keeps 255.
    BoardSpec many;
    for (int i = 0; i < 256; ++i) {
        many.hexes.push_back({2 * i, 0, Terrain::Fields, 6});
        many.hexes.push_back({2 * i + 1, 0, Terrain::Sea, 0});
    }
    many.hexes.push_back({600, 0, Terrain::Fields, 6});  // isolated, no neighbours at all
    auto crowded = buildOk(many);
    ASSERT_TRUE(crowded);
    EXPECT_EQ(crowded->islandCount, 255);
    EXPECT_EQ(crowded->hexIsland[2 * 254], 254);
    EXPECT_EQ(crowded->hexIsland[2 * 255], 255);
    EXPECT_EQ(crowded->hexIsland.back(), 255);
}

TEST(BoardBuild, IslandFloodReachesAroundBends) {
    // A U-shaped island: numbering must follow the flood, not the hex order.
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Fields, 6}, {5, 0, Terrain::Fields, 6}, {1, 0, Terrain::Sea, 0},
                  {0, 1, Terrain::Hills, 4},  {1, 1, Terrain::Hills, 4},  {2, 1, Terrain::Hills, 4},
                  {3, 1, Terrain::Hills, 4},  {4, 1, Terrain::Hills, 4},  {3, 0, Terrain::Sea, 0}};
    auto board = buildOk(spec);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->islandCount, 1);
    EXPECT_EQ(board->hexIsland[1], 0);
    EXPECT_EQ(board->hexIsland[7], 0);
}

TEST(BoardBuild, ExtremeCoordinatesDoNotOverflow) {
    // A map from a file or a peer may put hexes anywhere in the i32 range.
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    const std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    BoardSpec spec;
    spec.hexes = {{top, top, Terrain::Fields, 6}, {bottom, bottom, Terrain::Hills, 5}, {top - 1, top, Terrain::Sea, 0}};
    spec.ports = {{top, top, 1, PortType::Generic}};
    auto board = buildOk(spec);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->vertexCount(), 16u);  // the first and third hex share one side
    EXPECT_TRUE(board->hexesAdjacent(0, 2));
    EXPECT_EQ(perimeterSides({{top, bottom}}).size(), 6u);
}

TEST(PerimeterSides, SingleHexAndStandardShape) {
    auto one = perimeterSides({{3, 4}});
    ASSERT_EQ(one.size(), 6u);
    const int sides[] = {5, 0, 1, 2, 3, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(one[i].q, 3);
        EXPECT_EQ(one[i].r, 4);
        EXPECT_EQ(one[i].side, sides[i]);
        EXPECT_EQ(one[i].type, PortType::Generic);
    }
    EXPECT_TRUE(perimeterSides({}).empty());

    auto standard = perimeterSides(standardCoords());
    ASSERT_EQ(standard.size(), 30u);
    const PortSpec head[] = {{0, -2, 5}, {0, -2, 0}, {1, -2, 5}, {1, -2, 0}, {2, -2, 5}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(standard[i], head[i]) << i;
    // The harbour sites of the standard shape lie at walk positions 0, 3, 6, 10, 13, 16, 20, 23, 26.
    const std::pair<int, PortSpec> sites[] = {
        {0, {0, -2, 5}}, {3, {1, -2, 0}},  {6, {2, -2, 1}},  {10, {2, 0, 1}},  {13, {1, 1, 2}},
        {16, {0, 2, 3}}, {20, {-2, 2, 3}}, {23, {-2, 1, 4}}, {26, {-2, 0, 5}},
    };
    for (auto [position, site] : sites) EXPECT_EQ(standard[position], site) << position;

    auto large = perimeterSides(largeCoords());
    ASSERT_EQ(large.size(), 38u);
    EXPECT_EQ(large[0], (PortSpec{1, -3, 5}));
    EXPECT_EQ(large[34], (PortSpec{-1, -1, 5}));
}

TEST(PerimeterSides, StartsElsewhereWhenTheUpperLeftIsInside) {
    // The first coordinate's upper-left neighbour (0,-1) is in the region: start at its first open side.
    auto sides = perimeterSides({{0, 0}, {0, -1}});
    ASSERT_EQ(sides.size(), 10u);
    EXPECT_EQ(sides[0], (PortSpec{0, 0, 0}));
    // Every outward side appears exactly once.
    for (std::size_t i = 0; i < sides.size(); ++i)
        for (std::size_t j = i + 1; j < sides.size(); ++j) EXPECT_FALSE(sides[i] == sides[j]);
}

}  // namespace
}  // namespace pelmora::engine
