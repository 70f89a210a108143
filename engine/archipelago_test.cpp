// The structure of generated archipelagos over many seeds: grid, island sizes and separation, terrain,
// numbers and harbours; and the reproducibility of a seed.
#include "engine/archipelago.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/board_generation.hpp"
#include "engine/sea_maps.hpp"

namespace pelmora::engine {
namespace {

std::vector<Terrain> sortedTerrains(std::vector<Terrain> terrains) {
    std::sort(terrains.begin(), terrains.end());
    return terrains;
}

// Checks one archipelago against everything the generator promises about its structure.
void checkArchipelago(const BoardSpec& spec, std::uint64_t seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ASSERT_EQ(spec.hexes.size(), 88u);
    for (std::size_t i = 0; i < spec.hexes.size(); ++i) {
        const auto row = static_cast<std::int32_t>(i / 11);
        const auto column = static_cast<std::int32_t>(i % 11);
        ASSERT_EQ(spec.hexes[i].r, row);
        ASSERT_EQ(spec.hexes[i].q, column - row / 2);
        if (row == 0 || row == 7 || column == 0 || column == 10) {
            EXPECT_EQ(spec.hexes[i].terrain, Terrain::Sea) << i;
        }
    }

    auto built = Board::build(spec);
    ASSERT_TRUE(built.hasValue()) << boardErrorName(built.error());
    const Board& board = **built;

    // One main island of 14 and four small islands of 3 or 4; islands that touched would have merged.
    ASSERT_EQ(board.islandCount, 5);
    std::vector<int> sizes(5, 0);
    std::vector<std::vector<Terrain>> terrains(5);
    for (std::size_t i = 0; i < spec.hexes.size(); ++i) {
        const std::uint8_t island = board.hexIsland[i];
        if (spec.hexes[i].terrain == Terrain::Sea) {
            EXPECT_EQ(island, 255);
            continue;
        }
        ASSERT_LT(island, 5);
        ++sizes[island];
        terrains[island].push_back(spec.hexes[i].terrain);
    }
    const std::uint8_t main = board.largestIsland;
    ASSERT_LT(main, 5);
    EXPECT_EQ(sizes[main], 14);
    int smallCells = 0;
    std::vector<Terrain> smallTerrains;
    for (std::uint8_t island = 0; island < 5; ++island) {
        if (island == main) continue;
        EXPECT_TRUE(sizes[island] == 3 || sizes[island] == 4) << "island size " << sizes[island];
        smallCells += sizes[island];
        smallTerrains.insert(smallTerrains.end(), terrains[island].begin(), terrains[island].end());
    }

    // The main island grew from offset column 3 of row 3 or row 4.
    const std::uint16_t row3 = *board.hexAt(3 - 1, 3);
    const std::uint16_t row4 = *board.hexAt(3 - 2, 4);
    EXPECT_TRUE(board.hexIsland[row3] == main || board.hexIsland[row4] == main);

    // Main terrain: exactly its list, Desert included; small islands: both Gold fields, then the cycle.
    EXPECT_EQ(sortedTerrains(terrains[main]),
              sortedTerrains({Terrain::Desert, Terrain::Forest, Terrain::Forest, Terrain::Forest, Terrain::Pasture,
                              Terrain::Pasture, Terrain::Pasture, Terrain::Fields, Terrain::Fields, Terrain::Fields,
                              Terrain::Hills, Terrain::Hills, Terrain::Mountains, Terrain::Mountains}));
    std::vector<Terrain> expectedSmall{Terrain::Gold, Terrain::Gold};
    const Terrain cycle[] = {Terrain::Mountains, Terrain::Hills, Terrain::Fields, Terrain::Forest, Terrain::Pasture};
    for (int i = 0; static_cast<int>(expectedSmall.size()) < smallCells; ++i) expectedSmall.push_back(cycle[i % 5]);
    EXPECT_EQ(sortedTerrains(smallTerrains), sortedTerrains(expectedSmall));

    // Numbers: the standard list repeated over the producing hexes, no two reds adjacent.
    std::vector<std::int32_t> numbers;
    std::vector<std::int32_t> expectedNumbers;
    for (const HexSpec& hex : spec.hexes) {
        if (isProducingTerrain(hex.terrain)) {
            expectedNumbers.push_back(kStandardNumbers[expectedNumbers.size() % kStandardNumbers.size()]);
            numbers.push_back(hex.number);
        } else {
            EXPECT_EQ(hex.number, 0);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    std::sort(expectedNumbers.begin(), expectedNumbers.end());
    EXPECT_EQ(numbers, expectedNumbers);
    for (std::uint16_t i = 0; i < board.hexes.size(); ++i)
        for (std::uint16_t j = 0; j < board.hexes.size(); ++j) {
            const auto red = [](std::int32_t n) { return n == 6 || n == 8; };
            if (red(board.hexes[i].number) && red(board.hexes[j].number)) {
                EXPECT_FALSE(board.hexesAdjacent(i, j)) << i << " " << j;
            }
        }

    // Seven harbours on the main island: each 2:1 type once and two generic ones.
    ASSERT_EQ(spec.ports.size(), 7u);
    std::map<PortType, int> types;
    for (const PortSpec& port : spec.ports) {
        ++types[port.type];
        auto hex = board.hexAt(port.q, port.r);
        ASSERT_TRUE(hex.has_value());
        EXPECT_EQ(board.hexIsland[*hex], main);
    }
    const std::map<PortType, int> expectedTypes{{PortType::Generic, 2}, {PortType::Brick, 1}, {PortType::Lumber, 1},
        {PortType::Wool, 1}, {PortType::Grain, 1}, {PortType::Ore, 1}};
    EXPECT_EQ(types, expectedTypes);
    EXPECT_EQ(board.harbours.size(), 7u);
}

TEST(Archipelago, StructureHoldsForManySeeds) {
    for (std::uint64_t seed = 0; seed < 500; ++seed) {
        Pcg32 rng(seed, 1);
        checkArchipelago(archipelagoBoard(rng), seed);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(Archipelago, SameGeneratorStateSameMap) {
    Pcg32 first(2024, 1);
    Pcg32 second(2024, 1);
    const BoardSpec a = archipelagoBoard(first);
    EXPECT_EQ(a, archipelagoBoard(second));
    EXPECT_EQ(first, second);
    // The map is grown anew: another seed gives another island layout.
    Pcg32 other(2025, 1);
    const BoardSpec b = archipelagoBoard(other);
    const auto land = [](const BoardSpec& spec) {
        std::vector<bool> cells;
        for (const HexSpec& hex : spec.hexes) cells.push_back(hex.terrain != Terrain::Sea);
        return cells;
    };
    EXPECT_NE(land(a), land(b));
}

TEST(Archipelago, FallbackIsTolvaneOnTheGeneratorTheAttemptsLeft) {
    // Without any attempt the generator is untouched when the fixed map is drawn.
    Pcg32 rng(0, 1);
    Pcg32 replay = rng;
    EXPECT_EQ(archipelagoBoardWithin(rng, 0), tolvaneBoard(replay));
    EXPECT_EQ(rng, replay);

    // Seed 0 fails its first attempt. With a limit of one, the result is the fixed map drawn after that
    // attempt's draws; the full run then grows an archipelago on a later attempt.
    Pcg32 limited(0, 1);
    const BoardSpec fallback = archipelagoBoardWithin(limited, 1);
    Pcg32 fresh(0, 1);
    const BoardSpec untouched = tolvaneBoard(fresh);
    ASSERT_EQ(fallback.hexes.size(), untouched.hexes.size());
    for (std::size_t i = 0; i < fallback.hexes.size(); ++i)
        EXPECT_EQ(fallback.hexes[i].terrain, untouched.hexes[i].terrain) << i;
    EXPECT_NE(fallback, untouched);
    // The fixed map is drawn from some later position of the stream: find it and check it ends where the
    // fallback left the generator.
    Pcg32 probe(0, 1);
    bool found = false;
    for (int draws = 0; draws < 5000 && !found; ++draws) {
        Pcg32 candidate = probe;
        if (tolvaneBoard(candidate) == fallback) {
            EXPECT_EQ(candidate, limited);
            found = true;
        }
        probe.next();
    }
    EXPECT_TRUE(found);
    Pcg32 full(0, 1);
    checkArchipelago(archipelagoBoard(full), 0);
}

// The tail of the draw order: numbers then harbour types, after the island growth and terrain shuffles.
TEST(Archipelago, NumbersAndHarbourTypesAreTheLastDraws) {
    for (std::uint64_t seed : {1ull, 99ull, 4096ull}) {
        Pcg32 rng(seed, 1);
        const BoardSpec spec = archipelagoBoard(rng);
        const Pcg32 after = rng;
        // The number placement starts some outputs into the stream (after the growth and terrain draws): find
        // the first stream position from which placing numbers on the bare terrain reproduces the map, then
        // the harbour types must follow from there and leave the generator where the generator left it.
        BoardSpec terrainOnly = spec;
        terrainOnly.ports.clear();
        for (HexSpec& hex : terrainOnly.hexes) hex.number = 0;
        Pcg32 probe(seed, 1);
        bool found = false;
        for (int draws = 0; draws < 20000 && !found; ++draws) {
            Pcg32 replay = probe;
            BoardSpec candidate = terrainOnly;
            placeSeaNumbers(candidate, replay);
            if (candidate.hexes != spec.hexes) {
                probe.next();
                continue;
            }
            std::vector<PortType> types = seaPortTypes(replay, 7);
            ASSERT_EQ(types.size(), spec.ports.size());
            for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(spec.ports[i].type, types[types.size() - 1 - i]);
            EXPECT_EQ(replay, after);
            found = true;
        }
        EXPECT_TRUE(found) << seed;
    }
}

}  // namespace
}  // namespace pelmora::engine
