// The game log's text of each engine event, the short list text of a set of resource counts, and the
// one way the game texts name a seat. Reads only; keeps nothing between calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/event.hpp"
#include "engine/types.hpp"

namespace pelmora::client {

struct TextTable;

// The seat's name, or the shared "?" when the seat is not below the number of names (255 included).
std::string_view seatNameOf(std::span<const std::string> names, std::uint8_t seat);

// "brick ×2, ore ×1" in the order of the resource codes, zero counts left out; "common.nothing" when
// every count is zero.
std::string resourceListText(const TextTable& texts, const engine::ResourceCounts& counts);

// The event's log text: empty (no line), one line, or for Production one line per producing seat and
// the blocked line, separated by line feeds.
std::string eventLogText(const TextTable& texts, const engine::Event& event, std::span<const std::string> names);

}  // namespace pelmora::client
