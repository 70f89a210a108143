// Event codec: one field list per alternative that the writer and the reader both walk, the reader
// dispatched by the wire index. A range check sets the sticky flag; the caller rejects the whole input.
#include "engine/event_codec.hpp"

#include <array>
#include <utility>

#include "engine/action_codec.hpp"

namespace pelmora::engine {

namespace {

// These limits are the highest accepted values, not counts, so a kind count loses one before use.
// With kMaxResource at 7, code 7 passes and 8 sets the flag.
constexpr std::uint8_t kMaxResource = 7;
constexpr std::uint8_t kMaxDevCard = kDevCardKinds - 1;
constexpr std::uint8_t kMaxProgressCard = kProgressCardKinds - 1;
constexpr std::uint8_t kMaxTrack = 2;
constexpr std::uint8_t kMaxDieFace = 4;
constexpr std::uint8_t kMaxEventCard = kNewYearCard;

// List is deduced as a const vector when writing and a mutable one when reading, so one body
// serves both. The signed elements go through the 32-bit unsigned call, so -1 travels as ff ff ff
// ff and comes back as -1.
template <class Io, class List>
void walkIntList(Io& io, List& list) {
    io.list(list, kMaxEventListEntries, [&io](auto& value) { io.u32(value); });
}

using namespace event;

// E is deduced as const from writeEvent and as mutable from readAlternative, so the constraint has
// to accept both. The order of the calls is the wire layout: swapping two lines changes writer and
// reader together, and a round trip would still succeed while existing bytes decode differently.
template <class Io, WalkedAs<TurnStarted> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u32(e.turn);
}

template <class Io, WalkedAs<DiceRolled> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u8(e.first);
    io.u8(e.second);
}

template <class Io, WalkedAs<Production> E>
void walk(Io& io, E& e) {
    // The gains carry their own count, while blocked is a single fixed block after them. Four
    // gains make 4 + 4 * 16 + 16 = 84 bytes after the index.
    io.list(e.gains, kMaxEventListEntries, [&io](auto& counts) { walkResourceCounts(io, counts); });
    walkResourceCounts(io, e.blocked);
}

// Alternatives share a body only where field names and widths agree. LongestRoadChanged and
// LargestArmyChanged have the same layout but need separate bodies because one names its field
// length and the other size.
template <class Io, class E>
    requires WalkedAs<E, StartingResources> || WalkedAs<E, Discarded> || WalkedAs<E, YearOfPlentyTaken>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    walkResourceCounts(io, e.cards);
}

template <class Io, class E>
    requires WalkedAs<E, SettlementBuilt> || WalkedAs<E, CityBuilt> || WalkedAs<E, CityLost> ||
             WalkedAs<E, KnightBuilt> || WalkedAs<E, KnightActivated> || WalkedAs<E, CityWallBuilt>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.vertex);
}

template <class Io, class E>
    requires WalkedAs<E, RoadBuilt> || WalkedAs<E, ShipBuilt>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.edge);
    // The flag takes a byte that must be 0 or 1; a 2 is refused on reading, so an accepted value
    // writes back to the same byte.
    io.flag(e.free);
}

template <class Io, class E>
    requires WalkedAs<E, RoadRemoved> || WalkedAs<E, RoadDamaged> || WalkedAs<E, RoadRepaired>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.edge);
}

template <class Io, class E>
    requires WalkedAs<E, RobberMoved> || WalkedAs<E, PirateMoved> || WalkedAs<E, MerchantPlaced>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.hex);
}

template <class Io, class E>
    requires WalkedAs<E, ShipMoved> || WalkedAs<E, KnightMoved>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.from);
    io.u16(e.to);
}

template <class Io, class E>
    requires WalkedAs<E, GameWon> || WalkedAs<E, IslandSettled> || WalkedAs<E, HarborMasterChanged>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u32(e.points);
}

template <class Io, class E>
    requires WalkedAs<E, SpecialBuildStarted> || WalkedAs<E, DefenderRewarded>
void walk(Io& io, E& e) {
    io.u8(e.seat);
}

template <class Io, class E>
    requires WalkedAs<E, DiscardRequired> || WalkedAs<E, GoldChoiceRequired>
void walk(Io& io, E& e) {
    walkIntList(io, e.owed);
}

// The offer id precedes the seat here, so TradeAccepted{9, 1} gives 09 00 00 00 01 after the
// index.
template <class Io, class E>
    requires WalkedAs<E, TradeAccepted> || WalkedAs<E, TradeRejected>
void walk(Io& io, E& e) {
    io.u32(e.offerId);
    io.u8(e.seat);
}

template <class Io, WalkedAs<DevelopmentCardBought> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    // The known byte goes first and decides whether the lambda runs. Knight bought by seat 2 with
    // known 0 is 07 02 00; on reading that, card is not touched and keeps its default.
    io.present(e.known, [&] { io.code(e.card, kMaxDevCard); });
}

template <class Io, WalkedAs<DevelopmentCardPlayed> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.code(e.card, kMaxDevCard);
}

template <class Io, WalkedAs<CardStolen> E>
void walk(Io& io, E& e) {
    io.u8(e.thief);
    io.u8(e.victim);
    io.present(e.known, [&] { io.code(e.resource, kMaxResource); });
}

template <class Io, WalkedAs<MonopolyTaken> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.code(e.resource, kMaxResource);
    walkIntList(io, e.taken);
}

template <class Io, WalkedAs<BankTraded> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    walkResourceCounts(io, e.give);
    walkResourceCounts(io, e.get);
}

template <class Io, WalkedAs<TradeProposed> E>
void walk(Io& io, E& e) {
    walkTradeOffer(io, e.offer);
}

template <class Io, WalkedAs<TradeWithdrawn> E>
void walk(Io& io, E& e) {
    io.u32(e.offerId);
}

template <class Io, WalkedAs<TradeExecuted> E>
void walk(Io& io, E& e) {
    io.u32(e.offerId);
    io.u8(e.author);
    io.u8(e.partner);
    walkResourceCounts(io, e.give);
    walkResourceCounts(io, e.get);
}

template <class Io, WalkedAs<LongestRoadChanged> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u32(e.length);
}

template <class Io, WalkedAs<LargestArmyChanged> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u32(e.size);
}

template <class Io, WalkedAs<GoldChosen> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    walkResourceCounts(io, e.picks);
}

template <class Io, WalkedAs<EventDieRolled> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    // Only the upper end is bounded, so face 0 passes. Seats have no bound at all: code that
    // indexes players by a decoded seat has to check it first.
    io.u8(e.face, kMaxDieFace);
}

template <class Io, WalkedAs<BarbariansAdvanced> E>
void walk(Io& io, E& e) {
    io.u32(e.position);
}

template <class Io, WalkedAs<BarbarianAttackResolved> E>
void walk(Io& io, E& e) {
    io.u32(e.strength);
    io.u32(e.defence);
    walkIntList(io, e.defenceBySeat);
}

template <class Io, WalkedAs<KnightPromoted> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.vertex);
    io.u32(e.level);
}

template <class Io, WalkedAs<KnightRemoved> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.vertex);
    io.u16(e.newVertex);
}

template <class Io, WalkedAs<CityImproved> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.code(e.track, kMaxTrack);
    io.u32(e.level);
}

// The track comes before the seat, unlike in CityImproved. Science, seat 1, vertex 0x0010 and
// previous 255 give 2b 02 01 10 00 ff.
template <class Io, WalkedAs<MetropolisChanged> E>
void walk(Io& io, E& e) {
    io.code(e.track, kMaxTrack);
    io.u8(e.seat);
    io.u16(e.vertex);
    io.u8(e.previous);
}

template <class Io, WalkedAs<ProgressCardDrawn> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.code(e.track, kMaxTrack);
    // The track stays outside the presence block, so a redacted draw still tells which deck was
    // used.
    io.present(e.known, [&] { io.code(e.card, kMaxProgressCard); });
}

template <class Io, class E>
    requires WalkedAs<E, ProgressCardPlayed> || WalkedAs<E, ProgressCardDiscarded>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.code(e.card, kMaxProgressCard);
}

template <class Io, WalkedAs<ProgressCardStolen> E>
void walk(Io& io, E& e) {
    io.u8(e.thief);
    io.u8(e.victim);
    io.present(e.known, [&] { io.code(e.card, kMaxProgressCard); });
}

template <class Io, WalkedAs<NumbersSwapped> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u16(e.first);
    io.u16(e.second);
}

template <class Io, WalkedAs<CardsGiven> E>
void walk(Io& io, E& e) {
    io.u8(e.giver);
    io.u8(e.receiver);
    // The flag covers the whole set of counts: 4 bytes in total when it is 0 and 20 when it is 1.
    io.present(e.known, [&] { walkResourceCounts(io, e.cards); });
}

template <class Io, WalkedAs<CardsReceived> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.code(e.card, kMaxProgressCard);
    walkResourceCounts(io, e.cards);
}

template <class Io, WalkedAs<GiveCardsRequired> E>
void walk(Io& io, E& e) {
    io.u8(e.receiver);
    walkIntList(io, e.owed);
}

template <class Io, WalkedAs<EventCardDrawn> E>
void walk(Io& io, E& e) {
    io.u8(e.seat);
    io.u8(e.card, kMaxEventCard);
}

using Reader = Event (*)(ByteReader&);

template <std::size_t Index>
Event readAlternative(ByteReader& reader) {
    // Value-initialised because the walk may leave fields alone, such as a card whose known flag
    // is 0; those must hold defaults for events to compare equal.
    std::variant_alternative_t<Index, Event> alternative{};
    FieldReader io(reader);
    walk(io, alternative);
    // Constructing by index keeps event.index() equal to the byte that selected this reader.
    return Event(std::in_place_index<Index>, std::move(alternative));
}

template <std::size_t... Indices>
constexpr std::array<Reader, sizeof...(Indices)> makeReaders(std::index_sequence<Indices...>) {
    return {&readAlternative<Indices>...};
}

// Slot i reads alternative i, so inserting an alternative in the middle of Event renumbers the
// later ones on the wire. Building the table instantiates walk for every index, so an alternative
// without an overload does not compile.
constexpr auto kReaders = makeReaders(std::make_index_sequence<kEventAlternatives>{});

}  // namespace

void writeIntList(ByteWriter& writer, const std::vector<std::int32_t>& list) {
    FieldWriter io(writer);
    walkIntList(io, list);
}

// An empty result can be a valid list or a refused one; only the reader's error flag tells them
// apart.
std::vector<std::int32_t> readIntList(ByteReader& reader) {
    std::vector<std::int32_t> list;
    FieldReader io(reader);
    walkIntList(io, list);
    return list;
}

void writeEvent(ByteWriter& writer, const Event& event) {
    writer.writeU8(static_cast<std::uint8_t>(event.index()));
    FieldWriter io(writer);
    std::visit([&io](const auto& alternative) { walk(io, alternative); }, event);
}

Event readEvent(ByteReader& reader) {
    // Covers both an earlier failure and an empty rest, so nothing is read in either case. The
    // TurnStarted returned is a placeholder that looks like a real event, so the flag must be
    // tested before the result is used.
    if (reader.error || reader.atEnd()) {
        reader.fail();
        return event::TurnStarted{};
    }
    std::uint8_t index = reader.readU8();
    // This guards the table lookup below. The index byte is already consumed, so the position
    // stays just past it.
    if (index >= kReaders.size()) {
        reader.fail();
        return event::TurnStarted{};
    }
    // A failure inside the fields still returns the selected alternative, perhaps partly filled,
    // and not the TurnStarted placeholder.
    return kReaders[index](reader);
}

}  // namespace pelmora::engine
