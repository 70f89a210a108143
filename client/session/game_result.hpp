// The result report of a finished game, built by every signed-in player's client from its own copy of the
// final state. It lives beside the sessions because the server links the protocol without the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/session/game_protocol.hpp"
#include "engine/state.hpp"
#include "net/server_protocol.hpp"

namespace pelmora::net::srv {

// One row per player of the state, in seat order, whatever the length of seats: a row beyond the lobby
// list has no name and is not human. Pure: equal arguments give equal reports.
msg::SubmitResult buildResult(const engine::GameState& state, const std::vector<client::LobbySeat>& seats,
                              std::uint8_t seat, const std::string& roomCode);

}  // namespace pelmora::net::srv
