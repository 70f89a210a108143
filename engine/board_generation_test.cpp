// Shapes, harbour sites, the beginner layout, the draw order and the piece counts of the shuffled boards.
#include "engine/board_generation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

#include "engine/board_fixture.hpp"

namespace pelmora::engine {
namespace {

using namespace boardtest;

using Site = std::tuple<int, int, int>;

// Checks the layouts against tables written out in the tests and against a second version of the
// draws. The shape, harbour and beginner tests pin exact coordinates and order, because the
// layouts match their lists by index. The random tests run equal generators side by side, so a
// difference in draw order shows up in the board or in the generator state left behind. Boards
// from each layout also go through buildOk, which ties the specs to what board construction
// accepts. The site helper drops the harbour type, so places can be compared while types are
// shuffled.
std::vector<Site> sitesOf(const std::vector<PortSpec>& ports) {
    std::vector<Site> sites;
    for (const PortSpec& port : ports) sites.emplace_back(port.q, port.r, port.side);
    return sites;
}

// Zeros are dropped because they mark hexes without a token. Sorting makes the result independent
// of where the tokens landed, so it can be compared with an ascending list.
std::vector<std::int32_t> sortedNumbers(const BoardSpec& spec) {
    std::vector<std::int32_t> numbers;
    for (const HexSpec& hex : spec.hexes)
        if (hex.number != 0) numbers.push_back(hex.number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TEST(BoardShapes, RowsAndOrder) {
    const std::vector<HexCoord> standard = standardShape();
    ASSERT_EQ(standard.size(), 19u);
    EXPECT_EQ(standard.front(), (HexCoord{0, -2}));
    EXPECT_EQ(standard[1], (HexCoord{1, -2}));
    EXPECT_EQ(standard[3], (HexCoord{-1, -1}));
    EXPECT_EQ(standard[9], (HexCoord{0, 0}));
    EXPECT_EQ(standard.back(), (HexCoord{0, 2}));

    const std::vector<HexCoord> large = largeShape();
    ASSERT_EQ(large.size(), 30u);
    // Rows -3..3 hold 3, 4, 5, 6, 5, 4, 3 hexes, each row starting at its smallest q.
    const std::pair<HexCoord, int> rows[] = {
        {{1, -3}, 3}, {{0, -2}, 4}, {{-1, -1}, 5}, {{-2, 0}, 6}, {{-2, 1}, 5}, {{-2, 2}, 4}, {{-2, 3}, 3},
    };
    // The index runs on across rows, so a hex missing from one row shifts all later comparisons
    // and the message names the first hex that is off.
    std::size_t index = 0;
    for (const auto& [first, length] : rows) {
        for (int i = 0; i < length; ++i, ++index)
            EXPECT_EQ(large[index], (HexCoord{first.q + i, first.r})) << "hex " << index;
    }
    // The harbour steps are chosen for these perimeter lengths: 30 sides for steps that add up to
    // 30, and 38 sides split into 11 parts.
    EXPECT_EQ(perimeterSides(standard).size(), 30u);
    EXPECT_EQ(perimeterSides(large).size(), 38u);
}

TEST(BoardShapes, HarbourSites) {
    // Each entry is q, r and side, in the order of the perimeter walk. The order matters as much
    // as the set, since types are handed out by index.
    const std::vector<Site> standard{{0, -2, 5}, {1, -2, 0}, {2, -2, 1}, {2, 0, 1}, {1, 1, 2},
                                     {0, 2, 3},  {-2, 2, 3}, {-2, 1, 4}, {-2, 0, 5}};
    EXPECT_EQ(sitesOf(standardPortSites()), standard);
    const std::vector<Site> large{{1, -3, 5}, {2, -3, 0}, {3, -3, 1}, {3, -1, 1}, {3, 0, 2},  {1, 2, 2},
                                  {0, 3, 3},  {-2, 3, 3}, {-2, 2, 4}, {-2, 0, 4}, {-1, -1, 5}};
    EXPECT_EQ(sitesOf(largePortSites()), large);
    // The sites carry only a placeholder type here; randomLayout overwrites it with a shuffled
    // one.
    for (const PortSpec& port : largePortSites()) EXPECT_EQ(port.type, PortType::Generic);
}

TEST(BeginnerBoard, FixedLayoutAndHarbours) {
    const BoardSpec spec = beginnerBoard();
    const std::vector<std::pair<Terrain, int>> layout{
        {Terrain::Mountains, 10}, {Terrain::Pasture, 2},    {Terrain::Forest, 9},  {Terrain::Fields, 12},
        {Terrain::Hills, 6},      {Terrain::Pasture, 4},    {Terrain::Hills, 10},  {Terrain::Fields, 9},
        {Terrain::Forest, 11},    {Terrain::Desert, 0},     {Terrain::Forest, 3},  {Terrain::Mountains, 8},
        {Terrain::Forest, 8},     {Terrain::Mountains, 3},  {Terrain::Fields, 4},  {Terrain::Pasture, 5},
        {Terrain::Hills, 5},      {Terrain::Fields, 6},     {Terrain::Pasture, 11},
    };
    const std::vector<HexCoord> shape = standardShape();
    ASSERT_EQ(spec.hexes.size(), layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(spec.hexes[i].q, shape[i].q) << i;
        EXPECT_EQ(spec.hexes[i].r, shape[i].r) << i;
        EXPECT_EQ(spec.hexes[i].terrain, layout[i].first) << i;
        EXPECT_EQ(spec.hexes[i].number, layout[i].second) << i;
    }
    // The harbours are compared whole, type included, so a swap of two types fails even when the
    // sites are right.
    const std::vector<PortSpec> ports{
        {0, -2, 5, PortType::Generic}, {1, -2, 0, PortType::Wool},    {2, -2, 1, PortType::Generic},
        {2, 0, 1, PortType::Generic},  {1, 1, 2, PortType::Brick},    {0, 2, 3, PortType::Lumber},
        {-2, 2, 3, PortType::Generic}, {-2, 1, 4, PortType::Grain},   {-2, 0, 5, PortType::Ore},
    };
    EXPECT_EQ(spec.ports, ports);

    auto board = buildOk(spec);
    ASSERT_TRUE(board);
    // The counts fit together for one connected patch without holes: 54 corners - 72 edges + 19
    // hexes = 1.
    EXPECT_EQ(board->vertexCount(), 54u);
    EXPECT_EQ(board->edgeCount(), 72u);
    // Index 9 is the desert in the table above, which is the centre hex of the standard shape.
    EXPECT_EQ(board->robberStartHex(), 9);
    EXPECT_EQ(board->harbours.size(), 9u);
}

// Replays the documented draw order with the generator's own primitives: terrain shuffle, number tries
// (each shuffling the list as the previous try left it), port-type shuffle.
BoardSpec replayDraws(std::vector<HexCoord> shape, std::vector<Terrain> terrains, std::vector<std::int32_t> numbers,
                      std::vector<PortType> types, const std::vector<PortSpec>& sites, Pcg32& rng) {
    BoardSpec spec;
    // The lists are by-value copies, but the generator is a reference: the caller compares its
    // final state, so each draw made here has to count.
    rng.shuffle(terrains);
    for (std::size_t i = 0; i < shape.size(); ++i) spec.hexes.push_back({shape[i].q, shape[i].r, terrains[i], 0});
    for (int attempt = 0; attempt < 10000; ++attempt) {
        rng.shuffle(numbers);
        std::size_t next = 0;
        // There is no bounds check on next, so the caller must pass at least one number for each
        // hex that is not a desert: 18 for the standard board, 28 for the large one.
        for (HexSpec& hex : spec.hexes) hex.number = hex.terrain == Terrain::Desert ? 0 : numbers[next++];
        if (!hasAdjacentRedNumbers(spec.hexes)) break;
    }
    rng.shuffle(types);
    // The replay takes one type per site and expects the two lists to be equally long, 9 or 11.
    for (std::size_t i = 0; i < sites.size(); ++i)
        spec.ports.push_back({sites[i].q, sites[i].r, sites[i].side, types[i]});
    return spec;
}

// The runs are laid end to end in the given order. That order must match the piece lists of the
// real layouts, because a shuffle of the same pieces from another start gives another board.
std::vector<Terrain> expandTerrains(const std::vector<std::pair<Terrain, int>>& runs) {
    std::vector<Terrain> list;
    for (auto [terrain, count] : runs) list.insert(list.end(), static_cast<std::size_t>(count), terrain);
    return list;
}

TEST(RandomBoards, DrawOrderOfTheBoardStream) {
    const std::vector<Terrain> standardTerrains = expandTerrains({{Terrain::Forest, 4}, {Terrain::Pasture, 4},
        {Terrain::Fields, 4}, {Terrain::Hills, 3}, {Terrain::Mountains, 3}, {Terrain::Desert, 1}});
    const std::vector<Terrain> largeTerrains = expandTerrains({{Terrain::Forest, 6}, {Terrain::Pasture, 6},
        {Terrain::Fields, 6}, {Terrain::Hills, 5}, {Terrain::Mountains, 5}, {Terrain::Desert, 2}});
    const std::vector<std::int32_t> standardNumbers{2, 3, 3, 4, 4, 5, 5, 6, 6, 8, 8, 9, 9, 10, 10, 11, 11, 12};
    const std::vector<std::int32_t> largeNumbers{2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 8, 8, 8, 9, 9, 9,
                                                 10, 10, 10, 11, 11, 11, 12, 12};
    const std::vector<PortType> standardTypes{PortType::Generic, PortType::Generic, PortType::Generic,
        PortType::Generic, PortType::Brick, PortType::Lumber, PortType::Wool, PortType::Grain, PortType::Ore};
    std::vector<PortType> largeTypes = standardTypes;
    largeTypes.push_back(PortType::Generic);
    largeTypes.push_back(PortType::Wool);

    // The seeds include both ends of the 64-bit range, 0 and all bits set.
    for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xDEADBEEFull, ~0ull}) {
        Pcg32 rng(seed, 1);
        // The copy is taken before any draw, so both sides start from the same state.
        Pcg32 expectedRng = rng;
        BoardSpec standard = randomStandardBoard(rng);
        EXPECT_EQ(standard, replayDraws(standardShape(), standardTerrains, standardNumbers, standardTypes,
                                        standardPortSites(), expectedRng)) << seed;
        // Equal boards alone would not reveal an extra draw at the end; comparing the generators
        // does.
        EXPECT_EQ(rng, expectedRng) << "generator left in another state, seed " << seed;

        // The large board continues from the state the standard board left, on both sides, so the
        // draws are also checked from a generator already in use.
        BoardSpec large = randomLargeBoard(rng);
        EXPECT_EQ(large, replayDraws(largeShape(), largeTerrains, largeNumbers, largeTypes, largePortSites(),
                                     expectedRng)) << seed;
        EXPECT_EQ(rng, expectedRng) << seed;
    }
}

TEST(RandomBoards, SameGeneratorStateSameBoard) {
    Pcg32 first(77, 1);
    Pcg32 second(77, 1);
    EXPECT_EQ(randomStandardBoard(first), randomStandardBoard(second));
    EXPECT_EQ(randomLargeBoard(first), randomLargeBoard(second));
    EXPECT_EQ(first, second);
    // Without a second seed the test would also pass if the generator were ignored. Only the
    // standard board is compared here.
    Pcg32 other(78, 1);
    Pcg32 again(77, 1);
    EXPECT_NE(randomStandardBoard(other), randomStandardBoard(again));
}

TEST(RandomBoards, PieceCountsRedsAndBuildForManySeeds) {
    // This list is already ascending, so it can be compared directly with the output of
    // sortedNumbers.
    const std::vector<std::int32_t> standardNumbers(kStandardNumbers.begin(), kStandardNumbers.end());
    const std::vector<std::int32_t> largeNumbers{2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 8, 8, 8, 9, 9, 9,
                                                 10, 10, 10, 11, 11, 11, 12, 12};
    const std::map<Terrain, int> standardTerrains{{Terrain::Desert, 1}, {Terrain::Hills, 3}, {Terrain::Forest, 4},
        {Terrain::Pasture, 4}, {Terrain::Fields, 4}, {Terrain::Mountains, 3}};
    const std::map<Terrain, int> largeTerrains{{Terrain::Desert, 2}, {Terrain::Hills, 5}, {Terrain::Forest, 6},
        {Terrain::Pasture, 6}, {Terrain::Fields, 6}, {Terrain::Mountains, 5}};
    const std::map<PortType, int> standardTypes{{PortType::Generic, 4}, {PortType::Brick, 1}, {PortType::Lumber, 1},
        {PortType::Wool, 1}, {PortType::Grain, 1}, {PortType::Ore, 1}};
    const std::map<PortType, int> largeTypes{{PortType::Generic, 5}, {PortType::Brick, 1}, {PortType::Lumber, 1},
        {PortType::Wool, 2}, {PortType::Grain, 1}, {PortType::Ore, 1}};

    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        Pcg32 rng(seed, 1);
        // Both boards come from one generator, the standard one first, which gives 600 boards over
        // the 300 seeds.
        for (bool large : {false, true}) {
            const BoardSpec spec = large ? randomLargeBoard(rng) : randomStandardBoard(rng);
            EXPECT_EQ(terrainCounts(spec), large ? largeTerrains : standardTerrains) << seed;
            EXPECT_EQ(sortedNumbers(spec), large ? largeNumbers : standardNumbers) << seed;
            for (const HexSpec& hex : spec.hexes)
                if (hex.terrain == Terrain::Desert) {
                    EXPECT_EQ(hex.number, 0) << seed;
                }
            // The placement loop may give up with two red numbers still side by side, so this also
            // checks that none of these seeds runs into the limit.
            EXPECT_FALSE(hasAdjacentRedNumbers(spec.hexes)) << seed;
            EXPECT_EQ(portTypeCounts(spec), large ? largeTypes : standardTypes) << seed;
            // Only the types are shuffled. The sites must stay in walk order whatever the seed.
            EXPECT_EQ(sitesOf(spec.ports), sitesOf(large ? largePortSites() : standardPortSites())) << seed;
            // Each board is built once for each of the three port modes; the harbour count below
            // shows that mode 2 leaves none.
            for (int mode = 0; mode <= 2; ++mode) {
                auto board = buildOk(withPortsMode(spec, mode, seed));
                ASSERT_TRUE(board) << seed << " mode " << mode;
                EXPECT_EQ(board->vertexCount(), large ? 80u : 54u);
                EXPECT_EQ(board->harbours.size(), mode == 2 ? 0u : spec.ports.size());
            }
        }
    }
}

TEST(FixedLargeBoard, OwnGeneratorAndStable) {
    const Pcg32 fixed(5656, 56);
    // Pinning the starting state catches a change in how the generator is seeded, which would
    // silently replace the fixed board.
    EXPECT_EQ(fixed.state, 0x4ED790D2D4EEED86ull);
    // The increment comes from the stream number: 2 * 56 + 1 = 113, odd as the generator requires.
    EXPECT_EQ(fixed.inc, 113u);
    // Drawing changes a generator, so the replay works on a copy of the constant one.
    Pcg32 rng = fixed;
    const BoardSpec board = fixedLargeBoard();
    EXPECT_EQ(board, randomLargeBoard(rng));
    // A second call must give the same board, which fails if any generator state survives between
    // calls.
    EXPECT_EQ(board, fixedLargeBoard());
    auto built = buildOk(board);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->hexCount(), 30u);
    EXPECT_EQ(built->edgeCount(), 109u);
    for (int mode = 0; mode <= 2; ++mode) EXPECT_TRUE(buildOk(withPortsMode(fixedLargeBoard(), mode, 9)));
    for (int mode = 0; mode <= 2; ++mode) EXPECT_TRUE(buildOk(withPortsMode(beginnerBoard(), mode, 9)));
}

TEST(HasAdjacentRedNumbers, Cases) {
    // The terrain is the same throughout because the check looks only at coordinates and numbers.
    const auto hex = [](int q, int r, int number) { return HexSpec{q, r, Terrain::Fields, number}; };
    constexpr int kMin = std::numeric_limits<std::int32_t>::min();
    // With 32-bit wrapping, going from kMax to kMin would look like a step of +1, so the last case
    // would pass for direction (1, 0) and wrongly report neighbours.
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    const std::pair<std::vector<HexSpec>, bool> cases[] = {
        {{}, false},
        {{hex(0, 0, 6)}, false},
        {{hex(0, 0, 6), hex(2, 0, 8)}, false},                    // a 6 and an 8 two hexes apart
        {{hex(0, 0, 6), hex(1, 0, 6)}, true},                     // a 6 next to a 6
        {{hex(0, 0, 8), hex(0, 1, 6)}, true},                     // an 8 next to a 6
        {{hex(0, 0, 8), hex(1, -1, 8)}, true},                    // direction 0
        {{hex(0, 0, 6), hex(1, 0, 5), hex(-1, 1, 9)}, false},     // neighbours, but only one red
        {{hex(0, 0, 6), hex(5, 5, 3), hex(4, 4, 2), hex(-1, 0, 8)}, true},  // the pair is not next in the list
        {{hex(0, 0, 6), hex(1, 1, 8)}, false},                    // (1, 1) is not a hex direction
        {{hex(kMin, kMin, 6), hex(kMax, kMax, 8)}, false},        // coordinates far apart, no overflow
        {{hex(kMax, 0, 6), hex(kMin, 0, 8)}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(hasAdjacentRedNumbers(cases[i].first), cases[i].second) << "case " << i;
}

}  // namespace
}  // namespace pelmora::engine
