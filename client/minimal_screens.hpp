// The screens of the client in their first, minimal form: each says that it is not built yet and offers
// what the application needs to move between screens (the main menu is in screens/main_menu.hpp). The game screen already draws the real board
// (renderer, camera, labels and dice) and lets the bots play, so demonstration games and benchmarks
// show what the finished screen will. Each class stands alone so that its full form can replace it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "board_camera.hpp"
#include "board_renderer.hpp"
#include "client/game_session.hpp"
#include "client/screens/account_screen.hpp"
#include "client/screens/editor_screen.hpp"
#include "client/screens/main_menu.hpp"
#include "dice_view.hpp"
#include "gfx.hpp"
#include "net/room_code.hpp"

namespace pelmora::client {

class App;

// The join screen: shows the link it was opened with and joins its room.
class JoinScreen {
public:
    JoinScreen(App* app, std::optional<net::JoinLink> link);
    void draw();

    App* app;
    std::optional<net::JoinLink> link;
};

// The lobby: the room code and seats; the host starts the game.
class LobbyScreen {
public:
    explicit LobbyScreen(App* app);
    void draw();

    App* app;
};

// The game screen around a session that it owns.
class GameScreen {
public:
    GameScreen(App* app, std::unique_ptr<GameSession> session);
    ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    void update(float dt);
    void draw();
    // Lets the session run up to n bot steps, stopping at the first that does nothing; no animation.
    void fastForward(std::int32_t n);
    bool showsReplay() const { return replay; }

    App* app;
    std::unique_ptr<GameSession> session;
    bool replay = false;
    bool leaveRequested = false;
    bool replayRequested = false;

    render::BoardRenderer renderer;
    render::BoardCamera camera;
    render::DiceView dice;
    // Dice rolls shown so far; roll n is drawn with the seed 7919 × (n + 1).
    std::uint32_t rollsShown = 0;
    float botTimer = 0.0f;
    float lastDt = 0.0f;
};

}  // namespace pelmora::client
