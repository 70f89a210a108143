// The card faces and back drawn into render textures, and the action-bar symbols drawn each frame.
#include "card_art.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::client::render {

namespace {

// Indexed by resource: render() gives face k the accent kAccents[k] and the illustration of kind
// k, so this order must match the cases of drawCardIllustration.
constexpr Color kAccents[8] = {{178, 76, 48, 255},   {46, 112, 54, 255},   {150, 202, 92, 255}, {232, 192, 64, 255},
                               {122, 128, 144, 255}, {120, 150, 196, 255}, {196, 160, 70, 255}, {92, 96, 170, 255}};
constexpr Color kBorder{58, 40, 26, 255};
constexpr Color kWhite{255, 255, 255, 255};

// The clamp has to come before the cast, because converting a float outside 0..255 to unsigned
// char is undefined. A channel of 232 brightened by 1.22 gives 283 and is held at 255.
unsigned char clampChannel(float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f)); }

// Factors below 1 darken and above 1 brighten; alpha passes through unscaled, so a shade of a
// translucent colour stays as translucent as its source.
Color scaled(Color c, float f) { return {clampChannel(c.r * f), clampChannel(c.g * f), clampChannel(c.b * f), c.a}; }
Color scaledOpaque(Color c, float f) {
    return {clampChannel(c.r * f), clampChannel(c.g * f), clampChannel(c.b * f), 255};
}
// Linear blend from c at k = 0 to t at k = 1, alpha included. The difference is taken as int, so
// it may be negative. 178 towards 250 at 0.78 gives 234. Nothing is clamped here, so k must stay
// within 0..1.
Color mix(Color c, Color t, float k) {
    auto m = [k](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a + (b - a) * k); };
    return {m(c.r, t.r), m(c.g, t.g), m(c.b, t.b), m(c.a, t.a)};
}
constexpr Color rgb(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) { return {r, g, b, a}; }

// Both vertex orders, so the triangle shows whatever its winding.
void triangle(Vector2 a, Vector2 b, Vector2 c, Color colour) {
    // raylib culls triangles that are not counter-clockwise on screen. With culling on, one of
    // these two calls draws nothing, so a translucent colour is not blended twice.
    DrawTriangle(a, b, c, colour);
    DrawTriangle(a, c, b, colour);
}

// A frame of points and lengths relative to a centre and a unit.
struct Frame {
    Vector2 c;
    // Pixels per unit. Callers pass half the drawing's size, so coordinates from -1 to 1 span it,
    // with y growing downwards.
    float s;
    Vector2 p(float x, float y) const { return {c.x + s * x, c.y + s * y}; }
    // Takes the top left corner, not the centre, and full width and height: rect(-1, -1, 2, 2)
    // covers the whole drawing.
    Rectangle rect(float x, float y, float w, float h) const { return {c.x + s * x, c.y + s * y, s * w, s * h}; }
    void disc(float x, float y, float r, Color colour) const { DrawCircleV(p(x, y), r * s, colour); }
    // DrawEllipse takes a whole-pixel centre, so the position is truncated while the radii keep
    // their fractions. An ellipse can therefore sit up to a pixel away from a disc given the same
    // coordinates.
    void ellipse(float x, float y, float rx, float ry, Color colour) const {
        Vector2 q = p(x, y);
        DrawEllipse(static_cast<int>(q.x), static_cast<int>(q.y), rx * s, ry * s, colour);
    }
    void line(float x0, float y0, float x1, float y1, float thick, Color colour) const {
        DrawLineEx(p(x0, y0), p(x1, y1), thick * s, colour);
    }
    void tri(float x0, float y0, float x1, float y1, float x2, float y2, Color colour) const {
        triangle(p(x0, y0), p(x1, y1), p(x2, y2), colour);
    }
    // The radius is in units, but the rotation is in degrees and goes through unscaled.
    void poly(float x, float y, int sides, float r, float rotation, Color colour) const {
        DrawPoly(p(x, y), sides, r * s, rotation, colour);
    }
};

}  // namespace

// Repeatable pseudo-random value: the same n gives the same result, so a picture comes out alike
// each time it is drawn. fmod keeps the sign of the sine, so the result lies between -1 and 1, and
// callers use 0.5 + 0.5 * noise to bring it into 0..1. An n of 0 gives exactly 0, hence 0.5 after
// that step.
float cardNoise(float n) {
    float v = std::sin(12.9898f * n) * 43758.547f;
    return std::fmod(v, 1.0f);
}

// Size is the full width of the emblem's square. The three outlines shrink by 0.22 each, to 0.8,
// 0.58 and 0.36 of the half size; at size 160 their radii are 64, 46.4 and 28.8 pixels.
void drawBackEmblem(Vector2 centre, float size) {
    const float s = size / 2.0f;
    const Color light = rgb(226, 190, 128);
    DrawPoly(centre, 6, 0.8f * s, 30.0f, rgb(120, 82, 48));
    for (int i = 0; i < 3; ++i)
        DrawPolyLinesEx(centre, 6, (0.8f - 0.22f * static_cast<float>(i)) * s, 30.0f, 0.04f * s, light);
    DrawCircleV(centre, 0.12f * s, light);
}

// Paints into whichever target is current, back to front, so the order of calls within a case
// decides what covers what. Each case starts with its ground shadow for that reason. A kind above
// 7 draws nothing.
void drawCardIllustration(std::uint8_t kind, Vector2 centre, float size) {
    const Frame f{centre, size / 2.0f};
    const Color shadow = rgb(0, 0, 0, 45);
    switch (kind) {
        case 0: {
            f.ellipse(0, 0.78f, 0.9f, 0.144f, shadow);
            DrawRectangleRounded(f.rect(-0.88f, -0.66f, 1.76f, 1.38f), 0.06f, 8, rgb(226, 208, 178));
            // Rows sit 0.44 apart and bricks 0.84 apart at a width of 0.78, which leaves gaps of
            // 0.06 where the backing shows as mortar.
            for (int w = 0; w < 3; ++w)
                for (int i = 0; i < 4; ++i) {
                    float y = 0.44f * static_cast<float>(w) - 0.6f;
                    // The odd row starts 0.42, half a brick step, further left, which staggers the
                    // joints.
                    float left = 0.84f * static_cast<float>(i) - (w % 2 == 1 ? 1.24f : 0.82f);
                    // Bricks are cut to the wall's -0.82..0.82. In the odd row, brick 0 runs from
                    // -1.24 to -0.46 and keeps a width of 0.36, while brick 3 starts at 1.28, gets
                    // a negative width and is skipped. In even rows bricks 2 and 3 drop out the
                    // same way.
                    float right = std::min(left + 0.78f, 0.82f);
                    left = std::max(left, -0.82f);
                    float width = right - left;
                    if (width < 0.1f) continue;
                    // Brightness varies between 0.82 and 1.12. The factor 7 exceeds the four
                    // bricks of a row, so no two bricks share a noise input.
                    Color F = scaledOpaque(rgb(180, 78, 48),
                                           0.82f + 0.3f * (0.5f + 0.5f * cardNoise(static_cast<float>(i + 7 * w))));
                    DrawRectangleRec(f.rect(left, y, width, 0.38f), F);
                    DrawRectangleRec(f.rect(left, y, width, 0.06f), scaled(F, 1.22f));
                    DrawRectangleRec(f.rect(left, y + 0.32f, width, 0.06f), scaled(F, 0.72f));
                    for (int m = 0; m < 3; ++m) {
                        // Separate noise inputs for the two axes. The height input j leaves out
                        // the row w, so speckles in the same column repeat their heights from row
                        // to row. Heights span 0.1 to 0.3 below the brick's top, which keeps the
                        // dots between the light band ending at 0.06 and the dark one starting at
                        // 0.32.
                        int j = i + 13 * m, k = 31 * w + 5 * i + m;
                        f.disc(left + width * (0.5f + 0.5f * cardNoise(static_cast<float>(k))),
                               y + 0.1f + 0.2f * (0.5f + 0.5f * cardNoise(static_cast<float>(j))), 0.018f,
                               scaled(F, 0.65f));
                    }
                }
            break;
        }
        case 1: {
            f.ellipse(0, 0.82f, 0.85f, 0.136f, shadow);
            // Rows of three, two and one, listed from the bottom up so that upper logs overlap
            // lower ones. Neighbours are about 0.52 apart with a radius of 0.27, so they slightly
            // overlap and leave no gap where they meet.
            const Vector2 logs[6] = {{-0.52f, 0.5f},  {0, 0.5f},      {0.52f, 0.5f},
                                     {-0.26f, 0.05f}, {0.26f, 0.05f}, {0, -0.4f}};
            for (int i = 0; i < 6; ++i) {
                Vector2 P = logs[i];
                f.disc(P.x, P.y, 0.27f, rgb(92, 60, 34));
                float fx = P.x - 0.02f, fy = P.y - 0.02f;
                f.disc(
                    fx, fy, 0.2268f,
                    scaledOpaque(rgb(228, 186, 124), 0.9f + 0.15f * (0.5f + 0.5f * cardNoise(static_cast<float>(i)))));
                // Called directly on raylib, so the radius needs the multiplication by f.s that
                // Frame's own methods do themselves.
                for (float k : {0.62f, 0.42f, 0.22f}) DrawCircleLinesV(f.p(fx, fy), k * 0.27f * f.s, rgb(184, 134, 82));
                f.disc(fx, fy, 0.025f, rgb(184, 134, 82));
                // The crack ends about 0.215 from the face's centre, just inside its radius of
                // 0.2268, so it does not run onto the bark.
                f.line(fx, fy, P.x + 0.162f, P.y - 0.135f, 0.02f, rgb(147, 107, 65));
            }
            break;
        }
        case 2: {
            f.ellipse(0, 0.78f, 0.75f, 0.12f, shadow);
            // Drawn before the wool, which then covers the tops of the legs.
            for (float x : {-0.42f, -0.18f, 0.12f, 0.36f})
                DrawRectangleRounded(f.rect(x, 0.3f, 0.1f, 0.46f), 0.4f, 8, rgb(58, 52, 56));
            const Vector2 W[9] = {{-0.5f, 0.05f}, {-0.3f, -0.22f}, {0, -0.28f},     {0.28f, -0.2f}, {0.42f, 0.05f},
                                  {0.25f, 0.28f}, {-0.05f, 0.32f}, {-0.35f, 0.28f}, {0, 0.02f}};
            // Three full passes over the same centres: shade, wool, highlight. In a single pass,
            // the shade of a later puff would paint over the wool and highlight of an earlier
            // neighbour and break up the fleece.
            for (Vector2 w : W) f.disc(w.x + 0.02f, w.y + 0.04f, 0.26f, rgb(196, 196, 188));
            for (Vector2 w : W) f.disc(w.x, w.y, 0.24f, rgb(246, 245, 238));
            for (Vector2 w : W) f.disc(w.x - 0.07f, w.y - 0.08f, 0.09f, kWhite);
            f.ellipse(0.62f, -0.1f, 0.17f, 0.22f, rgb(70, 64, 70));
            f.ellipse(0.48f, -0.22f, 0.1f, 0.05f, rgb(86, 78, 86));
            f.ellipse(0.76f, -0.22f, 0.1f, 0.05f, rgb(86, 78, 86));
            f.disc(0.57f, -0.13f, 0.04f, kWhite);
            f.disc(0.69f, -0.13f, 0.04f, kWhite);
            f.disc(0.58f, -0.13f, 0.02f, rgb(0, 0, 0));
            f.disc(0.7f, -0.13f, 0.02f, rgb(0, 0, 0));
            for (float x : {0.54f, 0.62f, 0.7f}) f.disc(x, -0.3f, 0.06f, rgb(246, 245, 238));
            break;
        }
        case 3: {
            f.ellipse(0, 0.86f, 0.55f, 0.088f, shadow);
            for (int i = 0; i < 7; ++i) {
                // Seven stalks fan out from -36 to 36 degrees in steps of 12, measured from
                // straight up. All start at (0, 0.82); the middle one ends at (0, -0.73).
                float a = (12.0f * static_cast<float>(i) - 36.0f) * DEG2RAD;
                float S = std::sin(a), C = std::cos(a);
                float tx = 1.25f * S, ty = 0.82f - 1.55f * C;
                f.line(0, 0.82f, tx, ty, 0.035f, rgb(176, 138, 58));
                for (int j = 0; j < 6; ++j) {
                    // Grains sit from 0.62 to 0.97 of the way up the stalk. The sign of m
                    // alternates the side, and the offset (m * C, m * S) points roughly across the
                    // stalk, so it turns with the fan.
                    float u = 0.62f + 0.07f * static_cast<float>(j);
                    float m = j % 2 == 0 ? 0.055f : -0.055f;
                    float gx = 1.25f * S * u + m * C, gy = 0.82f - 1.55f * C * u + m * S;
                    f.disc(gx, gy, 0.058f, rgb(170, 126, 40));
                    // Smaller and shifted up and left, so the darker disc beneath remains as a rim
                    // at the lower right.
                    f.disc(gx - 0.008f, gy - 0.01f, 0.05f, rgb(236, 196, 72));
                }
                f.line(tx, ty, tx + 0.18f * S, ty - 0.22f * C, 0.012f, rgb(170, 126, 40));
            }
            // Comes after all the stalks, so the band lies across them.
            DrawRectangleRounded(f.rect(-0.2f, 0.36f, 0.4f, 0.12f), 0.5f, 8, rgb(140, 82, 44));
            break;
        }
        case 4: {
            f.ellipse(0, 0.78f, 0.9f, 0.144f, shadow);
            // Each rock is three polygons: a dark copy shifted down and right, the body, and a
            // smaller light facet towards the upper left. The middle rock follows the outer two
            // because it overlaps both.
            f.poly(-0.39f, 0.42f, 6, 0.42f, 10, rgb(73, 75, 84));
            f.poly(-0.42f, 0.38f, 6, 0.42f, 10, rgb(122, 126, 140));
            f.poly(-0.525f, 0.275f, 5, 0.231f, 30, rgb(143, 148, 165));
            f.poly(0.41f, 0.46f, 6, 0.38f, 35, rgb(64, 67, 75));
            f.poly(0.38f, 0.42f, 6, 0.38f, 35, rgb(108, 112, 126));
            f.poly(0.285f, 0.325f, 5, 0.209f, 55, rgb(127, 132, 148));
            f.poly(0.03f, 0.04f, 6, 0.46f, 0, rgb(81, 84, 92));
            f.poly(0, 0, 6, 0.46f, 0, rgb(136, 140, 154));
            f.poly(-0.115f, -0.115f, 5, 0.253f, 20, rgb(160, 165, 181));
            f.tri(-0.12f, -0.15f, -0.02f, -0.72f, 0.08f, -0.15f, rgb(170, 206, 236));
            // Shares the tip and the right-hand corner of the crystal before it and covers only
            // its right side, giving it a shaded facet.
            f.tri(-0.02f, -0.72f, 0.08f, -0.15f, 0.02f, -0.15f, rgb(136, 164, 188));
            f.tri(0.12f, -0.05f, 0.3f, -0.5f, 0.3f, -0.02f, rgb(153, 185, 212));
            f.line(-0.35f, 0.22f, -0.12f, 0.34f, 0.025f, rgb(214, 196, 120));
            f.line(0.25f, 0.35f, 0.5f, 0.3f, 0.025f, rgb(214, 196, 120));
            break;
        }
        case 5: {
            f.ellipse(0, 0.82f, 0.75f, 0.12f, shadow);
            DrawRectangleRec(f.rect(-0.58f, -0.56f, 1.16f, 1.12f), rgb(240, 228, 198));
            DrawRectangleRec(f.rect(0.48f, -0.56f, 0.1f, 1.12f), rgb(216, 205, 178));
            for (float y : {-0.68f, 0.5f}) {
                DrawRectangleRounded(f.rect(-0.68f, y, 1.36f, 0.18f), 0.9f, 8, rgb(196, 176, 136));
                DrawRectangleRounded(f.rect(-0.68f, y, 1.36f, 0.07f), 0.9f, 8, rgb(225, 202, 156));
            }
            // Line ends vary between 0.11 and 0.41, which stays left of the darker strip starting
            // at 0.48. The first input is 0, so the first line ends at 0.26.
            for (int i = 0; i < 7; ++i)
                f.line(-0.44f, 0.12f * static_cast<float>(i) - 0.38f,
                       0.11f + 0.3f * (0.5f + 0.5f * cardNoise(static_cast<float>(3 * i))),
                       0.12f * static_cast<float>(i) - 0.38f, 0.022f, rgb(120, 96, 70, 200));
            // Follows the writing, since the seal can overlap the ends of the lowest lines.
            f.disc(0.32f, 0.38f, 0.13f, rgb(168, 40, 40));
            f.disc(0.3f, 0.36f, 0.07f, rgb(196, 64, 58));
            break;
        }
        case 6: {
            f.ellipse(0, 0.82f, 0.85f, 0.136f, shadow);
            DrawRectangleRounded(f.rect(-0.62f, -0.42f, 1.3f, 0.7f), 0.25f, 8, rgb(198, 150, 60));
            for (int i = 0; i < 4; ++i)
                DrawRectangleRec(f.rect(0.32f * static_cast<float>(i) - 0.5f, -0.42f, 0.08f, 0.7f), rgb(150, 64, 52));
            // Laid over the stripes as well, so the light top edge runs unbroken along the roll.
            DrawRectangleRec(f.rect(-0.62f, -0.42f, 1.3f, 0.1f), rgb(237, 180, 72));
            f.ellipse(-0.62f, -0.07f, 0.16f, 0.35f, rgb(158, 120, 48));
            for (float k : {0.26f, 0.17f, 0.08f}) {
                // The centre is truncated to whole pixels just as Frame::ellipse does for the end
                // cap, so the rings stay concentric with it. The factor 0.46 is close to the cap's
                // own 0.16 / 0.35.
                Vector2 q = f.p(-0.62f, -0.07f);
                DrawEllipseLines(static_cast<int>(q.x), static_cast<int>(q.y), 0.46f * k * f.s, k * f.s,
                                 rgb(108, 82, 33));
            }
            // The two triangles share the edge from (0.3, 0.28) to (0.6, 0.78) and together form
            // the hanging flap, the second in a darker tone.
            f.tri(0.3f, 0.28f, 0.68f, 0.28f, 0.6f, 0.78f, rgb(178, 135, 54));
            f.tri(0.3f, 0.28f, 0.6f, 0.78f, 0.22f, 0.7f, rgb(154, 116, 46));
            f.line(0.42f, 0.3f, 0.4f, 0.74f, 0.05f, rgb(150, 64, 52));
            break;
        }
        case 7: {
            f.ellipse(0, 0.8f, 0.85f, 0.136f, shadow);
            // Stacked from the bottom up, y going from 0.55 to 0.03, so each coin covers the back
            // of the one below. The blend towards white grows from 0 to 0.32, making the top coin
            // the lightest.
            for (int i = 0; i < 5; ++i) {
                float y = 0.55f - 0.13f * static_cast<float>(i);
                f.ellipse(-0.3f, y + 0.05f, 0.42f, 0.15f, rgb(168, 124, 32));
                f.ellipse(-0.3f, y, 0.42f, 0.15f, mix(rgb(232, 186, 64), kWhite, 0.08f * static_cast<float>(i)));
            }
            f.disc(0.34f, 0, 0.44f, rgb(168, 124, 32));
            f.disc(0.32f, -0.02f, 0.4f, rgb(232, 186, 64));
            DrawCircleLinesV(f.p(0.32f, -0.02f), 0.32f * f.s, rgb(168, 124, 32));
            DrawPolyLinesEx(f.p(0.32f, -0.02f), 6, 0.18f * f.s, 30.0f, 0.04f * f.s, rgb(168, 124, 32));
            f.line(0.12f, -0.26f, 0.2f, -0.34f, 0.04f, rgb(255, 246, 210, 220));
            break;
        }
        default: break;
    }
}

// Fills all nine slots and needs a live graphics context. Slots are assigned without releasing
// what they held, so unload() has to come before another call.
void CardArt::render() {
    for (int k = 0; k < 8; ++k) {
        const Color A = kAccents[k];
        RenderTexture2D t = LoadRenderTexture(200, 280);
        BeginTextureMode(t);
        // Clearing to full transparency keeps the area outside the rounded corners see-through
        // when the card is drawn.
        ClearBackground({0, 0, 0, 0});
        DrawRectangleRounded({0, 0, 200, 280}, 0.1f, 10, kBorder);
        // Inset by 7 pixels on every side, which leaves that much of the border colour showing as
        // the frame.
        DrawRectangleRounded({7, 7, 186, 266}, 0.09f, 10, mix(A, rgb(250, 244, 228), 0.78f));
        DrawRectangleGradientV(18, 19, 164, 173, mix(A, kWhite, 0.72f), mix(A, kWhite, 0.4f));
        DrawRectangleLinesEx({18, 19.6f, 164, 173.6f}, 2.4f, scaled(A, 0.6f));
        DrawRectangleRounded({14, 210, 172, 47.6f}, 0.4f, 8, A);
        DrawRectangleRoundedLinesEx({14, 210, 172, 47.6f}, 0.4f, 8, 2.0f, scaled(A, 0.6f));
        // Size 140 around (100, 106.4) reaches from 30 to 170 across and from 36.4 to 176.4 down,
        // inside the picture panel and clear of the band that starts at 210.
        drawCardIllustration(static_cast<std::uint8_t>(k), {100, 106.4f}, 140);
        EndTextureMode();
        // Cards are scaled to whatever rectangle drawFace gets, and bilinear filtering smooths
        // that scaling.
        SetTextureFilter(t.texture, TEXTURE_FILTER_BILINEAR);
        slots[k] = t;
    }
    RenderTexture2D back = LoadRenderTexture(200, 280);
    BeginTextureMode(back);
    ClearBackground({0, 0, 0, 0});
    DrawRectangleRounded({0, 0, 200, 280}, 0.1f, 10, kBorder);
    DrawRectangleRounded({8, 8, 184, 264}, 0.09f, 10, rgb(150, 104, 62));
    // Twelve stripes, each dropping 6 pixels from left to right. The last runs from 251 to 257, so
    // all of them stay within the inner panel.
    for (int j = 0; j < 12; ++j)
        DrawLineEx({10, 20.0f + 21.0f * static_cast<float>(j)}, {190, 26.0f + 21.0f * static_cast<float>(j)}, 2,
                   rgb(132, 90, 52));
    drawBackEmblem({100, 140}, 160);
    EndTextureMode();
    SetTextureFilter(back.texture, TEXTURE_FILTER_BILINEAR);
    slots[8] = back;
}

// Must run while the graphics context still exists. Resetting each slot sets its id to 0, so a
// second call releases nothing twice and drawFace goes back to drawing nothing.
void CardArt::unload() {
    for (RenderTexture2D& slot : slots) {
        if (slot.id != 0) UnloadRenderTexture(slot);
        slot = RenderTexture2D{};
    }
}

// Stretches the card to dest without keeping its proportions; a dest in the ratio 5 to 7 avoids
// distortion.
void CardArt::drawFace(std::uint8_t resource, Rectangle dest, Color tint) const {
    if (resource > 8) return;
    const RenderTexture2D& slot = slots[resource];
    // An id of 0 marks a slot that render() has not filled or unload() has emptied.
    if (slot.id == 0) return;
    // Render textures are stored bottom row first, so the negative source height turns the card
    // upright.
    DrawTexturePro(slot.texture,
                   {0, 0, static_cast<float>(slot.texture.width), -static_cast<float>(slot.texture.height)}, dest,
                   {0, 0}, 0.0f, tint);
}

void CardArt::drawBack(Rectangle dest, Color tint) const { drawFace(8, dest, tint); }

// Draws straight into the current target and keeps no state. An icon above 15 draws nothing.
void drawActionIcon(std::uint8_t icon, Rectangle r, bool active) {
    if (icon > 15) return;
    // Half the shorter side is the unit, so symbols keep their proportions and stay centred in an
    // oblong button. A 60 by 40 rectangle gives a unit of 20.
    const float o = std::min(r.width, r.height) / 2.0f;
    const Frame f{{r.x + r.width / 2.0f, r.y + r.height / 2.0f}, o};
    // Inactive symbols are faded through alpha alone, so the background shows through and
    // overlapping shapes blend where they cross.
    const unsigned char a = active ? 255 : 110;
    auto c = [a](unsigned char rr, unsigned char g, unsigned char b) { return Color{rr, g, b, a}; };
    const Color cream = c(250, 244, 228), ink = c(58, 40, 26), wall = c(226, 196, 150), roof = c(170, 72, 50);
    // h is the left edge of a wall one unit wide. The roof peaks over its middle at h + 0.5 and
    // overhangs by 0.12 on each side.
    auto house = [&](float h) {
        DrawRectangleRec(f.rect(h, 0, 1, 0.8f), wall);
        f.tri(h - 0.12f, 0.05f, h + 0.5f, -0.6f, h + 1.12f, 0.05f, roof);
        DrawRectangleRec(f.rect(h + 0.38f, 0.38f, 0.24f, 0.42f), ink);
    };
    auto card = [&](Color colour) {
        DrawRectangleRounded(f.rect(-0.5f, -0.65f, 1.1f, 1.5f), 0.2f, 8, colour);
        // The inner panel has its own alpha instead of the shared one: at 70 it only lightens an
        // active card, leaving the card's colour visible.
        DrawRectangleRounded(f.rect(-0.35f, -0.5f, 0.8f, 1.2f), 0.2f, 8,
                             Color{255, 255, 255, static_cast<unsigned char>(active ? 70 : 110)});
        // Four sides at rotation 0 put the corners on the axes, so this is a diamond; (0.05, 0.1)
        // is the centre of the card.
        f.poly(0.05f, 0.1f, 4, 0.25f, 0.0f, cream);
    };
    auto arrowRight = [&] {
        f.line(-0.8f, -0.3f, 0.45f, -0.3f, 0.18f, cream);
        f.tri(0.3f, -0.65f, 0.9f, -0.3f, 0.3f, 0.05f, cream);
    };
    switch (icon) {
        case 0:
            DrawRectangleRounded(f.rect(-0.8f, -0.8f, 1.6f, 1.6f), 0.3f, 8, cream);
            for (Vector2 p : {Vector2{-0.4f, -0.4f}, Vector2{0.4f, -0.4f}, Vector2{0, 0}, Vector2{-0.4f, 0.4f},
                              Vector2{0.4f, 0.4f}})
                f.disc(p.x, p.y, 0.15f, ink);
            break;
        case 1:
            f.line(-0.8f, 0.6f, 0.8f, -0.6f, 0.42f, c(140, 92, 52));
            f.line(-0.8f, 0.5f, 0.8f, -0.7f, 0.1f, c(196, 146, 92));
            break;
        case 2: house(-0.6f); break;
        case 3:
            DrawRectangleRec(f.rect(-0.85f, -0.35f, 0.75f, 1.15f), wall);
            f.tri(-0.95f, -0.3f, -0.48f, -0.9f, 0, -0.3f, roof);
            // Comes after the taller building so that the house stands in front of its right edge.
            house(-0.15f);
            break;
        case 4:
            // Two triangles sharing the edge from (-0.9, 0.25) to (0.55, 0.75) form the hull.
            f.tri(-0.9f, 0.25f, 0.9f, 0.25f, 0.55f, 0.75f, c(120, 80, 48));
            f.tri(-0.9f, 0.25f, 0.55f, 0.75f, -0.55f, 0.75f, c(120, 80, 48));
            f.line(0, 0.25f, 0, -0.9f, 0.08f, ink);
            f.tri(0.05f, -0.85f, 0.05f, 0.1f, 0.7f, 0.1f, cream);
            break;
        case 5: card(c(150, 112, 196)); break;
        case 6:
            DrawRectangleRounded(f.rect(-0.65f, -0.85f, 1.3f, 1.0f), 0.3f, 8, c(140, 146, 162));
            // Starts at y = 0, above the block's foot at 0.15, so the two parts overlap without a
            // gap.
            f.tri(-0.65f, 0, 0, 0.9f, 0.65f, 0, c(140, 146, 162));
            f.line(0, -0.6f, 0, 0.5f, 0.14f, cream);
            f.line(-0.4f, -0.2f, 0.4f, -0.2f, 0.14f, cream);
            break;
        case 7:
            DrawRectangleRec(f.rect(-0.85f, -0.3f, 1.7f, 1.1f), c(150, 140, 128));
            // The blocks reach down to -0.25, 0.05 into the wall, and the last ends at 0.85, flush
            // with its right side.
            for (float x : {-0.85f, -0.2f, 0.45f}) DrawRectangleRec(f.rect(x, -0.65f, 0.4f, 0.4f), c(150, 140, 128));
            f.line(-0.85f, 0.05f, 0.85f, 0.05f, 0.05f, ink);
            f.line(-0.85f, 0.45f, 0.85f, 0.45f, 0.05f, ink);
            break;
        case 8: card(c(92, 150, 96)); break;
        case 9:
            f.tri(-0.75f, 0, 0, -0.85f, 0.75f, 0, c(92, 150, 96));
            DrawRectangleRec(f.rect(-0.3f, -0.05f, 0.6f, 0.85f), c(92, 150, 96));
            break;
        case 10:
            f.disc(0, 0, 0.85f, c(168, 124, 32));
            f.disc(-0.04f, -0.04f, 0.72f, c(232, 186, 64));
            // A direct raylib call, so radius and thickness are converted to pixels with o, the
            // same value as f.s.
            DrawPolyLinesEx(f.p(-0.04f, -0.04f), 6, 0.36f * o, 30.0f, 0.1f * o, c(168, 124, 32));
            break;
        case 11:
            arrowRight();
            // The first arrow given a half turn and moved down by 0.1, so a change to arrowRight
            // needs the matching change here.
            f.line(0.8f, 0.4f, -0.45f, 0.4f, 0.18f, cream);
            f.tri(-0.3f, 0.05f, -0.9f, 0.4f, -0.3f, 0.75f, cream);
            break;
        case 12: arrowRight(); break;
        case 13:
            DrawRectangleRec(f.rect(-0.6f, -0.9f, 1.2f, 0.14f), cream);
            DrawRectangleRec(f.rect(-0.6f, 0.76f, 1.2f, 0.14f), cream);
            f.tri(-0.5f, -0.76f, 0.5f, -0.76f, 0, 0, cream);
            f.tri(-0.5f, 0.76f, 0.5f, 0.76f, 0, 0, cream);
            break;
        case 14:
            // The rear card lies 0.25 further left and 0.2 higher than the one card() then draws
            // over it.
            DrawRectangleRounded(f.rect(-0.75f, -0.85f, 1.1f, 1.5f), 0.2f, 8, c(150, 110, 70));
            card(c(196, 150, 92));
            break;
        case 15:
            for (int i = 0; i < 8; ++i) {
                // Eight teeth 45 degrees apart. They begin at 0.55, inside the body's radius of
                // 0.62, so they join it without a gap.
                float angle = 45.0f * static_cast<float>(i) * DEG2RAD;
                f.line(0.55f * std::cos(angle), 0.55f * std::sin(angle), 0.9f * std::cos(angle), 0.9f * std::sin(angle),
                       0.28f, cream);
            }
            f.disc(0, 0, 0.62f, cream);
            f.disc(0, 0, 0.24f, ink);
            break;
        default: break;
    }
}

}  // namespace pelmora::client::render
