// The settings dialog: a modal panel that edits the application's settings in place; every change is
// applied and written in the frame it is made. Owned by the screens that show it.
#pragma once

#include "gfx.hpp"

namespace pelmora::client {

class App;

struct SettingsDialog {
    // Set once a change of quality moves to or from high while the dialog is shown; never reset.
    bool restartNotice = false;

    // Draws and handles one frame in `area` (unscaled UI units); true in the frame the close button was
    // clicked.
    bool draw(App& app, Rectangle area);
};

}  // namespace pelmora::client
