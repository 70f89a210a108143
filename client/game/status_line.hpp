// The one-line status text of the game screen: who must act now and what is expected of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/state.hpp"

namespace pelmora::client {

struct TextTable;

// The status of the phase for the acting seat; empty for an unknown phase. Seats that the state names
// (winner, trade proposer, card receiver, peeked seat) are checked before they index anything.
std::string statusLine(const TextTable& texts, const engine::GameState& state, std::uint8_t seat,
                       std::span<const std::string> names);

// Everything statusLine reads of the state for the seat, as numbers: the same key, names and table give
// the same line, so that a caller drawing it every frame builds it again only when the key changes.
using StatusLineKey = std::array<std::int64_t, 12>;
StatusLineKey statusLineKey(const engine::GameState& state, std::uint8_t seat);

}  // namespace pelmora::client
