// The menus' sky backdrop and the conversion of UI-unit rectangles to window pixels.
#include "client/screens/menu_backdrop.hpp"

namespace pelmora::client {

void paintMenuBackdrop() {
    const int w = GetScreenWidth();
    const int h = GetScreenHeight();
    ClearBackground(ink::SkyTop);
    DrawRectangleGradientV(0, h / 2, w, h - h / 2, ink::SkyTop, ink::SkyBottom);
}

float Units::width() const { return static_cast<float>(GetScreenWidth()) / scale; }
float Units::height() const { return static_cast<float>(GetScreenHeight()) / scale; }

}  // namespace pelmora::client
