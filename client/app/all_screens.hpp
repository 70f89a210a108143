// The application's screens, gathered for the code that moves between them: the main menu, the join
// screen, the lobby, the account screen and the board editor in client/screens/, the game screen in
// client/game/.
#pragma once

#include "client/game/game_screen.hpp"
#include "client/screens/account_screen.hpp"
#include "client/screens/editor_screen.hpp"
#include "client/screens/join_screen.hpp"
#include "client/screens/lobby_screen.hpp"
#include "client/screens/main_menu.hpp"
