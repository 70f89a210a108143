// The board editor's frame: the tool palette, the name field and toolbar, the verdict of the engine's
// board check, the use and back buttons, and the hex area with its hover, drawing and tools.
#include "client/game/text_format.hpp"
#include "client/screens/editor_screen.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "board_theme.hpp"
#include "client/app/app.hpp"
#include "client/game/game_text_keys.hpp"
#include "engine/board.hpp"
#include "engine/config.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client {

namespace {

constexpr Color kBackground = ui::palette::SkyTop;
constexpr Color kRed = ui::palette::Red;
constexpr Color kTokenFill{242, 230, 200, 255};
constexpr Color kHotNumber{196, 40, 32, 255};

// The neighbour across each side of a hex, as the engine numbers the sides.
constexpr std::int32_t kSideOffsets[6][2] = {{1, -1}, {1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}};

// The palette's terrain rows, top to bottom.
constexpr engine::Terrain kPaletteTerrains[8] = {engine::Terrain::Forest, engine::Terrain::Pasture,
                                                 engine::Terrain::Fields, engine::Terrain::Hills,
                                                 engine::Terrain::Mountains, engine::Terrain::Desert,
                                                 engine::Terrain::Sea, engine::Terrain::Gold};

constexpr std::int32_t kNumberCycle[10] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12};

// The token texts of the numbers a valid map can hold, so that the frame formats none of them.
constexpr std::string_view kNumberTexts[13] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};

// The toolbar's keys with their tooltip keys, so that no key is put together in the frame.
constexpr std::pair<std::string_view, std::string_view> kToolbarTips[5] = {
    {"editor.new", "editor.new.tip"},   {"editor.load", "editor.load.tip"},   {"editor.save", "editor.save.tip"},
    {"editor.copy", "editor.copy.tip"}, {"editor.paste", "editor.paste.tip"},
};

constexpr Color kPortColours[6] = {{250, 248, 240, 255}, {178, 76, 48, 255},  {46, 112, 54, 255},
                                   {150, 202, 92, 255},  {232, 192, 64, 255}, {122, 128, 144, 255}};

bool producing(engine::Terrain t) {
    const auto v = static_cast<std::uint8_t>(t);
    return (v >= 1 && v <= 5) || t == engine::Terrain::Gold;
}

bool inArea(std::int64_t q, std::int64_t r) {
    return q >= -6 && q <= 6 && r >= -6 && r <= 6 && std::llabs(q) + std::llabs(r) + std::llabs(q + r) <= 12;
}

float distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The first hex of each cell of the area, found in one pass over the map; coordinates outside the area are
// looked up in the list.
class HexLookup {
public:
    explicit HexLookup(const BoardMap& map) : map_(map) {
        for (auto& column : firstHex_)
            for (std::int32_t& slot : column) slot = -1;
        for (std::size_t i = 0; i < map.hexes.size(); ++i) {
            const engine::HexSpec& hex = map.hexes[i];
            if (inArea(hex.q, hex.r) && firstHex_[hex.q + 6][hex.r + 6] < 0)
                firstHex_[hex.q + 6][hex.r + 6] = static_cast<std::int32_t>(i);
        }
    }
    const engine::HexSpec* at(std::int64_t q, std::int64_t r) const {
        if (inArea(q, r)) {
            const std::int32_t i = firstHex_[q + 6][r + 6];
            return i < 0 ? nullptr : &map_.hexes[static_cast<std::size_t>(i)];
        }
        for (const engine::HexSpec& hex : map_.hexes)
            if (hex.q == q && hex.r == r) return &hex;
        return nullptr;
    }

private:
    const BoardMap& map_;
    std::int32_t firstHex_[13][13];
};

// The cell under the mouse and, with the ports tool on a land hex, the side towards sea or the open.
struct EditorHover {
    std::optional<EditorCell> cell;
    std::int32_t side = -1;
};

EditorHover findHover(const ui::Ui& ui, const EditorGeometry& g, const HexLookup& hexes, bool ports) {
    EditorHover hover;
    const float J = g.size;
    const Vector2 mouse = GetMousePosition();
    if (ui.mouseOverUi()) return hover;
    float best = 0.95f * J;
    for (const EditorCell& cell : editorCells()) {
        const float d = distance(mouse, g.centre(cell.q, cell.r));
        if (d < best) {
            best = d;
            hover.cell = cell;
        }
    }
    if (!hover.cell || !ports) return hover;
    const engine::HexSpec* hex = hexes.at(hover.cell->q, hover.cell->r);
    if (hex == nullptr || hex->terrain == engine::Terrain::Sea) return hover;
    float bestSide = 0.7f * J;
    const Vector2 c = g.centre(hover.cell->q, hover.cell->r);
    for (std::int32_t k = 0; k < 6; ++k) {
        const std::int64_t nq = static_cast<std::int64_t>(hover.cell->q) + kSideOffsets[k][0];
        const std::int64_t nr = static_cast<std::int64_t>(hover.cell->r) + kSideOffsets[k][1];
        const engine::HexSpec* neighbour = hexes.at(nq, nr);
        if (neighbour != nullptr && neighbour->terrain != engine::Terrain::Sea) continue;
        const Vector2 n = g.centre(nq, nr);
        const Vector2 point{(c.x + n.x) / 2, (c.y + n.y) / 2};
        const float d = distance(mouse, point);
        if (d < bestSide) {
            bestSide = d;
            hover.side = k;
        }
    }
    return hover;
}

// The cells: terrain, outline, the hovered cell's ring and the number tokens. J is in pixels; the toolkit
// takes pixels, so the token texts are given it as they are.
void drawCells(ui::Ui& ui, const EditorGeometry& g, const HexLookup& hexes, const EditorHover& hover) {
    const float s = ui.scale;
    const float J = g.size;
    const render::BoardTheme& theme = render::boardTheme(0);
    for (const EditorCell& cell : editorCells()) {
        const Vector2 c = g.centre(cell.q, cell.r);
        const engine::HexSpec* hex = hexes.at(cell.q, cell.r);
        if (hex != nullptr)
            DrawPoly(c, 6, 0.97f * J, 30.0f, theme.terrain[static_cast<std::uint8_t>(hex->terrain) & 7]);
        DrawPolyLinesEx(c, 6, 0.97f * J, 30.0f, s, Color{255, 255, 255, static_cast<unsigned char>(hex ? 120 : 60)});
        if (hover.cell && hover.side < 0 && hover.cell->q == cell.q && hover.cell->r == cell.r)
            DrawPolyLinesEx(c, 6, 0.9f * J, 30.0f, 3 * s, ui::palette::HoverGreen);
        if (hex != nullptr && producing(hex->terrain)) {
            DrawCircleV(c, 0.32f * J, kTokenFill);
            const bool unknown = hex->number == 0;
            const Color ink = unknown                                  ? kRed
                              : (hex->number == 6 || hex->number == 8) ? kHotNumber
                                                                       : ui::palette::InkDark;
            // A number out of the token range (a pasted map the check refuses) is formatted.
            std::string formatted;
            std::string_view label = "?";
            if (!unknown && hex->number > 0 && hex->number <= 12) label = kNumberTexts[hex->number];
            else if (!unknown) label = formatted = std::to_string(hex->number);
            ui.text(label, Rectangle{c.x - 0.4f * J, c.y - 0.3f * J, 0.8f * J, 0.6f * J}, 0.42f * J, ink,
                    ui::Align::Centre, true);
        }
    }
}

// Ports, wherever their coordinates fall; a side outside the table has no place and is not drawn (the
// verdict names the fault). Then the ring on the hovered side.
void drawPorts(ui::Ui& ui, const EditorGeometry& g, const BoardMap& map, const EditorHover& hover) {
    const float J = g.size;
    for (const engine::PortSpec& port : map.ports) {
        if (port.side < 0 || port.side > 5) continue;
        const Vector2 c = g.centre(port.q, port.r);
        const Vector2 n = g.centre(static_cast<std::int64_t>(port.q) + kSideOffsets[port.side][0],
                                   static_cast<std::int64_t>(port.r) + kSideOffsets[port.side][1]);
        const Vector2 p{(c.x + n.x) / 2, (c.y + n.y) / 2};
        const auto type = static_cast<std::uint8_t>(port.type);
        const bool generic = type == 0;
        DrawCircleV(p, 0.28f * J, kPortColours[type <= 5 ? type : 0]);
        ui.text(generic ? "3:1" : "2:1", Rectangle{p.x - 0.3f * J, p.y - 0.2f * J, 0.6f * J, 0.4f * J}, 0.26f * J,
                generic ? ui::palette::InkDark : ui::palette::InkLight, ui::Align::Centre, true);
    }

    if (hover.cell && hover.side >= 0) {
        const Vector2 c = g.centre(hover.cell->q, hover.cell->r);
        const Vector2 n = g.centre(static_cast<std::int64_t>(hover.cell->q) + kSideOffsets[hover.side][0],
                                   static_cast<std::int64_t>(hover.cell->r) + kSideOffsets[hover.side][1]);
        DrawCircleLinesV(Vector2{(c.x + n.x) / 2, (c.y + n.y) / 2}, 0.3f * J, ui::palette::HoverGreen);
    }
}

}  // namespace

const std::vector<EditorCell>& editorCells() {
    static const std::vector<EditorCell> cells = [] {
        std::vector<EditorCell> list;
        for (std::int32_t q = -6; q <= 6; ++q)
            for (std::int32_t r = -6; r <= 6; ++r)
                if (inArea(q, r)) list.push_back({q, r});
        return list;
    }();
    return cells;
}

Vector2 EditorGeometry::centre(std::int64_t q, std::int64_t r) const {
    // hexToPlane is linear: the plane position of (q, r) is q times that of (1, 0) plus r times that of
    // (0, 1), taken here in double instead of through 32-bit sums.
    const double px = static_cast<double>(q) * unitQ.x + static_cast<double>(r) * unitR.x;
    const double py = static_cast<double>(q) * unitQ.y + static_cast<double>(r) * unitR.y;
    return Vector2{static_cast<float>(cx + size * px), static_cast<float>(cy + size * py)};
}

EditorGeometry editorGeometry(float x, float y, float w, float h, float s) {
    EditorGeometry g;
    g.size = std::min(h * s / 20.0f, w * s / 22.51666f);
    g.cx = (x + w / 2.0) * s;
    g.cy = (y + h / 2.0) * s;
    g.unitQ = geom::hexToPlane(1, 0);
    g.unitR = geom::hexToPlane(0, 1);
    return g;
}

EditorScreen::EditorScreen(App* application) : app(application) {
    if (app->customBoard) {
        map = *app->customBoard;
    } else {
        map.name = std::string(app->tr("editor.default_name"));
    }
    mapFiles = listMapFiles();
}

void EditorScreen::draw() {
    const float s = app->ui.scale;
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    ClearBackground(kBackground);
    drawToolPalette(8, 8, H / s - 16);
    drawBoardPanel(250, 60, W / s - 258, H / s - 110);
}

void EditorScreen::drawToolPalette(float x, float y, float height) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    ui.panel(ui.rect(x, y, 232, height));
    const render::BoardTheme& theme = render::boardTheme(0);
    float row = y + 10;
    auto next = [&] {
        const Rectangle r = ui.rect(x + 12, row, 208, 32);
        row += 36;
        return r;
    };
    for (engine::Terrain t : kPaletteTerrains) {
        const bool selected = tool == EditorTool::Terrain && terrain == t;
        const auto index = static_cast<std::uint8_t>(t);
        if (ui.button(next(), app->tr(terrainKey(index)), selected ? ui::palette::HoverGreen : theme.terrain[index], true, {})) {
            tool = EditorTool::Terrain;
            terrain = t;
        }
    }
    if (ui.button(next(), app->tr("editor.numbers"), tool == EditorTool::Numbers ? ui::palette::HoverGreen : ui::palette::ButtonStandard, true, {}))
        tool = EditorTool::Numbers;
    if (ui.button(next(), app->tr("editor.ports"), tool == EditorTool::Ports ? ui::palette::HoverGreen : ui::palette::ButtonStandard, true, {}))
        tool = EditorTool::Ports;
    if (ui.button(next(), app->tr("editor.erase"), tool == EditorTool::Erase ? ui::palette::HoverGreen : kRed, true, {}))
        tool = EditorTool::Erase;
    if (ui.button(next(), app->tr(backwards ? "editor.backwards" : "editor.forwards"), backwards ? ui::palette::HoverGreen : ui::palette::ButtonStandard,
                  true, {})) {
        backwards = !backwards;
    }
    if (ui.button(next(), app->tr("editor.auto_numbers"), ui::palette::ButtonStandard, true, {})) {
        autoNumber(map.hexes, static_cast<std::uint64_t>(GetTime() * 1000.0));
    }
    // The help keeps inside the panel: where the palette is short (a large scale on a low window) it is
    // set smaller, down to 9 units.
    const Rectangle help = ui.rect(x + 12, y + 482, 208, height - 488);
    const std::string_view text = app->tr("editor.help");
    float size = 13 * s;
    while (size > 9 * s && static_cast<float>(ui.wrapLines(text, help.width, size).size()) * 1.25f * size > help.height)
        size -= 0.5f * s;
    ui.wrappedText(text, help, size, ui::palette::InkMuted);
}

bool EditorScreen::toolbarButton(std::string_view key, bool enabled) {
    std::string_view tip;
    for (const auto& [label, tipKey] : kToolbarTips)
        if (label == key) tip = app->tr(tipKey);
    const bool clicked = app->ui.button(app->ui.rect(toolbarX_, toolbarY_, toolbarButtonWidth_, 40), app->tr(key),
                                        ui::palette::ButtonStandard, enabled, tip);
    toolbarX_ += toolbarButtonWidth_ + 6;
    return clicked;
}

void EditorScreen::save() {
    const std::string path = mapsDirectory() + "/" + mapFileName(map.name);
    // The file of a map with another name (one whose safe name is the same) is replaced only on a second
    // press; the same map saved again overwrites its file at once.
    if (pendingReplace_ != path) {
        const std::optional<BoardMap> existing = loadMapFile(path);
        if (existing && existing->name != map.name) {
            pendingReplace_ = path;
            status = app->textTable.translateArgs("editor.save_replace", {existing->name});
            return;
        }
    }
    pendingReplace_.reset();
    status = std::string(app->tr(saveMapFile(map) ? "editor.saved" : "editor.save_failed"));
    mapFiles = listMapFiles();
}

void EditorScreen::drawBoardPanel(float x, float y, float w, float h) {
    ui::Ui& ui = app->ui;
    drawNameAndToolbar(x);
    drawVerdict(x, y, w, h);

    // The board area: the hover is found after the panels and buttons above have been drawn, so that a
    // mouse over them is not over a cell.
    const EditorGeometry g = editorGeometry(x, y, w, h, ui.scale);
    const HexLookup hexes(map);
    const EditorHover hover = findHover(ui, g, hexes, tool == EditorTool::Ports);
    drawCells(ui, g, hexes, hover);
    drawPorts(ui, g, map, hover);

    // Input.
    if (hover.cell && ui.inputEnabled) {
        const bool left = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
        const bool right = IsMouseButtonPressed(MOUSE_BUTTON_RIGHT);
        if (left || right) applyTool(*hover.cell, hover.side, right ? !backwards : backwards);
    }
}

// The name field and the five buttons keep to the window: where it is narrow for the scale the field
// gives way first (down to 120 units), then the buttons.
void EditorScreen::drawNameAndToolbar(float x) {
    ui::Ui& ui = app->ui;
    const std::string nameBefore = map.name;
    const float room = ui.unitWidth() - 8 - x;
    const float nameWidth = std::clamp(room - 8 - 5 * 112 - 4 * 6, 120.0f, 260.0f);
    toolbarButtonWidth_ = std::clamp((room - nameWidth - 8 - 4 * 6) / 5, 64.0f, 112.0f);
    ui.textField(ui.rect(x, 8, nameWidth, 40), map.name, 40, app->tr("editor.name"), 7, false);
    if (map.name != nameBefore) pendingReplace_.reset();
    toolbarX_ = x + nameWidth + 8;
    toolbarY_ = 8;
    if (toolbarButton("editor.new", true)) {
        map.hexes.clear();
        map.ports.clear();
        status.clear();
        pendingReplace_.reset();
    }
    if (toolbarButton("editor.load", !mapFiles.empty())) {
        pendingReplace_.reset();
        loadCursor = (loadCursor + 1) % mapFiles.size();
        if (std::optional<BoardMap> loaded = loadMapFile(mapFiles[loadCursor])) {
            map = std::move(*loaded);
            status.clear();
        }
    }
    if (toolbarButton("editor.save", true)) save();
    if (toolbarButton("editor.copy", true)) {
        pendingReplace_.reset();
        app->copyToClipboard(mapToShareText(map));
        status = std::string(app->tr("editor.copied"));
    }
    if (toolbarButton("editor.paste", true)) {
        pendingReplace_.reset();
        const char* clip = GetClipboardText();
        std::optional<BoardMap> pasted;
        if (clip != nullptr && clip[0] != '\0') pasted = mapFromShareText(clip);
        if (pasted) {
            map = std::move(*pasted);
            status.clear();
        } else {
            status = std::string(app->tr("editor.paste_failed"));
        }
    }
}

// The verdict of the engine's check on a fresh copy of the map, with the use and back buttons.
void EditorScreen::drawVerdict(float x, float y, float w, float h) {
    ui::Ui& ui = app->ui;
    const float s = ui.scale;
    std::string verdict;
    bool valid = false;
    {
        auto built = engine::Board::build(engine::BoardSpec{map.hexes, map.ports});
        if (built) {
            valid = true;
            const auto hexes = static_cast<std::int64_t>(map.hexes.size());
            verdict = countedTextWith(app->textTable, "editor.valid", {decimal(hexes)}, hexes);
            const bool sea = std::any_of(map.hexes.begin(), map.hexes.end(), [](const engine::HexSpec& hex) {
                return hex.terrain == engine::Terrain::Sea || hex.terrain == engine::Terrain::Gold;
            });
            if (sea) {
                verdict += ' ';
                verdict += app->tr("editor.maremond");
            }
        } else {
            const std::string key = "board.error." + std::string(engine::boardErrorName(built.error()));
            verdict = std::string(app->tr(key));
        }
    }
    const Color verdictColour = valid ? ui::palette::InkLight : kRed;
    const std::string line = status.empty() ? verdict : status + " \u00b7 " + verdict;
    // A message before the verdict can be longer than the room beside the buttons: it then wraps onto a
    // second line, smaller where it must, rather than losing its end.
    const Rectangle lineBox = ui.rect(x, y + h + 6, w - 380, 40);
    if (ui.measureText(line, 16 * s, true).x <= lineBox.width) {
        ui.text(line, lineBox, 16 * s, verdictColour, ui::Align::Left, true);
    } else {
        ui.wrappedTextFit(line, lineBox, 15 * s, 11 * s, verdictColour);
    }

    if (ui.button(ui.rect(x + w - 372, y + h + 6, 180, 40), app->tr("editor.use"), ui::palette::HoverGreen, valid,
                  app->tr("editor.use.tip"))) {
        app->customBoard = std::make_shared<BoardMap>(map);
        status = std::string(app->tr("editor.used"));
    }
    if (ui.standardButton(ui.rect(x + w - 184, y + h + 6, 180, 40), app->tr("menu.back"), true, {})) closed = true;
}

void EditorScreen::applyTool(EditorCell cell, std::int32_t side, bool reverse) {
    auto first = std::find_if(map.hexes.begin(), map.hexes.end(),
                              [&](const engine::HexSpec& hex) { return hex.q == cell.q && hex.r == cell.r; });
    auto removePorts = [&] {
        std::erase_if(map.ports, [&](const engine::PortSpec& port) { return port.q == cell.q && port.r == cell.r; });
    };
    switch (tool) {
        case EditorTool::Terrain:
            if (first != map.hexes.end()) {
                first->terrain = terrain;
                if (terrain == engine::Terrain::Desert || terrain == engine::Terrain::Sea) first->number = 0;
            } else {
                map.hexes.push_back(engine::HexSpec{cell.q, cell.r, terrain, 0});
            }
            if (terrain == engine::Terrain::Sea) removePorts();
            break;
        case EditorTool::Numbers: {
            if (first == map.hexes.end() || !producing(first->terrain)) break;
            const auto at = std::find(std::begin(kNumberCycle), std::end(kNumberCycle), first->number);
            if (at == std::end(kNumberCycle)) {
                first->number = reverse ? 12 : 2;
            } else {
                const std::ptrdiff_t i = at - std::begin(kNumberCycle);
                first->number = kNumberCycle[(i + (reverse ? 9 : 1)) % 10];
            }
            break;
        }
        case EditorTool::Ports: {
            if (side < 0 || side > 5) break;
            auto port = std::find_if(map.ports.begin(), map.ports.end(), [&](const engine::PortSpec& p) {
                return p.q == cell.q && p.r == cell.r && p.side == side;
            });
            if (port == map.ports.end()) {
                map.ports.push_back(engine::PortSpec{cell.q, cell.r, side,
                                                     reverse ? engine::PortType::Ore : engine::PortType::Generic});
                break;
            }
            const auto type = static_cast<std::int32_t>(port->type);
            map.ports.erase(port);
            if (!reverse && type < 5) {
                map.ports.push_back(engine::PortSpec{cell.q, cell.r, side, static_cast<engine::PortType>(type + 1)});
            } else if (reverse && type > 0) {
                map.ports.push_back(engine::PortSpec{cell.q, cell.r, side, static_cast<engine::PortType>(type - 1)});
            }
            break;
        }
        case EditorTool::Erase:
            std::erase_if(map.hexes, [&](const engine::HexSpec& hex) { return hex.q == cell.q && hex.r == cell.r; });
            removePorts();
            break;
    }
}

}  // namespace pelmora::client
