// The bot interface: one seat's player that picks an action from its redacted view and legal list.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/state.hpp"

namespace pelmora::ai {

enum class BotLevel : std::uint8_t { Simple = 0, Medium = 1, Hard = 2 };

class Bot {
public:
    virtual ~Bot() = default;
    // Not const: a bot advances its random stream and its per-turn counters.
    virtual engine::Action chooseAction(const engine::GameState& view, std::uint8_t seat,
                                        std::span<const engine::Action> legal) = 0;
};

}  // namespace pelmora::ai
