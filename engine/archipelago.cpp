// Island growth on the archipelago grid, the terrain fill and the harbours of the main island. Every draw
// comes from the board stream in a fixed order: attempts, main then small terrain shuffle, numbers, harbours.
#include "engine/archipelago.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/sea_maps.hpp"

namespace pelmora::engine {

namespace {

constexpr std::int32_t kRows = 8;
constexpr std::int32_t kColumns = 11;
constexpr int kAttempts = 200;
constexpr int kTriesPerSmallIsland = 60;
constexpr std::size_t kMainIslandSize = 14;
constexpr std::uint8_t kMainIsland = 0;
constexpr std::uint8_t kSmallIslands = 4;

HexCoord cellAt(std::int32_t row, std::int32_t column) { return {column - row / 2, row}; }

// Cell -> island number (0 main, 1..4 small) over the grid; a cell with a number is land.
class IslandMap {
public:
    static constexpr std::uint8_t kSea = 255;

    // The island of a cell; kSea for sea and for a cell off the grid.
    std::uint8_t islandAt(HexCoord cell) const {
        const std::optional<std::size_t> index = indexOf(cell);
        return index ? cells_[*index] : kSea;
    }
    bool isLand(HexCoord cell) const { return islandAt(cell) != kSea; }
    // The island of the cell with the given index on the grid.
    std::uint8_t islandAtIndex(std::size_t index) const { return cells_[index]; }
    // The cell must be on the grid.
    void add(HexCoord cell, std::uint8_t island) {
        const std::optional<std::size_t> index = indexOf(cell);
        if (index && cells_[*index] == kSea) {
            cells_[*index] = island;
            ++size_;
            if (island < sizes_.size()) ++sizes_[island];
        }
    }
    std::size_t size() const { return size_; }
    std::size_t sizeOf(std::uint8_t island) const {
        if (island < sizes_.size()) return sizes_[island];
        return static_cast<std::size_t>(std::count(cells_.begin(), cells_.end(), island));
    }
    // The index of a cell on the grid, row by row.
    static std::optional<std::size_t> indexOf(HexCoord cell) {
        if (cell.r < 0 || cell.r >= kRows) return std::nullopt;
        const std::int32_t column = cell.q + cell.r / 2;
        if (column < 0 || column >= kColumns) return std::nullopt;
        return static_cast<std::size_t>(cell.r * kColumns + column);
    }

private:
    std::array<std::uint8_t, static_cast<std::size_t>(kRows * kColumns)> cells_ = filled();
    std::size_t size_ = 0;
    std::array<std::uint8_t, kSmallIslands + 1> sizes_{};  // cells of the main and the small islands

    static constexpr std::array<std::uint8_t, static_cast<std::size_t>(kRows * kColumns)> filled() {
        std::array<std::uint8_t, static_cast<std::size_t>(kRows * kColumns)> cells{};
        cells.fill(kSea);
        return cells;
    }
};

// Rows 1..6, offset columns 1..9: the rim of the grid always stays Sea.
bool inLandArea(HexCoord cell) {
    const std::int32_t column = cell.q + cell.r / 2;
    return cell.r >= 1 && cell.r <= kRows - 2 && column >= 1 && column <= kColumns - 2;
}

HexCoord neighbourOf(HexCoord cell, const std::array<std::int32_t, 2>& direction) {
    return {cell.q + direction[0], cell.r + direction[1]};
}

// The grid's fixed tables: for each cell index its neighbours in the order of kHexDirections (kOffGrid
// off the grid) and whether it lies in the land area, and the cells in (q, r) order, as the place of
// each cell index and the index at each place. A set of cells is a bit per place, so that its cells are
// read back in that order without a sort.
constexpr std::size_t kCells = static_cast<std::size_t>(kRows * kColumns);
constexpr std::uint8_t kOffGrid = 255;
struct GridTables {
    std::array<std::array<std::uint8_t, 6>, kCells> neighbours{};
    std::array<bool, kCells> landArea{};
    std::array<std::uint8_t, kCells> placeOf{};
    std::array<std::uint8_t, kCells> indexAt{};
};
HexCoord cellOfIndex(std::size_t index) {
    return cellAt(static_cast<std::int32_t>(index) / kColumns, static_cast<std::int32_t>(index) % kColumns);
}
const GridTables& gridTables() {
    static const GridTables tables = [] {
        GridTables made;
        std::array<std::pair<HexCoord, std::uint8_t>, kCells> cells{};
        for (std::size_t index = 0; index < kCells; ++index) {
            const HexCoord cell = cellOfIndex(index);
            made.landArea[index] = inLandArea(cell);
            for (std::size_t side = 0; side < kHexDirections.size(); ++side) {
                const std::optional<std::size_t> next = IslandMap::indexOf(neighbourOf(cell, kHexDirections[side]));
                made.neighbours[index][side] = next ? static_cast<std::uint8_t>(*next) : kOffGrid;
            }
            cells[index] = {cell, static_cast<std::uint8_t>(index)};
        }
        std::sort(cells.begin(), cells.end());
        for (std::size_t place = 0; place < kCells; ++place) {
            made.indexAt[place] = cells[place].second;
            made.placeOf[cells[place].second] = static_cast<std::uint8_t>(place);
        }
        return made;
    }();
    return tables;
}

// A cell may join island k when it is free land area and touches no land of another island.
bool mayJoinAt(const IslandMap& islands, std::size_t index, std::uint8_t island) {
    const GridTables& grid = gridTables();
    if (!grid.landArea[index] || islands.islandAtIndex(index) != IslandMap::kSea) return false;
    for (std::uint8_t next : grid.neighbours[index]) {
        if (next == kOffGrid) continue;
        const std::uint8_t other = islands.islandAtIndex(next);
        if (other != IslandMap::kSea && other != island) return false;
    }
    return true;
}

bool mayJoin(const IslandMap& islands, HexCoord cell, std::uint8_t island) {
    const std::optional<std::size_t> index = IslandMap::indexOf(cell);
    return index && mayJoinAt(islands, *index, island);  // a cell off the grid is outside the land area
}

// Adds one cell next to island k, drawn among the candidates in (q, r) order; false when none can join.
// Each neighbouring cell is judged once, however many cells of the island it touches.
bool growthStep(IslandMap& islands, std::uint8_t island, Pcg32& rng) {
    const GridTables& grid = gridTables();
    std::array<std::uint64_t, (kCells + 63) / 64> judged{};
    std::array<std::uint64_t, (kCells + 63) / 64> joinable{};
    std::uint32_t count = 0;
    for (std::size_t index = 0; index < kCells; ++index) {
        if (islands.islandAtIndex(index) != island) continue;
        for (std::uint8_t next : grid.neighbours[index]) {
            if (next == kOffGrid) continue;
            const std::size_t place = grid.placeOf[next];
            const std::uint64_t bit = std::uint64_t{1} << (place % 64);
            if (judged[place / 64] & bit) continue;
            judged[place / 64] |= bit;
            if (!mayJoinAt(islands, next, island)) continue;
            joinable[place / 64] |= bit;
            ++count;
        }
    }
    if (count == 0) return false;
    std::uint32_t pick = rng.below(count);
    for (std::size_t word = 0; word < joinable.size(); ++word) {
        const auto inWord = static_cast<std::uint32_t>(std::popcount(joinable[word]));
        if (pick >= inWord) {
            pick -= inWord;
            continue;
        }
        std::uint64_t rest = joinable[word];
        for (; pick > 0; --pick) rest &= rest - 1;
        islands.add(cellOfIndex(grid.indexAt[word * 64 + static_cast<std::size_t>(std::countr_zero(rest))]), island);
        return true;
    }
    return false;
}

bool placeSmallIsland(IslandMap& islands, std::uint8_t island, Pcg32& rng) {
    for (int attempt = 0; attempt < kTriesPerSmallIsland; ++attempt) {
        const IslandMap saved = islands;
        // All three draws happen on every try, whether or not the seed cell can be used.
        const auto row = static_cast<std::int32_t>(rng.below(6)) + 1;
        const auto column = static_cast<std::int32_t>(rng.below(9)) + 1;
        const std::uint32_t sizeDraw = rng.next();
        const HexCoord seed = cellAt(row, column);
        if (!mayJoin(islands, seed, island)) continue;
        islands.add(seed, island);
        const std::size_t target = 3 + sizeDraw % 2;
        bool grown = true;
        while (grown && islands.sizeOf(island) < target) grown = growthStep(islands, island, rng);
        if (grown) return true;
        islands = saved;
    }
    return false;
}

std::optional<IslandMap> growIslands(Pcg32& rng, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        IslandMap islands;
        const auto row = static_cast<std::int32_t>(3 + rng.next() % 2);
        islands.add(cellAt(row, 3), kMainIsland);
        bool placed = true;
        for (std::size_t size = 1; placed && size < kMainIslandSize; ++size)
            placed = growthStep(islands, kMainIsland, rng);
        for (std::uint8_t island = 1; placed && island <= kSmallIslands; ++island)
            placed = placeSmallIsland(islands, island, rng);
        if (placed) return islands;
    }
    return std::nullopt;
}

std::vector<Terrain> smallTerrains(std::size_t cells) {
    static constexpr std::array<Terrain, 5> kCycle{Terrain::Mountains, Terrain::Hills, Terrain::Fields,
                                                   Terrain::Forest, Terrain::Pasture};
    std::vector<Terrain> terrains{Terrain::Gold, Terrain::Gold};
    for (std::size_t i = 0; terrains.size() < cells; ++i) terrains.push_back(kCycle[i % kCycle.size()]);
    return terrains;
}

}  // namespace

BoardSpec archipelagoBoard(Pcg32& rng) { return archipelagoBoardWithin(rng, kAttempts); }

BoardSpec archipelagoBoardWithin(Pcg32& rng, int attempts) {
    // The fallback continues on the generator as the failed attempts left it.
    const std::optional<IslandMap> grown = growIslands(rng, attempts);
    if (!grown) return tolvaneBoard(rng);
    const IslandMap& islands = *grown;

    std::vector<Terrain> mainTerrains{Terrain::Desert,  Terrain::Forest, Terrain::Forest,    Terrain::Forest,
                                      Terrain::Pasture, Terrain::Pasture, Terrain::Pasture,  Terrain::Fields,
                                      Terrain::Fields,  Terrain::Fields, Terrain::Hills,     Terrain::Hills,
                                      Terrain::Mountains, Terrain::Mountains};
    std::vector<Terrain> small = smallTerrains(islands.size() - islands.sizeOf(kMainIsland));
    rng.shuffle(mainTerrains);
    rng.shuffle(small);

    BoardSpec spec;
    spec.hexes.reserve(static_cast<std::size_t>(kRows * kColumns));
    for (std::int32_t row = 0; row < kRows; ++row) {
        for (std::int32_t column = 0; column < kColumns; ++column) {
            const HexCoord cell = cellAt(row, column);
            Terrain terrain = Terrain::Sea;
            const std::uint8_t island = islands.islandAt(cell);
            const bool land = island != IslandMap::kSea;
            std::vector<Terrain>& source = land && island == kMainIsland ? mainTerrains : small;
            if (land && !source.empty()) {
                terrain = source.back();
                source.pop_back();
            }
            spec.hexes.push_back({cell.q, cell.r, terrain, 0});
        }
    }

    placeSeaNumbers(spec, rng);
    std::vector<PortType> types = seaPortTypes(rng, 7);
    const std::vector<std::vector<HexCoord>> groups = landGroups(spec);
    if (groups.empty()) return spec;
    const std::vector<PortSpec> walk = perimeterSides(groups.front());
    for (std::size_t i = 0; i < 7 && !walk.empty() && !types.empty(); ++i) {
        PortSpec port = walk[i * walk.size() / 7];
        port.type = types.back();
        types.pop_back();
        spec.ports.push_back(port);
    }
    return spec;
}

}  // namespace pelmora::engine
