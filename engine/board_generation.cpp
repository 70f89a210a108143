// Shapes, piece lists, harbour sites and the shuffled and fixed layouts of the base game. The order of the
// piece lists and of the draws fixes the board of a seed, so neither may change.
#include "engine/board_generation.hpp"

#include <algorithm>
#include <cstdlib>

namespace pelmora::engine {

namespace {

// Builds board specs from a shape, a terrain list, number tokens and harbour sites, either
// shuffled by a generator or read from fixed tables. The two layout functions bundle the lists,
// and randomLayout takes the bundle by value, shuffles it in place and deals it out. Lists are
// matched by index alone, so the order in which the shape and site functions return their entries
// decides which place gets which piece. A caller's generator is the only state changed outside a
// call, and how far it moves depends on how many number tries the board needed.
struct Layout {
    std::vector<HexCoord> shape;
    std::vector<Terrain> terrains;
    std::vector<std::int32_t> numbers;
    std::vector<PortType> portTypes;
    std::vector<PortSpec> portSites;
};

// No count may be negative: the cast to size_t would turn -1 into a huge length.
std::vector<Terrain> terrainList(int forest, int pasture, int fields, int hills, int mountains, int desert) {
    std::vector<Terrain> list;
    list.insert(list.end(), static_cast<std::size_t>(forest), Terrain::Forest);
    list.insert(list.end(), static_cast<std::size_t>(pasture), Terrain::Pasture);
    list.insert(list.end(), static_cast<std::size_t>(fields), Terrain::Fields);
    list.insert(list.end(), static_cast<std::size_t>(hills), Terrain::Hills);
    list.insert(list.end(), static_cast<std::size_t>(mountains), Terrain::Mountains);
    list.insert(list.end(), static_cast<std::size_t>(desert), Terrain::Desert);
    return list;
}

bool isRed(std::int32_t number) { return number == 6 || number == 8; }

BoardSpec randomLayout(Layout layout, Pcg32& rng) {
    rng.shuffle(layout.terrains);

    BoardSpec spec;
    const std::size_t count = std::min(layout.shape.size(), layout.terrains.size());
    spec.hexes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        spec.hexes.push_back({layout.shape[i].q, layout.shape[i].r, layout.terrains[i], 0});

    // Each try shuffles the order the previous try left. Resetting the list to its sorted start
    // here would change the board of a seed that needs more than one try.
    for (int attempt = 0; attempt < kNumberPlacementTries; ++attempt) {
        rng.shuffle(layout.numbers);
        std::size_t next = 0;
        for (HexSpec& hex : spec.hexes) {
            // A desert takes no token and leaves next where it is. Should the tokens run out
            // first, the remaining hexes get 0 and nothing is read past the end.
            if (hex.terrain == Terrain::Desert || next >= layout.numbers.size()) {
                hex.number = 0;
            } else {
                hex.number = layout.numbers[next++];
            }
        }
        if (!hasAdjacentRedNumbers(spec.hexes)) break;
    }

    // This shuffle starts from wherever the last number try left the generator, so a change to the
    // red-number test can move the harbour types too.
    rng.shuffle(layout.portTypes);
    const std::size_t ports = std::min(layout.portSites.size(), layout.portTypes.size());
    for (std::size_t i = 0; i < ports; ++i) {
        PortSpec port = layout.portSites[i];
        port.type = layout.portTypes[i];
        spec.ports.push_back(port);
    }
    return spec;
}

Layout standardLayout() {
    // The counts add up to the 19 hexes of the shape; without the one desert they leave 18, one
    // for each standard token.
    return {standardShape(), terrainList(4, 4, 4, 3, 3, 1),
            std::vector<std::int32_t>(kStandardNumbers.begin(), kStandardNumbers.end()), standardPortTypes(),
            standardPortSites()};
}

Layout largeLayout() {
    std::vector<PortType> types = standardPortTypes();
    // The two extra harbours make 11, one for each large site. They must stay behind the standard
    // nine, as the shuffle starts from this order.
    types.push_back(PortType::Generic);
    types.push_back(PortType::Wool);
    return {largeShape(), terrainList(6, 6, 6, 5, 5, 2),
            {2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12},
            std::move(types), largePortSites()};
}

}  // namespace

std::vector<HexCoord> standardShape() {
    std::vector<HexCoord> shape;
    // The bounds keep q, r and q + r within -2..2. Row -2 runs over q 0..2, row 0 over -2..2 and
    // row 2 over -2..0, so the rows hold 3 + 4 + 5 + 4 + 3 = 19 hexes.
    for (std::int32_t r = -2; r <= 2; ++r)
        for (std::int32_t q = std::max(-2, -r - 2); q <= std::min(2, 2 - r); ++q) shape.push_back({q, r});
    return shape;
}

std::vector<HexCoord> largeShape() {
    std::vector<HexCoord> shape;
    for (std::int32_t r = -3; r <= 3; ++r) {
        // Above the middle each row starts one further right, q = 1 for r = -3; from r = 0 down
        // the start stays at -2 and only the length shrinks.
        const std::int32_t start = r < 0 ? -r - 2 : -2;
        for (std::int32_t i = 0; i < 6 - std::abs(r); ++i) shape.push_back({start + i, r});
    }
    return shape;
}

std::vector<PortType> standardPortTypes() {
    return {PortType::Generic, PortType::Generic, PortType::Generic, PortType::Generic, PortType::Brick,
            PortType::Lumber,  PortType::Wool,    PortType::Grain,   PortType::Ore};
}

std::vector<PortSpec> standardPortSites() {
    const std::vector<PortSpec> walk = perimeterSides(standardShape());
    // Starting at entry 0; the ninth step is never reached since only nine sites are taken.
    constexpr std::array<std::size_t, 9> kSteps{3, 3, 4, 3, 3, 4, 3, 3, 4};
    std::vector<PortSpec> sites;
    // The steps lead to entries 0, 3, 6, 10, 13, 16, 20, 23 and 26 of the 30 outer sides.
    std::size_t position = 0;
    for (std::size_t step : kSteps) {
        if (position >= walk.size()) break;
        sites.push_back(walk[position]);
        position += step;
    }
    return sites;
}

std::vector<PortSpec> largePortSites() {
    const std::vector<PortSpec> walk = perimeterSides(largeShape());
    std::vector<PortSpec> sites;
    if (walk.empty()) return sites;
    // Multiplying before dividing spreads the rounding: 38 sides give entries 0, 3, 6, 10, 13, 17,
    // 20, 24, 27, 31 and 34. Dividing first would give a step of 3 and end at 30.
    for (std::size_t i = 0; i < 11; ++i) sites.push_back(walk[i * walk.size() / 11]);
    return sites;
}

bool hasAdjacentRedNumbers(const std::vector<HexSpec>& hexes) {
    for (std::size_t i = 0; i < hexes.size(); ++i) {
        if (!isRed(hexes[i].number)) continue;
        for (std::size_t j = i + 1; j < hexes.size(); ++j) {
            if (!isRed(hexes[j].number)) continue;
            // 64-bit differences: coordinates from a custom board may lie anywhere in the i32 range.
            const std::int64_t dq = std::int64_t{hexes[j].q} - hexes[i].q;
            const std::int64_t dr = std::int64_t{hexes[j].r} - hexes[i].r;
            for (const auto& direction : kHexDirections)
                if (dq == direction[0] && dr == direction[1]) return true;
        }
    }
    return false;
}

BoardSpec beginnerBoard() {
    struct Fixed {
        Terrain terrain;
        std::int32_t number;
    };
    // Entries follow the row order of standardShape, so entry 9, the desert, lands on the centre
    // hex (0, 0).
    static constexpr std::array<Fixed, 19> kLayout{{
        {Terrain::Mountains, 10}, {Terrain::Pasture, 2},  {Terrain::Forest, 9},     {Terrain::Fields, 12},
        {Terrain::Hills, 6},      {Terrain::Pasture, 4},  {Terrain::Hills, 10},     {Terrain::Fields, 9},
        {Terrain::Forest, 11},    {Terrain::Desert, 0},   {Terrain::Forest, 3},     {Terrain::Mountains, 8},
        {Terrain::Forest, 8},     {Terrain::Mountains, 3}, {Terrain::Fields, 4},    {Terrain::Pasture, 5},
        {Terrain::Hills, 5},      {Terrain::Fields, 6},   {Terrain::Pasture, 11},
    }};
    static constexpr std::array<PortType, 9> kPortTypes{
        PortType::Generic, PortType::Wool,    PortType::Generic, PortType::Generic, PortType::Brick,
        PortType::Lumber,  PortType::Generic, PortType::Grain,   PortType::Ore,
    };

    BoardSpec spec;
    const std::vector<HexCoord> shape = standardShape();
    for (std::size_t i = 0; i < shape.size() && i < kLayout.size(); ++i)
        spec.hexes.push_back({shape[i].q, shape[i].r, kLayout[i].terrain, kLayout[i].number});
    const std::vector<PortSpec> sites = standardPortSites();
    for (std::size_t i = 0; i < sites.size() && i < kPortTypes.size(); ++i) {
        PortSpec port = sites[i];
        port.type = kPortTypes[i];
        spec.ports.push_back(port);
    }
    return spec;
}

BoardSpec randomStandardBoard(Pcg32& rng) { return randomLayout(standardLayout(), rng); }

BoardSpec randomLargeBoard(Pcg32& rng) { return randomLayout(largeLayout(), rng); }

BoardSpec fixedLargeBoard() {
    // A generator built afresh in each call keeps this board independent of earlier draws and
    // leaves the game's own generator where it was.
    Pcg32 rng(5656, 56);
    return randomLargeBoard(rng);
}

}  // namespace pelmora::engine
