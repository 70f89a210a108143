// The screens of the client in their first, minimal form: each says that it is not built yet and offers
// what the application needs to move between screens. Each class stands alone so that its full form can
// replace it; the main menu, the join screen and the lobby have theirs in client/screens/, the game
// screen in client/game/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "client/game/game_screen.hpp"
#include "client/game_session.hpp"
#include "client/screens/join_screen.hpp"
#include "client/screens/lobby_screen.hpp"
#include "client/screens/main_menu.hpp"
#include "gfx.hpp"
#include "net/room_code.hpp"

namespace pelmora::client {

class App;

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
