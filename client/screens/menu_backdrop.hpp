// The sky backdrop that the menu, the join screen and the lobby share.
#pragma once

#include "client/ui/ui.hpp"

namespace pelmora::client {

namespace ink {
inline constexpr Color Title = ui::palette::InkDark;
inline constexpr Color Muted = ui::palette::InkMuted;
inline constexpr Color Green = ui::palette::HoverGreen;
inline constexpr Color Red = ui::palette::Red;
inline constexpr Color SkyTop = ui::palette::SkyTop;
inline constexpr Color SkyBottom = ui::palette::SkyBottom;
}  // namespace ink

// Clears the window to the sky colour and fills its lower half with the gradient down to deep blue.
void paintMenuBackdrop();

}  // namespace pelmora::client
