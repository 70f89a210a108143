// Pieces of the POSIX platform services that tests drive directly: the bounded fill from a random
// source, the choice of the CA bundle among candidate files, and the desktop entry of a URL scheme.
#pragma once

#include "platform/services.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmora::platform {

// A random source with the contract of getrandom: a count of bytes written, or -1 with errno set.
using RandomSource = long (*)(std::uint8_t* data, std::size_t size);

// Consecutive failed calls of the source (no byte gained) after which a fill gives up.
inline constexpr int kRandomRetryLimit = 32;

// Fills the span from the source, repeating short and failed calls; false once kRandomRetryLimit calls
// in a row have gained nothing.
bool fillRandom(std::span<std::uint8_t> bytes, RandomSource source);
// fillRandom, or a message on standard error and abort.
void fillRandomOrStop(std::span<std::uint8_t> bytes, RandomSource source);

// The first candidate that is a regular file (symbolic links followed), as the only entry of files.
CaSources caSourcesFrom(std::span<const std::string> candidates);

// The seven-line desktop entry that registers the program for scheme, and its file name.
std::string desktopEntryText(std::string_view scheme, std::string_view displayName, std::string_view executable);
std::string desktopEntryFileName(std::string_view scheme, std::string_view displayName);

}  // namespace pelmora::platform
