// The texts of the player-row tooltip and of the board tooltip (what lies under the mouse: a port, a
// building, a ship or a hex with the robber or pirate). They draw nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/state.hpp"
#include "gfx_math.hpp"

namespace pelmora::client {

struct TextTable;

// The lines of one seat's tooltip; mine shows the hidden points of the viewer's own seat. A seat without
// a player record reads as a seat with nothing.
std::string playerTooltip(const TextTable& texts, const engine::GameState& state, std::uint8_t seat, bool mine);

// The description of the board-plane point; empty when nothing is there (or there is no board).
std::string boardTooltip(const TextTable& texts, const engine::GameState& state, Vector2 point,
                         std::span<const std::string> names);

}  // namespace pelmora::client
