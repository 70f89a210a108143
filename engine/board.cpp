// Board::build (validation, vertex and edge numbering, islands, harbours), the board queries and the
// perimeter walk. Index order is binding: every state table and format refers to these numbers.
#include "engine/board.hpp"

#include <algorithm>
#include <set>

namespace pelmora::engine {

namespace {

constexpr std::array<std::string_view, 8> kBoardErrorNames{
    "Empty", "TooLarge", "DuplicateHex", "InvalidNumber", "UnknownPortHex", "PortNotCoastal", "PortsTooClose",
    "NoLand",
};

bool numberAllowed(Terrain terrain, std::int32_t number) {
    if (isProducingTerrain(terrain)) return number >= 2 && number <= 12 && number != 7;
    return number == 0;
}

// Coordinates come from files and peers: arithmetic on them wraps instead of overflowing, which keeps
// every board of reasonable size exact and an extreme one merely odd.
std::int32_t wrapAdd(std::int32_t value, std::int32_t step) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(step));
}

HexCoord neighbourOf(HexCoord hex, int direction) {
    return {wrapAdd(hex.q, kHexDirections[static_cast<std::size_t>(direction)][0]),
            wrapAdd(hex.r, kHexDirections[static_cast<std::size_t>(direction)][1])};
}

// Fills the neighbours of every hex of a board whose hexes are entered in its hexIndex. A board that
// fits a small rectangle is looked up in a dense grid of it (with an empty border, so every neighbour of
// a hex lies inside); one spread far apart, through the index.
void neighbourTable(const Board& b, std::vector<std::array<std::uint16_t, 6>>& around) {
    const std::size_t hexCount = b.hexes.size();
    std::int64_t minQ = b.hexes[0].q, maxQ = minQ, minR = b.hexes[0].r, maxR = minR;
    for (const HexSpec& hex : b.hexes) {
        minQ = std::min<std::int64_t>(minQ, hex.q);
        maxQ = std::max<std::int64_t>(maxQ, hex.q);
        minR = std::min<std::int64_t>(minR, hex.r);
        maxR = std::max<std::int64_t>(maxR, hex.r);
    }
    const std::int64_t width = maxQ - minQ + 3;
    const std::int64_t height = maxR - minR + 3;
    const std::int64_t gridLimit = std::max<std::int64_t>(4096, 8 * static_cast<std::int64_t>(hexCount));
    if (width > gridLimit || height > gridLimit || width * height > gridLimit) {
        for (std::size_t h = 0; h < hexCount; ++h) {
            const HexCoord at{b.hexes[h].q, b.hexes[h].r};
            for (int direction = 0; direction < 6; ++direction) {
                const HexCoord next = neighbourOf(at, direction);
                around[h][static_cast<std::size_t>(direction)] = b.hexIndex.find(next.q, next.r).value_or(kNoIndex);
            }
        }
        return;
    }
    // Within the rectangle no coordinate wraps: the border cells stand for the neighbours beyond it.
    std::vector<std::uint16_t> grid(static_cast<std::size_t>(width * height), kNoIndex);
    auto cell = [&](const HexSpec& hex) {
        return static_cast<std::ptrdiff_t>((hex.q - minQ + 1) * height + (hex.r - minR + 1));
    };
    for (std::size_t h = 0; h < hexCount; ++h) grid[static_cast<std::size_t>(cell(b.hexes[h]))] = static_cast<std::uint16_t>(h);
    std::ptrdiff_t step[6];
    for (std::size_t direction = 0; direction < 6; ++direction)
        step[direction] = static_cast<std::ptrdiff_t>(kHexDirections[direction][0] * height + kHexDirections[direction][1]);
    for (std::size_t h = 0; h < hexCount; ++h) {
        const std::uint16_t* at = grid.data() + cell(b.hexes[h]);
        for (std::size_t direction = 0; direction < 6; ++direction) around[h][direction] = at[step[direction]];
    }
}

}  // namespace

std::string_view boardErrorName(BoardError code) {
    auto index = static_cast<std::size_t>(code);
    return index < kBoardErrorNames.size() ? kBoardErrorNames[index] : std::string_view("Unknown");
}

Board::VertexKey cornerKey(std::int32_t q, std::int32_t r, int corner) {
    // The offset of the hex whose top (kind 1) or bottom (kind 0) corner this is; any other number is
    // taken as corner 5.
    struct Offset {
        std::int32_t dq, dr;
        std::uint8_t kind;
    };
    static constexpr Offset kCorners[6] = {{0, 0, 1}, {1, -1, 0}, {0, 1, 1}, {0, 0, 0}, {-1, 1, 1}, {0, -1, 0}};
    const Offset& at = kCorners[corner >= 0 && corner < 6 ? corner : 5];
    return {wrapAdd(q, at.dq), wrapAdd(r, at.dr), at.kind};
}

void CoordIndex::reset(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    size_ = 0;
}

void CoordIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    reset(old.empty() ? 8 : old.size());
    for (const Slot& slot : old)
        if (slot.value != kNoIndex) insert(slot.q, slot.r, slot.value, slot.tag);
}

std::pair<std::uint16_t, bool> CoordIndex::insert(std::int32_t q, std::int32_t r, std::uint16_t value,
                                                  std::uint8_t tag) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t at = mixCoordinates(q, r, tag) & mask_;; at = (at + 1) & mask_) {
        Slot& slot = slots_[at];
        if (slot.value == kNoIndex) {
            slot = Slot{q, r, value, tag};
            ++size_;
            return {value, true};
        }
        if (slot.q == q && slot.r == r && slot.tag == tag) return {slot.value, false};
    }
}

std::optional<std::uint16_t> CoordIndex::find(std::int32_t q, std::int32_t r, std::uint8_t tag) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = mixCoordinates(q, r, tag) & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.value == kNoIndex) return std::nullopt;
        if (slot.q == q && slot.r == r && slot.tag == tag) return slot.value;
    }
}

Expected<BoardPtr, BoardError> Board::build(BoardSpec spec) {
    if (spec.hexes.empty()) return BoardError::Empty;
    if (spec.hexes.size() > kMaxHexes) return BoardError::TooLarge;

    auto board = std::make_shared<Board>();
    Board& b = *board;
    const std::size_t hexCount = spec.hexes.size();
    b.hexIndex.reset(hexCount);
    bool anyNumber = false;
    for (std::size_t index = 0; index < hexCount; ++index) {
        const HexSpec& hex = spec.hexes[index];
        if (!b.hexIndex.insert(hex.q, hex.r, static_cast<std::uint16_t>(index)).second)
            return BoardError::DuplicateHex;
        if (!numberAllowed(hex.terrain, hex.number)) return BoardError::InvalidNumber;
        anyNumber = anyNumber || hex.number != 0;
    }
    if (!anyNumber) return BoardError::NoLand;
    b.hexes = std::move(spec.hexes);

    // The neighbour of every hex in each direction (kNoIndex for none), looked up once; vertices, edges,
    // islands and harbours all follow it. Hexes meet at a corner or a side only as neighbours, so a corner
    // or side already numbered is found on an earlier neighbour instead of by its key.
    std::vector<std::array<std::uint16_t, 6>> around(hexCount);
    neighbourTable(b, around);
    std::size_t sharedSides = 0;
    for (std::size_t h = 0; h < hexCount; ++h)
        for (std::uint16_t next : around[h]) sharedSides += next < h ? 1 : 0;

    // Vertices in order of first appearance: hex order, then corner order. Corner k lies on sides k - 1
    // and k: the neighbour across side k - 1 has it as its corner k + 2, the one across side k as its
    // corner k + 4.
    b.hexVertices.resize(hexCount);
    std::uint16_t vertexCount = 0;
    for (std::size_t h = 0; h < hexCount; ++h) {
        for (std::size_t corner = 0; corner < 6; ++corner) {
            const std::uint16_t before = around[h][(corner + 5) % 6];
            const std::uint16_t after = around[h][corner];
            std::uint16_t& vertex = b.hexVertices[h][corner];
            if (before < h) vertex = b.hexVertices[before][(corner + 2) % 6];
            else if (after < h) vertex = b.hexVertices[after][(corner + 4) % 6];
            else vertex = vertexCount++;
        }
    }
    b.vertices.resize(vertexCount);
    for (std::size_t h = 0; h < hexCount; ++h) {
        const HexSpec& hex = b.hexes[h];
        for (int corner = 0; corner < 6; ++corner) {
            Vertex& vertex = b.vertices[b.hexVertices[h][static_cast<std::size_t>(corner)]];
            if (vertex.hexCount == 0) {
                const VertexKey key = cornerKey(hex.q, hex.r, corner);
                vertex.x = key.x;
                vertex.y = key.y;
                vertex.kind = key.kind;
            }
            // A corner is met by at most three distinct hexes, and each hex meets it once.
            vertex.hexes[vertex.hexCount++] = static_cast<std::uint16_t>(h);
            if (hex.terrain != Terrain::Sea) vertex.touchesLand = true;
        }
    }

    // Edges, numbered in hex order and side order once every vertex has its number; side k of a hex is
    // side k + 3 of its neighbour in direction k.
    b.hexEdges.resize(hexCount);
    b.edges.reserve(hexCount * 6 - sharedSides);
    for (std::size_t h = 0; h < hexCount; ++h) {
        const HexSpec& hex = b.hexes[h];
        for (std::size_t side = 0; side < 6; ++side) {
            const std::uint16_t facing = around[h][side];
            std::uint16_t edgeNumber = 0;
            if (facing < h) {
                edgeNumber = b.hexEdges[facing][(side + 3) % 6];
            } else {
                const std::uint16_t first = b.hexVertices[h][side];
                const std::uint16_t second = b.hexVertices[h][(side + 1) % 6];
                const std::uint16_t low = std::min(first, second);
                const std::uint16_t high = std::max(first, second);
                edgeNumber = static_cast<std::uint16_t>(b.edges.size());
                Edge edge;
                edge.a = low;
                edge.b = high;
                b.edges.push_back(edge);
                Vertex& va = b.vertices[low];
                va.edges[va.degree] = edgeNumber;
                va.neighbours[va.degree] = high;
                ++va.degree;
                Vertex& vb = b.vertices[high];
                vb.edges[vb.degree] = edgeNumber;
                vb.neighbours[vb.degree] = low;
                ++vb.degree;
            }
            Edge& edge = b.edges[edgeNumber];
            edge.hexes[edge.hexCount++] = static_cast<std::uint16_t>(h);
            if (hex.terrain != Terrain::Sea) edge.touchesLand = true;
            else edge.touchesSea = true;
            b.hexEdges[h][side] = edgeNumber;
        }
    }

    // Islands: flood fill over land, numbered in hex order; numbering stops after 255 islands.
    b.hexIsland.assign(hexCount, 255);
    std::vector<std::int32_t> islandSizes;
    std::vector<std::uint16_t> stack;
    stack.reserve(hexCount);
    for (std::size_t h = 0; h < hexCount; ++h) {
        if (b.hexes[h].terrain == Terrain::Sea || b.hexIsland[h] != 255) continue;
        if (b.islandCount >= 255) break;
        auto island = static_cast<std::uint8_t>(b.islandCount++);
        std::int32_t size = 0;
        b.hexIsland[h] = island;
        stack.assign(1, static_cast<std::uint16_t>(h));
        while (!stack.empty()) {
            std::uint16_t current = stack.back();
            stack.pop_back();
            ++size;
            for (std::uint16_t next : around[current]) {
                if (next == kNoIndex || b.hexes[next].terrain == Terrain::Sea || b.hexIsland[next] != 255) continue;
                b.hexIsland[next] = island;
                stack.push_back(next);
            }
        }
        islandSizes.push_back(size);
    }
    for (std::size_t island = 0; island < islandSizes.size(); ++island) {
        if (b.largestIsland == 255 || islandSizes[island] > islandSizes[b.largestIsland])
            b.largestIsland = static_cast<std::uint8_t>(island);
    }

    // Harbours, in port order; no two may share a vertex. Only this loop sets hasPort, so the flag tells
    // which vertices an earlier harbour took.
    b.harbours.reserve(spec.ports.size());
    b.portVertices.reserve(spec.ports.size() * 2);
    for (const PortSpec& port : spec.ports) {
        auto hex = b.hexAt(port.q, port.r);
        if (!hex || port.side < 0 || port.side > 5) return BoardError::UnknownPortHex;
        if (b.hexes[*hex].terrain == Terrain::Sea) return BoardError::PortNotCoastal;
        const std::uint16_t facing = around[*hex][static_cast<std::size_t>(port.side)];
        if (facing != kNoIndex && b.hexes[facing].terrain != Terrain::Sea) return BoardError::PortNotCoastal;
        std::uint16_t edgeIndexOfPort = b.hexEdges[*hex][static_cast<std::size_t>(port.side)];
        const Edge& edge = b.edges[edgeIndexOfPort];
        for (std::uint16_t vertex : {edge.a, edge.b}) {
            if (b.vertices[vertex].hasPort) return BoardError::PortsTooClose;
            b.vertices[vertex].portType = port.type;
            b.vertices[vertex].hasPort = true;
            b.portVertices.push_back(vertex);
        }
        b.harbours.push_back({edgeIndexOfPort, port.type});
    }
    std::sort(b.portVertices.begin(), b.portVertices.end());
    b.portVertexTypes.reserve(b.portVertices.size());
    for (std::uint16_t vertex : b.portVertices) b.portVertexTypes.push_back(b.vertices[vertex].portType);
    for (std::size_t hex = 0; hex < b.hexes.size(); ++hex) {
        const std::int32_t number = b.hexes[hex].number;
        if (number >= 0 && number < static_cast<std::int32_t>(b.numberHexes.size()))
            b.numberHexes[static_cast<std::size_t>(number)].push_back(static_cast<std::uint16_t>(hex));
    }
    b.vertexIndex.reset(b.vertices.size());
    for (std::size_t i = 0; i < b.vertices.size(); ++i)
        b.vertexIndex.insert(b.vertices[i].x, b.vertices[i].y, static_cast<std::uint16_t>(i), b.vertices[i].kind);
    b.ports = std::move(spec.ports);
    return BoardPtr(std::move(board));
}

std::optional<std::uint16_t> Board::hexAt(std::int32_t q, std::int32_t r) const {
    return hexIndex.find(q, r);
}

std::optional<std::uint16_t> Board::hexEdge(std::int32_t q, std::int32_t r, std::int32_t side) const {
    if (side < 0 || side > 5) return std::nullopt;
    auto hex = hexAt(q, r);
    if (!hex) return std::nullopt;
    return hexEdges[*hex][static_cast<std::size_t>(side)];
}

std::optional<std::uint16_t> Board::vertexAt(std::int32_t x, std::int32_t y, std::uint8_t kind) const {
    return vertexIndex.find(x, y, kind);
}

std::optional<std::uint16_t> Board::edgeBetween(std::uint16_t a, std::uint16_t b) const {
    if (a >= vertices.size()) return std::nullopt;
    const Vertex& vertex = vertices[a];
    for (std::uint8_t slot = 0; slot < vertex.degree; ++slot)
        if (vertex.neighbours[slot] == b) return vertex.edges[slot];
    return std::nullopt;
}

bool Board::hexesAdjacent(std::uint16_t i, std::uint16_t j) const {
    if (i >= hexes.size() || j >= hexes.size()) return false;
    const HexCoord from{hexes[i].q, hexes[i].r};
    const HexCoord to{hexes[j].q, hexes[j].r};
    for (int direction = 0; direction < 6; ++direction)
        if (neighbourOf(from, direction) == to) return true;
    return false;
}

std::uint16_t Board::robberStartHex() const {
    for (std::size_t h = 0; h < hexes.size(); ++h)
        if (hexes[h].terrain == Terrain::Desert) return static_cast<std::uint16_t>(h);
    for (std::size_t h = 0; h < hexes.size(); ++h)
        if (hexes[h].terrain != Terrain::Sea) return static_cast<std::uint16_t>(h);
    return 0;
}

std::uint8_t Board::vertexIsland(std::uint16_t vertex) const {
    if (vertex >= vertices.size()) return 255;
    const Vertex& v = vertices[vertex];
    for (std::uint8_t slot = 0; slot < v.hexCount; ++slot)
        if (hexIsland[v.hexes[slot]] != 255) return hexIsland[v.hexes[slot]];
    return 255;
}

std::vector<PortSpec> perimeterSides(const std::vector<HexCoord>& region) {
    std::vector<PortSpec> sides;
    if (region.empty()) return sides;
    std::set<HexCoord> inside(region.begin(), region.end());

    HexCoord startHex = region.front();
    int startSide = 5;
    if (inside.count(neighbourOf(startHex, 5)) != 0) {
        bool found = false;
        for (const HexCoord& hex : region) {
            for (int direction = 0; direction < 6 && !found; ++direction) {
                if (inside.count(neighbourOf(hex, direction)) == 0) {
                    startHex = hex;
                    startSide = direction;
                    found = true;
                }
            }
            if (found) break;
        }
        if (!found) return sides;
    }

    const std::size_t limit = 6 * region.size();
    HexCoord hex = startHex;
    int side = startSide;
    for (;;) {
        sides.push_back({hex.q, hex.r, side, PortType::Generic});
        if (sides.size() > limit) break;
        side = (side + 1) % 6;
        while (inside.count(neighbourOf(hex, side)) != 0) {
            hex = neighbourOf(hex, side);
            side = (side + 4) % 6;
        }
        if (hex == startHex && side == startSide) break;
    }
    return sides;
}

}  // namespace pelmora::engine
