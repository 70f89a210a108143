// SeatPlayer: whatever picks one seat's actions in a game that the engine drives itself (the self-check).
// The bots implement it; the engine knows nothing else of them.
#pragma once

#include <cstdint>
#include <span>

#include "engine/state.hpp"

namespace pelmora::engine {

class SeatPlayer {
public:
    virtual ~SeatPlayer() = default;
    // One of `legal` (the seat's legal actions on `view`) or an action of its own making. Not const: a
    // player may advance its random stream and its counters.
    virtual Action chooseAction(const GameState& view, std::uint8_t seat, std::span<const Action> legal) = 0;
};

}  // namespace pelmora::engine
