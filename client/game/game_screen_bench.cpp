// Figures of the game screen's HUD: a four-player sea game of bots on SDL's offscreen driver, drawn for
// N frames in full and N frames with the board alone; prints the time per frame of each, the HUD's share
// (panels, dialogs, bars: the difference of the two) and its draw calls, and the same in CPU time of the
// main thread, which the machine's other work disturbs less than the wall clock; then, with the bots held
// so that nothing changes, the allocations of a steady frame. Asserts nothing.
//
//   pelmora-game-screen-bench [FRAMES] [WIDTH HEIGHT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "board_shader.hpp"
#include "client/app/app.hpp"
#include "client/game/game_screen.hpp"
#include "client/session/local_session.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_testing.hpp"
#include "gfx_thread_clock.hpp"

using namespace pelmora;
using namespace pelmora::client;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int width = argc > 3 ? std::atoi(argv[2]) : 1280;
    const int height = argc > 3 ? std::atoi(argv[3]) : 720;
    auto app = std::make_unique<App>(LaunchOptions{});
    InitWindow(width, height, "game screen bench");
    gfxtest::SetFixedFrameTime(1.0 / 60.0);
    app->fonts.regular = LoadFontEx(PELMORA_BENCH_FONT_REGULAR, 32, nullptr, 0);
    app->fonts.bold = LoadFontEx(PELMORA_BENCH_FONT_BOLD, 32, nullptr, 0);
    app->boardShader = render::loadBoardShader();
    app->modelLibrary.build("no-assets-here/", app->boardShader);
    app->cardArt.render();
    app->options.botDelay = 0.05f;

    engine::GameConfig config;
    config.players = 4;
    config.boardKind = engine::BoardKind::Tolvane;
    config.victoryPoints = 14;
    std::vector<SeatInfo> seats(4);
    for (int i = 0; i < 4; ++i) {
        seats[static_cast<std::size_t>(i)].kind = SeatInfo::kBot;
        seats[static_cast<std::size_t>(i)].name = "Bot " + std::to_string(i + 1);
    }
    auto local = LocalSession::create(config, 3, seats);
    if (!local) {
        std::fprintf(stderr, "pelmora-game-screen-bench: no game\n");
        return 1;
    }
    auto screen = std::make_unique<GameScreen>(app.get(), std::make_unique<LocalSession>(std::move(*local)));
    screen->fastForward(120);  // into the main phase: dice, log and hands on show

    // Full frames and board-only frames alternate, so that a change of the machine's load touches both.
    double fullTotal = 0;
    double boardTotal = 0;
    double hud = 0;
    double fullCpu = 0;
    double boardCpu = 0;
    long fullCalls = 0;
    long boardCalls = 0;
    for (int i = 0; i < 2 * frames; ++i) {
        const bool full = i % 2 == 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        screen->update(1.0f / 60.0f);
        BeginDrawing();
        app->ui.beginFrame(app->fonts, app->uiScale());
        if (full) {
            screen->draw();
            hud += screen->hudSeconds;
        } else {
            screen->drawBoard();
        }
        app->ui.updateFocus();
        app->ui.endFrame();
        EndDrawing();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (full ? fullTotal : boardTotal) += took;
        (full ? fullCpu : boardCpu) += threadCpuSeconds() - cpuStart;
        (full ? fullCalls : boardCalls) += gfxtest::GetLastFrameStats().drawCalls;
    }
    const double full = fullTotal * 1000.0 / frames;
    const double boardOnly = boardTotal * 1000.0 / frames;
    const double hudMs = hud * 1000.0 / frames;
    fullCalls /= frames;
    boardCalls /= frames;
    std::printf("game screen, %dx%d, %d frames: %.2f ms a frame in full (%.0f frames/s), %.2f ms board alone\n", width,
                height, frames, full, 1000.0 / full, boardOnly);
    // The time spent inside the HUD's calls includes waits on the driver for the board drawn before it, so
    // the HUD's own share is the difference of the two runs.
    std::printf(
        "HUD: %.2f ms a frame (%.1f %% of the frame; %.2f ms inside its calls), %d draw calls (frame %d, board %d)\n",
        full - boardOnly, 100.0 * (full - boardOnly) / full, hudMs, static_cast<int>(fullCalls - boardCalls),
        static_cast<int>(fullCalls), static_cast<int>(boardCalls));
    const double fullCpuMs = fullCpu * 1000.0 / frames;
    const double boardCpuMs = boardCpu * 1000.0 / frames;
    std::printf("main thread: %.2f ms of CPU a frame in full, %.2f ms board alone: the HUD's %.2f ms\n", fullCpuMs,
                boardCpuMs, fullCpuMs - boardCpuMs);

    // Steady frames: the bots wait, so the screen shows the same state frame after frame.
    app->options.botDelay = 1e9f;
    auto steadyFrame = [&](bool full) {
        screen->update(1.0f / 60.0f);
        BeginDrawing();
        app->ui.beginFrame(app->fonts, app->uiScale());
        if (full) screen->draw();
        else screen->drawBoard();
        app->ui.updateFocus();
        app->ui.endFrame();
        EndDrawing();
    };
    for (int i = 0; i < 4; ++i) steadyFrame(i % 2 == 0);
    long fullAllocations = 0, boardAllocations = 0;
    for (int i = 0; i < 2 * frames; ++i) {
        const long before = allocationCount();
        steadyFrame(i % 2 == 0);
        (i % 2 == 0 ? fullAllocations : boardAllocations) += allocationCount() - before;
    }
    std::printf("steady frames: %.2f allocations a frame in full, %.2f board alone\n",
                static_cast<double>(fullAllocations) / frames, static_cast<double>(boardAllocations) / frames);
    screen.reset();
    app.reset();
    return 0;
}
