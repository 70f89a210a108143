// Hex-grid geometry and picking on the engine's board tables. A vertex is stored as the top corner
// (kind 1, corner 0) or the bottom corner (kind 0, corner 3) of one hex, so its position needs no search.
#include "hex_geometry.hpp"

#include <cmath>

namespace pelmora::client::geom {

// Turns indices into the board's tables into points on the plane, and finds the index back from a
// point by measuring distances. hexToPlane is the base: hex centres and vertices come from it,
// edges are averaged from their two vertices, and bounds and picking build on those positions.
// Nothing is cached, and the lookups do not check their index, so callers must pass one that is
// valid for the board. For example, hex (0, 1) lands at about (0.866, 1.5).
Vector2 hexToPlane(std::int32_t q, std::int32_t r) {
    return {(static_cast<float>(q) + 0.5f * static_cast<float>(r)) * kSqrt3, 1.5f * static_cast<float>(r)};
}

Vector2 cornerDirection(std::int32_t i) {
    // Corners advance by 60 degrees: corner 1 is at -30 degrees, about (0.866, -0.5), and corner 3
    // at 90 degrees, (0, 1).
    float a = (60.0f * static_cast<float>(i) - 90.0f) * kPi / 180.0f;
    return {std::cos(a), std::sin(a)};
}

Vector2 hexPosition(const engine::Board& board, std::uint16_t hex) {
    const engine::HexSpec& h = board.hexes[hex];
    return hexToPlane(h.q, h.r);
}

Vector2 vertexPosition(const engine::Board& board, std::uint16_t vertex) {
    const engine::Board::Vertex& v = board.vertices[vertex];
    Vector2 centre = hexToPlane(v.x, v.y);
    return {centre.x, centre.y + (v.kind != 0 ? -1.0f : 1.0f)};
}

Vector2 edgeMidpoint(const engine::Board& board, std::uint16_t edge) {
    const engine::Board::Edge& e = board.edges[edge];
    Vector2 a = vertexPosition(board, e.a), b = vertexPosition(board, e.b);
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

float edgeAngle(const engine::Board& board, std::uint16_t edge) {
    const engine::Board::Edge& e = board.edges[edge];
    Vector2 a = vertexPosition(board, e.a), b = vertexPosition(board, e.b);
    return std::atan2(b.y - a.y, b.x - a.x);
}

Vector2 edgeOffsetPoint(const engine::Board& board, std::uint16_t edge, float d) {
    Vector2 m = edgeMidpoint(board, edge);
    Vector2 c = hexPosition(board, board.edges[edge].hexes[0]);
    float length = distance(m, c);
    // Avoids dividing by zero when midpoint and hex centre coincide; the negated test also catches
    // NaN.
    if (!(length > 0.0f)) return m;
    return {m.x + d * (m.x - c.x) / length, m.y + d * (m.y - c.y) / length};
}

float distance(Vector2 p, Vector2 q) { return std::hypot(p.x - q.x, p.y - q.y); }

BoardBounds boardBounds(const engine::Board& board) {
    BoardBounds bounds;
    Vector2 sum{0.0f, 0.0f};
    int count = 0;
    for (const engine::HexSpec& hex : board.hexes) {
        if (hex.terrain == engine::Terrain::Sea) continue;
        Vector2 c = hexToPlane(hex.q, hex.r);
        sum.x += c.x;
        sum.y += c.y;
        ++count;
    }
    if (count == 0) return bounds;
    // The mean of the hex centres, not the middle of their extent, so an uneven coast pulls it
    // towards the side with more land.
    bounds.centre = {sum.x / static_cast<float>(count), sum.y / static_cast<float>(count)};
    // The radius needs the finished centre, hence a second pass.
    for (std::size_t h = 0; h < board.hexes.size(); ++h) {
        if (board.hexes[h].terrain == engine::Terrain::Sea) continue;
        for (std::uint16_t corner : board.hexVertices[h])
            bounds.radius = std::fmax(bounds.radius, distance(bounds.centre, vertexPosition(board, corner)));
    }
    return bounds;
}

PickResult pick(const engine::Board& board, Vector2 point, std::uint8_t kind) {
    std::size_t count = 0;
    float radius = 0.0f;
    switch (kind) {
        case kPickHex:
            count = board.hexes.size();
            radius = kHexPickRadius;
            break;
        case kPickVertex:
            count = board.vertices.size();
            radius = kVertexPickRadius;
            break;
        case kPickEdge:
            count = board.edges.size();
            radius = kEdgePickRadius;
            break;
        default: return {};
    }
    PickResult best;
    for (std::size_t i = 0; i < count; ++i) {
        auto index = static_cast<std::uint16_t>(i);
        Vector2 target = kind == kPickHex      ? hexPosition(board, index)
                         : kind == kPickVertex ? vertexPosition(board, index)
                                               : edgeMidpoint(board, index);
        float d = distance(point, target);
        // A point exactly on the radius still counts.
        if (d > radius) continue;
        // best.distance starts at 0, which no candidate could beat, so the first hit is accepted
        // by its kind. The strict comparison then keeps the lower index on a tie.
        if (best.kind == kPickNone || d < best.distance) best = {kind, index, d};
    }
    return best;
}

}  // namespace pelmora::client::geom
