// Island growth on the archipelago grid, the terrain fill and the harbours of the main island. Every draw
// comes from the board stream in a fixed order: attempts, main then small terrain shuffle, numbers, harbours.
#include "engine/archipelago.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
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

// Cell -> island number (0 main, 1..4 small); a cell in the map is land.
using IslandMap = std::map<HexCoord, std::uint8_t>;

HexCoord cellAt(std::int32_t row, std::int32_t column) { return {column - row / 2, row}; }

// Rows 1..6, offset columns 1..9: the rim of the grid always stays Sea.
bool inLandArea(HexCoord cell) {
    const std::int32_t column = cell.q + cell.r / 2;
    return cell.r >= 1 && cell.r <= kRows - 2 && column >= 1 && column <= kColumns - 2;
}

HexCoord neighbourOf(HexCoord cell, const std::array<std::int32_t, 2>& direction) {
    return {cell.q + direction[0], cell.r + direction[1]};
}

// A cell may join island k when it is free land area and touches no land of another island.
bool mayJoin(const IslandMap& islands, HexCoord cell, std::uint8_t island) {
    if (!inLandArea(cell) || islands.count(cell) != 0) return false;
    for (const auto& direction : kHexDirections) {
        auto found = islands.find(neighbourOf(cell, direction));
        if (found != islands.end() && found->second != island) return false;
    }
    return true;
}

// Adds one cell next to island k, drawn among the candidates in (q, r) order; false when none can join.
bool growthStep(IslandMap& islands, std::uint8_t island, Pcg32& rng) {
    std::vector<HexCoord> candidates;
    for (const auto& [cell, owner] : islands) {
        if (owner != island) continue;
        for (const auto& direction : kHexDirections) {
            const HexCoord next = neighbourOf(cell, direction);
            if (mayJoin(islands, next, island)) candidates.push_back(next);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (candidates.empty()) return false;
    const std::uint32_t pick = rng.below(static_cast<std::uint32_t>(candidates.size()));
    islands.emplace(candidates[pick], island);
    return true;
}

std::size_t islandSize(const IslandMap& islands, std::uint8_t island) {
    return static_cast<std::size_t>(std::count_if(islands.begin(), islands.end(),
                                                  [island](const auto& entry) { return entry.second == island; }));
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
        islands.emplace(seed, island);
        const std::size_t target = 3 + sizeDraw % 2;
        bool grown = true;
        while (grown && islandSize(islands, island) < target) grown = growthStep(islands, island, rng);
        if (grown) return true;
        islands = saved;
    }
    return false;
}

std::optional<IslandMap> growIslands(Pcg32& rng, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        IslandMap islands;
        const auto row = static_cast<std::int32_t>(3 + rng.next() % 2);
        islands.emplace(cellAt(row, 3), kMainIsland);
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
    std::vector<Terrain> small = smallTerrains(islands.size() - islandSize(islands, kMainIsland));
    rng.shuffle(mainTerrains);
    rng.shuffle(small);

    BoardSpec spec;
    spec.hexes.reserve(static_cast<std::size_t>(kRows * kColumns));
    for (std::int32_t row = 0; row < kRows; ++row) {
        for (std::int32_t column = 0; column < kColumns; ++column) {
            const HexCoord cell = cellAt(row, column);
            Terrain terrain = Terrain::Sea;
            auto found = islands.find(cell);
            const bool land = found != islands.end();
            std::vector<Terrain>& source = land && found->second == kMainIsland ? mainTerrains : small;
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
