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

namespace pelmora::engine {

// The move made for a seat whose player does not act: the first EndTurn or RollDice of the list; else,
// for a seat other than the current one in Main, the first DeclineOffer; else the bot's choice, returned
// unchanged. It lives with the bot interface because the engine does not depend on the bots.
Action defaultAction(const GameState& state, std::uint8_t seat, std::span<const Action> legal, ai::Bot& bot);

}  // namespace pelmora::engine
