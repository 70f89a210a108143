// The screens of the client in their first, minimal form: each says that it is not built yet and offers
// what the application needs to move between screens (the main menu is in screens/main_menu.hpp, the game
// screen in game/game_screen.hpp). Each class stands alone so that its full form can replace it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "client/game/game_screen.hpp"
#include "client/game_session.hpp"
#include "client/screens/main_menu.hpp"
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

// The account screen: the server link's state.
class AccountScreen {
public:
    explicit AccountScreen(App* app);
    void draw();

    App* app;
};

// The board editor.
class EditorScreen {
public:
    explicit EditorScreen(App* app);
    void draw();

    App* app;
    bool closeRequested = false;
};

}  // namespace pelmora::client
