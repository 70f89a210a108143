// The bounded fill of a buffer from a random source, shared by the platform builds; tests drive it with
// fake sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmora::platform {

// A random source: the count of bytes it wrote (at most size), or 0 or less when the call failed.
using RandomSource = long (*)(std::uint8_t* data, std::size_t size);

// Consecutive failed calls of the source (no byte gained) after which a fill gives up.
inline constexpr int kRandomRetryLimit = 32;

// Fills the span from the source, repeating short and failed calls; false once kRandomRetryLimit calls
// in a row have gained nothing.
bool fillRandom(std::span<std::uint8_t> bytes, RandomSource source);
// fillRandom, or a message on standard error and a stop of the program (each platform build).
void fillRandomOrStop(std::span<std::uint8_t> bytes, RandomSource source);

}  // namespace pelmora::platform
