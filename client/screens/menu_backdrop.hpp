// The sky backdrop that the menu, the join screen and the lobby share.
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

}  // namespace pelmora::client
