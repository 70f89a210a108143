// The parts of the sea validators that other rule files use: the stock and cost of a ship build, which
// the legal-action enumeration tests once per seat, and the target tests of a ship move.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/state.hpp"

namespace pelmora::engine {

// The tests of a ship build in Main, RoadBuilding or SpecialBuild that come before its edge, in the
// validator's order: a ship in stock, and its cost except in RoadBuilding.
std::optional<RuleError> shipStockError(const GameState& state, std::uint8_t seat);

// The tests of a ship move that depend on its target, in the validator's order: none when the seat's
// ship on `from`, which may leave its edge, may move to `to` (an edge other than `from`).
std::optional<RuleError> shipTargetError(const GameState& state, std::uint8_t seat, std::uint16_t from,
                                         std::uint16_t to);

}  // namespace pelmora::engine
