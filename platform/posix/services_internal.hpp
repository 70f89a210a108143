// Pieces of the POSIX platform services that tests drive directly: the bounded fill from a random
// source, the choice of the CA bundle among candidate files, and the desktop entry of a URL scheme.
#pragma once

#include "platform/random_fill.hpp"
#include "platform/services.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmora::platform {

// The first candidate that is a regular file (symbolic links followed), as the only entry of files.
CaSources caSourcesFrom(std::span<const std::string> candidates);

// The seven-line desktop entry that registers the program for scheme, and its file name.
std::string desktopEntryText(std::string_view scheme, std::string_view displayName, std::string_view executable);
std::string desktopEntryFileName(std::string_view scheme, std::string_view displayName);

}  // namespace pelmora::platform
