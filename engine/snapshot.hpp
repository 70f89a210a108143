// The PMST snapshot: the complete binary image of a GameState (or of a view), version 4 when written,
// versions 1 to 4 when read, with the FNV-1a digest of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/state.hpp"

namespace pelmora::engine {

enum class SnapshotError : std::uint8_t { ReadFailed = 0, Invalid = 1, BadMagic = 2, BadVersion = 3, BadBoard = 4 };

inline constexpr std::uint32_t kSnapshotVersion = 4;

// FNV-1a 64 of a byte range (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size);

// Writes the state unchanged; members narrower on the wire give their low bits (see snapshotFits).
std::vector<std::uint8_t> writeSnapshot(const GameState& state);

// Exactly one snapshot; anything left after its last block is refused. Neither the configuration nor the
// rule invariants are validated: only what the format bounds.
Expected<GameState, SnapshotError> readSnapshot(const std::uint8_t* data, std::size_t size);
inline Expected<GameState, SnapshotError> readSnapshot(const std::vector<std::uint8_t>& bytes) {
    return readSnapshot(bytes.data(), bytes.size());
}

std::uint64_t snapshotDigest(const GameState& state);

// Whether writeSnapshot keeps every member of the state: each counter narrower on the wire lies within
// its wire width (0-255 or 0-65535), the turn below 2^31, and every list within the reader's limits.
// A state for which this is false must not be sent or stored: its snapshot would not read back as itself.
bool snapshotFits(const GameState& state);

}  // namespace pelmora::engine
