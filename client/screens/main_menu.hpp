// The main menu, the client's first screen and the hub every game starts from: the main panel (name,
// local game, saves, host, join, account, rejoin, rules, settings, editor, quit), the local-game set-up
// with its house rules, the saves and replays page and the two shared dialogs. The application creates
// it once and keeps it, so the mode and every choice of the set-up survive visits to other screens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/app/rules_dialog.hpp"
#include "client/base/save_store.hpp"
#include "client/app/settings_dialog.hpp"
#include "engine/config.hpp"

namespace pelmora::client {

class App;

class MainMenu {
public:
    // The panel on display, the values of `mode`.
    struct Mode {
        static constexpr std::int32_t Main = 0;
        static constexpr std::int32_t LocalSetup = 1;
        static constexpr std::int32_t Saves = 2;
        static constexpr std::int32_t Rules = 3;
        static constexpr std::int32_t Settings = 4;
        static constexpr std::int32_t HouseRules = 5;
    };

    // Seat kinds of the set-up: a human, then bots of the three levels.
    static constexpr std::int32_t kHuman = 0;
    static constexpr std::int32_t kSimpleBot = 1;
    static constexpr std::int32_t kMediumBot = 2;
    static constexpr std::int32_t kHardBot = 3;

    explicit MainMenu(App* app);

    // Draws and handles the menu for one frame.
    void draw();
    void drawMainPanel(float x, float y, float w);
    void drawLocalSetup(float x, float y, float w);
    // Loads the saves and the replays and shows their page.
    void openSaves();
    void drawSavesPage(float x, float y, float w);
    // Starts the local game of the set-up: the configuration with the chosen player count, one seat per
    // player, the launch option's seed or the clock.
    void startLocalGame();

    App* app;
    std::int32_t mode = Mode::Main;
    std::int32_t playerCount = 4;
    std::array<std::int32_t, 6> seatKinds{kHuman, kMediumBot, kMediumBot, kMediumBot, kMediumBot, kMediumBot};
    engine::GameConfig config;
    // The logical window is less than 680 units high: the column is laid out tighter, without subtitle.
    bool compact = false;
    std::vector<SaveEntry> saves;
    std::vector<SaveEntry> replays;
    std::string message;
    RulesDialog rulesDialog;
    SettingsDialog settingsDialog;
};

}  // namespace pelmora::client
