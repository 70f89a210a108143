// The window of a game-screen test program: one offscreen window and one application for the whole
// program, on the fixed frame clock, with the test fonts, the board shader, the models and the card art
// loaded as start-up loads them; every test makes its own screen on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board_shader.hpp"
#include "client/app/app.hpp"
#include "gfx_testing.hpp"

namespace pelmora::client::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

class GameScreenWindow : public ::testing::Environment {
public:
    explicit GameScreenWindow(const char* title, bool probing = false) : title_(title), probing_(probing) {}
    void SetUp() override {
        app = std::make_unique<App>(LaunchOptions{});
        InitWindow(1280, 720, title_);
        // A fixed step: on the wall clock a busy machine would age the screen's labels and bubbles
        // between two frames.
        gfxtest::SetFixedFrameTime(kFrame);
        app->fonts.regular = LoadFontEx(PELMORA_TEST_FONT_REGULAR, 32, nullptr, 0);
        app->fonts.bold = LoadFontEx(PELMORA_TEST_FONT_BOLD, 32, nullptr, 0);
        app->boardShader = render::loadBoardShader();
        app->modelLibrary.build("no-assets-here/", app->boardShader);
        app->cardArt.render();
        app->settings.quality = 2;
        app->ui.probing = probing_;
    }
    void TearDown() override { app.reset(); }
    static inline std::unique_ptr<App> app;

private:
    const char* title_;
    bool probing_;
};

}  // namespace pelmora::client::testing
