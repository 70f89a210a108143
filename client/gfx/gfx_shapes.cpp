// 2D shapes as triangles of the batch: rectangles (plain, outlined, rounded, gradient), lines, circles,
// rings, ellipses, triangles and regular polygons; background clearing and the scissor area.
//
// Angles are degrees; angle 0 points along +x and angles grow clockwise on screen (y grows downwards).
// Triangles face the viewer when their corners run counter-clockwise on screen; the batch culls the
// others. DrawTriangle keeps the caller's order; every other shape orders its own triangles.
#include <algorithm>
#include <cmath>

#include "gfx_internal.hpp"

namespace pelmora::gfx {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

// Every vertex of a shape gets the same texture coordinate from the state, so the texture
// contributes one constant value and only the vertex colours vary.
inline void put(Vertex2D& v, float x, float y, Color c) {
    const State& s = state();
    v = {x, y, 0.0f, s.shapeU, s.shapeV, c.r, c.g, c.b, c.a};
}

// Writes the corners in the order given, and that order decides whether the triangle is culled.
// Each corner has its own colour, which the gradient uses.
inline void putTriangle(Vector2 a, Vector2 b, Vector2 c, Color ca, Color cb, Color cc) {
    Vertex2D* v = reserveVertices(3);
    put(v[0], a.x, a.y, ca);
    put(v[1], b.x, b.y, cb);
    put(v[2], c.x, c.y, cc);
}

// A triangle turned to face the viewer whatever order its corners come in.
inline void facingTriangle(Vector2 a, Vector2 b, Vector2 c, Color color) {
    // With y growing downwards a positive cross product means clockwise on screen. For (0,0),
    // (10,0), (0,10) it is 100, so the last two corners are exchanged.
    float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross > 0.0f) putTriangle(a, c, b, color, color, color);
    else putTriangle(a, b, c, color, color, color);
}

// A convex quad with corners in order around it (either way round).
inline void facingQuad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color color) {
    // Splits the quad along the diagonal a to c, which stays inside only when the quad is convex.
    // Each half is turned on its own.
    facingTriangle(a, b, c, color);
    facingTriangle(a, c, d, color);
}

inline void rect(float x, float y, float w, float h, Color color) {
    // Callers rely on empty parts being dropped: a 40 x 40 rectangle with roundness 1 has radius
    // 20 and a middle part of width 0.
    if (w <= 0.0f || h <= 0.0f) return;
    Vertex2D* v = reserveVertices(6);
    // Top-left, bottom-left, bottom-right, top-right: counter-clockwise on screen.
    put(v[0], x, y, color);
    put(v[1], x, y + h, color);
    put(v[2], x + w, y + h, color);
    put(v[3], x, y, color);
    put(v[4], x + w, y + h, color);
    put(v[5], x + w, y, color);
}

// Segments for a full circle of this radius so the chord strays at most a quarter pixel from the arc.
int circleSegments(float radius) {
    // Leaves before the formula below, whose acos argument would fall under -1 for radii under
    // 0.125 and give NaN.
    if (radius <= 0.5f) return 8;
    // A chord over angle s strays radius * (1 - cos(s / 2)) from its arc; setting that to 0.25 and
    // solving for s gives this line. Radius 50 gives a step of about 0.2 and so 32 segments.
    float step = 2.0f * std::acos(1.0f - 0.25f / radius);
    int segments = static_cast<int>(std::ceil(2.0f * kPi / step));
    return std::clamp(segments, 8, 360);
}

int arcSegments(float radius, float degrees) {
    int full = circleSegments(radius);
    // Takes the arc's share of the full circle, rounded up: 15 segments for radius 10 make 3.75
    // and so 4 for a quarter. The absolute value lets the span run either way.
    int segments = static_cast<int>(std::ceil(full * std::fabs(degrees) / 360.0f));
    return std::max(segments, 1);
}

// The band between two concentric arcs (inner radius 0 gives a sector), from angle a0 to a1 in degrees.
// The direction turns by one rotation per segment instead of a sine and cosine per point.
void arcBand(Vector2 centre, float innerX, float innerY, float outerX, float outerY, float a0, float a1, int segments,
             Color color) {
    if (segments < 1) return;
    // Doubles keep the error of the repeated rotation small over hundreds of segments.
    double step = (a1 - a0) / static_cast<double>(segments) * kDegrees;
    double stepCos = std::cos(step), stepSin = std::sin(step);
    double dirCos = std::cos(a0 * kDegrees), dirSin = std::sin(a0 * kDegrees);
    // Captures the direction by reference, so the same call gives the next point after each turn.
    // Separate x and y radii let one routine serve circles and ellipses.
    auto at = [&](float rx, float ry) {
        return Vector2{centre.x + rx * static_cast<float>(dirCos), centre.y + ry * static_cast<float>(dirSin)};
    };
    Vector2 innerPrev = at(innerX, innerY);
    Vector2 outerPrev = at(outerX, outerY);
    // With both inner radii at zero the inner points fall on the centre, so one triangle per
    // segment is enough and the empty half of a quad is saved.
    bool sector = innerX <= 0.0f && innerY <= 0.0f;
    for (int i = 0; i < segments; ++i) {
        // The new cosine waits in turnedCos because the sine on the next line still needs the old
        // one; overwriting it early would distort the rotation.
        double turnedCos = dirCos * stepCos - dirSin * stepSin;
        dirSin = dirSin * stepCos + dirCos * stepSin;
        dirCos = turnedCos;
        Vector2 inner = at(innerX, innerY);
        Vector2 outer = at(outerX, outerY);
        if (sector) facingTriangle(centre, outerPrev, outer, color);
        else facingQuad(innerPrev, outerPrev, outer, inner, color);
        // The next segment starts from exactly these points, so neighbouring pieces share an edge
        // without gaps.
        innerPrev = inner;
        outerPrev = outer;
    }
}

void line(Vector2 start, Vector2 end, float thick, Color color) {
    float dx = end.x - start.x, dy = end.y - start.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // Tested before the division by length below, so a line with equal ends draws nothing.
    if (length <= 0.0f || thick <= 0.0f) return;
    // This is the line's normal scaled to half the thickness. From (40,170) to (100,170) with
    // thickness 4 it is (0, 2), so the band covers y 168 to 172, with square ends at the two
    // points.
    float nx = -dy / length * thick * 0.5f, ny = dx / length * thick * 0.5f;
    facingQuad({start.x + nx, start.y + ny}, {end.x + nx, end.y + ny}, {end.x - nx, end.y - ny},
               {start.x - nx, start.y - ny}, color);
}

// A caller's count of 4 or more is taken as it is; anything lower means choosing by radius, with
// at least 4 per corner.
int cornerSegments(float radius, int segments) {
    if (segments >= 4) return segments;
    return std::max(4, arcSegments(radius, 90.0f));
}

}  // namespace
}  // namespace pelmora::gfx

using namespace pelmora::gfx;

void ClearBackground(Color color) {
    State& s = state();
    if (!s.ready) return;
    // Clearing takes effect at once while shapes wait in the batch, so shapes queued earlier must
    // go out first or they would appear on top of the cleared background.
    flushBatch();
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
    // glClear obeys the scissor test, so the test is set to match the state: inside scissor mode
    // only that area is cleared.
    if (s.scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(s.scissorRect[0], s.scissorRect[1], s.scissorRect[2], s.scissorRect[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // glClear also obeys the depth mask; with writes off the old depth values would survive.
    glDepthMask(GL_TRUE);
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BeginScissorMode(int x, int y, int width, int height) {
    State& s = state();
    // Shapes queued before this call belong to the previous area and are sent before the rectangle
    // changes.
    flushBatch();
    const Target& t = s.target;
    // Converts the target's units to framebuffer pixels: width 1280 on 2560 pixels gives 2. A
    // target of size zero uses 1 and avoids the division.
    float sx = t.width > 0 ? static_cast<float>(t.pixelWidth) / t.width : 1.0f;
    float sy = t.height > 0 ? static_cast<float>(t.pixelHeight) / t.height : 1.0f;
    // GL rejects a negative scissor size as an error, so such sizes become an empty area.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // GL counts scissor rows from the bottom of the framebuffer.
    s.scissorRect[0] = static_cast<int>(std::lround(x * sx));
    // On a 720 high target at scale 1, y = 240 with height 30 ends at 270 from the top, so the GL
    // row is 720 - 270 = 450.
    s.scissorRect[1] = static_cast<int>(std::lround((t.height - (y + height)) * sy));
    s.scissorRect[2] = static_cast<int>(std::lround(width * sx));
    s.scissorRect[3] = static_cast<int>(std::lround(height * sy));
    s.scissor = true;
}

void EndScissorMode() {
    // The flush comes before the flag is dropped, so shapes queued inside the area are still
    // clipped to it.
    flushBatch();
    state().scissor = false;
}

void DrawLineEx(Vector2 start, Vector2 end, float thick, Color color) {
    beginShapes();
    line(start, end, thick, color);
}

void DrawRectangleRec(Rectangle rec, Color color) {
    beginShapes();
    rect(rec.x, rec.y, rec.width, rec.height, color);
}

void DrawRectangle(int x, int y, int width, int height, Color color) {
    DrawRectangleRec(
        {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)}, color);
}

void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color) {
    if (rec.width <= 0.0f || rec.height <= 0.0f || lineThick <= 0.0f) return;
    // At half the shorter side the opposite bars meet, so a greater thickness simply fills the
    // rectangle: 40 x 20 with thickness 15 uses 10.
    float t = std::min(lineThick, std::min(rec.width, rec.height) * 0.5f);
    beginShapes();
    rect(rec.x, rec.y, rec.width, t, color);
    rect(rec.x, rec.y + rec.height - t, rec.width, t, color);
    // The side bars start below the top bar and end above the bottom one, so no corner is covered
    // twice and a translucent colour stays even.
    rect(rec.x, rec.y + t, t, rec.height - 2 * t, color);
    rect(rec.x + rec.width - t, rec.y + t, t, rec.height - 2 * t, color);
}

void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color) {
    if (rec.width <= 0.0f || rec.height <= 0.0f) return;
    roundness = std::clamp(roundness, 0.0f, 1.0f);
    // Roundness is a share of half the shorter side: 0.5 on 80 x 40 gives radius 10.
    float r = roundness * std::min(rec.width, rec.height) * 0.5f;
    if (r <= 0.0f) {
        DrawRectangleRec(rec, color);
        return;
    }
    int n = cornerSegments(r, segments);
    float x = rec.x, y = rec.y, w = rec.width, h = rec.height;
    beginShapes();
    // A full-height middle, two side strips and four quarter discs tile the shape without overlap,
    // which again matters for translucent colours.
    rect(x + r, y, w - 2 * r, h, color);
    rect(x, y + r, r, h - 2 * r, color);
    rect(x + w - r, y + r, r, h - 2 * r, color);
    // Angle 180 points left and 270 up, so this quarter is the top left corner; the others follow
    // clockwise.
    arcBand({x + r, y + r}, 0, 0, r, r, 180.0f, 270.0f, n, color);
    arcBand({x + w - r, y + r}, 0, 0, r, r, 270.0f, 360.0f, n, color);
    arcBand({x + w - r, y + h - r}, 0, 0, r, r, 0.0f, 90.0f, n, color);
    arcBand({x + r, y + h - r}, 0, 0, r, r, 90.0f, 180.0f, n, color);
}

void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float lineThick, Color color) {
    if (rec.width <= 0.0f || rec.height <= 0.0f || lineThick <= 0.0f) return;
    roundness = std::clamp(roundness, 0.0f, 1.0f);
    float r = roundness * std::min(rec.width, rec.height) * 0.5f;
    float t = lineThick;
    float x = rec.x, y = rec.y, w = rec.width, h = rec.height;
    beginShapes();
    // The bars lie outside the rectangle with their inner edge on its border, unlike
    // DrawRectangleLinesEx, which draws inside.
    rect(x + r, y - t, w - 2 * r, t, color);
    rect(x + r, y + h, w - 2 * r, t, color);
    rect(x - t, y + r, t, h - 2 * r, color);
    rect(x + w, y + r, t, h - 2 * r, color);
    // Without a radius the four bars leave a t x t gap at each corner, filled here with squares.
    if (r <= 0.0f) {
        rect(x - t, y - t, t, t, color);
        rect(x + w, y - t, t, t, color);
        rect(x + w, y + h, t, t, color);
        rect(x - t, y + h, t, t, color);
        return;
    }
    // The count follows the outer radius, where the chords are longest and corners would show
    // first.
    int n = cornerSegments(r + t, segments);
    arcBand({x + r, y + r}, r, r, r + t, r + t, 180.0f, 270.0f, n, color);
    arcBand({x + w - r, y + r}, r, r, r + t, r + t, 270.0f, 360.0f, n, color);
    arcBand({x + w - r, y + h - r}, r, r, r + t, r + t, 0.0f, 90.0f, n, color);
    arcBand({x + r, y + h - r}, r, r, r + t, r + t, 90.0f, 180.0f, n, color);
}

void DrawRectangleGradientV(int x, int y, int width, int height, Color top, Color bottom) {
    if (width <= 0 || height <= 0) return;
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float fw = static_cast<float>(width), fh = static_cast<float>(height);
    beginShapes();
    // Both triangles are already counter-clockwise, as putTriangle does not turn them. Colour
    // depends on height alone, so the shared diagonal does not show.
    putTriangle({fx, fy}, {fx, fy + fh}, {fx + fw, fy + fh}, top, bottom, bottom);
    putTriangle({fx, fy}, {fx + fw, fy + fh}, {fx + fw, fy}, top, bottom, top);
}

void DrawCircleV(Vector2 center, float radius, Color color) {
    if (radius <= 0.0f) return;
    beginShapes();
    arcBand(center, 0, 0, radius, radius, 0.0f, 360.0f, circleSegments(radius), color);
}

void DrawCircleLinesV(Vector2 center, float radius, Color color) {
    if (radius <= 0.0f) return;
    beginShapes();
    // The line is one pixel wide and centred on the radius: 15 gives a band from 14.5 to 15.5.
    // Below radius 0.5 the inner edge stops at 0 and a small disc remains.
    float inner = std::max(radius - 0.5f, 0.0f);
    arcBand(center, inner, inner, radius + 0.5f, radius + 0.5f, 0.0f, 360.0f, circleSegments(radius + 0.5f), color);
}

void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments,
              Color color) {
    if (startAngle == endAngle) return;
    // The radii may come in either order. After the swap the outer one is the larger, so the next
    // test rejects only rings where neither is positive.
    if (innerRadius > outerRadius) std::swap(innerRadius, outerRadius);
    if (outerRadius <= 0.0f) return;
    innerRadius = std::max(innerRadius, 0.0f);
    // Swapped angles draw the same band: 90 to 0 equals 0 to 90.
    if (endAngle < startAngle) std::swap(startAngle, endAngle);
    int minimum = arcSegments(outerRadius, endAngle - startAngle);
    // A caller can make the ring finer but not coarser than its size needs: outer radius 16 over
    // 90 degrees needs 5, so 16 is kept and 0 becomes 5.
    int n = segments >= minimum ? segments : minimum;
    beginShapes();
    arcBand(center, innerRadius, innerRadius, outerRadius, outerRadius, startAngle, endAngle, n, color);
}

void DrawEllipse(int centerX, int centerY, float radiusH, float radiusV, Color color) {
    if (radiusH <= 0.0f || radiusV <= 0.0f) return;
    beginShapes();
    // The larger radius sets the segment count, so the long side of the ellipse is not drawn too
    // coarsely.
    arcBand({static_cast<float>(centerX), static_cast<float>(centerY)}, 0, 0, radiusH, radiusV, 0.0f, 360.0f,
            circleSegments(std::max(radiusH, radiusV)), color);
}

void DrawEllipseLines(int centerX, int centerY, float radiusH, float radiusV, Color color) {
    if (radiusH <= 0.0f || radiusV <= 0.0f) return;
    beginShapes();
    arcBand({static_cast<float>(centerX), static_cast<float>(centerY)}, std::max(radiusH - 0.5f, 0.0f),
            std::max(radiusV - 0.5f, 0.0f), radiusH + 0.5f, radiusV + 0.5f, 0.0f, 360.0f,
            circleSegments(std::max(radiusH, radiusV) + 0.5f), color);
}

// Corners such as (150,110), (140,150), (190,150) run counter-clockwise and show; with the last
// two exchanged nothing appears.
void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color) {
    beginShapes();
    putTriangle(v1, v2, v3, color, color, color);
}

void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color) {
    beginShapes();
    // Each edge is a separate one pixel line centred on it, so corner order does not matter here,
    // and two equal corners merely lose their edge.
    line(v1, v2, 1.0f, color);
    line(v2, v3, 1.0f, color);
    line(v3, v1, 1.0f, color);
}

void DrawPoly(Vector2 center, int sides, float radius, float rotation, Color color) {
    if (radius <= 0.0f) return;
    sides = std::max(sides, 3);
    beginShapes();
    // One segment is one side, so the count is passed on without the usual minimum for the radius.
    // The first corner lies at the rotation angle.
    arcBand(center, 0, 0, radius, radius, rotation, rotation + 360.0f, sides, color);
}

void DrawPolyLinesEx(Vector2 center, int sides, float radius, float rotation, float lineThick, Color color) {
    if (radius <= 0.0f || lineThick <= 0.0f) return;
    sides = std::max(sides, 3);
    // The outline grows inwards from the radius, and thickness is measured towards the corners: 3
    // on a hexagon leaves sides 3 * cos 30 = 2.6 thick. A thickness of at least the radius fills
    // the polygon.
    float inner = std::max(radius - lineThick, 0.0f);
    beginShapes();
    arcBand(center, inner, inner, radius, radius, rotation, rotation + 360.0f, sides, color);
}
