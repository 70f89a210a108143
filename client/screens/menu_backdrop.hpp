// The sky backdrop that the menu, the join screen and the lobby share, and the conversion of the
// screens' logical rectangles (UI units) to window pixels at the frame's UI scale.
#pragma once

#include "client/ui/ui.hpp"

namespace pelmora::client {

namespace ink {
inline constexpr Color Title{52, 40, 30, 255};
inline constexpr Color Muted{120, 104, 88, 255};
inline constexpr Color Green{58, 130, 90, 255};
inline constexpr Color Red{186, 64, 52, 255};
inline constexpr Color SkyTop{150, 196, 222, 255};
inline constexpr Color SkyBottom{64, 132, 194, 255};
}  // namespace ink

// Clears the window to the sky colour and fills its lower half with the gradient down to deep blue.
void paintMenuBackdrop();

// Logical units to pixels for one frame: rect(x, y, w, h) and size(font) multiply by the scale, and
// width()/height() give the logical window.
struct Units {
    float scale = 1.0f;
    explicit Units(const ui::Ui& ui) : scale(ui.scale > 0 ? ui.scale : 1.0f) {}
    Rectangle rect(float x, float y, float w, float h) const { return {x * scale, y * scale, w * scale, h * scale}; }
    Vector2 point(float x, float y) const { return {x * scale, y * scale}; }
    float size(float logical) const { return logical * scale; }
    float width() const;
    float height() const;
};

}  // namespace pelmora::client
