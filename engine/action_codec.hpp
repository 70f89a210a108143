// Binary form of an Action (seat byte, alternative index, the alternative's fields), of a ResourceCounts
// and of a TradeOffer. The reader bounds only enumerated bytes; seats, indices and counts are the rules'
// business.
#pragma once

#include "engine/action.hpp"
#include "engine/bytes.hpp"
#include "engine/types.hpp"

namespace pelmora::engine {

// Eight u16, each the low 16 bits of its count.
void writeResourceCounts(ByteWriter& writer, const ResourceCounts& counts);
// Five counts (Brick..Ore) when reader.version is 1, else eight; the counts not read are 0.
ResourceCounts readResourceCounts(ByteReader& reader);

// id u32, author u8, targets u32, give and get as resource counts, accepted, declined, counters u32.
void writeTradeOffer(ByteWriter& writer, const TradeOffer& offer);
TradeOffer readTradeOffer(ByteReader& reader);

// The longest action: seat, alternative index, two resource counts and a u32 (a trade proposal or a
// counter-offer).
inline constexpr std::size_t kMaxActionBytes = 2 + 2 * 16 + 4;

// Always the current layout.
void writeAction(ByteWriter& writer, const Action& action);
// On a short buffer, an unknown alternative or an enumerated byte out of range the reader's sticky error
// flag is set and the fields concerned are 0; the caller rejects the whole input.
Action readAction(ByteReader& reader);

}  // namespace pelmora::engine
