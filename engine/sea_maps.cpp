// The text-map parser, sea number placement, sea harbour types, land grouping and the two fixed sea maps.
// Draw order on the board stream: number placement, then the harbour-type shuffle.
#include "engine/sea_maps.hpp"

#include <algorithm>

#include "engine/archipelago.hpp"
#include "engine/board_generation.hpp"

namespace pelmora::engine {

namespace {

HexCoord neighbourOf(HexCoord hex, const std::array<std::int32_t, 2>& direction) {
    return {hex.q + direction[0], hex.r + direction[1]};
}

bool isRed(std::int32_t number) { return number == 6 || number == 8; }

bool terrainOfLetter(char letter, Terrain& terrain) {
    switch (letter) {
        case 'D': terrain = Terrain::Desert; return true;
        case 'H': terrain = Terrain::Hills; return true;
        case 'F': terrain = Terrain::Forest; return true;
        case 'P': terrain = Terrain::Pasture; return true;
        case 'C': terrain = Terrain::Fields; return true;
        case 'M': terrain = Terrain::Mountains; return true;
        case '~': terrain = Terrain::Sea; return true;
        case 'G': terrain = Terrain::Gold; return true;
        default: return false;
    }
}

// Harbours on the given walk entries, each taking the type at the end of `types`.
void placeHarbours(BoardSpec& spec, const std::vector<PortSpec>& walk, const std::vector<std::size_t>& entries,
                   std::vector<PortType>& types) {
    for (std::size_t entry : entries) {
        if (types.empty()) return;
        if (entry >= walk.size()) continue;
        PortSpec port = walk[entry];
        port.type = types.back();
        types.pop_back();
        spec.ports.push_back(port);
    }
}

// `count` harbours spread evenly over the perimeter of the largest land group.
void harboursOnMainIsland(BoardSpec& spec, std::vector<PortType>& types, std::size_t count) {
    const std::vector<std::vector<HexCoord>> groups = landGroups(spec);
    if (groups.empty()) return;
    const std::vector<PortSpec> walk = perimeterSides(groups.front());
    if (walk.empty()) return;
    std::vector<std::size_t> entries;
    for (std::size_t i = 0; i < count; ++i) entries.push_back(i * walk.size() / count);
    placeHarbours(spec, walk, entries, types);
}

}  // namespace

const std::vector<std::string_view>& tolvaneMap() {
    static const std::vector<std::string_view> kRows{
        "~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~",
        " ~ ~ F P C ~ ~ ~ M G ~",
        "~ H M F P ~ ~ ~ ~ C ~",
        " ~ C P D H F ~ ~ ~ ~ ~",
        "~ F C H M P ~ ~ G F ~",
        " ~ ~ P F C ~ ~ ~ H P ~",
        "~ ~ ~ ~ ~ ~ ~ G M ~ ~",
        " ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~",
    };
    return kRows;
}

const std::vector<std::string_view>& brisquelMap() {
    static const std::vector<std::string_view> kRows{
        "~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~",
        " ~ F P H ~ ~ ~ C M F ~",
        "~ C M G P ~ ~ H P D ~",
        " ~ F H C ~ ~ ~ F C ~ ~",
        "~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~",
        " ~ P M F ~ ~ ~ H C P ~",
        "~ H C P F ~ ~ M G F ~",
        " ~ F D M ~ ~ ~ P C H ~",
        "~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~",
    };
    return kRows;
}

std::vector<HexSpec> parseTextMap(const std::vector<std::string_view>& rows) {
    std::vector<HexSpec> hexes;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto r = static_cast<std::int32_t>(row);
        std::int32_t column = 0;
        for (char letter : rows[row]) {
            if (letter == ' ') continue;
            Terrain terrain = Terrain::Desert;
            if (terrainOfLetter(letter, terrain)) hexes.push_back({column - r / 2, r, terrain, 0});
            ++column;
        }
    }
    return hexes;
}

void placeSeaNumbers(BoardSpec& spec, Pcg32& rng) {
    std::vector<std::size_t> producing;
    for (std::size_t i = 0; i < spec.hexes.size(); ++i)
        if (isProducingTerrain(spec.hexes[i].terrain)) producing.push_back(i);
    if (producing.empty()) return;

    std::vector<std::int32_t> numbers(producing.size());
    for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = kStandardNumbers[k % kStandardNumbers.size()];

    // Neighbours of each producing hex (the first hex on a coordinate when a custom board spec repeats
    // one), found once instead of on every try: those that take a number, by their place in `producing`,
    // so that a try tests the shuffled numbers before any is written, and whether one that keeps its
    // number is red. A spec larger than a board may be is not searched for neighbours.
    std::vector<std::vector<std::size_t>> neighbours(producing.size());
    std::vector<std::uint8_t> redBeside(producing.size(), 0);
    if (spec.hexes.size() <= Board::kMaxHexes) {
        CoordIndex indexOf;
        indexOf.reset(spec.hexes.size());
        for (std::size_t i = 0; i < spec.hexes.size(); ++i)
            indexOf.insert(spec.hexes[i].q, spec.hexes[i].r, static_cast<std::uint16_t>(i));
        std::vector<std::size_t> placeOf(spec.hexes.size(), producing.size());
        for (std::size_t p = 0; p < producing.size(); ++p) placeOf[producing[p]] = p;
        for (std::size_t p = 0; p < producing.size(); ++p) {
            const HexCoord hex{spec.hexes[producing[p]].q, spec.hexes[producing[p]].r};
            for (const auto& direction : kHexDirections) {
                const HexCoord next = neighbourOf(hex, direction);
                const auto found = indexOf.find(next.q, next.r);
                if (!found) continue;
                if (placeOf[*found] < producing.size()) neighbours[p].push_back(placeOf[*found]);
                else if (isRed(spec.hexes[*found].number)) redBeside[p] = 1;
            }
        }
    }

    for (int attempt = 0; attempt < kNumberPlacementTries; ++attempt) {
        if (numbers.size() >= 2) rng.shuffle(numbers);
        bool redsApart = true;
        for (std::size_t p = 0; p < producing.size() && redsApart; ++p) {
            if (!isRed(numbers[p])) continue;
            if (redBeside[p]) redsApart = false;
            for (std::size_t neighbour : neighbours[p])
                if (isRed(numbers[neighbour])) redsApart = false;
        }
        if (redsApart) break;
    }
    // The last try stands, also when none kept the reds apart.
    for (std::size_t p = 0; p < producing.size(); ++p) spec.hexes[producing[p]].number = numbers[p];
}

std::vector<PortType> seaPortTypes(Pcg32& rng, std::size_t count) {
    std::vector<PortType> types{PortType::Brick, PortType::Lumber, PortType::Wool, PortType::Grain, PortType::Ore,
                                PortType::Generic};
    while (types.size() < count) types.push_back(PortType::Generic);
    rng.shuffle(types);
    return types;
}

std::vector<std::vector<HexCoord>> landGroups(const BoardSpec& spec) {
    // One place per coordinate, land when any hex on it is land; a spec larger than a board may be has
    // no groups.
    if (spec.hexes.size() > Board::kMaxHexes) return {};
    CoordIndex placeOf;
    placeOf.reset(spec.hexes.size());
    std::vector<std::uint8_t> land;
    std::vector<std::uint16_t> hexPlace(spec.hexes.size());
    for (std::size_t i = 0; i < spec.hexes.size(); ++i) {
        const HexSpec& hex = spec.hexes[i];
        const auto [place, added] = placeOf.insert(hex.q, hex.r, static_cast<std::uint16_t>(land.size()));
        if (added) land.push_back(0);
        if (hex.terrain != Terrain::Sea) land[place] = 1;
        hexPlace[i] = place;
    }

    std::vector<std::vector<HexCoord>> groups;
    std::vector<std::uint8_t> visited(land.size(), 0);
    std::vector<HexCoord> stack;
    for (std::size_t i = 0; i < spec.hexes.size(); ++i) {
        const std::uint16_t first = hexPlace[i];
        if (!land[first] || visited[first]) continue;
        std::vector<HexCoord> group;
        stack.assign(1, HexCoord{spec.hexes[i].q, spec.hexes[i].r});
        visited[first] = 1;
        while (!stack.empty()) {
            const HexCoord current = stack.back();
            stack.pop_back();
            group.push_back(current);
            for (const auto& direction : kHexDirections) {
                const HexCoord next = neighbourOf(current, direction);
                const auto place = placeOf.find(next.q, next.r);
                if (!place || !land[*place] || visited[*place]) continue;
                visited[*place] = 1;
                stack.push_back(next);
            }
        }
        groups.push_back(std::move(group));
    }
    // Stable, so that groups of equal size keep their discovery order on every standard library.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& left, const auto& right) { return left.size() > right.size(); });
    return groups;
}

BoardSpec tolvaneBoard(Pcg32& rng) {
    BoardSpec spec;
    spec.hexes = parseTextMap(tolvaneMap());
    placeSeaNumbers(spec, rng);
    std::vector<PortType> types = seaPortTypes(rng, 9);
    harboursOnMainIsland(spec, types, 9);
    return spec;
}

BoardSpec brisquelBoard(Pcg32& rng) {
    BoardSpec spec;
    spec.hexes = parseTextMap(brisquelMap());
    placeSeaNumbers(spec, rng);
    std::vector<PortType> types = seaPortTypes(rng, 8);
    // Two harbours per island, on opposite halves of its coast, largest island first.
    for (const std::vector<HexCoord>& group : landGroups(spec)) {
        if (types.empty()) break;
        const std::vector<PortSpec> walk = perimeterSides(group);
        if (walk.empty()) continue;
        placeHarbours(spec, walk, {0, walk.size() / 2}, types);
    }
    return spec;
}

BoardSpec seaBoard(BoardKind kind, Pcg32& rng) {
    switch (kind) {
        case BoardKind::Brisquel: return brisquelBoard(rng);
        case BoardKind::Archipelago: return archipelagoBoard(rng);
        default: return tolvaneBoard(rng);
    }
}

}  // namespace pelmora::engine
