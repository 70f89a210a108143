// The window of a game-screen test program: one offscreen window and one application for the whole
// program, on the fixed frame clock, with the test fonts, the board shader, the models and the card art
// loaded as start-up loads them; every test makes its own screen on it. GameScreenTestAccess opens the
// screen's inner state and moves to the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_shader.hpp"
#include "client/app/app.hpp"
#include "client/game/game_screen.hpp"
#include "gfx_testing.hpp"

namespace pelmora::client {

// The test's way into a screen's inner state: references to its fields and the moves and queries the
// panels share. Cheap to make (it allocates nothing), so a test makes one where it needs one.
class GameScreenTestAccess {
public:
    explicit GameScreenTestAccess(GameScreen& s)
        : screen(s),
          camera(s.camera),
          dice(s.dice),
          actingSeat(s.actingSeat),
          legalActions(s.legalActions),
          boardTool(s.boardTool),
          pendingPick(s.pendingPick),
          prompt(s.prompt),
          dialog(s.dialog),
          dialogCountsA(s.dialogCountsA),
          dialogCountsB(s.dialogCountsB),
          dialogTargets(s.dialogTargets),
          dialogIndex(s.dialogIndex),
          dialogOfferId(s.dialogOfferId),
          dialogSeat(s.dialogSeat),
          dialogPick1(s.dialogPick1),
          dialogPick2(s.dialogPick2),
          progressCardChoice(s.progressCardChoice),
          metropolisTrack(s.metropolisTrack),
          gameLog(s.gameLog),
          toastText(s.toastText),
          toastTimer(s.toastTimer),
          botTimer(s.botTimer),
          rollCount(s.rollCount),
          replay(s.replay),
          chatLog(s.chatLog),
          chatOpen(s.chatOpen),
          chatInput(s.chatInput),
          chatUnread(s.chatUnread),
          rulesOpen(s.rulesOpen),
          handChanges(s.handChanges),
          pulses(s.pulses),
          legalComputations(s.legalComputations),
          alchemistDice(s.alchemistDice) {}

    void submit(const engine::Action& action) { screen.submit(action); }
    void openDialog(std::int32_t n) { screen.openDialog(n); }
    void appendLog(const std::string& text) { screen.appendLog(text); }
    bool isLocalSeat(std::uint8_t seat) const { return screen.isLocalSeat(seat); }
    bool canAct() const { return screen.canAct(); }
    std::string seatName(std::uint8_t seat) const { return screen.seatName(seat); }
    std::optional<float> turnTimerOf(std::uint8_t seat) const { return screen.turnTimerOf(seat); }
    bool syncKeldarDialogs() { return screen.syncKeldarDialogs(); }
    float barbarianTrackTop() const { return screen.barbarianTrackTop(); }
    std::string barbarianTooltip() const { return screen.barbarianTooltip(); }
    void playProgressCard(std::uint8_t card) { screen.playProgressCard(card); }

    GameScreen& screen;
    render::BoardCamera& camera;
    render::DiceView& dice;
    std::uint8_t& actingSeat;
    std::vector<engine::Action>& legalActions;
    std::uint8_t& boardTool;
    std::uint16_t& pendingPick;
    BoardPrompt& prompt;
    std::int32_t& dialog;
    engine::ResourceCounts& dialogCountsA;
    engine::ResourceCounts& dialogCountsB;
    std::uint32_t& dialogTargets;
    std::int32_t& dialogIndex;
    std::uint32_t& dialogOfferId;
    std::uint8_t& dialogSeat;
    std::uint8_t& dialogPick1;
    std::uint8_t& dialogPick2;
    std::uint8_t& progressCardChoice;
    std::uint8_t& metropolisTrack;
    std::deque<std::string>& gameLog;
    std::string& toastText;
    float& toastTimer;
    float& botTimer;
    std::int32_t& rollCount;
    ReplaySession*& replay;
    std::deque<ChatEntry>& chatLog;
    bool& chatOpen;
    std::string& chatInput;
    std::int32_t& chatUnread;
    bool& rulesOpen;
    std::vector<HandChange>& handChanges;
    std::vector<ScreenPulse>& pulses;
    int& legalComputations;
    std::int32_t (&alchemistDice)[2];
};

namespace testing {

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

}  // namespace testing
}  // namespace pelmora::client
