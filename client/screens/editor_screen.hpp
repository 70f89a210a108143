// The board editor: a custom board painted on a fixed area of 127 hex cells (terrain, number tokens, ports
// on coastal sides), checked with the engine's board validation every frame, saved to and loaded from map
// files, copied and pasted as share text, and made the application's custom board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/base/board_map.hpp"
#include "gfx.hpp"

namespace pelmora::client {

class App;

enum class EditorTool : std::uint8_t { Terrain = 0, Numbers = 1, Ports = 2, Erase = 3 };

// One cell of the editable area, in axial coordinates.
struct EditorCell {
    std::int32_t q = 0;
    std::int32_t r = 0;
};

// The 127 cells at distance 6 or less from the centre, q from -6 to 6 and within each q, r from -6 to 6.
const std::vector<EditorCell>& editorCells();

// The editor's hex size J in pixels and the pixel centre of the area, for the board panel (x, y, w, h) in
// UI units at scale s.
struct EditorGeometry {
    float size = 0;
    double cx = 0;
    double cy = 0;
    // The plane positions of (1, 0) and (0, 1), from which every centre is combined.
    Vector2 unitQ{0, 0};
    Vector2 unitR{0, 0};
    // The pixel centre of cell (q, r), computed in double so that any 32-bit coordinates place without
    // overflow.
    Vector2 centre(std::int64_t q, std::int64_t r) const;
};
EditorGeometry editorGeometry(float x, float y, float w, float h, float s);

class EditorScreen {
public:
    explicit EditorScreen(App* app);
    EditorScreen(const EditorScreen&) = delete;
    EditorScreen& operator=(const EditorScreen&) = delete;

    // The frame: draws the editor and handles its input.
    void draw();
    void drawToolPalette(float x, float y, float height);
    void drawBoardPanel(float x, float y, float w, float h);
    bool toolbarButton(std::string_view key, bool enabled);
    // Applies the tool to a cell; side is 0..5, or -1 for none.
    void applyTool(EditorCell cell, std::int32_t side, bool backwards);
    // The save button: writes the map's file; the file of a map with another name (the same safe file
    // name) is replaced only by a second press.
    void save();

    App* app;
    BoardMap map;
    EditorTool tool = EditorTool::Terrain;
    engine::Terrain terrain = engine::Terrain::Forest;
    std::vector<std::string> mapFiles;
    std::uint64_t loadCursor = 0;
    std::string status;
    bool closed = false;
    // The name the application polls; the same flag as `closed`.
    bool& closeRequested = closed;
    bool backwards = false;

private:
    // The board panel's sections, drawn in this order: the name field and toolbar, then the verdict line
    // with the use and back buttons below the board area.
    void drawNameAndToolbar(float x);
    void drawVerdict(float x, float y, float w, float h);

    float toolbarX_ = 0;
    float toolbarY_ = 0;
    float toolbarButtonWidth_ = 112;
    // A save that would replace the file of a map with another name waits for a second press.
    std::optional<std::string> pendingReplace_;
};

}  // namespace pelmora::client
