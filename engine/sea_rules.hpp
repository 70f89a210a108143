// What the legal-action enumeration uses of the sea rules beyond the validators: whether a ship can
// leave its edge at all, so that the targets of ships that cannot move are never tried.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/state.hpp"

namespace pelmora::engine {

// True when the seat's ship on `from` passes every test of a ship move that does not depend on the
// target: it is the seat's ship, was not built this turn, is not beside the pirate and lies at a loose
// end. The turn, the phase and the once-per-turn flag are the validator's.
bool shipMayLeave(const GameState& state, std::uint8_t seat, std::uint16_t from);

// The tests of a ship build in Main, RoadBuilding or SpecialBuild that come before its edge, in the
// validator's order: a ship in stock, and its cost except in RoadBuilding.
std::optional<RuleError> shipStockError(const GameState& state, std::uint8_t seat);

// The tests of a ship move that depend on its target, in the validator's order: none when the seat's
// ship on `from`, which shipMayLeave accepted, may move to `to` (an edge other than `from`).
std::optional<RuleError> shipTargetError(const GameState& state, std::uint8_t seat, std::uint16_t from,
                                         std::uint16_t to);

}  // namespace pelmora::engine
