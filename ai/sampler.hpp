// Hidden-state sampling: a complete, playable state drawn from a seat's redacted view. The cards the
// view shows stay where they are; the unseen ones are dealt at random to hidden hands and decks.
#pragma once

#include "engine/pcg32.hpp"
#include "engine/state.hpp"

namespace pelmora::ai {

// Card totals of a whole game, as a new game deals them.
std::int32_t resourceTotal(const engine::GameConfig& config, std::size_t resource);
std::int32_t devCardTotal(const engine::GameConfig& config, std::size_t card);

// A new state that shares only the board with the view; advances the sampler.
engine::GameState sampleHiddenState(const engine::GameState& view, engine::Pcg32& sampler);

}  // namespace pelmora::ai
