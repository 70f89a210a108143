// Board::build against a plain reference build over many random board layouts up to the 2,000-hex limit:
// the same verdict, and on success the same hexes, vertices, edges, harbours and islands, in the same
// order and numbering. The reference finds every corner and side by its key in ordered maps, the slow way
// the numbering is defined; the real build must agree with it on every board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/board.hpp"

namespace pelmora::engine {
namespace {

// Compares Board::build with a slow build based on ordered maps, over random specs from a fixed
// seed. For each round and size, randomSpec makes a layout, sometimes with a fault; referenceBuild
// returns an error or a ReferenceBoard; and the test requires the same verdict from the real
// build. When both succeed, expectSameBoard compares the lists entry by entry, so numbering counts
// as well as content. Hexes keep their list order, while vertices and edges are numbered as they
// are first met, going through hexes and then corners or sides. Coordinates wrap around at the
// 32-bit limits throughout.
struct ReferenceBoard {
    std::vector<HexSpec> hexes;
    std::vector<PortSpec> ports;
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint16_t> hexIndex;
    std::map<std::tuple<std::int32_t, std::int32_t, std::uint8_t>, std::uint16_t> vertexIndex;
    std::vector<Board::Vertex> vertices;
    std::vector<Board::Edge> edges;
    std::vector<std::array<std::uint16_t, 6>> hexVertices;
    std::vector<std::array<std::uint16_t, 6>> hexEdges;
    std::vector<Board::Harbour> harbours;
    std::vector<std::uint16_t> portVertices;
    std::vector<std::uint8_t> hexIsland;
    std::int32_t islandCount = 0;
    std::uint8_t largestIsland = 255;
};

// Going through the unsigned type keeps the low 32 bits, so 2147483648 becomes -2147483648.
std::int32_t wrapped(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// The sum is made in 64 bits because adding 1 to the largest 32-bit value would overflow a signed
// int. The result then wraps to the far end of the range.
std::pair<std::int32_t, std::int32_t> neighbour(std::int32_t q, std::int32_t r, int direction) {
    return {wrapped(std::int64_t{q} + kHexDirections[static_cast<std::size_t>(direction)][0]),
            wrapped(std::int64_t{r} + kHexDirections[static_cast<std::size_t>(direction)][1])};
}

// A producing hex needs 2..12 without 7; other terrain must carry exactly 0.
bool allowed(Terrain terrain, std::int32_t number) {
    if (isProducingTerrain(terrain)) return number >= 2 && number <= 12 && number != 7;
    return number == 0;
}

// The first fault met decides the verdict, so the order of the checks is part of what is compared.
// Size comes first, then each hex in list order, then the need for land, and the harbours last.
// The size check also keeps the hex indexes within 16 bits.
std::variant<BoardError, ReferenceBoard> referenceBuild(BoardSpec spec) {
    if (spec.hexes.empty()) return BoardError::Empty;
    if (spec.hexes.size() > Board::kMaxHexes) return BoardError::TooLarge;
    ReferenceBoard b;
    for (std::size_t i = 0; i < spec.hexes.size(); ++i) {
        const HexSpec& hex = spec.hexes[i];
        // For a single hex the duplicate check comes before the number check, yet a bad number on
        // an earlier hex still wins over a later duplicate.
        if (!b.hexIndex.emplace(std::pair{hex.q, hex.r}, static_cast<std::uint16_t>(i)).second)
            return BoardError::DuplicateHex;
        if (!allowed(hex.terrain, hex.number)) return BoardError::InvalidNumber;
    }
    // All numbers have passed the check by now, so a number other than 0 means a producing hex. A
    // board of deserts and sea alone is refused here.
    if (std::none_of(spec.hexes.begin(), spec.hexes.end(), [](const HexSpec& hex) { return hex.number != 0; }))
        return BoardError::NoLand;
    b.hexes = spec.hexes;
    const std::size_t n = b.hexes.size();
    b.hexVertices.resize(n);
    b.hexEdges.resize(n);
    for (std::size_t h = 0; h < n; ++h) {
        for (int corner = 0; corner < 6; ++corner) {
            // Hexes that meet at a corner compute the same key for it, so the map gives them one
            // shared vertex. The index proposed here is used only if the key is new.
            const Board::VertexKey key = cornerKey(b.hexes[h].q, b.hexes[h].r, corner);
            auto [it, added] = b.vertexIndex.emplace(std::tuple{key.x, key.y, key.kind},
                                                     static_cast<std::uint16_t>(b.vertices.size()));
            if (added) {
                Board::Vertex vertex;
                vertex.x = key.x;
                vertex.y = key.y;
                vertex.kind = key.kind;
                b.vertices.push_back(vertex);
            }
            Board::Vertex& vertex = b.vertices[it->second];
            // The outer loop goes up through the hexes, so the hex list of a vertex is in
            // ascending order.
            vertex.hexes[vertex.hexCount++] = static_cast<std::uint16_t>(h);
            if (b.hexes[h].terrain != Terrain::Sea) vertex.touchesLand = true;
            b.hexVertices[h][static_cast<std::size_t>(corner)] = it->second;
        }
    }
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint16_t> edgeIndex;
    for (std::size_t h = 0; h < n; ++h) {
        for (int side = 0; side < 6; ++side) {
            const std::uint16_t first = b.hexVertices[h][static_cast<std::size_t>(side)];
            // Side s runs from corner s to corner s + 1; the remainder closes side 5 back to
            // corner 0.
            const std::uint16_t second = b.hexVertices[h][static_cast<std::size_t>((side + 1) % 6)];
            // Two hexes sharing a side pass its ends in opposite order. Putting the smaller index
            // first gives both the same key.
            const auto key = std::pair{std::min(first, second), std::max(first, second)};
            auto [it, added] = edgeIndex.emplace(key, static_cast<std::uint16_t>(b.edges.size()));
            if (added) {
                Board::Edge edge;
                edge.a = key.first;
                edge.b = key.second;
                b.edges.push_back(edge);
                // Both ends are linked only when the edge is new; doing it for each hex would
                // count a shared edge twice in the degree. The first pair serves the smaller end,
                // the second the larger.
                for (auto [end, other] : {key, std::pair{key.second, key.first}}) {
                    Board::Vertex& vertex = b.vertices[end];
                    vertex.edges[vertex.degree] = it->second;
                    vertex.neighbours[vertex.degree] = other;
                    ++vertex.degree;
                }
            }
            Board::Edge& edge = b.edges[it->second];
            edge.hexes[edge.hexCount++] = static_cast<std::uint16_t>(h);
            // Only a real sea hex sets touchesSea. A land side on the rim, with no hex across, has
            // hexCount 1 and leaves the flag false.
            if (b.hexes[h].terrain != Terrain::Sea) edge.touchesLand = true;
            else edge.touchesSea = true;
            b.hexEdges[h][static_cast<std::size_t>(side)] = it->second;
        }
    }
    // 255 means no island, and sea hexes keep it.
    b.hexIsland.assign(n, 255);
    std::vector<std::int32_t> sizes;
    // Island numbers fit a byte beside the 255 marker, so they run from 0 to 254 and land found
    // after that keeps 255. Numbers follow the lowest hex index of each island.
    for (std::size_t h = 0; h < n && b.islandCount < 255; ++h) {
        if (b.hexes[h].terrain == Terrain::Sea || b.hexIsland[h] != 255) continue;
        const auto island = static_cast<std::uint8_t>(b.islandCount++);
        std::int32_t size = 0;
        b.hexIsland[h] = island;
        std::vector<std::uint16_t> stack{static_cast<std::uint16_t>(h)};
        while (!stack.empty()) {
            const std::uint16_t current = stack.back();
            stack.pop_back();
            ++size;
            for (int direction = 0; direction < 6; ++direction) {
                auto found = b.hexIndex.find(neighbour(b.hexes[current].q, b.hexes[current].r, direction));
                if (found == b.hexIndex.end()) continue;
                if (b.hexes[found->second].terrain == Terrain::Sea || b.hexIsland[found->second] != 255) continue;
                // Marking a hex when it is pushed, not when it is popped, keeps it from being
                // stacked and counted twice.
                b.hexIsland[found->second] = island;
                stack.push_back(found->second);
            }
        }
        sizes.push_back(size);
    }
    // The strict comparison keeps the first of equal islands: sizes 3, 5, 5 give island 1. The
    // test for 255 comes first, as that value must not be used as an index.
    for (std::size_t island = 0; island < sizes.size(); ++island)
        if (b.largestIsland == 255 || sizes[island] > sizes[b.largestIsland])
            b.largestIsland = static_cast<std::uint8_t>(island);
    std::set<std::uint16_t> taken;
    for (const PortSpec& port : spec.ports) {
        auto hex = b.hexIndex.find({port.q, port.r});
        // The range of the side has to be checked before it is used as an index for the direction
        // and the edge below.
        if (hex == b.hexIndex.end() || port.side < 0 || port.side > 5) return BoardError::UnknownPortHex;
        if (b.hexes[hex->second].terrain == Terrain::Sea) return BoardError::PortNotCoastal;
        // A side with no hex across counts as coastal; only land across refuses the harbour.
        auto facing = b.hexIndex.find(neighbour(port.q, port.r, port.side));
        if (facing != b.hexIndex.end() && b.hexes[facing->second].terrain != Terrain::Sea)
            return BoardError::PortNotCoastal;
        const std::uint16_t edge = b.hexEdges[hex->second][static_cast<std::size_t>(port.side)];
        for (std::uint16_t vertex : {b.edges[edge].a, b.edges[edge].b}) {
            // A vertex may belong to one harbour only, so a repeated harbour and two harbours
            // sharing a corner both fail here. The half-filled board is dropped with the return.
            if (!taken.insert(vertex).second) return BoardError::PortsTooClose;
            b.vertices[vertex].portType = port.type;
            b.vertices[vertex].hasPort = true;
        }
        b.harbours.push_back({edge, port.type});
    }
    // The set is ordered, so the harbour vertices come out ascending and not in harbour order.
    b.portVertices.assign(taken.begin(), taken.end());
    b.ports = spec.ports;
    return b;
}

// A random board layout: a patch of the plane (a disc with holes, scattered islands or a long strip, at
// an offset that may sit at the edge of the 32-bit range), its hexes in shuffled order, random terrains
// with allowed numbers, and harbours mostly on coastal sides; now and then one fault of each kind.
BoardSpec randomSpec(std::mt19937_64& rng, std::size_t target) {
    // Gives 0 to bound - 1; a bound of 0 would divide by zero. The signed result lets the callers
    // subtract from it.
    auto pick = [&](std::uint64_t bound) { return static_cast<std::int64_t>(rng() % bound); };
    const std::int64_t offsets[] = {0, 1000, -77, std::numeric_limits<std::int32_t>::max() - 10,
                                    std::numeric_limits<std::int32_t>::min() + 5};
    // The two axes get separate offsets, so a board can cross the 32-bit limit on one axis, on
    // both or on neither.
    const std::int64_t oq = offsets[pick(5)];
    const std::int64_t orr = offsets[pick(5)];
    const int shape = static_cast<int>(pick(3));
    std::set<std::pair<std::int32_t, std::int32_t>> cells;
    // A disc of radius R holds 3R(R + 1) + 1 cells, and the loop finds the smallest that fits the
    // target: 19 needs radius 2, 20 needs radius 3.
    std::int64_t radius = 1;
    while (3 * radius * (radius + 1) + 1 < static_cast<std::int64_t>(target)) ++radius;
    // Repeated cells and points outside the disc add nothing, so the guard caps the attempts and
    // the loop ends even if the target is not reached.
    for (std::int64_t guard = 0; cells.size() < target && guard < 200000; ++guard) {
        std::int64_t q = 0;
        std::int64_t r = 0;
        if (shape == 0) {  // a disc with holes
            // Sampling reaches one ring beyond the fitting radius, which leaves the holes. For
            // 2,000 hexes the radius is 26, and the disc of radius 27 has 2,269 cells.
            q = pick(2 * radius + 3) - radius - 1;
            r = pick(2 * radius + 3) - radius - 1;
            if (std::abs(q) + std::abs(r) + std::abs(q + r) > 2 * radius + 2) continue;
        } else if (shape == 1) {  // scattered islands of a few hexes
            // The centre is a running number on a grid 97 wide: 120 gives q = 23, r = 1. Each draw
            // then picks one cell of the 3 by 3 block around it.
            const std::int64_t centre = pick(target) * 4;
            q = centre % 97 + pick(3) - 1;
            r = centre / 97 + pick(3) - 1;
        } else {  // a strip three rows high
            // The strip has three times as many cells as hexes wanted, so it too is full of gaps.
            q = pick(target);
            r = pick(3);
        }
        cells.insert({wrapped(oq + q), wrapped(orr + r)});
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> order(cells.begin(), cells.end());
    // The set yields cells sorted by coordinate. Shuffling them separates list order from
    // position, which the numbering must not rely on.
    std::shuffle(order.begin(), order.end(), rng);
    const std::int32_t numbers[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    BoardSpec spec;
    const int seaShare = static_cast<int>(pick(4));  // 0 none, up to three in eight
    for (auto [q, r] : order) {
        Terrain terrain = static_cast<Terrain>(pick(6));
        // Sea is decided first, and only hexes that miss it have the one in twenty chance of gold.
        if (pick(8) < seaShare) terrain = Terrain::Sea;
        else if (pick(20) == 0) terrain = Terrain::Gold;
        const std::int32_t number = isProducingTerrain(terrain) ? numbers[pick(10)] : 0;
        spec.hexes.push_back({q, r, terrain, number});
    }
    // Harbours on sides that share no corner, facing the rim or the sea but for one in thirty.
    std::set<std::tuple<std::int32_t, std::int32_t, std::uint8_t>> corners;
    const std::int64_t portTries = pick(40);
    for (std::int64_t i = 0; i < portTries; ++i) {
        const HexSpec& hex = spec.hexes[static_cast<std::size_t>(pick(spec.hexes.size()))];
        if (hex.terrain == Terrain::Sea) continue;
        const int side = static_cast<int>(pick(6));
        const auto across = neighbour(hex.q, hex.r, side);
        // The quick lookup skips the slow search through the hexes when nothing lies across.
        const bool land = cells.count(across) != 0 &&
                          std::any_of(spec.hexes.begin(), spec.hexes.end(), [&](const HexSpec& other) {
                              return other.q == across.first && other.r == across.second && other.terrain != Terrain::Sea;
                          });
        // One in thirty harbours facing land is kept on purpose, to bring about the PortNotCoastal
        // verdict.
        if (land && pick(30) != 0) continue;
        const Board::VertexKey ends[] = {cornerKey(hex.q, hex.r, side), cornerKey(hex.q, hex.r, (side + 1) % 6)};
        // Corners already used rule the side out, so a PortsTooClose verdict comes from the
        // deliberate repeat further down and not from chance.
        if (corners.count({ends[0].x, ends[0].y, ends[0].kind}) != 0 || corners.count({ends[1].x, ends[1].y, ends[1].kind}) != 0)
            continue;
        for (const Board::VertexKey& end : ends) corners.insert({end.x, end.y, end.kind});
        spec.ports.push_back({hex.q, hex.r, side, static_cast<PortType>(pick(6))});
    }
    // Five of the twelve values spoil the layout, and the other seven leave it as it is.
    switch (pick(12)) {  // one fault now and then
        case 0: spec.hexes.push_back(spec.hexes[static_cast<std::size_t>(pick(spec.hexes.size()))]); break;
        // No terrain may carry a 7, so this is invalid whichever hex is picked.
        case 1: spec.hexes[static_cast<std::size_t>(pick(spec.hexes.size()))].number = 7; break;
        case 2:
            // The side becomes -1 or 6, just outside 0..5. At the front of the list it is met
            // before any other harbour fault.
            spec.ports.insert(spec.ports.begin(), PortSpec{spec.hexes[0].q, spec.hexes[0].r,
                                                           static_cast<std::int32_t>(pick(2)) * 7 - 1, PortType::Generic});
            break;
        case 3: if (!spec.ports.empty()) spec.ports.push_back(spec.ports.front()); break;
        // The numbers are cleared as well; otherwise InvalidNumber would be reported before
        // NoLand.
        case 4: for (HexSpec& hex : spec.hexes) { hex.terrain = Terrain::Sea; hex.number = 0; } break;
        default: break;
    }
    return spec;
}

void expectSameBoard(const ReferenceBoard& want, const Board& got) {
    EXPECT_EQ(got.hexes, want.hexes);
    EXPECT_EQ(got.ports, want.ports);
    EXPECT_EQ(got.vertices, want.vertices);
    EXPECT_EQ(got.edges, want.edges);
    EXPECT_EQ(got.hexVertices, want.hexVertices);
    EXPECT_EQ(got.hexEdges, want.hexEdges);
    EXPECT_EQ(got.harbours, want.harbours);
    EXPECT_EQ(got.portVertices, want.portVertices);
    EXPECT_EQ(got.hexIsland, want.hexIsland);
    EXPECT_EQ(got.islandCount, want.islandCount);
    EXPECT_EQ(got.largestIsland, want.largestIsland);
    // Every key the reference holds is found under the same index, and the indexes hold nothing more.
    EXPECT_EQ(got.hexIndex.size(), want.hexIndex.size());
    // The lookups use ASSERT_EQ, so one bad index ends the comparison instead of repeating the
    // failure for up to thousands of keys.
    for (const auto& [at, index] : want.hexIndex) ASSERT_EQ(got.hexAt(at.first, at.second), index);
    for (const auto& [key, index] : want.vertexIndex)
        ASSERT_EQ(got.vertexAt(std::get<0>(key), std::get<1>(key), std::get<2>(key)), index);
    // Keys next to the board are found only where the reference has them.
    for (const HexSpec& hex : want.hexes) {
        // The neighbour may be on the board or not, so this tests hits and misses, including
        // across the 32-bit wrap.
        const auto next = neighbour(hex.q, hex.r, 1);
        EXPECT_EQ(got.hexAt(next.first, next.second).has_value(), want.hexIndex.count(next) != 0);
        for (std::uint8_t kind = 0; kind < 3; ++kind) {
            const auto far = std::tuple{wrapped(std::int64_t{hex.q} + 2), wrapped(std::int64_t{hex.r} - 1), kind};
            auto found = want.vertexIndex.find(far);
            EXPECT_EQ(got.vertexAt(std::get<0>(far), std::get<1>(far), kind),
                      found == want.vertexIndex.end() ? std::nullopt : std::optional<std::uint16_t>(found->second));
        }
    }
}

TEST(BoardBuildReference, RandomLayoutsUpToTheLimit) {
    // The seed is fixed, but std::shuffle may order elements differently in another standard
    // library, so the boards can differ between platforms.
    std::mt19937_64 rng(20270101);
    // Twelve sizes in twelve rounds make 144 boards. The smallest is 1, so the Empty verdict does
    // not come up.
    const std::size_t sizes[] = {1, 2, 3, 7, 19, 30, 60, 127, 400, 1000, 1999, 2000};
    int built = 0;
    std::set<std::string_view> verdicts;
    for (int round = 0; round < 12; ++round) {
        for (std::size_t target : sizes) {
            BoardSpec spec = randomSpec(rng, target);
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << spec.hexes.size() << " hexes, "
                                            << spec.ports.size() << " ports");
            auto want = referenceBuild(spec);
            auto got = Board::build(spec);
            // The reference decides which branch is taken, and the real build must then agree;
            // there is no board to compare after a refusal.
            if (std::holds_alternative<BoardError>(want)) {
                ASSERT_FALSE(got.hasValue());
                EXPECT_EQ(boardErrorName(got.error()), boardErrorName(std::get<BoardError>(want)));
                verdicts.insert(boardErrorName(got.error()));
                continue;
            }
            ASSERT_TRUE(got.hasValue()) << boardErrorName(got.error());
            expectSameBoard(std::get<ReferenceBoard>(want), **got);
            ++built;
            // This makes sure the limit itself was reached and the generator did not stop short of
            // its target.
            if (target == 2000) {
                ASSERT_EQ((**got).hexCount(), 2000u);
            }
        }
    }
    // Most layouts are valid, so the comparison of built boards is not vacuous, and every refusal
    // past the size checks was met.
    EXPECT_GT(built, 60);
    verdicts.erase("TooLarge");  // a duplicate added to 2,000 hexes
    // The sets must be equal, so a verdict that never came up fails the test just as an unexpected
    // one does.
    EXPECT_EQ(verdicts, (std::set<std::string_view>{"DuplicateHex", "InvalidNumber", "UnknownPortHex",
                                                    "PortNotCoastal", "PortsTooClose", "NoLand"}));
}

}  // namespace
}  // namespace pelmora::engine
