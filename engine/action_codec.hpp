// Binary form of an Action (seat byte, alternative index, the alternative's fields), of a ResourceCounts
// and of a TradeOffer. The reader bounds only enumerated bytes; seats, indices and counts are the rules'
// business.
#pragma once

#include "engine/action.hpp"
#include "engine/bytes.hpp"
#include "engine/bytes_walk.hpp"
#include "engine/types.hpp"

namespace pelmora::engine {

// The field lists of the two shared records, for the codecs that carry them inside their own records.
// A resource count travels as a u16 of its low 16 bits; format version 1 predates the commodities and
// carries only the five basic slots. Writers always write the current layout (which keeps the count of
// slots a constant on the writers' paths).
template <class Io, WalkedAs<ResourceCounts> R>
void walkResourceCounts(Io& io, R& counts) {
    const std::size_t slots = Io::kReading && io.version() == 1 ? kBasicResources : kResourceSlots;
    io.u16s(counts.counts, slots);
}

template <class Io, WalkedAs<TradeOffer> R>
void walkTradeOffer(Io& io, R& offer) {
    io.u32(offer.id);
    io.u8(offer.author);
    io.u32(offer.targets);
    walkResourceCounts(io, offer.give);
    walkResourceCounts(io, offer.get);
    io.u32(offer.accepted);
    io.u32(offer.declined);
    io.u32(offer.counters);
}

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
