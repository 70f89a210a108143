// What the legal-action enumeration uses of the sea rules beyond the validators: whether a ship can
// leave its edge at all, so that the targets of ships that cannot move are never tried.
#pragma once

#include <cstdint>

#include "engine/state.hpp"

namespace pelmora::engine {

// True when the seat's ship on `from` passes every test of a ship move that does not depend on the
// target: it is the seat's ship, was not built this turn, is not beside the pirate and lies at a loose
// end. The turn, the phase and the once-per-turn flag are the validator's.
bool shipMayLeave(const GameState& state, std::uint8_t seat, std::uint16_t from);

}  // namespace pelmora::engine
