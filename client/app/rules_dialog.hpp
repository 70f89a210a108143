// The rules dialog: thirteen sections of the rules from the language tables, a column of section buttons
// and the chosen section's text in a clipped box that scrolls by wheel and drag. Owned by the screens
// that show it; its position is kept between openings.
#pragma once

#include <cstdint>

#include "gfx.hpp"

namespace pelmora::client {

class App;

struct RulesDialog {
    static constexpr int kSections = 13;
    // The height of one text line and the margin below the last one, in UI units.
    static constexpr float kLineHeight = 22.44f;
    static constexpr float kBottomMargin = 12.0f;

    std::int32_t section = 0;
    float scroll = 0.0f;

    // The largest scroll of the section shown at the last draw (UI units); for tests and the scroll bar.
    float maxScroll = 0.0f;

    // Draws and handles one frame in `area` (unscaled UI units); true in the frame the close button was
    // clicked.
    bool draw(App& app, Rectangle area);
};

}  // namespace pelmora::client
