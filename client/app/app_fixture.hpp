// Test support for the application's tests: reading files back, the value of one settings key in a
// file, and an application in this process with a data folder of its own (XDG_CONFIG_HOME), started on
// the fixed frame clock, whose hosted rooms announce to this machine only.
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
