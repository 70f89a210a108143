// The minimal screens: a centred panel with the screen's name, a line saying it is not built yet, and
// the buttons that move between screens. The game screen draws the real board.
#include "client/minimal_screens.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <utility>
#include <variant>

#include "board_shader.hpp"
#include "client/app.hpp"
#include "client/replay_session.hpp"
#include "hex_geometry.hpp"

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

// ---- Join screen ---------------------------------------------------------------------------------------

JoinScreen::JoinScreen(App* application, std::optional<net::JoinLink> joinLink)
    : app(application), link(std::move(joinLink)) {
    app->networkController.ensureLanBrowser();
}

void JoinScreen::draw() {
    backdrop();
    const Frame f = minimalPanel(*app, app->tr("menu.join_game"), 250);
    const float s = app->ui.scale;
    std::string shown = link ? link->roomCode : std::string();
    if (link && !link->lanAddress.empty()) shown += "  " + link->lanAddress;
    app->ui.text(shown, scaled(*app, f.x + 20, f.y + 96, f.w - 40, 36), 24 * s, ui::palette::InkDark, 1, true);
    if (link && app->ui.standardButton(scaled(*app, f.x + 40, f.y + 170, 180, 42), app->tr("menu.join_game"), true, {})) {
        app->networkController.joinByCode(app->defaultPlayerName(), link->roomCode, link->lanAddress);
        return;
    }
    if (app->ui.standardButton(scaled(*app, f.x + f.w - 220, f.y + 170, 180, 42), app->tr("menu.back"), true, {})) {
        app->leaveToMenu();  // destroys this screen
        return;
    }
}

// ---- Lobby ---------------------------------------------------------------------------------------------

LobbyScreen::LobbyScreen(App* application) : app(application) {}

void LobbyScreen::draw() {
    backdrop();
    const Frame f = minimalPanel(*app, app->tr("lobby.title"), 260);
    const float s = app->ui.scale;
    const char* code = app->networkController.roomCode();
    app->ui.text(code ? code : "", scaled(*app, f.x + 20, f.y + 96, f.w - 40, 40), 30 * s, ui::palette::InkDark, 1, true);
    GameHost* host = app->networkController.gameHost();
    if (host && app->ui.standardButton(scaled(*app, f.x + 40, f.y + 180, 180, 42), app->tr("lobby.start"),
                                       host->canStart(), {})) {
        const std::uint64_t seed =
            app->options.seed != 0 ? app->options.seed : static_cast<std::uint64_t>(std::time(nullptr));
        host->start(seed);
    }
    if (app->ui.standardButton(scaled(*app, f.x + f.w - 220, f.y + 180, 180, 42), app->tr("lobby.leave"), true, {})) {
        app->leaveToMenu();  // destroys this screen
        return;
    }
}

// ---- Game screen ---------------------------------------------------------------------------------------

GameScreen::GameScreen(App* application, std::unique_ptr<GameSession> owned)
    : app(application), session(std::move(owned)), renderer(&application->modelLibrary, application->boardShader) {
    replay = dynamic_cast<ReplaySession*>(session.get()) != nullptr;
    camera.reset();
    const engine::GameState& state = session->state();
    if (state.board) {
        const geom::BoardBounds bounds = geom::boardBounds(*state.board);
        camera.fitToBoard(bounds.centre, bounds.radius);
    }
    camera.setMode(app->settings.orbit_camera ? 0 : 1);
    dice.create(&app->modelLibrary, 240, 120);
}

GameScreen::~GameScreen() { dice.release(); }

void GameScreen::fastForward(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        if (!session->stepBot()) break;
    }
    session->takeEvents();  // shown without animation
}

void GameScreen::update(float dt) {
    lastDt = dt;
    dice.timer += dt;
    float delay = app->options.botDelay;
    if (replay) {
        const auto* replaySession = static_cast<ReplaySession*>(session.get());
        if (replaySession->speed > 0) delay /= replaySession->speed;
    }
    if (session->state().phase != engine::Phase::GameOver && session->isBotSeat(session->currentPlayer())) {
        botTimer += dt;
        if (botTimer >= delay) {
            botTimer = delay > 0 ? std::fmod(botTimer, delay) : 0.0f;
            session->stepBot();
        }
    } else {
        botTimer = 0;
    }
    for (const engine::Event& event : session->takeEvents()) {
        if (const auto* rolled = std::get_if<engine::event::DiceRolled>(&event)) {
            dice.roll(rolled->first, rolled->second, 7919u * (rollsShown + 1));
            ++rollsShown;
        }
    }
}

void GameScreen::draw() {
    const engine::GameState& state = session->state();
    const Settings& settings = app->settings;
    renderer.setAppearance(settings.board_theme, settings.board_style, static_cast<std::uint8_t>(settings.quality));
    renderer.batching = !app->options.noBatch;
    renderer.time = static_cast<float>(GetTime());
    renderer.animation = static_cast<float>(settings.animations) * 0.5f;
    renderer.pulses.clear();

    if (IsKeyPressed(KEY_ESCAPE) && app->ui.focusedId == 0) leaveRequested = true;
    camera.handleInput(lastDt, !app->ui.mouseOverUi());
    const std::optional<Vector2> ground = camera.pickGround(GetMousePosition(), 0.22f);
    (void)ground;  // the minimal screen offers no board prompt

    dice.draw();
    ClearBackground(renderer.palette.skyTop);
    DrawRectangleGradientV(0, 0, GetScreenWidth(), GetScreenHeight(), renderer.palette.skyTop,
                           renderer.palette.skyBottom);
    if (app->boardShader.id != 0)
        render::setShaderLight(app->boardShader, renderer.palette.lightDirection, renderer.palette.ambient);
    if (state.board) {
        BeginMode3D(camera.camera);
        renderer.draw(state, render::BoardPrompt{}, -1, ui::playerColor(0));
        EndMode3D();
        renderer.drawTokenLabels(app->ui, camera.camera, state);
    }
    const float s = app->ui.scale;
    if (dice.values[0] != 0) {
        const float dw = 240 * s, dh = 120 * s;
        DrawTexturePro(dice.target.texture, Rectangle{0, 0, 240, -120},
                       Rectangle{static_cast<float>(GetScreenWidth()) - dw - 10 * s,
                                 static_cast<float>(GetScreenHeight()) - dh - 10 * s, dw, dh},
                       Vector2{0, 0}, 0.0f, WHITE);
    }

    // The bar at the top: the not-built line, the turn, leaving and, at game over, the replay.
    app->ui.panel(scaled(*app, 10, 10, 610, 50));
    std::string line(app->tr("screen.minimal"));
    line += "  ·  " + std::to_string(state.turn);
    app->ui.text(line, scaled(*app, 20, 10, 290, 50), 16 * s, ui::palette::InkDark, 0, false);
    if (state.phase == engine::Phase::GameOver && app->canReplayFinishedGame() &&
        app->ui.standardButton(scaled(*app, 320, 16, 170, 38), app->tr("gameover.replay"), true, {}))
        replayRequested = true;
    if (app->ui.standardButton(scaled(*app, 500, 16, 110, 38), app->tr("menu.back"), true, {})) leaveRequested = true;
}

}  // namespace pelmora::client
