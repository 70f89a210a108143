// The bot interface: one seat's player that picks an action from its redacted view and legal list.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/seat_player.hpp"
#include "engine/state.hpp"

namespace pelmora::ai {

enum class BotLevel : std::uint8_t { Simple = 0, Medium = 1, Hard = 2 };

// A bot is a seat player of the engine: chooseAction (not const: a bot advances its random stream and its
// per-turn counters) is the whole interface, so that the engine's self-check plays bots without knowing
// them.
class Bot : public engine::SeatPlayer {};

}  // namespace pelmora::ai

namespace pelmora::engine {

// The move made for a seat whose player does not act: the first EndTurn or RollDice of the list; else,
// for a seat other than the current one in Main, the first DeclineOffer; else the bot's choice, returned
// unchanged. It keeps the engine's namespace, by which its callers know it, but lives here with the bot
// interface: its last resort asks a bot, and the engine does not depend on the bots.
Action defaultAction(const GameState& state, std::uint8_t seat, std::span<const Action> legal, ai::Bot& bot);

}  // namespace pelmora::engine
