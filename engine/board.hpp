// The immutable board geometry: hexes, numbered vertices and edges with their adjacency, harbours and
// islands, built once from a BoardSpec; also the perimeter walk the generators place harbours with.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/types.hpp"

namespace pelmora::engine {

// The six neighbour directions, in the fixed order (+1,-1), (+1,0), (0,+1), (-1,+1), (-1,0), (0,-1).
inline constexpr std::array<std::array<std::int32_t, 2>, 6> kHexDirections{{
    {+1, -1}, {+1, 0}, {0, +1}, {-1, +1}, {-1, 0}, {0, -1},
}};

struct HexCoord {
    std::int32_t q = 0;
    std::int32_t r = 0;
    friend auto operator<=>(const HexCoord&, const HexCoord&) = default;
};

// A well-mixed 64-bit hash of two coordinates and a small tag, for the board's look-up tables.
constexpr std::size_t mixCoordinates(std::int32_t a, std::int32_t b, std::uint8_t tag) {
    std::uint64_t v = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
    v ^= static_cast<std::uint64_t>(tag) * 0x9E3779B97F4A7C15ull;
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    return static_cast<std::size_t>(v);
}

// A flat open-addressing table from two coordinates and a small tag (a hex's (q, r), or a vertex key's
// (x, y, kind)) to a 16-bit index: one block of slots, filled while a board is built and only read
// afterwards.
class CoordIndex {
public:
    // Empties the table and sizes it for `expected` entries at most half full.
    void reset(std::size_t expected);
    // Enters the key with `value` unless it is there; returns the value stored under the key and whether
    // it was entered now.
    std::pair<std::uint16_t, bool> insert(std::int32_t q, std::int32_t r, std::uint16_t value, std::uint8_t tag = 0);
    std::optional<std::uint16_t> find(std::int32_t q, std::int32_t r, std::uint8_t tag = 0) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    struct Slot {
        std::int32_t q = 0;
        std::int32_t r = 0;
        std::uint16_t value = kNoIndex;  // kNoIndex: a free slot
        std::uint8_t tag = 0;
    };
    void grow();
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

struct HexSpec {
    std::int32_t q = 0;
    std::int32_t r = 0;
    Terrain terrain = Terrain::Desert;
    std::int32_t number = 0;  // 0 for none
    friend bool operator==(const HexSpec&, const HexSpec&) = default;
};

struct PortSpec {
    std::int32_t q = 0;
    std::int32_t r = 0;
    std::int32_t side = 0;  // 0..5, facing the neighbour in that direction
    PortType type = PortType::Generic;
    friend bool operator==(const PortSpec&, const PortSpec&) = default;
};

struct BoardSpec {
    std::vector<HexSpec> hexes;
    std::vector<PortSpec> ports;
    friend bool operator==(const BoardSpec&, const BoardSpec&) = default;
};

enum class BoardError : std::uint8_t {
    Empty = 0,
    TooLarge = 1,
    DuplicateHex = 2,
    InvalidNumber = 3,
    UnknownPortHex = 4,
    PortNotCoastal = 5,
    PortsTooClose = 6,
    NoLand = 7,
};

// "Empty" ... "NoLand"; "Unknown" for any other code.
std::string_view boardErrorName(BoardError code);

class Board;
using BoardPtr = std::shared_ptr<const Board>;

class Board {
public:
    static constexpr std::size_t kMaxHexes = 2000;

    // Vertex key: kind 1 is the top corner of hex (x, y), kind 0 its bottom corner.
    struct VertexKey {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t kind = 0;
        friend auto operator<=>(const VertexKey&, const VertexKey&) = default;
    };

    struct Vertex {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint8_t kind = 0;
        std::array<std::uint16_t, 3> hexes{kNoIndex, kNoIndex, kNoIndex};  // in the order they were met
        std::uint8_t hexCount = 0;
        std::array<std::uint16_t, 3> edges{kNoIndex, kNoIndex, kNoIndex};
        std::array<std::uint16_t, 3> neighbours{kNoIndex, kNoIndex, kNoIndex};  // across edges[slot]
        std::uint8_t degree = 0;
        PortType portType = PortType::Generic;  // meaningful when hasPort
        bool hasPort = false;
        bool touchesLand = false;
        friend bool operator==(const Vertex&, const Vertex&) = default;
    };

    struct Edge {
        std::uint16_t a = 0;  // a < b
        std::uint16_t b = 0;
        std::array<std::uint16_t, 2> hexes{kNoIndex, kNoIndex};
        std::uint8_t hexCount = 0;
        bool touchesLand = false;
        bool touchesSea = false;  // a Sea hex on one side: where ships may go
        friend bool operator==(const Edge&, const Edge&) = default;
    };

    struct Harbour {
        std::uint16_t edge = 0;
        PortType type = PortType::Generic;
        friend bool operator==(const Harbour&, const Harbour&) = default;
    };

    std::vector<HexSpec> hexes;
    std::vector<PortSpec> ports;
    CoordIndex hexIndex;  // (q, r) to the hex index
    CoordIndex vertexIndex;  // vertex key (x, y, kind) to the vertex index
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<std::array<std::uint16_t, 6>> hexVertices;  // corner 0..5 of each hex
    std::vector<std::array<std::uint16_t, 6>> hexEdges;     // side 0..5 of each hex
    std::vector<Harbour> harbours;
    std::vector<std::uint16_t> portVertices;  // the vertices with hasPort, in increasing order
    std::vector<PortType> portVertexTypes;    // the port type of each of them, in the same order
    std::vector<std::uint8_t> hexIsland;  // 255: sea, or land beyond the 255th island
    // The hexes printed with each number 0..12, in increasing order: what a roll visits.
    std::array<std::vector<std::uint16_t>, 13> numberHexes;
    std::int32_t islandCount = 0;
    std::uint8_t largestIsland = 255;

    // Consumes the board spec; the result is complete and never changes afterwards.
    static Expected<BoardPtr, BoardError> build(BoardSpec spec);

    std::optional<std::uint16_t> hexAt(std::int32_t q, std::int32_t r) const;
    std::optional<std::uint16_t> hexEdge(std::int32_t q, std::int32_t r, std::int32_t side) const;
    std::optional<std::uint16_t> vertexAt(std::int32_t x, std::int32_t y, std::uint8_t kind) const;
    std::optional<std::uint16_t> edgeBetween(std::uint16_t a, std::uint16_t b) const;
    bool hexesAdjacent(std::uint16_t i, std::uint16_t j) const;
    std::uint16_t robberStartHex() const;
    std::uint8_t vertexIsland(std::uint16_t vertex) const;
    bool edgeTouchesSea(std::uint16_t edge) const { return edge < edges.size() && edges[edge].touchesSea; }

    std::size_t hexCount() const { return hexes.size(); }
    std::size_t vertexCount() const { return vertices.size(); }
    std::size_t edgeCount() const { return edges.size(); }
};

// The key of corner `corner` (0 top, clockwise) of hex (q, r).
Board::VertexKey cornerKey(std::int32_t q, std::int32_t r, int corner);

// The outward sides of a region in clockwise walking order, as type-0 port records.
std::vector<PortSpec> perimeterSides(const std::vector<HexCoord>& region);

}  // namespace pelmora::engine
