// The house-rules dialog: the victory-point target, the discard limit, balanced dice, no early seven and
// the ports mode of a game configuration, drawn once per frame by its owner (the local-game set-up, the
// room lobby). Editable, it changes the configuration in place; read-only, it shows the values. The
// owner draws its own close or back button below the dialog's 290 units.
#pragma once

#include "engine/config.hpp"

namespace pelmora::client {

class App;

// The dialog's height in UI units.
inline constexpr float kHouseRulesHeight = 290.0f;

// Draws the dialog with its top-left corner at (x, y) and width w, in UI units.
void houseRulesDialog(App& app, float x, float y, float w, engine::GameConfig& config, bool editable);

}  // namespace pelmora::client
