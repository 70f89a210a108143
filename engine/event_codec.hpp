// Binary form of an Event: the alternative index, then the alternative's fields. No magic, length or
// version of its own; a message carrying events decides what bytes left after them mean.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bytes.hpp"
#include "engine/event.hpp"

namespace pelmora::engine {

inline constexpr std::uint32_t kMaxEventListEntries = 8;

// u32 element count, then each element as 4 bytes.
void writeIntList(ByteWriter& writer, const std::vector<std::int32_t>& list);
// A count above 8 (or missing) sets the flag and leaves the list empty.
std::vector<std::int32_t> readIntList(ByteReader& reader);

// Writes whatever the event holds; a secret is written only when its known flag is 1.
void writeEvent(ByteWriter& writer, const Event& event);
// Sets the reader's sticky error flag on a short buffer, an unknown alternative, an enumerated code,
// bool or presence flag out of range, or a list longer than 8. Does not require the input to end.
Event readEvent(ByteReader& reader);

}  // namespace pelmora::engine
