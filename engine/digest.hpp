// The result digest: FNV-1a 64 over what every seat's view of a finished game holds alike.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/state.hpp"

namespace pelmora::engine {

// The bytes that GameState::resultDigest hashes (configuration, board, turn, phase, winner, awards,
// robber, vertex and edge tables, each seat's points).
std::vector<std::uint8_t> resultDigestBytes(const GameState& state);

}  // namespace pelmora::engine
