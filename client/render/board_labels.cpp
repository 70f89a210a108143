// The 2D overlay of the board: number-token digits and pips, harbour badges and, in colour-blind mode,
// the owner symbol of every building, each placed by projecting a board point to the screen.
#include <algorithm>
#include <cmath>
#include <string>

#include "board_renderer.hpp"
#include "hex_geometry.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client::render {

namespace {

// Draws the board's text and badges in screen space, over whatever has been drawn before. Each
// label starts as a board point lifted to a fixed height; Projector drops it if it lies behind the
// camera, then gives its pixel position and a pixel size measured at that point, so labels grow
// and shrink with the zoom. Number tokens come first, then harbours, then the owner markers, which
// need colour-blind mode.
constexpr Color kResourceColors[8] = {{0xb2, 0x4c, 0x30, 255}, {0x2e, 0x70, 0x36, 255}, {0x96, 0xca, 0x5c, 255},
                                      {0xe8, 0xc0, 0x40, 255}, {0x7a, 0x80, 0x90, 255}, {0x78, 0x96, 0xc4, 255},
                                      {0xc4, 0xa0, 0x46, 255}, {0x5c, 0x60, 0xaa, 255}};

struct Projector {
    const Camera3D& camera;
    Vector3 view;
    explicit Projector(const Camera3D& c) : camera(c) {
        // With view at unit length, the dot product in visible() is the depth along the view in
        // world units, so points nearer than 0.1 are dropped too.
        view = Vector3Subtract(c.target, c.position);
        float length = Vector3Length(view);
        if (length > 0.0f) view = Vector3Scale(view, 1.0f / length);
    }
    bool visible(Vector3 p) const { return Vector3DotProduct(Vector3Subtract(p, camera.position), view) > 0.1f; }
    Vector2 screen(Vector3 p) const { return GetWorldToScreen(p, camera); }
    float size(Vector3 p, float w) const {
        Vector2 s = screen(p);
        // Measures w along both ground axes and keeps the longer, since perspective foreshortens
        // the two differently as the camera turns.
        return std::fmax(Vector2Distance(s, screen({p.x + w, p.y, p.z})),
                         Vector2Distance(s, screen({p.x, p.y, p.z + w})));
    }
};

}  // namespace

void BoardRenderer::drawTokenLabels(ui::Ui& ui, const Camera3D& camera, const engine::GameState& state) const {
    if (!state.board) return;
    const engine::Board& board = *state.board;
    const Projector pr(camera);
    char digits[16];
    for (std::size_t h = 0; h < board.hexes.size(); ++h) {
        std::int32_t number = state.hexNumber(static_cast<std::uint16_t>(h));
        // Zero means the hex carries no number.
        if (number == 0) continue;
        Vector2 c2 = geom::hexPosition(board, static_cast<std::uint16_t>(h));
        Vector3 P{c2.x, 0.27f, c2.y};
        if (!pr.visible(P)) continue;
        float u = pr.size(P, 0.26f);
        Vector2 c = pr.screen(P);
        Color colour = number == 6 || number == 8 ? Color{0xc4, 0x28, 0x20, 255} : ui::palette::InkDark;
        int length = std::snprintf(digits, sizeof digits, "%d", number);
        ui.text(std::string_view(digits, static_cast<std::size_t>(length)),
                {c.x - u, c.y - 0.82f * u, 2.0f * u, 1.3f * u}, 1.05f * u, colour, ui::Align::Centre, true);
        // The pips fall off with the distance from 7: 6 and 8 get five, 2 and 12 get one. For five
        // pips (k = 1) the row runs from -5.6r to +5.6r, so it stays centred.
        int k = std::abs(number - 7);
        int pips = 6 - k;
        float r = std::fmax(0.07f * u, 1.5f);
        for (int i = 0; i < pips; ++i)
            DrawCircleV(
                {c.x - static_cast<float>(5 - k) * 1.4f * r + 2.8f * r * static_cast<float>(i), c.y + 0.55f * u}, r,
                colour);
    }
    for (const engine::Board::Harbour& port : board.harbours) {
        Vector2 p2 = geom::edgeOffsetPoint(board, port.edge, 0.62f);
        Vector3 P{p2.x, 0.1f, p2.y};
        if (!pr.visible(P)) continue;
        float l = std::fmax(8.0f * ui.scale, pr.size(P, 0.2f));
        Vector2 c = pr.screen(P);
        Rectangle rect{c.x - 1.3f * l, c.y - 0.6f * l, 2.6f * l, 1.2f * l};
        const auto type = static_cast<int>(port.type);
        // Types 1 to 5 index the first five colours; any other value is drawn as a 3:1 harbour,
        // which also keeps the index in range.
        const bool generic = type < 1 || type > 5;
        DrawRectangleRounded(rect, 0.4f, 6, generic ? Color{0xf8, 0xf0, 0xdc, 255} : kResourceColors[type - 1]);
        DrawRectangleRoundedLinesEx(rect, 0.4f, 6, std::fmax(0.08f * l, 1.0f), ui::palette::Outline);
        ui.text(generic ? "3:1" : "2:1", rect, 0.9f * l, generic ? ui::palette::InkDark : ui::palette::InkLight,
                ui::Align::Centre, true);
    }
    if (!ui.colorBlindMode) return;
    // The shortest array sets the limit, so no index runs past any of the three.
    const std::size_t n = std::min({state.vertexOwner.size(), state.vertexBuilding.size(), board.vertices.size()});
    for (std::size_t i = 0; i < n; ++i) {
        if (state.vertexOwner[i] == engine::kNoSeat) continue;
        Vector2 v = geom::vertexPosition(board, static_cast<std::uint16_t>(i));
        Vector3 P{v.x, state.vertexBuilding[i] == 2 ? 0.84f : 0.72f, v.y};
        if (!pr.visible(P)) continue;
        // The marker never gets smaller than 7 scaled pixels, however far the camera is.
        float radius = std::fmax(7.0f * ui.scale, pr.size(P, 0.12f));
        ui.playerMarker(pr.screen(P), radius, state.vertexOwner[i]);
    }
}

}  // namespace pelmora::client::render
