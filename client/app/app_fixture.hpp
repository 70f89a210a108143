// Test support for the application's tests: reading files back, the value of one settings key in a
// file, an application in this process with a data folder of its own (XDG_CONFIG_HOME), started on
// the fixed frame clock, whose hosted rooms announce to this machine only, and AppTestAccess, the one
// way in for a test to the application's private state (the screens, the autosave bookkeeping, the
// loop's own steps).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "gfx_testing.hpp"
#include "testing/temp_dir_fixture.hpp"

namespace pelmora::client {

// The private members of an App that tests read, set or call, by the names they have in App.
class AppTestAccess {
public:
    explicit AppTestAccess(App& app) : app_(app) {}

    Screen& screen() { return app_.screen; }
    std::unique_ptr<MainMenu>& mainMenu() { return app_.mainMenu; }
    std::unique_ptr<JoinScreen>& joinScreen() { return app_.joinScreen; }
    std::unique_ptr<LobbyScreen>& lobbyScreen() { return app_.lobbyScreen; }
    std::unique_ptr<GameScreen>& gameScreen() { return app_.gameScreen; }
    std::unique_ptr<AccountScreen>& accountScreen() { return app_.accountScreen; }
    std::unique_ptr<EditorScreen>& editorScreen() { return app_.editorScreen; }
    TextTable& fallbackTextTable() { return app_.fallbackTextTable; }
    std::unique_ptr<InstanceListener>& instanceListener() { return app_.instanceListener; }
    float& launchLinkPollTimer() { return app_.launchLinkPollTimer; }
    std::vector<Notice>& notices() { return app_.notices; }
    bool& networkGameOnScreen() { return app_.networkGameOnScreen; }
    std::string& autosaveName() { return app_.autosaveName; }
    std::int64_t& autosavedLogLength() { return app_.autosavedLogLength; }
    bool& replayWritten() { return app_.replayWritten; }
    int& replayAttempts() { return app_.replayAttempts; }
    int& languageLoads() { return app_.languageLoads; }
    int& settingsWrites() { return app_.settingsWrites; }

    void startDemoGame() { app_.startDemoGame(); }
    std::vector<SeatInfo> botSeats(std::int32_t players) const { return app_.botSeats(players); }
    void applySettings() { app_.applySettings(); }
    void loadLanguage() { app_.loadLanguage(); }
    void pollInstanceLinks(float dt) { app_.pollInstanceLinks(dt); }
    void autosave(bool final) { app_.autosave(final); }

private:
    App& app_;
};

inline AppTestAccess internals(App& app) { return AppTestAccess(app); }

}  // namespace pelmora::client

namespace pelmora::client::testing {

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The value of a key in a settings file ("" for an empty one), or "<absent>".
inline std::string storedSetting(const std::filesystem::path& path, const std::string& key) {
    const std::string text = readText(path);
    const std::string prefix = "\n" + key + " = ";
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return text.find("\n" + key + " =\n") != std::string::npos ? "" : "<absent>";
    const std::size_t begin = at + prefix.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

class TestApp {
public:
    // The data folder and an English locale for this process.
    TestApp() {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "en_GB.UTF-8", 1);
    }

    std::filesystem::path dataDir() const { return config.path() / "pelmora"; }
    std::filesystem::path settingsFile() const { return dataDir() / "settings.ini"; }
    void writeSettings(const std::string& text) const {
        std::filesystem::create_directories(dataDir());
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }

    // A new application, initialised; neither listening nor registering the link scheme.
    App& start(LaunchOptions options = {}) {
        options.newInstance = true;
        options.registerUrlScheme = false;
        app.reset();
        app = std::make_unique<App>(std::move(options));
        app->init();
        gfxtest::SetFixedFrameTime(1.0 / 60.0);
        app->networkController.beaconDestinations = [] { return std::vector<std::string>{"127.0.0.1"}; };
        return *app;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame();
    }

    pelmora::testing::TempDir config;
    std::unique_ptr<App> app;
};

}  // namespace pelmora::client::testing
