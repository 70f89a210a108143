// The realistic style's ambient life: turning sails, smoke, the mine cart and its sparks, blowing sand,
// tumbleweed, gold glints, grazing sheep and circling gulls, all computed from the clock.
#include <algorithm>
#include <cmath>

#include "board_renderer.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client::render {

namespace {

// The result is at least 0 and below 1 for negative input too: -0.25 gives 0.75. This makes it
// usable as the phase of a repeating cycle.
float fract(float x) { return x - std::floor(x); }
// Alpha falls from maximum at f = 0 to nothing at f = 1, replacing the alpha of c: f = 0.25 with
// maximum 160 gives 120. Keep f within 0 to 1 and maximum within 255, or the cast leaves its
// range.
Color fade(Color c, float f, float maximum) {
    return {c.r, c.g, c.b, static_cast<unsigned char>((1.0f - f) * maximum)};
}

// Every mesh of the model with its own material, the diffuse colour multiplied by the tint, at the
// matrix; a one-mesh white model thus takes the tint itself. A shallow copy carries the matrix.
void drawModelMatrix(const Model& model, Matrix transform, Color tint) {
    Model placed = model;
    placed.transform = MatrixMultiply(model.transform, transform);
    drawModelEx(placed, {0, 0, 0}, {0, 1, 0}, 0.0f, {1, 1, 1}, tint);
}

// Matrix of a placement without the model's own transform (which drawModelMatrix applies).
Matrix placement(Vector3 p, float rotation, float scale) {
    // raymath applies the left matrix first: scale, then turn, then move. The rotation is in
    // degrees.
    return MatrixMultiply(MatrixMultiply(MatrixScale(scale, scale, scale), MatrixRotate({0, 1, 0}, rotation * DEG2RAD)),
                          MatrixTranslate(p.x, p.y, p.z));
}

}  // namespace

// Nothing is stored between frames; each position follows from time, so the method can be const
// and any frame rate shows the same motion. Where animation multiplies the absolute time, changing
// it shifts the phase at once instead of only the speed.
void BoardRenderer::drawAmbient(const engine::GameState& state) const {
    if (!models) return;
    const ModelLibrary& lib = *models;
    const float t = time, A = animation;
    for (const AnimatedDecoration& dec : decorations) {
        const Vector3 P = dec.position;
        const float R = dec.rotation, S = dec.scale, phi = dec.phase;
        switch (dec.kind) {
            case 0: {
                float a = t * 1.3f * A;
                // L = translate(0, 0.27, 0.08) then the turn about local z: applied to a point, the turn comes first.
                Matrix local = MatrixMultiply(MatrixRotateZ(a), MatrixTranslate(0.0f, 0.27f, 0.08f));
                Matrix M = MatrixMultiply(local, placement(P, R, S));
                drawModelMatrix(lib.mill_sails, M, {112, 84, 58, 255});
                break;
            }
            case 1: {
                if (A <= 0.0f) break;
                // The chimney is a point in the kiln's own space, so the smoke follows the kiln's
                // scale and turn.
                Vector3 chimney = Vector3Transform({0.05f, 0.25f, -0.04f}, modelTransform(lib.kiln, P, R, S));
                for (int k = 0; k < 3; ++k) {
                    // Three puffs a third of a cycle apart: with f = 0.1 for the first, the others
                    // are near 0.43 and 0.77. A puff is fully faded when f wraps to 0, so its jump
                    // back to the chimney is not seen.
                    float f = fract(t * 0.35f * A + static_cast<float>(k) / 3.0f);
                    drawModelAt(lib.puff, {chimney.x + 0.05f * f, chimney.y + 0.35f * f, chimney.z}, 0.0f,
                                1.3f * f + 0.5f, fade({120, 116, 112, 255}, f, 160.0f));
                }
                break;
            }
            case 2: {
                const std::size_t n = lib.trackPoints.size();
                // There is one more time than there are points: the last is the moment the cart is
                // back at point 0, and so the length of a lap.
                if (n < 2 || lib.trackTimes.size() != n + 1) break;
                const float T = lib.trackTimes[n];
                // Written as a negation so that NaN is rejected along with zero and negative
                // values.
                if (!(T > 0.0f)) break;
                // The phase shifts each cart by a share of a lap: 0.5 starts it half a lap ahead.
                // fmod keeps the sign of its first argument, hence the correction after it.
                float s = std::fmod(t * A + phi * T, T);
                if (s < 0.0f) s += T;
                // Finds the segment that contains s; the times must ascend. With times 0, 2, 3, 5
                // and s = 2.5, k is 1 and u below is 0.5. The modulo for q1 closes the track from
                // the last point to the first.
                std::size_t k = 0;
                while (k + 1 < n && lib.trackTimes[k + 1] <= s) ++k;
                Vector3 q0 = lib.trackPoints[k], q1 = lib.trackPoints[(k + 1) % n];
                Vector3 D = Vector3Subtract(q1, q0);
                float delta = lib.trackTimes[k + 1] - lib.trackTimes[k];
                float u = delta > 0.0f ? (s - lib.trackTimes[k]) / delta : 0.0f;
                Vector3 C = Vector3Add(q0, Vector3Scale(D, u));
                // A positive turn about y moves the x axis towards negative z, hence the minus
                // sign.
                float heading = std::atan2(-D.z, D.x), climb = std::atan2(D.y, std::sqrt(D.x * D.x + D.z * D.z));
                // The climb is applied before the heading, so the cart tilts about its own cross
                // axis whichever way it faces.
                Matrix inner =
                    MatrixMultiply(MatrixMultiply(MatrixMultiply(MatrixScale(1.4f, 1.4f, 1.4f), MatrixRotateZ(climb)),
                                                  MatrixRotateY(heading)),
                                   MatrixTranslate(C.x, C.y, C.z));
                // The track points lie in the mountain's space, so its transform comes last.
                Matrix W = MatrixMultiply(inner, modelTransform(lib.mine_mountain, P, R, S));
                drawModelMatrix(lib.cart, W, {96, 100, 112, 255});
                drawModelMatrix(lib.cart_ore, W, {62, 58, 60, 255});
                // Sparks appear only on fast segments: length 3 in 2 time units is 1.5 and sparks,
                // length 2 in the same time is 1 and does not. The first test also prevents a
                // division by zero.
                if (delta > 0.0f && A > 0.0f && Vector3Length(D) / delta > 1.25f) {
                    auto hash = [](float x) { return fract(std::sin(x * 12.9898f) * 43758.547f); };
                    // F changes 24 times a second, and the hash repeats for equal input, so the
                    // sparks hold still between those steps at any frame rate.
                    float F = std::floor(t * 24.0f);
                    for (int j = 0; j < 6; ++j) {
                        float h1 = hash(phi * 50.0f + F * 7.3f + static_cast<float>(j) * 3.1f);
                        float h2 = hash(h1 * 91.7f + static_cast<float>(j));
                        float h3 = hash(h2 * 37.3f);
                        Vector3 p = Vector3Transform({-0.05f * h1 - 0.04f, 0.04f * h2 + 0.01f, (h3 - 0.5f) * 0.07f}, W);
                        drawModelAt(lib.glint, p, h1 * 360.0f, (0.6f * h3 + 0.5f) * S,
                                    {255, static_cast<unsigned char>(170.0f + 70.0f * h2), 60, 255});
                    }
                }
                break;
            }
            case 3: {
                if (A <= 0.0f) break;
                float c = std::cos(R * DEG2RAD), s = std::sin(R * DEG2RAD);
                for (int k = 0; k < 3; ++k) {
                    float f = fract(t * 0.2f * A + phi + static_cast<float>(k) / 3.0f);
                    // The puff drifts from 0.45 on one side of the decoration to 0.45 on the
                    // other, along its rotation.
                    float o = (f - 0.5f) * 0.9f;
                    drawModelAt(lib.puff, {P.x + o * c, P.y + 0.02f + 0.03f * f, P.z + o * s}, 0.0f, 0.9f * f + 0.5f,
                                fade({222, 196, 140, 255}, f, 130.0f));
                }
                break;
            }
            case 4: {
                // Without animation the glint stays at half size. Otherwise it follows a sine and
                // is left out while that is at or below 0.05.
                float g = 0.5f;
                if (A > 0.0f) {
                    g = std::sin(t * 2.6f + phi * 6.2832f);
                    if (g <= 0.05f) break;
                }
                drawModelAt(lib.glint, P, 0.0f, g * S, {255, 246, 200, 255});
                break;
            }
            case 5: {
                float v = t * A / 6.0f + phi * 10.0f;
                float n = std::floor(v), f = fract(v);
                // The sheep stands for the first 60% of a cycle and walks in the rest, with a
                // smooth start and stop. For v = 3.8, f is 0.8, w is 0.5 and c is 3.5. At the end
                // c reaches n + 1, where the next cycle begins, so there is no jump.
                float w = std::fmin(std::fmax((f - 0.6f) / 0.4f, 0.0f), 1.0f);
                float c = n + w * w * (3.0f - 2.0f * w);
                auto x = [&](float cc) { return P.x + 0.09f * std::sin(0.9f * cc + 6.28f * phi); };
                auto z = [&](float cc) { return P.z + 0.07f * std::sin(1.3f * cc + 3.1f * phi); };
                float px = x(c), pz = z(c);
                // Faces the point slightly further along the path, so the direction holds while c
                // stands still.
                float heading = std::atan2(-(z(c + 0.05f) - pz), x(c + 0.05f) - px) * RAD2DEG;
                const bool walking = w > 0.0f && w < 1.0f;
                float h = walking ? std::fabs(std::sin(60.0f * f)) * 0.008f : 0.0f;
                drawModelAt(lib.sheep_wool, {px, P.y + h, pz}, heading, S, palette.sheep);
                drawModelAt(lib.sheep_legs, {px, P.y, pz}, heading, S, {58, 50, 44, 255});
                // The head is lowered while the sheep stands and moves with the body while it
                // walks.
                drawModelAt(lib.sheep_head, {px, walking ? P.y + h : P.y - 0.035f * S, pz}, heading, S,
                            {58, 50, 44, 255});
                break;
            }
            case 6: {
                if (A <= 0.0f) break;
                float f = fract(t * 0.12f * A + phi);
                // One crossing runs from -0.65 to 0.65, with about eight hops on the way.
                float o = (f - 0.5f) * 1.3f;
                float c = std::cos(R * DEG2RAD), s = std::sin(R * DEG2RAD);
                Vector3 p{P.x + o * c, P.y + 0.035f * S + 0.03f * std::fabs(std::sin(25.0f * f)), P.z + o * s};
                drawModelEx(lib.tumbleweed, p, {-s, 0.0f, c}, o / (0.035f * S) * RAD2DEG, {S, S, S},
                            {168, 132, 84, 255});
                break;
            }
            default: break;
        }
    }
    // The gulls and the building smoke need the board and are left out entirely without animation.
    if (A <= 0.0f || !state.board) return;
    const engine::Board& board = *state.board;
    geom::BoardBounds bounds = geom::boardBounds(board);
    for (int m = 0; m < 3; ++m) {
        float fm = static_cast<float>(m);
        // The offset of 2.1 radians spreads the three gulls about a third of a circle apart at
        // time 0; the outer ones also circle faster, so the spacing changes.
        float alpha = (0.22f + 0.05f * fm) * t + 2.1f * fm;
        float rho = bounds.radius + 0.7f + 0.5f * fm;
        Vector3 p{bounds.centre.x + rho * std::cos(alpha), 1.0f + 0.25f * fm + 0.08f * std::sin(0.7f * t + fm),
                  bounds.centre.y + rho * std::sin(alpha)};
        // The wingbeat is only a change of the model's height scale, between 0.375 and 1.5.
        float beat = 1.5f * (0.25f + 0.75f * (0.5f + 0.5f * std::sin(7.0f * t + 1.3f * fm)));
        drawModelEx(lib.gull, p, {0, 1, 0}, (-alpha - 3.1415927f / 2.0f) * RAD2DEG, {1.5f, beat, 1.5f},
                    {245, 245, 240, 255});
    }
    // The shortest of the three lists sets the limit, so the index is valid in each.
    const std::size_t n = std::min({state.vertexOwner.size(), state.vertexBuilding.size(), board.vertices.size()});
    for (std::size_t i = 0; i < n; ++i) {
        if (state.vertexOwner[i] == engine::kNoSeat) continue;
        const bool city = state.vertexBuilding[i] == 2;
        Vector2 v = geom::vertexPosition(board, static_cast<std::uint16_t>(i));
        Matrix roof = modelTransform(city ? lib.city_roof : lib.settlement_roof, {v.x, 0.22f, v.y}, 30.0f, 1.45f);
        Vector3 top = Vector3Transform(city ? Vector3{-0.13f, 0.29f, 0.06f} : Vector3{0.06f, 0.29f, 0.05f}, roof);
        for (int k = 0; k < 3; ++k) {
            // The share of the vertex index keeps neighbouring buildings from smoking in step.
            float f = fract(t * 0.3f * A + 0.37f * static_cast<float>(i) + static_cast<float>(k) / 3.0f);
            drawModelAt(lib.puff, {top.x + 0.1f * f, top.y + 0.4f * f, top.z + 0.03f * f}, 0.0f, 1.6f * f + 0.6f,
                        fade({214, 212, 208, 255}, f, 170.0f));
        }
    }
}

}  // namespace pelmora::client::render
