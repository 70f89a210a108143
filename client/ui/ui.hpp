// The immediate-mode UI toolkit: frame, covered areas, panels, text, tooltips, player markers and the
// widgets with text-field focus. It keeps no widget tree; every call draws at once in window pixels and
// answers from this frame's input. Screens own the values they edit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx.hpp"

namespace pelmora::client::ui {

// Where a line of text lies across the width of its rectangle.
enum class Align : std::uint8_t { Left = 0, Centre = 1, Right = 2 };

// The two UI fonts; the App loads them and owns them, the toolkit holds copies of the handles.
struct UiFonts {
    Font regular{};
    Font bold{};
};

namespace palette {
inline constexpr Color PanelFill{250, 244, 228, 238};
inline constexpr Color Outline{126, 92, 58, 255};
inline constexpr Color HoverGreen{58, 130, 90, 255};
inline constexpr Color ButtonStandard{176, 118, 62, 255};
inline constexpr Color ButtonPressed{146, 96, 50, 255};
inline constexpr Color ButtonDisabled{190, 180, 168, 255};
inline constexpr Color ButtonOutline{90, 62, 36, 160};
inline constexpr Color InkLight{252, 248, 240, 255};
inline constexpr Color InkMuted{120, 104, 88, 255};
inline constexpr Color InkDark{52, 40, 30, 255};
inline constexpr Color TooltipFill{40, 32, 26, 235};
inline constexpr Color FieldFill{255, 255, 255, 235};
inline constexpr Color CheckOff{255, 255, 255, 220};
// The screens' own roles beside the toolkit's.
inline constexpr Color Red{186, 64, 52, 255};       // refusing and leaving, warnings
inline constexpr Color Cream{250, 244, 228, 255};   // PanelFill without its transparency
inline constexpr Color SkyTop{150, 196, 222, 255};  // the menus' and the editor's backdrop
inline constexpr Color SkyBottom{64, 132, 194, 255};
}  // namespace palette

// One thing the toolkit drew in the current frame, kept while `Ui::probing` is set so that the screen
// tests can read the frame back: what kind of widget, its text as drawn, where, and its state. `origin`
// is where the caller's text lay (the view it passed), which identifies a stored language text; `key`
// is the text key the caller attached, empty when none.
struct ProbeItem {
    std::string_view kind;  // a static name: button, label, text, field, checkbox, stepper, ...
    std::string key;
    std::string text;
    std::string whole;  // the caller's text when `text` is a shortened form of it, else empty
    const char* origin = nullptr;
    Rectangle rect{};
    bool enabled = true;
    std::int32_t field = 0;
    bool focus = false;
};

// True when the environment asks for the per-frame probe (PELMORA_UI_PROBE names a file).
bool probeRequested();

// The colour of a seat (seat & 7) in the normal row or the colour-blind row.
Color playerColor(std::uint8_t seat, bool colorBlind);

class Ui {
public:
    // Frame.
    void beginFrame(UiFonts frameFonts, float frameScale);
    void endFrame();
    void updateFocus();

    // Screens lay out in UI units: these give a rectangle, a point or a length (a font size) of such units in
    // window pixels at this frame's scale, and the window's own width and height in UI units.
    Rectangle rect(float x, float y, float w, float h) const { return {x * scale, y * scale, w * scale, h * scale}; }
    Rectangle rect(Rectangle units) const { return rect(units.x, units.y, units.width, units.height); }
    Vector2 point(float x, float y) const { return {x * scale, y * scale}; }
    float size(float units) const { return units * scale; }
    float unitWidth() const;
    float unitHeight() const;

    // Areas and input queries.
    void addBlockingRect(Rectangle r);
    bool mouseOverUi() const;
    bool hovered(Rectangle r) const;
    bool clicked(Rectangle r) const;

    // Panels.
    void panel(Rectangle r);
    void panelColored(Rectangle r, Color fill);

    // Text.
    Vector2 measureText(std::string_view text, float size, bool bold);
    void drawTextAt(std::string_view text, Vector2 position, float size, Color colour, bool bold);
    void text(std::string_view text, Rectangle r, float size, Color colour, Align align, bool bold);
    std::vector<std::string> wrapText(std::string_view text, float maxWidth, float size);
    // The lines of wrapText as byte ranges of `text`, from a small cache of recent layouts: valid until
    // the next call of the toolkit.
    struct LineSpan {
        std::uint32_t start;
        std::uint32_t length;
    };
    std::span<const LineSpan> wrapLines(std::string_view text, float maxWidth, float size);
    // Forgets every cached layout (the fonts were replaced in place); beginFrame does so itself when the
    // fonts or the scale change.
    void clearTextCache();
    float wrappedText(std::string_view text, Rectangle r, float size, Color colour);
    // wrappedText at the largest size from `size` down to `smallest` whose lines fit the box's height
    // (at the smallest size the lines are drawn whatever their height); the height drawn.
    float wrappedTextFit(std::string_view text, Rectangle r, float size, float smallest, Color colour);
    void tooltip(Rectangle r, std::string_view text);
    // Makes the text the frame's tooltip (what `tooltip` does once its rectangle is hovered).
    void setTooltip(std::string_view text);

    // Markers.
    void playerMarker(Vector2 centre, float radius, std::uint8_t seat);

    // Widgets.
    bool selectable(Rectangle r, std::string_view tip);
    bool button(Rectangle r, std::string_view label, Color colour, bool enabled, std::string_view tip);
    bool standardButton(Rectangle r, std::string_view label, bool enabled, std::string_view tip);
    // A button whose label, when one line cannot hold it, is broken at spaces onto up to three lines at
    // the largest size that fits the button, rather than shortened; only a label that fits no size is cut.
    bool wrappingButton(Rectangle r, std::string_view label, Color colour, bool enabled, std::string_view tip);
    bool stepper(Rectangle r, std::int32_t& value, std::int32_t min, std::int32_t max, std::int32_t step);
    bool checkbox(Rectangle r, std::string_view label, bool& state);
    bool textField(Rectangle r, std::string& text, std::size_t maxBytes, std::string_view placeholder, std::int32_t id,
                   bool password);

    // Probe: the key that the next recorded item takes (set by the caller just before the widget call,
    // taken and cleared by it), and the item list of the frame.
    void probeKey(std::string_view key);

    // A seat's colour in the row that colorBlindMode selects.
    Color playerColor(std::uint8_t seat) const { return ui::playerColor(seat, colorBlindMode); }

    UiFonts fonts{};
    float scale = 1.0f;
    // Selects the colour-blind row of the player colours and the seat symbols on markers; the App sets it
    // from the settings, the game screen hands it on to the board renderer's pieces.
    bool colorBlindMode = false;
    bool inputEnabled = true;
    bool clickRegistered = false;
    std::vector<Rectangle> areas;
    std::vector<Rectangle> previousAreas;
    std::string tooltipText;
    std::int32_t focusedId = 0;
    std::string* focusedText = nullptr;
    std::size_t focusedMaxBytes = 0;
    Rectangle focusedRect{};
    bool focusDrawn = false;
    bool probing = probeRequested();
    // The items recorded since `beginFrame`; their storage is reused from frame to frame.
    std::span<const ProbeItem> probedItems() const { return {probeItems_.data(), probeCount_}; }

private:
    const Font& fontOf(bool bold) const { return bold ? fonts.bold : fonts.regular; }
    // Copies text (and an optional ellipsis) into the reused NUL-terminated buffer handed to the layer.
    const char* terminated(std::string_view text, bool ellipsis = false);
    Vector2 measureTerminated(const char* text, float size, bool bold) const;
    // Appends an item when probing and the call is not inside another widget; its index, or -1.
    int record(std::string_view kind, std::string_view text, Rectangle r, bool enabled = true);
    // The shown text of a widget whose label goes through `text`: the label as drawn replaces the item's.
    void drawLabel(int item, std::string_view label, Rectangle r, float size, Color colour, Align align, bool bold);
    bool drawButton(Rectangle r, std::string_view label, Color colour, bool enabled, std::string_view tip,
                    bool wrapping);
    // Draws a button's label that is too wide for one line on several lines, whole; false (and nothing
    // drawn) when it fits one line or no size down to the smallest lets it fit.
    bool drawWrappedLabel(std::string_view label, Rectangle r, float size, Color colour);

    // A wrapped text: the text, the measuring that laid it out and its lines; `used` orders the evictions.
    struct WrapLayout {
        std::string text;
        const GlyphInfo* glyphs = nullptr;  // the font, by its tables and atlas
        unsigned int texture = 0;
        float maxWidth = 0.0f;
        float size = 0.0f;
        std::vector<LineSpan> lines;
        std::uint64_t used = 0;
    };
    static constexpr std::size_t kWrapCacheSize = 48;
    static constexpr std::size_t kWrapCacheTextBytes = 16 * 1024;
    void layOut(std::string_view text, float maxWidth, float size, std::vector<LineSpan>& lines) const;

    std::vector<WrapLayout> wrapCache_;
    std::uint64_t wrapClock_ = 0;
    std::vector<LineSpan> uncachedLines_;  // the layout of a text too long to keep

    std::string buffer_;
    std::string shown_;  // a text field's content as drawn (stars, caret)
    std::vector<ProbeItem> probeItems_;
    std::size_t probeCount_ = 0;
    std::string pendingKey_;
    const char* tooltipOrigin_ = nullptr;  // where the last setTooltip text lay, for the probe
    std::string tooltipSet_;               // and what it was
    int probeDepth_ = 0;                   // inside a widget: its own texts are part of its item
    int probeLabelItem_ = -1;              // the item whose label `text` is drawing
};

}  // namespace pelmora::client::ui
