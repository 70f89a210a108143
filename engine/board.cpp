// Board::build (validation, vertex and edge numbering, islands, harbours), the board queries and the
// perimeter walk. Index order is binding: every state table and format refers to these numbers.
#include "engine/board.hpp"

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

}  // namespace

std::string_view boardErrorName(BoardError code) {
    auto index = static_cast<std::size_t>(code);
    return index < kBoardErrorNames.size() ? kBoardErrorNames[index] : std::string_view("Unknown");
}

Board::VertexKey cornerKey(std::int32_t q, std::int32_t r, int corner) {
    switch (corner) {
        case 0: return {q, r, 1};
        case 1: return {wrapAdd(q, 1), wrapAdd(r, -1), 0};
        case 2: return {q, wrapAdd(r, 1), 1};
        case 3: return {q, r, 0};
        case 4: return {wrapAdd(q, -1), wrapAdd(r, 1), 1};
        default: return {q, wrapAdd(r, -1), 0};
    }
}

Expected<BoardPtr, BoardError> Board::build(BoardSpec spec) {
    if (spec.hexes.empty()) return BoardError::Empty;
    if (spec.hexes.size() > kMaxHexes) return BoardError::TooLarge;

    auto board = std::make_shared<Board>();
    Board& b = *board;
    b.hexIndex.reserve(spec.hexes.size());
    b.vertexIndex.reserve(spec.hexes.size() * 3 + 6);

    for (std::size_t index = 0; index < spec.hexes.size(); ++index) {
        const HexSpec& hex = spec.hexes[index];
        if (!b.hexIndex.emplace(HexCoord{hex.q, hex.r}, static_cast<std::uint16_t>(index)).second)
            return BoardError::DuplicateHex;
        if (!numberAllowed(hex.terrain, hex.number)) return BoardError::InvalidNumber;
    }
    bool anyNumber = false;
    for (const HexSpec& hex : spec.hexes) anyNumber = anyNumber || hex.number != 0;
    if (!anyNumber) return BoardError::NoLand;

    b.hexes = std::move(spec.hexes);
    const std::size_t hexCount = b.hexes.size();
    b.hexVertices.assign(hexCount, {});
    b.hexEdges.assign(hexCount, {});

    // Vertices in order of first appearance: hex order, then corner order.
    for (std::size_t h = 0; h < hexCount; ++h) {
        const HexSpec& hex = b.hexes[h];
        for (int corner = 0; corner < 6; ++corner) {
            VertexKey key = cornerKey(hex.q, hex.r, corner);
            auto [it, added] = b.vertexIndex.emplace(key, static_cast<std::uint16_t>(b.vertices.size()));
            if (added) {
                Vertex vertex;
                vertex.x = key.x;
                vertex.y = key.y;
                vertex.kind = key.kind;
                b.vertices.push_back(vertex);
            }
            Vertex& vertex = b.vertices[it->second];
            // A corner key is met by at most three distinct hexes, and each hex meets it once.
            vertex.hexes[vertex.hexCount++] = static_cast<std::uint16_t>(h);
            if (hex.terrain != Terrain::Sea) vertex.touchesLand = true;
            b.hexVertices[h][static_cast<std::size_t>(corner)] = it->second;
        }
    }

    // Edges in a second pass, once every vertex has its number. An edge already made is found among
    // the at most three edges of its lower vertex.
    for (std::size_t h = 0; h < hexCount; ++h) {
        const HexSpec& hex = b.hexes[h];
        for (int side = 0; side < 6; ++side) {
            std::uint16_t first = b.hexVertices[h][static_cast<std::size_t>(side)];
            std::uint16_t second = b.hexVertices[h][static_cast<std::size_t>((side + 1) % 6)];
            std::uint16_t low = std::min(first, second);
            std::uint16_t high = std::max(first, second);
            Vertex& va = b.vertices[low];
            std::uint16_t edgeNumber = 0xFFFF;
            for (std::uint8_t n = 0; n < va.degree; ++n) {
                if (va.neighbours[n] == high) edgeNumber = va.edges[n];
            }
            if (edgeNumber == 0xFFFF) {
                edgeNumber = static_cast<std::uint16_t>(b.edges.size());
                Edge edge;
                edge.a = low;
                edge.b = high;
                b.edges.push_back(edge);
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
            b.hexEdges[h][static_cast<std::size_t>(side)] = edgeNumber;
        }
    }

    // Islands: flood fill over land, numbered in hex order; numbering stops after 255 islands.
    b.hexIsland.assign(hexCount, 255);
    std::vector<std::int32_t> islandSizes;
    std::vector<std::uint16_t> stack;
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
            HexCoord at{b.hexes[current].q, b.hexes[current].r};
            for (int direction = 0; direction < 6; ++direction) {
                auto found = b.hexIndex.find(neighbourOf(at, direction));
                if (found == b.hexIndex.end()) continue;
                std::uint16_t next = found->second;
                if (b.hexes[next].terrain == Terrain::Sea || b.hexIsland[next] != 255) continue;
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

    // Harbours, in port order; no two may share a vertex.
    std::set<std::uint16_t> portVertices;
    for (const PortSpec& port : spec.ports) {
        auto hex = b.hexAt(port.q, port.r);
        if (!hex || port.side < 0 || port.side > 5) return BoardError::UnknownPortHex;
        if (b.hexes[*hex].terrain == Terrain::Sea) return BoardError::PortNotCoastal;
        auto facing = b.hexIndex.find(neighbourOf({port.q, port.r}, port.side));
        if (facing != b.hexIndex.end() && b.hexes[facing->second].terrain != Terrain::Sea)
            return BoardError::PortNotCoastal;
        std::uint16_t edgeIndexOfPort = b.hexEdges[*hex][static_cast<std::size_t>(port.side)];
        const Edge& edge = b.edges[edgeIndexOfPort];
        for (std::uint16_t vertex : {edge.a, edge.b}) {
            if (!portVertices.insert(vertex).second) return BoardError::PortsTooClose;
            b.vertices[vertex].portType = port.type;
            b.vertices[vertex].hasPort = true;
        }
        b.harbours.push_back({edgeIndexOfPort, port.type});
    }
    b.portVertices.assign(portVertices.begin(), portVertices.end());
    b.ports = std::move(spec.ports);
    return BoardPtr(std::move(board));
}

std::optional<std::uint16_t> Board::hexAt(std::int32_t q, std::int32_t r) const {
    auto it = hexIndex.find({q, r});
    if (it == hexIndex.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint16_t> Board::hexEdge(std::int32_t q, std::int32_t r, std::int32_t side) const {
    if (side < 0 || side > 5) return std::nullopt;
    auto hex = hexAt(q, r);
    if (!hex) return std::nullopt;
    return hexEdges[*hex][static_cast<std::size_t>(side)];
}

std::optional<std::uint16_t> Board::vertexAt(std::int32_t x, std::int32_t y, std::uint8_t kind) const {
    auto it = vertexIndex.find({x, y, kind});
    if (it == vertexIndex.end()) return std::nullopt;
    return it->second;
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
