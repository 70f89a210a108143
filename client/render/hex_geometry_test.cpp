// Hex-grid geometry and picking: the plane formulas, the acceptance radii at their limits, and the
// geometry of the engine's own boards (every vertex, edge and hex of them placed and picked back).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/archipelago.hpp"
#include "engine/board_generation.hpp"
#include "engine/sea_maps.hpp"
#include "hex_geometry.hpp"

namespace {

using namespace pelmora::client::geom;
using pelmora::engine::Board;
using pelmora::engine::BoardPtr;
using pelmora::engine::BoardSpec;
using pelmora::engine::HexSpec;
using pelmora::engine::Terrain;

// Checks the geometry in two ways: against numbers worked out by hand on tiny boards, and by a
// round trip over larger generated boards, where each hex, vertex and edge is placed and must be
// picked back. Boards come from the engine's own Board::build through this helper, apart from a
// few filled by hand for cases without land or hexes. A refused spec records a test failure here
// and yields null, so a caller that goes on has to check the pointer before using it.
BoardPtr build(BoardSpec spec) {
    auto board = Board::build(std::move(spec));
    EXPECT_TRUE(board.hasValue());
    return board.hasValue() ? *board : nullptr;
}

// One land hex at the origin makes distances easy to predict: its corners lie 1 from the centre
// and the middles of its sides about 0.866.
BoardPtr singleHex() { return build(BoardSpec{{HexSpec{0, 0, Terrain::Forest, 5}}, {}}); }

// Corners are numbered as in cornerDirection, with 0 at the top; the test over the engine's boards
// verifies that the two agree.
std::uint16_t cornerOf(const Board& board, std::uint16_t hex, int corner) { return board.hexVertices[hex][corner]; }

TEST(HexGeometry, PlanePositionsAndCornerDirections) {
    // Axial coordinates and the expected plane point. For (-1, 2) the half step per row cancels
    // the column: x = (-1 + 0.5 * 2) * 1.732 = 0 and y = 1.5 * 2 = 3.
    struct Case {
        int q, r;
        float x, y;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 1.7320508f, 0}, {0, 1, 0.8660254f, 1.5f}, {-1, 2, 0, 3}};
    for (const Case& c : cases) {
        Vector2 p = hexToPlane(c.q, c.r);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.q << "," << c.r;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.q << "," << c.r;
    }
    // The angle is rounded to single precision, so its cosine is not exactly zero and a tolerance
    // is needed.
    EXPECT_NEAR(cornerDirection(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(cornerDirection(0).y, -1.0f, 1e-6f);
    EXPECT_NEAR(cornerDirection(3).x, 0.0f, 1e-6f);
    EXPECT_NEAR(cornerDirection(3).y, 1.0f, 1e-6f);

    BoardPtr board = singleHex();
    auto top = board->vertexAt(0, 0, 1), bottom = board->vertexAt(0, 0, 0);
    // Both lookups may come back empty, and they are dereferenced below, so the test stops here if
    // either does.
    ASSERT_TRUE(top && bottom);
    EXPECT_FLOAT_EQ(vertexPosition(*board, *top).y, -1.0f);
    EXPECT_FLOAT_EQ(vertexPosition(*board, *bottom).y, 1.0f);
    EXPECT_FLOAT_EQ(vertexPosition(*board, *bottom).x, 0.0f);
}

TEST(HexGeometry, PickRadiiAndKinds) {
    BoardPtr board = singleHex();
    // Exactly on the acceptance radius, which must still pick.
    PickResult at = pick(*board, {0.86f, 0.0f}, kPickHex);
    EXPECT_EQ(at.kind, kPickHex);
    EXPECT_EQ(at.index, 0);
    EXPECT_FLOAT_EQ(at.distance, 0.86f);
    // Towards a corner the hex reaches out to 1, but picking uses a circle, so the same limit of
    // 0.86 holds in this direction.
    at = pick(*board, {0.0f, -0.86f}, kPickHex);
    EXPECT_EQ(at.kind, kPickHex);
    // Just past the limit, though still inside the hexagon, whose side lies at 0.866 here.
    PickResult beyond = pick(*board, {0.8601f, 0.0f}, kPickHex);
    EXPECT_EQ(beyond.kind, kPickNone);
    EXPECT_EQ(beyond.index, 0xFFFF);

    // Along side 0 (corner 0 to corner 1): 0.3 from corner 0 picks it; the middle picks no vertex but
    // the edge itself at distance 0.
    std::uint16_t c0 = cornerOf(*board, 0, 0), c1 = cornerOf(*board, 0, 1);
    Vector2 a = vertexPosition(*board, c0), b = vertexPosition(*board, c1);
    // Sides have length 1, so a fraction of 0.3 along the side is also a distance of 0.3, within
    // the vertex radius of 0.38.
    Vector2 near{a.x + 0.3f * (b.x - a.x), a.y + 0.3f * (b.y - a.y)};
    PickResult vertex = pick(*board, near, kPickVertex);
    EXPECT_EQ(vertex.kind, kPickVertex);
    EXPECT_EQ(vertex.index, c0);
    EXPECT_NEAR(vertex.distance, 0.3f, 1e-5f);
    Vector2 middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // The middle is 0.5 from both corners, beyond 0.38.
    EXPECT_EQ(pick(*board, middle, kPickVertex).kind, kPickNone);
    PickResult edge = pick(*board, middle, kPickEdge);
    EXPECT_EQ(edge.kind, kPickEdge);
    EXPECT_EQ(edge.index, *board->edgeBetween(c0, c1));
    EXPECT_NEAR(edge.distance, 0.0f, 1e-6f);

    // Values outside the three pickable kinds must give the default result, even at a point where
    // a hex would be hit.
    for (std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{4}, std::uint8_t{255}}) {
        PickResult none = pick(*board, {0, 0}, kind);
        EXPECT_EQ(none.kind, 0);
        EXPECT_EQ(none.index, 0xFFFF);
        EXPECT_EQ(none.distance, 0.0f);
    }
    // An empty table of a kind picks nothing.
    Board empty;
    EXPECT_EQ(pick(empty, {0, 0}, kPickHex).kind, kPickNone);
}

TEST(HexGeometry, BoundsAndOffsets) {
    Board sea;  // the engine refuses a board without land; the bounds only read the hexes and corners
    sea.hexes = {HexSpec{0, 0, Terrain::Sea, 0}, HexSpec{1, 0, Terrain::Sea, 0}};
    // One zeroed corner entry per hex keeps the tables parallel; the sea hexes are skipped before
    // their corners are read.
    sea.hexVertices.resize(2);
    BoardBounds none = boardBounds(sea);
    EXPECT_EQ(none.centre.x, 0.0f);
    EXPECT_EQ(none.centre.y, 0.0f);
    EXPECT_EQ(none.radius, 0.0f);

    BoardPtr one = singleHex();
    BoardBounds bounds = boardBounds(*one);
    EXPECT_FLOAT_EQ(bounds.centre.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.centre.y, 0.0f);
    // With a single hex the farthest corner is one circumradius away.
    EXPECT_NEAR(bounds.radius, 1.0f, 1e-6f);

    // Sea hexes neither move the centre nor widen the radius.
    BoardPtr coast = build(BoardSpec{
        {HexSpec{0, 0, Terrain::Forest, 5}, HexSpec{1, 0, Terrain::Sea, 0}, HexSpec{2, 0, Terrain::Hills, 6}}, {}});
    // The land centres are at x = 0 and x = 3.464, whose mean is 1.732. From there the corner at
    // (-0.866, 0.5) is 2.598 across and 0.5 down, and 6.75 + 0.25 = 7 under the root.
    bounds = boardBounds(*coast);
    EXPECT_NEAR(bounds.centre.x, 1.7320508f, 1e-6f);
    EXPECT_NEAR(bounds.radius, std::sqrt(7.0f), 1e-5f);  // to the far corners at (-0.866, +-0.5)

    for (std::uint16_t e = 0; e < one->edges.size(); ++e) {
        Vector2 m = edgeMidpoint(*one, e), o = edgeOffsetPoint(*one, e, 0.0f);
        // Exact equality is intended here: an offset of 0 adds nothing to the midpoint.
        EXPECT_EQ(m.x, o.x);
        EXPECT_EQ(m.y, o.y);
        // Positive offsets lead away from the edge's hex, negative ones towards it.
        EXPECT_NEAR(distance(edgeOffsetPoint(*one, e, 0.25f), {0, 0}), 0.8660254f + 0.25f, 1e-5f);
        EXPECT_NEAR(distance(edgeOffsetPoint(*one, e, -0.25f), {0, 0}), 0.8660254f - 0.25f, 1e-5f);
    }
}

// The name goes into the trace of a failing assertion, to show which board it came from.
struct NamedBoard {
    std::string name;
    BoardPtr board;
};

// Each random board gets its own generator with fixed numbers, so runs repeat and a change in one
// board's draws leaves the others alone. A board that failed to build stays in the list as null.
std::vector<NamedBoard> engineBoards() {
    using namespace pelmora::engine;
    std::vector<NamedBoard> boards;
    boards.push_back({"beginner", build(beginnerBoard())});
    Pcg32 a(7, 1), b(8, 2), c(9, 3), d(10, 4), e(11, 5);
    boards.push_back({"random standard", build(randomStandardBoard(a))});
    boards.push_back({"large", build(fixedLargeBoard())});
    boards.push_back({"tolvane", build(tolvaneBoard(b))});
    boards.push_back({"brisquel", build(brisquelBoard(c))});
    boards.push_back({"archipelago", build(archipelagoBoard(d))});
    boards.push_back({"archipelago 2", build(archipelagoBoard(e))});
    return boards;
}

TEST(HexGeometry, EngineBoardsPlaceAndPickEveryTarget) {
    for (const NamedBoard& named : engineBoards()) {
        SCOPED_TRACE(named.name);
        // Must come before the dereference below, as build gives null for a refused spec.
        ASSERT_NE(named.board, nullptr);
        const Board& board = *named.board;
        for (std::uint16_t h = 0; h < board.hexes.size(); ++h) {
            Vector2 centre = hexPosition(board, h);
            for (int corner = 0; corner < 6; ++corner) {
                // The expected point starts from this hex, while vertexPosition starts from the
                // hex stored with the vertex. Neighbours sharing a corner therefore have to agree
                // on where it is, within rounding.
                Vector2 expected{centre.x + cornerDirection(corner).x, centre.y + cornerDirection(corner).y};
                Vector2 at = vertexPosition(board, cornerOf(board, h, corner));
                ASSERT_NEAR(at.x, expected.x, 1e-4f) << "hex " << h << " corner " << corner;
                ASSERT_NEAR(at.y, expected.y, 1e-4f) << "hex " << h << " corner " << corner;
            }
            PickResult picked = pick(board, centre, kPickHex);
            ASSERT_EQ(picked.kind, kPickHex);
            ASSERT_EQ(picked.index, h);
            // Exactly zero, since pick computes the centre with the same function and the same
            // inputs.
            ASSERT_EQ(picked.distance, 0.0f);
        }
        for (std::uint16_t v = 0; v < board.vertices.size(); ++v) {
            PickResult picked = pick(board, vertexPosition(board, v), kPickVertex);
            ASSERT_EQ(picked.kind, kPickVertex);
            // This also shows that no two vertices share a position, as the lower index would win
            // the tie.
            ASSERT_EQ(picked.index, v);
        }
        for (std::uint16_t e = 0; e < board.edges.size(); ++e) {
            Vector2 m = edgeMidpoint(board, e);
            // The distance from a hex centre to its side is sqrt(3) / 2, so this confirms that the
            // first hex listed really borders the edge.
            ASSERT_NEAR(distance(m, hexPosition(board, board.edges[e].hexes[0])), 0.8660254f, 1e-4f) << "edge " << e;
            PickResult picked = pick(board, m, kPickEdge);
            ASSERT_EQ(picked.kind, kPickEdge);
            ASSERT_EQ(picked.index, e);
            Vector2 a = vertexPosition(board, board.edges[e].a), b = vertexPosition(board, board.edges[e].b);
            float angle = edgeAngle(board, e);
            // Comparing cosine and sine avoids the jump between -pi and pi that comparing angles
            // would meet.
            ASSERT_NEAR(std::cos(angle), b.x - a.x, 1e-4f);  // sides have length 1
            ASSERT_NEAR(std::sin(angle), b.y - a.y, 1e-4f);
        }
        BoardBounds bounds = boardBounds(board);
        // A lone land hex gives about 1, so a larger radius means that the land spans more than
        // one hex.
        EXPECT_GT(bounds.radius, 1.0f);
    }
}

}  // namespace
