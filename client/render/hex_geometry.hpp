// The board plane of the engine's Board: where hexes, corners (vertices) and sides (edges) lie, the
// bounds of the land, and the picking of the nearest hex, vertex or edge. Plane x is world x, plane y is
// world z. Pointy-topped hexes of circumradius 1; everything in single precision.
#pragma once

#include <cstdint>

#include "engine/board.hpp"
#include "gfx_math.hpp"

namespace pelmora::client::geom {

inline constexpr float kSqrt3 = 1.7320508f;
inline constexpr float kPi = 3.1415927f;

// Acceptance radii of pick, per kind.
inline constexpr float kHexPickRadius = 0.86f;
inline constexpr float kVertexPickRadius = 0.38f;
inline constexpr float kEdgePickRadius = 0.32f;

enum PickKind : std::uint8_t { kPickNone = 0, kPickHex = 1, kPickVertex = 2, kPickEdge = 3 };

struct PickResult {
    std::uint8_t kind = kPickNone;
    std::uint16_t index = 0xFFFF;
    float distance = 0.0f;
};

struct BoardBounds {
    Vector2 centre{0.0f, 0.0f};
    float radius = 0.0f;
};

Vector2 hexToPlane(std::int32_t q, std::int32_t r);
// The unit vector from a hex centre to its corner i (corner 0 at -90 degrees, i.e. (0, -1)).
Vector2 cornerDirection(std::int32_t i);
Vector2 hexPosition(const engine::Board& board, std::uint16_t hex);
Vector2 vertexPosition(const engine::Board& board, std::uint16_t vertex);
Vector2 edgeMidpoint(const engine::Board& board, std::uint16_t edge);
// Radians, the direction from the edge's vertex a to its vertex b.
float edgeAngle(const engine::Board& board, std::uint16_t edge);
// The point d from the edge's midpoint, away from its first hex (towards it for d < 0).
Vector2 edgeOffsetPoint(const engine::Board& board, std::uint16_t edge, float d);
float distance(Vector2 p, Vector2 q);
// Centre of the land hexes and the largest distance from it to a land corner; (0, 0) and 0 without land.
BoardBounds boardBounds(const engine::Board& board);
// The nearest target of the kind within its radius (the lower index on a tie); {0, 0xFFFF, 0} when none
// qualifies or the kind is not 1, 2 or 3.
PickResult pick(const engine::Board& board, Vector2 point, std::uint8_t kind);

}  // namespace pelmora::client::geom
