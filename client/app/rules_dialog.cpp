// The rules dialog's one frame: panel, title, close button, section buttons, the text box with its
// wrapped lines (headings in green), wheel and drag scrolling clamped to the content, and the scroll bar.
#include "client/app/rules_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/app/app.hpp"

namespace pelmora::client {

namespace {

// Labels and bodies are matched by index, so a section has to be added or moved in both tables and
// counted in kSections. An entry left out at the end would be a null pointer.
constexpr const char* kLabels[RulesDialog::kSections] = {
    "rules.goal.title",   "rules.setup.title",    "rules.turn.title",   "rules.build.title",   "rules.robber.title",
    "rules.trade.title",  "rules.dev.title",      "rules.awards.title", "rules.extension.title",
    "rules.maremond.title", "rules.keldar.title", "rules.variants.title", "rules.controls.title"};
constexpr const char* kBodies[RulesDialog::kSections] = {
    "rules.goal.body",   "rules.setup.body",    "rules.turn.body",   "rules.build.body",   "rules.robber.body",
    "rules.trade.body",  "rules.dev.body",      "rules.awards.body", "rules.extension.body",
    "rules.maremond.body", "rules.keldar.body", "rules.variants.body", "rules.controls.body"};
constexpr Color kBoxFill{255, 252, 244, 255};

}  // namespace

// Input is handled while drawing: a section clicked in the list already supplies the text wrapped
// and shown further down in the same frame.
bool RulesDialog::draw(App& app, Rectangle area) {
    const float s = app.ui.scale;
    const float x = area.x, y = area.y, w = area.width, h = area.height;
    app.ui.panel(app.ui.rect(x, y, w, h));
    app.ui.text(app.tr("rules.title"), app.ui.rect(x + 20, y + 12, w - 160, 36), 26 * s, ui::palette::InkDark,
                ui::Align::Left, true);
    const bool closed =
        app.ui.standardButton(app.ui.rect(x + w - 140, y + 12, 120, 38), app.tr("rules.close"), true, {});

    // The section is a public field that indexes both tables, so it is brought into range before
    // any use.
    section = std::clamp(section, 0, kSections - 1);
    // The buttons share the height left by the title, with a gap of 4 between them. At h = 600
    // that is 520 / 13 - 4 = 36 each; a taller dialog stops at 40.
    const float m = (h - 80) / kSections - 4;
    const float b = std::min(m, 40.0f);
    const float p = b + 4;
    const float top = y + 62;
    const float listWidth = std::min(0.32f * w, 250.0f);
    for (int n = 0; n < kSections; ++n) {
        const Rectangle r = app.ui.rect(x + 16, top + static_cast<float>(n) * p, listWidth, b);
        // The current section's button ignores its click, so pressing it again does not send the
        // text back to the top.
        if (n == section) {
            app.ui.button(r, app.tr(kLabels[n]), ui::palette::HoverGreen, true, {});
        } else if (app.ui.button(r, app.tr(kLabels[n]), ui::palette::ButtonStandard, true, {})) {
            section = n;
            scroll = 0;
        }
    }

    const float bx = x + 32 + listWidth, bw = w - listWidth - 52, bh = h - 78;
    const Rectangle box = app.ui.rect(bx, top, bw, bh);
    DrawRectangleRounded(box, 0.03f, 8, kBoxFill);
    DrawRectangleRoundedLinesEx(box, 0.03f, 8, 1 * s, ui::palette::Outline);

    const std::vector<std::string> lines = app.ui.wrapText(app.tr(kBodies[section]), (bw - 32) * s, 17 * s);
    // With h = 600 the box is 522 high: 40 lines need 40 * 22.44 + 24 = 921.6, which gives a
    // maxScroll of 399.6, while 10 lines fit and give 0.
    const float content = static_cast<float>(lines.size()) * kLineHeight + 2 * kBottomMargin;
    maxScroll = std::max(content - bh, 0.0f);
    if (app.ui.hovered(box)) {
        scroll -= 48 * GetMouseWheelMove();
        // The mouse moves in pixels and scroll is in UI units, hence the division. Subtracting
        // makes the text follow the pointer.
        if (IsMouseButtonDown(MOUSE_BUTTON_LEFT)) scroll -= GetMouseDelta().y / s;
    }
    // Clamped even without input, because a resize or another language can shorten the content
    // under an old scroll position.
    scroll = std::clamp(scroll, 0.0f, maxScroll);

    BeginScissorMode(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                     static_cast<int>(box.height));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float yi = top + kBottomMargin + kLineHeight * static_cast<float>(i) - scroll;
        // Lines wholly outside the box are skipped; those crossing an edge are still drawn and cut
        // by the scissor.
        if (yi + kLineHeight < top || yi > top + bh) continue;
        const std::string& line = lines[i];
        const Rectangle r = app.ui.rect(bx + 16, yi, bw - 32, kLineHeight);
        if (line.size() >= 2 && line[0] == '#' && line[1] == ' ') {
            app.ui.text(std::string_view(line).substr(2), r, 19 * s, ui::palette::HoverGreen, ui::Align::Left, true);
        } else {
            app.ui.text(line, r, 17 * s, ui::palette::InkDark, ui::Align::Left, false);
        }
    }
    EndScissorMode();

    if (maxScroll > 0) {
        // The thumb takes the visible share of the track less 4 at each end. For 921.6 of content
        // in 522 it is about 288 long and, at full scroll, stops 4 above the bottom. The test on
        // maxScroll also keeps the division below from being by zero.
        const float thumb = bh * bh / content - 8;
        const float thumbTop = top + 4 + (bh - bh * bh / content) * scroll / maxScroll;
        DrawRectangleRounded(app.ui.rect(bx + bw - 8, thumbTop, 4, thumb), 1.0f, 4, ui::palette::InkMuted);
    }
    return closed;
}

}  // namespace pelmora::client
