// The saves and replays page of the main menu in its first form: the lists are loaded as the page
// opens; the page says it is not built yet and leads back to the main panel.
#include "client/app.hpp"
#include "client/screens/main_menu.hpp"

namespace pelmora::client {

void MainMenu::openSaves() {
  saves = app->saveStore.list(false);
  replays = app->saveStore.list(true);
  message.clear();
  mode = Mode::Saves;
}

void MainMenu::drawSavesPage(float x, float y, float w) {
  ui::Ui& ui = app->ui;
  const float s = ui.scale;
  const float bottom = static_cast<float>(GetScreenHeight()) / s - 20;
  ui.panel({x * s, y * s, w * s, (bottom - y) * s});
  ui.text(app->tr("menu.saves"), {(x + 20) * s, (y + 16) * s, (w - 40) * s, 30 * s}, 22 * s, ui::palette::InkDark, 0,
          true);
  ui.text(app->tr("screen.minimal"), {(x + 20) * s, (y + 52) * s, (w - 40) * s, 26 * s}, 16 * s,
          ui::palette::InkMuted, 0, false);
  if (ui.standardButton({(x + w / 2 - 100) * s, (bottom - 60) * s, 200 * s, 44 * s}, app->tr("menu.back"), true, {})) {
    mode = Mode::Main;
  }
}

}  // namespace pelmora::client
