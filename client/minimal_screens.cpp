// The minimal screens: a centred panel with the screen's name, a line saying it is not built yet, and
// the buttons that move between screens.
#include "client/minimal_screens.hpp"

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <variant>

#include "client/app.hpp"

namespace pelmora::client {

namespace {

constexpr Color kBackdropTop{44, 86, 118, 255};
constexpr Color kBackdropBottom{112, 156, 178, 255};

// Window pixels of a rectangle given in UI units.
Rectangle scaled(const App& app, float x, float y, float w, float h) {
    const float s = app.ui.scale;
    return Rectangle{x * s, y * s, w * s, h * s};
}

float uiWidth(const App& app) { return static_cast<float>(GetScreenWidth()) / app.ui.scale; }
float uiHeight(const App& app) { return static_cast<float>(GetScreenHeight()) / app.ui.scale; }

void backdrop() {
    ClearBackground(kBackdropTop);
    DrawRectangleGradientV(0, 0, GetScreenWidth(), GetScreenHeight(), kBackdropTop, kBackdropBottom);
}

// The centred panel of a minimal screen with its title and the not-built line; gives the panel's top
// left corner and width in UI units.
struct Frame {
    float x, y, w;
};
Frame minimalPanel(App& app, std::string_view title, float height) {
    const float w = 460;
    const float x = (uiWidth(app) - w) / 2;
    const float y = std::max((uiHeight(app) - height) / 2, 10.0f);
    const float s = app.ui.scale;
    app.ui.panel(scaled(app, x, y, w, height));
    app.ui.text(title, scaled(app, x + 20, y + 16, w - 40, 40), 30 * s, ui::palette::InkDark, 1, true);
    app.ui.text(app.tr("screen.minimal"), scaled(app, x + 20, y + 58, w - 40, 24), 15 * s, ui::palette::InkMuted, 1,
                false);
    return Frame{x, y, w};
}

}  // namespace

// ---- Account screen ------------------------------------------------------------------------------------

AccountScreen::AccountScreen(App* application) : app(application) { app->ensureServerConnection(); }

void AccountScreen::draw() {
    backdrop();
    const Frame f = minimalPanel(*app, app->tr("account.title"), 200);
    if (app->ui.standardButton(scaled(*app, f.x + (f.w - 180) / 2, f.y + 120, 180, 42), app->tr("menu.back"), true, {})) {
        app->returnToMenu();  // destroys this screen
        return;
    }
}

// ---- Board editor --------------------------------------------------------------------------------------

EditorScreen::EditorScreen(App* application) : app(application) {}

void EditorScreen::draw() {
    backdrop();
    const Frame f = minimalPanel(*app, app->tr("menu.editor"), 200);
    if (app->ui.standardButton(scaled(*app, f.x + (f.w - 180) / 2, f.y + 120, 180, 42), app->tr("menu.back"), true, {}))
        closeRequested = true;
}

}  // namespace pelmora::client
