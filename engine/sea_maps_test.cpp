// The text-map parser, the facts of the two fixed sea maps, number placement, harbour types, land groups
// and the build of every sea board under each ports mode.
#include "engine/sea_maps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/archipelago.hpp"
#include "engine/board_fixture.hpp"
#include "engine/board_generation.hpp"

namespace pelmora::engine {
namespace {

using namespace boardtest;

// The result is indexed by island id, so its order follows the ids and not the sizes. A hexIsland
// value of 255 marks a hex on no island and is skipped; the second test keeps an unexpected id
// from writing past the vector.
std::vector<int> islandSizes(const Board& board) {
    std::vector<int> sizes(static_cast<std::size_t>(board.islandCount), 0);
    for (std::uint8_t island : board.hexIsland)
        if (island != 255 && island < sizes.size()) ++sizes[island];
    return sizes;
}

// The k-th number is entry k modulo the list length, so 20 numbers are the 18 of the list plus its
// first two again. The result is sorted because placement shuffles: only the multiset can be
// compared.
std::vector<std::int32_t> cycledNumbers(std::size_t count) {
    std::vector<std::int32_t> numbers;
    for (std::size_t k = 0; k < count; ++k) numbers.push_back(kStandardNumbers[k % kStandardNumbers.size()]);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Checks as it collects: a hex that does not produce must carry 0. That check is an EXPECT, so a
// failure is recorded and the collection still runs to the end.
std::vector<std::int32_t> producingNumbers(const BoardSpec& spec) {
    std::vector<std::int32_t> numbers;
    for (const HexSpec& hex : spec.hexes) {
        if (isProducingTerrain(hex.terrain)) numbers.push_back(hex.number);
        else EXPECT_EQ(hex.number, 0);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// No producing hex with a 6 or an 8 has a neighbour with a 6 or an 8.
bool redsApart(const Board& board) {
    // Walks all ordered pairs of hexes, including i == j, so the result relies on hexesAdjacent
    // not counting a hex as its own neighbour.
    for (std::size_t i = 0; i < board.hexes.size(); ++i)
        for (std::size_t j = 0; j < board.hexes.size(); ++j) {
            const auto red = [](std::int32_t n) { return n == 6 || n == 8; };
            if (red(board.hexes[i].number) && red(board.hexes[j].number) &&
                board.hexesAdjacent(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j)))
                return false;
        }
    return true;
}

// Returns 255 both when no hex lies at the port's coordinates and when that hex belongs to no
// island, so a caller can catch the two cases with one range check before indexing.
std::uint8_t islandOfPort(const Board& board, const PortSpec& port) {
    auto hex = board.hexAt(port.q, port.r);
    return hex ? board.hexIsland[*hex] : 255;
}

// Blanks only separate letters: the column is the number of non-blank characters before the
// letter. In the row of index 5, a, b and c take columns 0 to 2, so F stands in column 3 and gets
// q = 3 - 5 / 2 = 1.
TEST(TextMap, ColumnsRowsAndGaps) {
    const std::vector<HexSpec> hexes = parseTextMap({"~ ~", " ~ F", "X C"});
    const std::vector<HexSpec> expected{
        {0, 0, Terrain::Sea, 0}, {1, 0, Terrain::Sea, 0},  // row 0: columns 0 and 1
        {0, 1, Terrain::Sea, 0}, {1, 1, Terrain::Forest, 0},  // row 1: the leading blank takes no column
        {0, 2, Terrain::Fields, 0},                       // row 2: X takes column 0 and makes no hex
    };
    EXPECT_EQ(hexes, expected);
    const std::vector<HexSpec> letters = parseTextMap({"DHFPCM~G"});
    const Terrain terrains[] = {Terrain::Desert, Terrain::Hills,     Terrain::Forest, Terrain::Pasture,
                                Terrain::Fields, Terrain::Mountains, Terrain::Sea,    Terrain::Gold};
    // Fatal, because the loop below indexes eight entries without a bounds check of its own.
    ASSERT_EQ(letters.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(letters[i].terrain, terrains[i]) << i;
    // Odd and even rows shift by half a hex: row 5, column 4 is q = 4 - 2.
    EXPECT_EQ(parseTextMap({"", "", "", "", "", "    a b c F"}), (std::vector<HexSpec>{{1, 5, Terrain::Forest, 0}}));
    EXPECT_TRUE(parseTextMap({}).empty());
}

// The expected figures hang together: the terrain counts add up to 88, the 28 producing hexes and
// the desert make 29 land hexes, and the island sizes 20 + 3 + 6 give 29 again. An edit of the map
// has to move them together.
TEST(TolvaneBoard, MapFacts) {
    Pcg32 rng(3, 1);
    const BoardSpec spec = tolvaneBoard(rng);
    ASSERT_EQ(spec.hexes.size(), 88u);
    const std::map<Terrain, int> counts{{Terrain::Sea, 59}, {Terrain::Desert, 1}, {Terrain::Hills, 4},
        {Terrain::Forest, 6}, {Terrain::Pasture, 6}, {Terrain::Fields, 5}, {Terrain::Mountains, 4}, {Terrain::Gold, 3}};
    EXPECT_EQ(terrainCounts(spec), counts);
    EXPECT_EQ(producingNumbers(spec), cycledNumbers(28));  // 18 standard numbers, then 2, 3, 3, 4, 4, 5, 5, 6, 6, 8
    const std::map<PortType, int> types{{PortType::Generic, 4}, {PortType::Brick, 1}, {PortType::Lumber, 1},
        {PortType::Wool, 1}, {PortType::Grain, 1}, {PortType::Ore, 1}};
    EXPECT_EQ(portTypeCounts(spec), types);

    auto board = buildOk(spec);
    ASSERT_TRUE(board);
    // Islands are numbered in hex order, so the group of 3 comes before the group of 6 here, while
    // landGroups sorts the same map to 20, 6, 3.
    EXPECT_EQ(islandSizes(*board), (std::vector<int>{20, 3, 6}));
    EXPECT_EQ(board->largestIsland, 0);
    EXPECT_EQ(board->hexIsland[*board->hexAt(2, 1)], 0);
    // The start hex is an index into the hex list. Gaps in the map make no hex, so adding or
    // removing one in an earlier row shifts this index even if the coordinates checked below stay
    // the same.
    EXPECT_EQ(board->robberStartHex(), 36);
    EXPECT_EQ(board->hexes[36].q, 2);
    EXPECT_EQ(board->hexes[36].r, 3);
    EXPECT_EQ(board->harbours.size(), 9u);
    for (const PortSpec& port : spec.ports) EXPECT_EQ(islandOfPort(*board, port), 0);
}

// Again the totals tie together: 99 hexes less 62 of sea leave 37 of land, which is 35 producing
// hexes plus two deserts, and 10 + 8 + 10 + 9 over the islands.
TEST(BrisquelBoard, MapFacts) {
    Pcg32 rng(4, 1);
    const BoardSpec spec = brisquelBoard(rng);
    ASSERT_EQ(spec.hexes.size(), 99u);
    const std::map<Terrain, int> counts{{Terrain::Sea, 62}, {Terrain::Desert, 2}, {Terrain::Hills, 6},
        {Terrain::Forest, 8}, {Terrain::Pasture, 7}, {Terrain::Fields, 7}, {Terrain::Mountains, 5}, {Terrain::Gold, 2}};
    EXPECT_EQ(terrainCounts(spec), counts);
    // 35 numbers are one full round of the 18-entry list and 17 entries of a second round, so just
    // the last entry is used once less than the round would give.
    EXPECT_EQ(producingNumbers(spec), cycledNumbers(35));
    const std::map<PortType, int> types{{PortType::Generic, 3}, {PortType::Brick, 1}, {PortType::Lumber, 1},
        {PortType::Wool, 1}, {PortType::Grain, 1}, {PortType::Ore, 1}};
    EXPECT_EQ(portTypeCounts(spec), types);

    auto board = buildOk(spec);
    ASSERT_TRUE(board);
    // North-west, north-east, south-west, south-east, numbered in hex order.
    EXPECT_EQ(islandSizes(*board), (std::vector<int>{10, 8, 10, 9}));
    // Islands 0 and 2 both have ten hexes; the tie goes to the lower id.
    EXPECT_EQ(board->largestIsland, 0);
    EXPECT_EQ(board->robberStartHex(), 31);
    EXPECT_EQ(board->hexes[31].q, 8);
    EXPECT_EQ(board->hexes[31].r, 2);
    std::vector<int> harboursPerIsland(4, 0);
    for (const PortSpec& port : spec.ports) {
        const std::uint8_t island = islandOfPort(*board, port);
        // Stops the test before the increment, since an island of 255 would index far outside the
        // four counters.
        ASSERT_LT(island, 4);
        ++harboursPerIsland[island];
    }
    EXPECT_EQ(harboursPerIsland, (std::vector<int>{2, 2, 2, 2}));
    // Largest island first, the two islands of ten in discovery order: north-west, south-west, south-east,
    // north-east; on each the first harbour sits at the start of its coast walk.
    const std::vector<std::uint8_t> order{0, 0, 2, 2, 3, 3, 1, 1};
    for (std::size_t i = 0; i < spec.ports.size(); ++i) EXPECT_EQ(islandOfPort(*board, spec.ports[i]), order[i]) << i;
}

// Rebuilds each fixed board from the public helpers with a copy of the generator. Swapping the two
// draws inside a board function would leave both the numbers and the harbour types different from
// the replay.
TEST(SeaMaps, DrawOrderNumbersThenHarbourTypes) {
    for (std::uint64_t seed : {0ull, 5ull, 123456789ull}) {
        for (bool brisquel : {false, true}) {
            Pcg32 rng(seed, 1);
            // The copy has to be taken before the board is built, so that both generators start
            // from the same state.
            Pcg32 replay = rng;
            const BoardSpec spec = brisquel ? brisquelBoard(rng) : tolvaneBoard(rng);

            BoardSpec expected;
            expected.hexes = parseTextMap(brisquel ? brisquelMap() : tolvaneMap());
            placeSeaNumbers(expected, replay);
            std::vector<PortType> types = seaPortTypes(replay, brisquel ? 8 : 9);
            // Equal generator states show that the board function draws nothing beyond the numbers
            // and the harbour types.
            EXPECT_EQ(rng, replay) << seed;
            EXPECT_EQ(spec.hexes, expected.hexes) << seed;
            // Harbours take their types from the end of the shuffled list.
            ASSERT_EQ(spec.ports.size(), types.size()) << seed;
            // With nine harbours, port 0 takes entry 8 of the shuffled list and port 8 takes entry
            // 0.
            for (std::size_t i = 0; i < spec.ports.size(); ++i)
                EXPECT_EQ(spec.ports[i].type, types[types.size() - 1 - i]) << seed << " port " << i;
        }
    }
}

TEST(SeaMaps, TerrainFixedNumbersAndHarboursDrawn) {
    Pcg32 first(10, 1);
    Pcg32 second(10, 1);
    // Both generators have made the same draws after this line, so the second comparison also
    // starts from equal states.
    EXPECT_EQ(tolvaneBoard(first), tolvaneBoard(second));
    EXPECT_EQ(brisquelBoard(first), brisquelBoard(second));

    // Takes the spec by value, so clearing the numbers leaves the caller's board untouched for the
    // later checks.
    const auto terrainOnly = [](BoardSpec spec) {
        for (HexSpec& hex : spec.hexes) hex.number = 0;
        return spec.hexes;
    };
    bool numbersDiffer = false;
    Pcg32 base(0, 1);
    const BoardSpec reference = tolvaneBoard(base);
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        Pcg32 rng(seed, 1);
        const BoardSpec tolvane = tolvaneBoard(rng);
        const BoardSpec brisquel = brisquelBoard(rng);
        EXPECT_EQ(terrainOnly(tolvane), terrainOnly(reference));
        EXPECT_EQ(terrainOnly(brisquel), parseTextMap(brisquelMap()));
        // Two seeds may happen to give equal numbers, so a single seed that differs from seed 0 is
        // enough; the flag is tested once after the loop.
        numbersDiffer = numbersDiffer || tolvane.hexes != reference.hexes;
        for (const BoardSpec* spec : {&tolvane, &brisquel}) {
            auto board = buildOk(*spec);
            ASSERT_TRUE(board) << seed;
            EXPECT_TRUE(redsApart(*board)) << seed;
        }
    }
    EXPECT_TRUE(numbersDiffer);
}

TEST(PlaceSeaNumbers, SmallBoardSpecs) {
    // No producing hex: nothing is drawn and nothing changes.
    BoardSpec sea{{{0, 0, Terrain::Sea, 0}, {1, 0, Terrain::Desert, 0}}, {}};
    // The first two cases must leave this generator alone, which is why the one saved copy serves
    // for both comparisons.
    Pcg32 rng(1, 1);
    const Pcg32 before = rng;
    placeSeaNumbers(sea, rng);
    EXPECT_EQ(rng, before);
    EXPECT_EQ(sea.hexes[1].number, 0);

    // One producing hex takes the first number of the list without a shuffle.
    BoardSpec single{{{0, 0, Terrain::Sea, 0}, {1, 0, Terrain::Gold, 0}}, {}};
    placeSeaNumbers(single, rng);
    EXPECT_EQ(rng, before);
    EXPECT_EQ(single.hexes[1].number, 2);

    // Two neighbouring producing hexes of a 20-hex list repeat the list; a 6 and an 8 never end adjacent.
    BoardSpec line;
    // Hexes along one row each touch the next, and Hills alternate with Gold, so both kinds of
    // producing terrain take part in the check of neighbouring 6s and 8s.
    for (int q = 0; q < 20; ++q) line.hexes.push_back({q, 0, q % 2 ? Terrain::Hills : Terrain::Gold, 0});
    placeSeaNumbers(line, rng);
    auto board = buildOk(line);
    ASSERT_TRUE(board);
    EXPECT_TRUE(redsApart(*board));
    // Reshuffling may only reorder: the numbers must still be the 18 of the list plus its first
    // two.
    EXPECT_EQ(producingNumbers(line), cycledNumbers(20));
}

// The list never has fewer than six entries, so counts 0, 3 and 6 give the same contents. Above
// that each further entry is generic: 7 gives two generics and 9 gives four.
TEST(SeaPortTypes, ListSizesAndShuffle) {
    const std::map<PortType, int> six{{PortType::Generic, 1}, {PortType::Brick, 1}, {PortType::Lumber, 1},
        {PortType::Wool, 1}, {PortType::Grain, 1}, {PortType::Ore, 1}};
    std::map<PortType, int> seven = six;
    seven[PortType::Generic] = 2;
    std::map<PortType, int> nine = six;
    nine[PortType::Generic] = 4;
    const std::pair<std::size_t, std::map<PortType, int>> cases[] = {
        {0, six}, {3, six}, {6, six}, {7, seven}, {9, nine}};
    for (const auto& [count, expected] : cases) {
        Pcg32 rng(count, 1);
        Pcg32 replay = rng;
        const std::vector<PortType> types = seaPortTypes(rng, count);
        EXPECT_EQ(portTypeCounts(types), expected) << count;
        // The order before the shuffle is part of the expectation, because the same draws applied
        // to another starting order would give another result. The resize then appends the generic
        // entries behind the five special types.
        std::vector<PortType> list{PortType::Brick, PortType::Lumber, PortType::Wool, PortType::Grain, PortType::Ore};
        list.resize(std::max<std::size_t>(count, 6), PortType::Generic);
        replay.shuffle(list);
        EXPECT_EQ(types, list) << count;
        EXPECT_EQ(rng, replay) << count;
    }
}

TEST(LandGroups, OrderAndSizes) {
    EXPECT_TRUE(landGroups(BoardSpec{{{0, 0, Terrain::Sea, 0}, {1, 0, Terrain::Sea, 0}}, {}}).empty());

    // Depth-first from the last pushed neighbour: (0,0), then (0,1) pushed after (1,0), then (1,0).
    // The later pair of size 2 is sorted before the earlier single hex; the two pairs keep their order.
    const BoardSpec spec{{
        {5, 5, Terrain::Desert, 0},
        {0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Forest, 3}, {0, 1, Terrain::Gold, 4},
        {9, 0, Terrain::Hills, 5}, {10, 0, Terrain::Sea, 0}, {11, 0, Terrain::Hills, 9}, {11, 1, Terrain::Hills, 9},
        {20, 0, Terrain::Pasture, 5}, {20, 1, Terrain::Mountains, 5},
    }, {}};
    // Found in hex order, the groups are (5,5), the three around (0,0), (9,0), and the pairs at 11
    // and 20. Sorting by size must be stable for the pairs and for the two single hexes to keep
    // that order. The desert counts as land, and the sea hex at (10,0) keeps (9,0) apart from
    // (11,0).
    const std::vector<std::vector<HexCoord>> expected{
        {{0, 0}, {0, 1}, {1, 0}},
        {{11, 0}, {11, 1}},
        {{20, 0}, {20, 1}},
        {{5, 5}},
        {{9, 0}},
    };
    EXPECT_EQ(landGroups(spec), expected);

    BoardSpec tolvane;
    // Filling in the hexes alone is enough, because grouping looks at where the land is and needs
    // neither numbers nor ports.
    tolvane.hexes = parseTextMap(tolvaneMap());
    std::vector<std::size_t> sizes;
    for (const auto& group : landGroups(tolvane)) sizes.push_back(group.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 6, 3}));

    BoardSpec brisquel;
    brisquel.hexes = parseTextMap(brisquelMap());
    const auto groups = landGroups(brisquel);
    ASSERT_EQ(groups.size(), 4u);
    // The front of a group is its first hex in hex order, which identifies the island even where
    // two groups have the same size.
    EXPECT_EQ(groups[0].front(), (HexCoord{1, 1}));   // north-west, found first
    EXPECT_EQ(groups[1].front(), (HexCoord{-1, 5}));  // south-west, the other island of ten
    EXPECT_EQ(groups[2].size(), 9u);
    EXPECT_EQ(groups[3].size(), 8u);
}

TEST(SeaBoard, DispatchByKind) {
    // Each pair is a raw kind and the kind whose builder must answer. The values 0, 2 and 200 name
    // no sea board of their own and must fall back to 3, the Tolvane board.
    const std::pair<int, int> cases[] = {{3, 3}, {4, 4}, {5, 5}, {0, 3}, {2, 3}, {200, 3}};
    for (auto [kind, producer] : cases) {
        Pcg32 rng(31, 1);
        Pcg32 replay = rng;
        const BoardSpec spec = seaBoard(static_cast<BoardKind>(kind), rng);
        const BoardSpec expected = producer == 4   ? brisquelBoard(replay)
                                   : producer == 5 ? archipelagoBoard(replay)
                                                   : tolvaneBoard(replay);
        EXPECT_EQ(spec, expected) << kind;
        // Comparing the generators as well shows that the dispatch itself draws nothing.
        EXPECT_EQ(rng, replay) << kind;
    }
}

// Covers 150 seeds, three kinds and three modes, 1350 builds in all, so that a rare draw that
// yields an unbuildable board has a chance to show up.
TEST(SeaBoard, EveryKindAndPortsModeBuilds) {
    for (std::uint64_t seed = 0; seed < 150; ++seed) {
        for (BoardKind kind : {BoardKind::Tolvane, BoardKind::Brisquel, BoardKind::Archipelago}) {
            Pcg32 rng(seed, 1);
            const BoardSpec spec = seaBoard(kind, rng);
            for (int mode = 0; mode <= 2; ++mode) {
                auto board = buildOk(withPortsMode(spec, mode, seed));
                ASSERT_TRUE(board) << "seed " << seed << " kind " << static_cast<int>(kind) << " mode " << mode;
                // Modes 0 and 1 keep the number of harbours of the spec, whatever they do with
                // them; mode 2 leaves none.
                EXPECT_EQ(board->harbours.size(), mode == 2 ? 0u : spec.ports.size());
            }
        }
    }
}

}  // namespace
}  // namespace pelmora::engine
