// The frame loop: the single-instance check, start-up, the start mode of the command line, one frame in
// its fixed order until the user quits, then the final autosave. Also the automatic screen switches that
// follow the network state, the benchmark line, the frame limit with its screenshot, and the
// demonstration game.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/app/app.hpp"
#include "client/app/all_screens.hpp"
#include "client/app/screen_probe.hpp"
#include "gfx_testing.hpp"
#include "gfx_thread_clock.hpp"

namespace pelmora::client {

namespace {

// A window can open: on Windows always; elsewhere an X or Wayland display, or SDL's offscreen driver.
bool displayAvailable() {
#if defined(_WIN32)
    return true;
#else
    // Checked first because the offscreen driver needs neither display variable.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::string_view(driver) == "offscreen") return true;
    const char* display = std::getenv("DISPLAY");
    // A variable that is set but empty counts as no display, here and for Wayland below.
    if (display && *display) return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
#endif
}

}  // namespace

bool App::forwardedToRunningInstance() {
    const std::uint16_t port = instancePort(kInstanceWord);
    if (options.newInstance) return false;
    // A null listener is taken to mean that another client holds the port. The link is forwarded
    // only then; with no link, or when forwarding fails, this process carries on as a client
    // without a listener.
    instanceListener = openInstanceListener(port);
    if (!instanceListener && !options.joinLink.empty()) return forwardLinkToRunningInstance(port, options.joinLink);
    return false;
}

int App::run() {
    // Comes before init, so a process that only hands over its link exits with 0 and never opens a
    // window.
    if (forwardedToRunningInstance()) return 0;
    if (!displayAvailable()) {
        std::fprintf(stderr, "pelmora-client: no display to open a window on (DISPLAY is not set)\n");
        return 1;
    }
    init();
    if (!IsWindowReady()) {
        std::fprintf(stderr, "pelmora-client: the window could not be opened\n");
        return 1;
    }
    // One start mode applies: the demonstration wins over hosting, and hosting over a join link.
    if (options.demo) {
        startDemoGame();
    } else if (options.host) {
        hostGame();
    } else if (!options.joinLink.empty()) {
        handleJoinLink(options.joinLink);
    }
    frameCount = 0;
    while (!quitRequested && !WindowShouldClose()) {
        if (!frame()) break;
    }
    // Reached however the loop ended. The final flag lifts the one-second spacing for a running
    // game, but a log that has not grown is still not written again.
    autosave(true);
    return screenshotFailed ? 1 : 0;
}

bool App::frame() {
    // A stall is capped: after a frame of 0.5 s the game advances by 0.1 s only.
    const float dt = std::min(GetFrameTime(), 0.1f);
    // The network goes first, because the persist steps and advanceScreens read the state it
    // leaves. A new token or game client thus takes effect within the same frame.
    networkController.update(dt);
    pollInstanceLinks(dt);
    persistRejoinInfo();
    persistAccountToken();
    advanceScreens();
    // Follows advanceScreens so that a game put on screen in this frame already has its own
    // autosave name and reset counters.
    autosave(false);
    audio.updateMusic(IsWindowFocused());
    if (screen == Screen::Game && gameScreen) gameScreen->update(dt);
    BeginDrawing();
    ui.beginFrame(fonts, uiScale());
    switch (screen) {
        case Screen::MainMenu:
            if (mainMenu) mainMenu->draw();
            break;
        case Screen::Join:
            if (joinScreen) {
                joinScreen->draw();
                if (joinScreen->leaveRequested()) leaveToMenu();
            }
            break;
        case Screen::Lobby:
            if (lobbyScreen) {
                lobbyScreen->draw();
                // Screen and pointer are tested again because they may have changed during draw;
                // the request is read only if the lobby is still on display.
                if (screen == Screen::Lobby && lobbyScreen && lobbyScreen->leaveRequested()) leaveToMenu();
            }
            break;
        case Screen::Game:
            if (gameScreen) gameScreen->draw();
            break;
        case Screen::Account:
            if (accountScreen) {
                accountScreen->draw();
                if (accountScreen->leaveRequested()) returnToMenu();
            }
            break;
        case Screen::Editor:
            if (editorScreen) {
                editorScreen->draw();
                if (editorScreen->closeRequested) returnToMenu();
            }
            break;
    }
    // The key leaves a screen only while no widget has the focus. The screen is read again after
    // the switch above, so a screen already left during drawing is not left twice.
    if ((IsKeyPressed(KEY_BACK) || IsKeyPressed(KEY_ESCAPE)) && ui.focusedId == 0) {
        if (screen == Screen::Join) {
            leaveToMenu();
        } else if (screen == Screen::Account) {
            returnToMenu();
        }
    }
    showNotices();
    ui.updateFocus();
    if (ui.clickRegistered) {
        ui.clickRegistered = false;
        audio.playEffect(SoundEffect::Click);
    }
    ui.endFrame();
    writeScreenProbe(*this);
    if (options.debug) DrawFPS(GetScreenWidth() / 2 - 40, GetScreenHeight() - 24);
    EndDrawing();
    ++frameCount;
    if (options.benchmarkFrames > 0) {
        // The first ten frames are kept out of the measurement. With benchmarkFrames at 600,
        // timing runs from the end of frame 10 to the end of frame 610; 3 s between them gives 5
        // ms and 200 images/s.
        if (frameCount == 10) {
            benchmarkStart = GetTime();
            benchmarkCpuStart = threadCpuSeconds();
        }
        if (frameCount == static_cast<std::int64_t>(options.benchmarkFrames) + 10) {
            const double ms = (GetTime() - benchmarkStart) * 1000.0 / options.benchmarkFrames;
            const double cpu = (threadCpuSeconds() - benchmarkCpuStart) * 1000.0 / options.benchmarkFrames;
            std::printf("Benchmark : %.2f ms par image (%.0f images/s), qualité %d, %s\n", ms, 1000.0 / ms,
                        settings.quality, options.noBatch ? "pièce par pièce" : "plateau fusionné");
            // What a loaded machine's scheduling does not add: the drawing thread's own time, and the
            // last frame's draw calls.
            std::printf("Benchmark : %.2f ms de processeur par image (fil principal), %d appels de dessin\n", cpu,
                        gfxtest::GetLastFrameStats().drawCalls);
            std::fflush(stdout);
            return false;
        }
    }
    // Counts finished frames, so a limit of 1 still draws one. A benchmark that ends on the same
    // frame returns first, and no screenshot is taken.
    if (options.frames > 0 && frameCount >= options.frames) {
        if (!options.screenshotPath.empty() && !TakeScreenshot(options.screenshotPath.c_str())) {
            std::fprintf(stderr, "pelmora-client: the screenshot could not be written to %s\n",
                         options.screenshotPath.c_str());
            screenshotFailed = true;
        }
        return false;
    }
    return true;
}

void App::advanceScreens() {
    if (screen == Screen::Game && gameScreen) {
        if (gameScreen->replayRequested) {
            gameScreen->replayRequested = false;
            // Gives the replay file a try before the screen changes; even a final call waits a
            // second between tries. Without a record the finished game stays on display.
            autosave(true);
            if (std::optional<SaveRecord> record = makeFinishedGameRecord()) watchReplay(*record);
            return;
        }
        if (gameScreen->leaveRequested) {
            if (networkGameOnScreen) {
                leaveToMenu();
            } else {
                returnToMenu();
            }
        }
        return;
    }
    if (screen == Screen::Join && networkController.gameClient()) {
        lobbyScreen = std::make_unique<LobbyScreen>(this);
        screen = Screen::Lobby;
    }
    // Not an else branch: a client whose game has already started passes from the join screen
    // through the lobby to the game in one call.
    if (screen == Screen::Lobby && networkController.gameStarted()) {
        std::unique_ptr<GameSession> session = makeNetworkGameSession(networkController);
        gameScreen = std::make_unique<GameScreen>(this, std::move(session));
        const char* code = networkController.roomCode();
        // Only the host gets a name, such as host-QRS789. For a joined player it stays empty,
        // which keeps autosave from writing the running game.
        autosaveName = networkController.gameHost() && code ? std::string("host-") + code : std::string();
        replayWritten = false;
        replayAttempts = 0;
        // No log has this length, so even an empty one is saved once.
        autosavedLogLength = -1;
        networkGameOnScreen = true;
        screen = Screen::Game;
    }
}

std::vector<SeatInfo> App::botSeats(std::int32_t players) const {
    std::vector<SeatInfo> seats;
    for (std::int32_t i = 1; i <= players; ++i) {
        SeatInfo seat;
        seat.kind = SeatInfo::kBot;
        seat.connected = 1;
        seat.botControlled = 0;
        seat.botLevel = 1;
        seat.name = textTable.translateArgs("player.default_name", {std::to_string(i)}) + " " +
                    std::string(tr("player.bot_suffix"));
        seats.push_back(std::move(seat));
    }
    return seats;
}

void App::startDemoGame() {
    engine::GameConfig config;
    config.players = std::clamp(options.players, 2, 6);
    config.discardLimit = 7;
    config.boardKind = static_cast<engine::BoardKind>(options.board);
    // These boards rule out keldar, whatever the option says, and hold at most four players.
    const bool sea = options.board == 3 || options.board == 4 || options.board == 5;
    const std::uint8_t variants = options.variants ? 1 : 0;
    if (options.keldar && !sea) {
        config.keldar = 1;
        config.victoryPoints = 13;
        config.friendlyRobber = variants;
        config.harborMaster = variants;
        config.eventCards = 0;
    } else {
        config.friendlyRobber = variants;
        config.eventCards = variants;
        config.harborMaster = variants;
        config.keldar = 0;
        // Board 3 plays to 14, boards 4 and 5 to 13, the others to 10.
        config.victoryPoints = options.board == 3 ? 14 : sea ? 13 : 10;
        if (sea) config.players = std::min(config.players, 4);
    }
    // Seed 0 stands for the current time; another value repeats the same seed on each run.
    const std::uint64_t seed = options.seed != 0 ? options.seed : static_cast<std::uint64_t>(std::time(nullptr));
    // The seats are built from the capped count: six players asked for on board 4 give four seats.
    startLocalGame(config, seed, botSeats(config.players));
}

}  // namespace pelmora::client
