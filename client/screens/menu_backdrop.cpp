// The menus' sky backdrop.
#include "client/screens/menu_backdrop.hpp"

namespace pelmora::client {

// Paints the whole window, so a screen has to call it before it draws anything else.
void paintMenuBackdrop() {
    const int w = GetScreenWidth();
    const int h = GetScreenHeight();
    ClearBackground(ink::SkyTop);
    DrawRectangleGradientV(0, h / 2, w, h - h / 2, ink::SkyTop, ink::SkyBottom);
}

}  // namespace pelmora::client
