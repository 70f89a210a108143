// The UI toolkit's frame, areas, panels, text, tooltips, player markers and widgets. Text goes to the
// graphics layer through one reused buffer, so drawing allocates nothing once it has grown.
#include "ui.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pelmora::client::ui {

namespace {

// Draws the widgets immediately each frame: a call paints its control, tests the mouse and returns
// whether it was used, so little beyond focus, hit areas and the tooltip survives the call.
// beginFrame resets the per-frame state, the drawing calls fill it, and endFrame paints the
// tooltip last so that it lies on top. Widgets add their rectangles to the areas that mouseOverUi
// tests. Texts pass through terminated, whose buffer each use overwrites. While probing, record
// also lists what was drawn, and a widget's inner label writes into that widget's item instead of
// adding its own.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The first row holds the usual colours and the second the colour-blind set; the column is the
// seat. playerColor masks the seat with 7, so both rows need exactly eight entries.
constexpr Color kPlayerColors[2][8] = {
    {{204, 52, 44, 255},
     {44, 98, 204, 255},
     {236, 236, 228, 255},
     {238, 142, 30, 255},
     {60, 160, 70, 255},
     {120, 72, 40, 255},
     {150, 70, 180, 255},
     {40, 170, 170, 255}},
    {{0, 114, 178, 255},
     {230, 159, 0, 255},
     {240, 240, 232, 255},
     {44, 44, 48, 255},
     {204, 121, 167, 255},
     {86, 180, 233, 255},
     {0, 158, 115, 255},
     {213, 94, 0, 255}},
};

// True for the second and later bytes of a UTF-8 character. Cutting and deleting step over these
// bytes so that no character is split.
bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

bool mouseInside(Rectangle r) { return CheckCollisionPointRec(GetMousePosition(), r); }

bool leftPressed() { return IsMouseButtonPressed(MOUSE_BUTTON_LEFT); }

// The sum is taken as int before the clamp, so a bright channel saturates instead of wrapping: 250
// + 24 = 274 becomes 255.
unsigned char raised(unsigned char channel) { return static_cast<unsigned char>(std::min(255, channel + 24)); }

}  // namespace

// The mask keeps the index inside the table for any seat value; seat 9 gets the colour of seat 1.
Color playerColor(std::uint8_t seat, bool colorBlind) { return kPlayerColors[colorBlind ? 1 : 0][seat & 7]; }

// A variable that is set but empty counts as not requested.
bool probeRequested() {
    const char* path = std::getenv("PELMORA_UI_PROBE");
    return path != nullptr && *path != '\0';
}

// The key waits for the next item that record accepts. A second call before that replaces it, and
// beginFrame drops a key that was never used.
void Ui::probeKey(std::string_view key) {
    if (probing) pendingKey_.assign(key);
}

// Returns the index of the new item, or -1 when not probing or inside another widget, so callers
// must test it before indexing. An index is handed out rather than a reference because a later
// record may grow the list and move its items.
int Ui::record(std::string_view kind, std::string_view text, Rectangle r, bool enabled) {
    if (!probing || probeDepth_ > 0) return -1;
    // Items of earlier frames are overwritten in place, which keeps the storage of their strings;
    // the list grows only when a frame draws more items than any before it. Entries from
    // probeCount_ on are stale.
    if (probeCount_ == probeItems_.size()) probeItems_.emplace_back();
    ProbeItem& item = probeItems_[probeCount_++];
    item.kind = kind;
    item.key.assign(pendingKey_);
    // A key names one item only. In a stepper, for instance, the stepper's own item takes it and
    // the two buttons recorded afterwards have none.
    pendingKey_.clear();
    item.text.assign(text);
    item.whole.clear();
    // Only the address is kept, to tell which caller's string was drawn. The characters themselves
    // are copied into item.text.
    item.origin = text.data();
    item.rect = r;
    item.enabled = enabled;
    item.field = 0;
    item.focus = false;
    return static_cast<int>(probeCount_) - 1;
}

// Raising the depth stops text() from recording a second item, while probeLabelItem_ directs the
// text as drawn, possibly shortened, into the widget's item. With item -1 nothing is written.
void Ui::drawLabel(int item, std::string_view label, Rectangle r, float size, Color colour, Align align, bool bold) {
    probeLabelItem_ = item;
    ++probeDepth_;
    text(label, r, size, colour, align, bold);
    --probeDepth_;
    probeLabelItem_ = -1;
}

// A string_view need not end in a zero byte, which the graphics calls require, hence the copy. The
// pointer holds only until the next call, so anything that measures another text in between must
// call this again before drawing.
const char* Ui::terminated(std::string_view text, bool ellipsis) {
    buffer_.assign(text.data(), text.size());
    if (ellipsis) buffer_.append(kEllipsis);
    return buffer_.c_str();
}

// The spacing of size / 40 must equal the one given to DrawTextEx everywhere here, or centring,
// fitting and wrapping would be computed for a width that is not drawn.
Vector2 Ui::measureTerminated(const char* text, float size, bool bold) const {
    return MeasureTextEx(fontOf(bold), text, size, size / 40.0f);
}

void Ui::beginFrame(UiFonts frameFonts, float frameScale) {
    const auto sameFont = [](const Font& a, const Font& b) {
        return a.glyphs == b.glyphs && a.texture.id == b.texture.id && a.baseSize == b.baseSize;
    };
    // Cached layouts are keyed by glyph pointer, texture id, size and width. The base size is not
    // part of that key, so a font that differs only there must empty the cache. The comparison has
    // to come before the new fonts are stored.
    if (!sameFont(fonts.regular, frameFonts.regular) || !sameFont(fonts.bold, frameFonts.bold) || scale != frameScale)
        clearTextCache();
    fonts = frameFonts;
    scale = frameScale;
    // Last frame's rectangles are kept because mouseOverUi may be asked before this frame's panels
    // are drawn. Swapping and then clearing reuses the storage of both lists.
    std::swap(areas, previousAreas);
    areas.clear();
    inputEnabled = true;
    tooltipText.clear();
    probeCount_ = 0;
    pendingKey_.clear();
    tooltipOrigin_ = nullptr;
}

// The box sits below and to the right of the mouse but is held 4 units inside the right and bottom
// edges. At scale 1 on a screen 1280 wide, a box of 200 with the mouse at 1200 goes to min(1214,
// 1076) = 1076.
void Ui::endFrame() {
    if (tooltipText.empty()) return;
    const float size = 16.0f * scale;
    const Vector2 measured = measureTerminated(terminated(tooltipText), size, false);
    const float boxWidth = measured.x + 16.0f * scale;
    const float boxHeight = measured.y + 10.0f * scale;
    const Vector2 mouse = GetMousePosition();
    const float x = std::min(mouse.x + 14.0f * scale, static_cast<float>(GetScreenWidth()) - boxWidth - 4.0f * scale);
    const float y = std::min(mouse.y + 14.0f * scale, static_cast<float>(GetScreenHeight()) - boxHeight - 4.0f * scale);
    const int item = record("tooltip", tooltipText, {x, y, boxWidth, boxHeight});
    // The origin holds only while the text is still the one set through setTooltip (a screen may have
    // assigned the tooltip directly since). The origin itself is never read: the caller's text may be gone.
    if (item >= 0 && tooltipOrigin_ != nullptr && tooltipSet_ == tooltipText) {
        probeItems_[static_cast<std::size_t>(item)].origin = tooltipOrigin_;
    }
    DrawRectangleRounded({x, y, boxWidth, boxHeight}, 0.25f, 6, palette::TooltipFill);
    DrawTextEx(fonts.regular, terminated(tooltipText), {x + 8.0f * scale, y + 5.0f * scale}, size, size / 40.0f,
               palette::InkLight);
}

// A focused field must be drawn between two calls to keep its focus: textField sets focusDrawn and
// this call consumes it. A field whose screen has gone therefore loses focus here, and so does one
// when the mouse is pressed outside its rectangle.
void Ui::updateFocus() {
    if (focusDrawn) {
        focusDrawn = false;
        if (focusedId == 0 || focusedText == nullptr) return;
        if (leftPressed() && !mouseInside(focusedRect)) focusedId = 0;
        return;
    }
    focusedId = 0;
}

// The screen width in unscaled layout units: 1920 pixels at scale 1.5 are 1280 units.
float Ui::unitWidth() const { return static_cast<float>(GetScreenWidth()) / scale; }

float Ui::unitHeight() const { return static_cast<float>(GetScreenHeight()) / scale; }

void Ui::addBlockingRect(Rectangle r) { areas.push_back(r); }

// Looks at the areas of this frame and the last, so the answer does not depend on whether the
// panels have been drawn yet. It ignores inputEnabled: a disabled interface still covers what lies
// beneath it.
bool Ui::mouseOverUi() const {
    const Vector2 mouse = GetMousePosition();
    const auto inside = [&](const Rectangle& r) { return CheckCollisionPointRec(mouse, r); };
    return std::any_of(areas.begin(), areas.end(), inside) ||
           std::any_of(previousAreas.begin(), previousAreas.end(), inside);
}

bool Ui::hovered(Rectangle r) const { return inputEnabled && mouseInside(r); }

// True only in the frame in which the button goes down, not while it is held or when it is
// released.
bool Ui::clicked(Rectangle r) const { return hovered(r) && leftPressed(); }

void Ui::panel(Rectangle r) { panelColored(r, palette::PanelFill); }

void Ui::panelColored(Rectangle r, Color fill) {
    areas.push_back(r);
    record("panel", {}, r);
    DrawRectangleRounded(r, 0.08f, 8, fill);
    DrawRectangleRoundedLinesEx(r, 0.08f, 8, 2.0f * scale, palette::Outline);
}

Vector2 Ui::measureText(std::string_view text, float size, bool bold) {
    return measureTerminated(terminated(text), size, bold);
}

// The text is measured only for the probe's rectangle. Measuring fills the shared buffer, so the
// text is terminated again for the drawing.
void Ui::drawTextAt(std::string_view text, Vector2 position, float size, Color colour, bool bold) {
    if (probing && probeDepth_ == 0) {
        const Vector2 m = measureText(text, size, bold);
        record("text", text, {position.x, position.y, m.x, m.y});
    }
    DrawTextEx(fontOf(bold), terminated(text), position, size, size / 40.0f, colour);
}

// Draws one label, centred vertically in r and shortened with an ellipsis when it is too wide. A
// text with a line feed, or a rectangle without positive width, is drawn uncut.
void Ui::text(std::string_view s, Rectangle r, float size, Color colour, Align align, bool bold) {
    const char* drawn = terminated(s);
    Vector2 measured = measureTerminated(drawn, size, bold);
    if (r.width > 0 && s.find('\n') == std::string_view::npos && measured.x > r.width) {
        // Whole code points come off the end until the text with its ellipsis fits. The widths of the
        // prefixes only grow, so the longest fitting prefix is found by bisection over byte positions, each
        // rounded down to a code-point boundary; a prefix of length 0 stands for the ellipsis alone.
        const auto boundaryAtOrBelow = [&](std::size_t position) {
            while (position > 0 && isContinuation(static_cast<unsigned char>(s[position]))) --position;
            return position;
        };
        const auto fits = [&](std::size_t position) {
            const std::size_t n = boundaryAtOrBelow(position);
            return n == 0 || measureTerminated(terminated(s.substr(0, n), true), size, bold).x <= r.width;
        };
        // The prefix of length good always fits and the one of length bad does not, the whole text
        // having just proved too wide. With 10 bytes of which 6 fit, the middles are 5 (fits), 7
        // (too wide) and 6 (fits), and the search ends at 6.
        std::size_t good = 0;
        std::size_t bad = s.size();
        while (bad - good > 1) {
            const std::size_t middle = good + (bad - good) / 2;
            if (fits(middle)) {
                good = middle;
            } else {
                bad = middle;
            }
        }
        // The search has overwritten the buffer with its trial prefixes, so the chosen one must be
        // written and measured afresh before the alignment below uses its width.
        drawn = terminated(s.substr(0, boundaryAtOrBelow(good)), true);
        measured = measureTerminated(drawn, size, bold);
    }
    if (probing) {
        // Inside a widget this is the item named by drawLabel. It is -1 for a widget that raised
        // the depth itself, as stepper and textField do, and those write their item's text on
        // their own.
        const int item = probeDepth_ == 0 ? record("label", s, r) : probeLabelItem_;
        if (item >= 0) {
            ProbeItem& probed = probeItems_[static_cast<std::size_t>(item)];
            probed.text.assign(drawn);
            // A shortened label keeps its full wording in whole; an empty whole means that the
            // text was drawn complete.
            if (std::string_view(probed.text) != s) {
                probed.whole.assign(s);
            } else {
                probed.whole.clear();
            }
        }
    }
    float x = r.x;
    if (align == Align::Centre) {
        x = r.x + (r.width - measured.x) / 2.0f;
    } else if (align == Align::Right) {
        x = r.x + r.width - measured.x;
    }
    const float y = r.y + (r.height - measured.y) / 2.0f;
    DrawTextEx(fontOf(bold), drawn, {x, y}, size, size / 40.0f, colour);
}

// The spans are offsets into s and leave out the spaces and line feeds at a break. Widths are
// taken in the regular face, so the lines must be drawn in that face too.
void Ui::layOut(std::string_view s, float maxWidth, float size, std::vector<LineSpan>& lines) const {
    // A line grows by words (a word ends before the next space or line feed) while the line up to the
    // end of the next word fits; the first word of a line always stays, however wide. The line's width is
    // summed as it grows, word by word, which gives the bits of measuring the whole line each time.
    lines.clear();
    const Font& font = fonts.regular;
    const float spacing = size / 40.0f;
    const std::size_t length = s.size();
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        // The first word is accepted unmeasured, since end still equals start. The second pass
        // then measures both words in one go because measured has stayed at start. If words and
        // spaces take 40, 5, 40, 5 and 40 and the limit is 100, two words (85) fit and the third
        // (130) starts a new line.
        TextRun run;
        std::size_t measured = start;  // the run holds s[start, measured)
        while (s[end] != '\n') {
            std::size_t next = s.find_first_of(" \n", end + 1);
            if (next == std::string_view::npos) next = length;
            if (end > start) {
                MeasureTextRun(font, s.data() + measured, static_cast<int>(next - measured), size, &run);
                measured = next;
                if (TextRunWidth(run, spacing) > maxWidth) break;
            }
            end = next;
            // Leaves before the loop condition would read s[end] past the last character.
            if (end >= length) break;
        }
        lines.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
        // The whole run of spaces and line feeds after a line is skipped, so "a\n\nb" gives two
        // lines with no blank one between them, and a line feed at the end adds none.
        start = end;
        while (start < length && (s[start] == ' ' || s[start] == '\n')) ++start;
    }
}

// The returned span points into storage owned here. For a long text it lasts until the next long
// text, otherwise until its entry is evicted or the cache is cleared, so callers use it at once or
// copy it as wrapText does.
std::span<const Ui::LineSpan> Ui::wrapLines(std::string_view s, float maxWidth, float size) {
    if (s.size() > kWrapCacheTextBytes) {
        layOut(s, maxWidth, size, uncachedLines_);
        return uncachedLines_;
    }
    // Counts calls as a clock: each hit or fill stamps its entry, and the entry with the smallest
    // stamp is the least recently used.
    ++wrapClock_;
    // Room for every entry at once: the spans handed out stay where they are until evicted.
    if (wrapCache_.capacity() < kWrapCacheSize) wrapCache_.reserve(kWrapCacheSize);
    const Font& font = fonts.regular;
    WrapLayout* oldest = nullptr;
    for (WrapLayout& layout : wrapCache_) {
        if (layout.maxWidth == maxWidth && layout.size == size && layout.glyphs == font.glyphs &&
            layout.texture == font.texture.id && std::string_view(layout.text) == s) {
            layout.used = wrapClock_;
            return layout.lines;
        }
        if (oldest == nullptr || layout.used < oldest->used) oldest = &layout;
    }
    // The oldest entry is replaced only when the cache is full; until then a new one is added,
    // which also covers the empty cache, where oldest is null. Reusing an entry keeps the storage
    // of its text and lines.
    WrapLayout* slot = oldest;
    if (wrapCache_.size() < kWrapCacheSize) slot = &wrapCache_.emplace_back();
    slot->text.assign(s);
    slot->glyphs = font.glyphs;
    slot->texture = font.texture.id;
    slot->maxWidth = maxWidth;
    slot->size = size;
    slot->used = wrapClock_;
    layOut(s, maxWidth, size, slot->lines);
    return slot->lines;
}

void Ui::clearTextCache() { wrapCache_.clear(); }

std::vector<std::string> Ui::wrapText(std::string_view s, float maxWidth, float size) {
    std::vector<std::string> lines;
    for (const LineSpan& line : wrapLines(s, maxWidth, size)) lines.emplace_back(s.substr(line.start, line.length));
    return lines;
}

// Returns the height used, for placing what follows: three lines at size 16 take 3 * 1.25 * 16 =
// 60. The height of r is not consulted, so the text may run past its bottom.
float Ui::wrappedText(std::string_view s, Rectangle r, float size, Color colour) {
    const std::span<const LineSpan> lines = wrapLines(s, r.width, size);
    const float height = static_cast<float>(lines.size()) * 1.25f * size;
    record("text", s, {r.x, r.y, r.width, height});
    float y = r.y;
    for (const LineSpan& line : lines) {
        DrawTextEx(fonts.regular, terminated(s.substr(line.start, line.length)), {r.x, y}, size, size / 40.0f, colour);
        y += 1.25f * size;
    }
    return height;
}

float Ui::wrappedTextFit(std::string_view s, Rectangle r, float size, float smallest, Color colour) {
    float fitted = size;
    while (fitted - 0.5f * scale >= smallest &&
           static_cast<float>(wrapLines(s, r.width, fitted).size()) * 1.25f * fitted > r.height) {
        fitted -= 0.5f * scale;
    }
    return wrappedText(s, r, fitted, colour);
}

void Ui::tooltip(Rectangle r, std::string_view text) {
    if (inputEnabled && !text.empty() && mouseInside(r)) setTooltip(text);
}

// The last call in a frame wins. The copy in tooltipSet_ lets endFrame notice that tooltipText was
// assigned directly afterwards, in which case the origin no longer belongs to it.
void Ui::setTooltip(std::string_view text) {
    tooltipText.assign(text);
    if (probing) {
        tooltipOrigin_ = text.data();
        tooltipSet_.assign(text);
    }
}

// In colour-blind mode a symbol is added so that seats differ by shape as well as colour. The
// lower two bits of the seat pick the shape; seats below 4 have it filled, the others outlined, so
// seat 1 is a solid square and seat 5 a hollow one.
void Ui::playerMarker(Vector2 centre, float radius, std::uint8_t seat) {
    const Color colour = playerColor(seat);
    record("marker", {}, {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
    DrawCircleV(centre, radius, colour);
    DrawCircleLinesV(centre, radius, palette::Outline);
    if (!colorBlindMode) return;
    // Brightness in thousandths, kept in integers, decides between light and dark ink. A fill of
    // 44, 98, 204 gives 93938 and takes light ink; 236, 236, 228 gives 235088 and takes dark.
    const int luma = 299 * colour.r + 587 * colour.g + 114 * colour.b;
    const Color ink = luma < 141000 ? palette::InkLight : Color{30, 26, 22, 255};
    const float s = 0.55f * radius;
    const bool filled = seat < 4;
    const float cx = centre.x;
    const float cy = centre.y;
    switch (seat & 3) {
        case 0:
            if (filled) {
                DrawCircleV(centre, 0.75f * s, ink);
            } else {
                DrawRing(centre, 0.55f * s, 0.85f * s, 0.0f, 360.0f, 24, ink);
            }
            break;
        case 1: {
            const Rectangle square{cx - 0.7f * s, cy - 0.7f * s, 1.4f * s, 1.4f * s};
            if (filled) {
                DrawRectangleRec(square, ink);
            } else {
                DrawRectangleLinesEx(square, std::max(0.25f * s, 1.0f), ink);
            }
            break;
        }
        case 2: {
            // The corners run counter-clockwise on the screen, the order DrawTriangle needs; in
            // the opposite order the filled triangle would not appear. The two halves of the
            // diamond below keep to the same order.
            const Vector2 a{cx, cy - s};
            const Vector2 b{cx - 0.9f * s, cy + 0.6f * s};
            const Vector2 c{cx + 0.9f * s, cy + 0.6f * s};
            if (filled) {
                DrawTriangle(a, b, c, ink);
            } else {
                DrawTriangleLines(a, b, c, ink);
            }
            break;
        }
        default: {
            const Vector2 top{cx, cy - s};
            const Vector2 left{cx - s, cy};
            const Vector2 bottom{cx, cy + s};
            const Vector2 right{cx + s, cy};
            if (filled) {
                DrawTriangle(top, left, bottom, ink);
                DrawTriangle(top, bottom, right, ink);
            } else {
                DrawLineEx(top, left, 1.5f, ink);
                DrawLineEx(left, bottom, 1.5f, ink);
                DrawLineEx(bottom, right, 1.5f, ink);
                DrawLineEx(right, top, 1.5f, ink);
            }
            break;
        }
    }
}

// Draws nothing but a highlight under the mouse, so the caller paints the content itself. The area
// is registered even when input is disabled, which keeps mouseOverUi true above it.
bool Ui::selectable(Rectangle r, std::string_view tip) {
    areas.push_back(r);
    record("selectable", {}, r);
    if (!inputEnabled || !mouseInside(r)) return false;
    DrawRectangleRoundedLinesEx(r, 0.1f, 8, 2.5f * scale, palette::HoverGreen);
    if (!tip.empty()) setTooltip(tip);
    const bool result = leftPressed();
    if (result) clickRegistered = true;
    return result;
}

bool Ui::button(Rectangle r, std::string_view label, Color colour, bool enabled, std::string_view tip) {
    return drawButton(r, label, colour, enabled, tip, false);
}

bool Ui::wrappingButton(Rectangle r, std::string_view label, Color colour, bool enabled, std::string_view tip) {
    return drawButton(r, label, colour, enabled, tip, true);
}

// Reports the click on the press, not on the release. A disabled button never returns true but
// still covers its area and shows its tip, which can thus say why it is disabled.
bool Ui::drawButton(Rectangle r, std::string_view label, Color colour, bool enabled, std::string_view tip,
                    bool wrapping) {
    areas.push_back(r);
    const int item = record("button", label, r, enabled);
    const bool over = inputEnabled && mouseInside(r);
    Color fill = colour;
    if (!enabled) {
        fill = palette::ButtonDisabled;
    } else if (over && IsMouseButtonDown(MOUSE_BUTTON_LEFT)) {
        fill = palette::ButtonPressed;
    } else if (over) {
        fill = {raised(colour.r), raised(colour.g), raised(colour.b), colour.a};
    }
    DrawRectangleRounded(r, 0.3f, 8, fill);
    DrawRectangleRoundedLinesEx(r, 0.3f, 8, 1.5f * scale, palette::ButtonOutline);
    const float size = std::min(0.55f * r.height, 19.0f * scale);
    const Color ink = enabled ? palette::InkLight : palette::InkMuted;
    // drawWrappedLabel returns false without having drawn anything, both when one line is enough
    // and when no size fits. The label then goes on a single line, shortened if need be.
    if (!wrapping || !drawWrappedLabel(label, r, size, ink)) drawLabel(item, label, r, size, ink, Align::Centre, true);
    if (over && !tip.empty()) setTooltip(tip);
    const bool result = enabled && over && leftPressed();
    if (result) clickRegistered = true;
    return result;
}

// Tries sizes from the given one down to 10.5 units and draws the first at which the label fits in
// at most three lines. Drawing happens only after a size has been accepted, so a false return
// leaves the button clean for drawLabel.
bool Ui::drawWrappedLabel(std::string_view label, Rectangle r, float size, Color colour) {
    if (measureTerminated(terminated(label), size, true).x <= r.width) return false;  // one line, as usual
    constexpr int kMaxLines = 3;
    const float width = r.width - 8 * scale;
    const float smallest = 10.5f * scale;
    struct Span {
        std::size_t start;
        std::size_t length;
    };
    Span lines[kMaxLines];
    for (float s = size; s >= smallest; s -= 0.5f * scale) {
        // Greedy breaking at spaces, measured in the bold face the label is drawn in; a word wider than the
        // line, or a fourth line, rejects the size.
        int count = 0;
        bool fits = true;
        std::size_t start = 0;
        while (fits && start < label.size()) {
            std::size_t end = label.find(' ', start);
            if (end == std::string_view::npos) end = label.size();
            if (measureTerminated(terminated(label.substr(start, end - start)), s, true).x > width) fits = false;
            while (fits && end < label.size()) {
                std::size_t next = label.find(' ', end + 1);
                if (next == std::string_view::npos) next = label.size();
                if (measureTerminated(terminated(label.substr(start, next - start)), s, true).x > width) break;
                end = next;
            }
            if (!fits || count == kMaxLines) {
                fits = false;
                break;
            }
            lines[count++] = {start, end - start};
            start = end;
            while (start < label.size() && label[start] == ' ') ++start;
        }
        const float lineHeight = s * 1.05f;
        // At scale 1 a button 40 high leaves 38 for the lines: three lines at 12.5 need 39.375 and
        // are refused, at 12 they need 37.8 and are accepted.
        if (!fits || static_cast<float>(count) * lineHeight > r.height - 2 * scale) continue;
        const float top = r.y + (r.height - static_cast<float>(count) * lineHeight) / 2;
        for (int i = 0; i < count; ++i) {
            const char* line = terminated(label.substr(lines[i].start, lines[i].length));
            const Vector2 measured = measureTerminated(line, s, true);
            DrawTextEx(fontOf(true), line, {r.x + (r.width - measured.x) / 2, top + lineHeight * static_cast<float>(i)},
                       s, s / 40.0f, colour);
        }
        return true;
    }
    return false;
}

bool Ui::standardButton(Rectangle r, std::string_view label, bool enabled, std::string_view tip) {
    return button(r, label, palette::ButtonStandard, enabled, tip);
}

// The value is clamped after each step, so with a maximum of 10 a step of 5 from 9 ends at 10. At
// a limit the matching button is disabled. Returns whether the value changed in this call.
bool Ui::stepper(Rectangle r, std::int32_t& value, std::int32_t min, std::int32_t max, std::int32_t step) {
    const std::int32_t old = value;
    const float h = r.height;
    // Recorded before the two buttons so that it comes first in the list and takes the pending
    // key. Its text is filled in later, once a click has been applied.
    const int item = record("stepper", {}, r);
    if (button({r.x, r.y, h, h}, "-", palette::ButtonStandard, min < value, {})) value = std::max(value - step, min);
    if (button({r.x + r.width - h, r.y, h, h}, "+", palette::ButtonStandard, value < max, {})) {
        value = std::min(value + step, max);
    }
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    const std::string_view shown(digits, static_cast<std::size_t>(length));
    if (item >= 0) probeItems_[static_cast<std::size_t>(item)].text.assign(shown);
    // The digits already stand in the stepper's item, so the raised depth keeps text() from
    // listing them again as a separate label.
    ++probeDepth_;
    text(shown, {r.x + h, r.y, r.width - 2 * h, h}, 0.6f * h, palette::InkDark, Align::Centre, true);
    --probeDepth_;
    return value != old;
}

bool Ui::checkbox(Rectangle r, std::string_view label, bool& state) {
    areas.push_back(r);
    const int item = record("checkbox", label, r);
    const float d = 22.0f * scale;
    const Rectangle box{r.x, r.y + (r.height - d) / 2.0f, d, d};
    DrawRectangleRounded(box, 0.25f, 6, state ? palette::HoverGreen : palette::CheckOff);
    DrawRectangleRoundedLinesEx(box, 0.25f, 6, 1.5f * scale, palette::Outline);
    if (state) {
        const Vector2 a{box.x + 0.22f * d, box.y + 0.52f * d};
        const Vector2 b{box.x + 0.42f * d, box.y + 0.74f * d};
        const Vector2 c{box.x + 0.78f * d, box.y + 0.28f * d};
        DrawLineEx(a, b, 3.0f * scale, palette::InkLight);
        DrawLineEx(b, c, 3.0f * scale, palette::InkLight);
    }
    drawLabel(item, label, {r.x + d + 8.0f * scale, r.y, r.width - d - 8.0f * scale, r.height}, 18.0f * scale,
              palette::InkDark, Align::Left, false);
    // The click is handled after the box has been drawn, so the new state shows from the next
    // frame. The whole rectangle reacts, label included.
    if (inputEnabled && mouseInside(r) && leftPressed()) {
        state = !state;
        return true;
    }
    return false;
}

// Draws the field and, while it has focus, edits text in place. The limit counts bytes, not
// characters. An id of 0 means no field and can never hold focus. Returns whether the text differs
// from what it was at entry.
bool Ui::textField(Rectangle r, std::string& text, std::size_t maxBytes, std::string_view placeholder, std::int32_t id,
                   bool password) {
    areas.push_back(r);
    const std::size_t entryLength = text.size();
    // The bytes at entry, compared at the end: every change appends or cuts, so the length and the kept
    // prefix tell whether the text differs without copying it.
    std::size_t unchangedPrefix = entryLength;
    if (inputEnabled && mouseInside(r) && leftPressed()) focusedId = id;
    const bool focused = id == focusedId && id != 0;
    if (!focused) {
        DrawRectangleRounded(r, 0.25f, 6, palette::FieldFill);
        DrawRectangleRoundedLinesEx(r, 0.25f, 6, 1.5f * scale, palette::Outline);
    } else {
        // Published for code outside this call; updateFocus relies on the pointer, the rectangle
        // and the flag to decide whether focus stays.
        focusedText = &text;
        focusedMaxBytes = maxBytes;
        focusedRect = r;
        focusDrawn = true;
        if (inputEnabled) {
            for (int codepoint = GetCharPressed(); codepoint != 0; codepoint = GetCharPressed()) {
                int encodedLength = 0;
                const char* encoded = CodepointToUTF8(codepoint, &encodedLength);
                // A character that does not fit is dropped whole and the queue is read on, so a
                // shorter one may still get in: with 9 of 10 bytes used, a two-byte letter is
                // skipped and a following "a" is accepted.
                if (encodedLength <= 0 || text.size() + static_cast<std::size_t>(encodedLength) > maxBytes) continue;
                text.append(encoded, static_cast<std::size_t>(encodedLength));
            }
            if ((IsKeyPressed(KEY_BACKSPACE) || IsKeyPressedRepeat(KEY_BACKSPACE)) && !text.empty()) {
                // Removes one whole character: the loop passes its continuation bytes and the line
                // after it takes the lead byte. For a two-byte letter at the start of the text,
                // cut goes from 2 to 1 and then to 0.
                std::size_t cut = text.size();
                while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut - 1]))) --cut;
                cut = cut > 0 ? cut - 1 : 0;
                text.resize(cut);
                unchangedPrefix = std::min(unchangedPrefix, cut);
            }
            // Gives up focus from the next frame on; the rest of this call still draws the field
            // as focused, since that was settled above.
            if (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER) || IsKeyPressed(KEY_TAB)) focusedId = 0;
        }
        DrawRectangleRounded(r, 0.25f, 6, palette::FieldFill);
        DrawRectangleRoundedLinesEx(r, 0.25f, 6, 2.5f * scale, palette::HoverGreen);
    }

    const Rectangle inner{r.x + 10.0f * scale, r.y, r.width - 20.0f * scale, r.height};
    const float size = std::min(0.55f * r.height, 19.0f * scale);
    // The caret changes every half second: at 0.3 s the product truncates to 0 and it shows, at
    // 0.7 s to 1 and it is hidden.
    const bool caret = focused && (static_cast<long long>(2.0 * GetTime()) % 2 == 0);
    // The probe item shows the content without the blinking caret.
    const int item = record("field", {}, r);
    ++probeDepth_;
    if (!focused && text.empty()) {
        if (item >= 0) {
            ProbeItem& probed = probeItems_[static_cast<std::size_t>(item)];
            probed.text.assign(placeholder);
            probed.origin = placeholder.data();
        }
        this->text(placeholder, inner, size, palette::InkMuted, Align::Left, false);
    } else {
        shown_.clear();
        if (password) {
            // One star per character, not per byte, so a letter of two bytes shows as one star.
            // The probe is given the stars too, never the password.
            for (const char byte : text) {
                if (!isContinuation(static_cast<unsigned char>(byte))) shown_.push_back('*');
            }
        } else {
            shown_.append(text);
        }
        if (item >= 0) probeItems_[static_cast<std::size_t>(item)].text.assign(shown_);
        if (caret) shown_.push_back('|');
        this->text(shown_, inner, size, palette::InkDark, Align::Left, false);
    }
    --probeDepth_;
    if (item >= 0) {
        ProbeItem& probed = probeItems_[static_cast<std::size_t>(item)];
        probed.field = id;
        probed.focus = focused;
    }
    // With "abc" at entry, typing "d" gives length 4 against a prefix of 3, a change. A backspace
    // alone leaves length and prefix at 2 against an entry length of 3, also a change. Typing "d"
    // and deleting it in the same frame leaves all three at 3, no change.
    return text.size() != unchangedPrefix || entryLength != unchangedPrefix;
}

}  // namespace pelmora::client::ui
