// Action and resource-count codec: one field list per alternative that the writer and the reader both walk,
// the reader dispatched by the alternative's wire index.
#include "engine/action_codec.hpp"

#include <array>
#include <type_traits>
#include <utility>

namespace pelmora::engine {

namespace {

// These limits are inclusive: the highest code a field may carry. Basic resources are codes 0 to
// 4, while kMaxResource also admits 5 to 7.
constexpr std::uint8_t kMaxBasicResource = 4;
constexpr std::uint8_t kMaxResource = 7;
constexpr std::uint8_t kMaxTrack = 2;
// Codes count from 0, so the highest is one less than the number of kinds.
constexpr std::uint8_t kMaxProgressCard = kProgressCardKinds - 1;

using namespace action;

// Alternatives without fields.
template <class Io, class A>
    requires std::is_empty_v<std::remove_const_t<A>>
void walk(Io&, A&) {}

// A is const when writeAction passes the payload and mutable when readAlternative does, so one
// body serves both directions. Each alternative must match exactly one walk overload; with none or
// two, the build fails.
template <class Io, class A>
    requires WalkedAs<A, BuildSettlement> || WalkedAs<A, BuildCity> || WalkedAs<A, BuildKnight> ||
             WalkedAs<A, ActivateKnight> || WalkedAs<A, PromoteKnight> || WalkedAs<A, ChaseRobber> ||
             WalkedAs<A, BuildCityWall> || WalkedAs<A, ChooseVertex>
void walk(Io& io, A& a) {
    io.u16(a.vertex);
}

template <class Io, class A>
    requires WalkedAs<A, BuildRoad> || WalkedAs<A, BuildShip> || WalkedAs<A, RepairRoad>
void walk(Io& io, A& a) {
    io.u16(a.edge);
}

template <class Io, class A>
    requires WalkedAs<A, AcceptOffer> || WalkedAs<A, DeclineOffer> || WalkedAs<A, WithdrawOffer>
void walk(Io& io, A& a) {
    io.u32(a.offerId);
}

template <class Io, class A>
    requires WalkedAs<A, MoveShip> || WalkedAs<A, MoveKnight>
void walk(Io& io, A& a) {
    io.u16(a.from);
    io.u16(a.to);
}

template <class Io, class A>
    requires WalkedAs<A, Discard> || WalkedAs<A, ChooseCards>
void walk(Io& io, A& a) {
    walkResourceCounts(io, a.cards);
}

// Limited to the five basic resources, unlike the resource of a progress card.
template <class Io, WalkedAs<PlayYearOfPlenty> A>
void walk(Io& io, A& a) {
    // After a refused first byte the second reads as 0 too: the sticky error stops the reader.
    io.code(a.first, kMaxBasicResource);
    io.code(a.second, kMaxBasicResource);
}

template <class Io, WalkedAs<PlayMonopoly> A>
void walk(Io& io, A& a) {
    io.code(a.resource, kMaxBasicResource);
}

template <class Io, WalkedAs<MoveRobber> A>
void walk(Io& io, A& a) {
    io.u16(a.hex);
    // Passed as a plain byte without a limit, since kNoSeat has to get through as well as real
    // seats.
    io.u8(a.victim);
}

template <class Io, WalkedAs<BankTrade> A>
void walk(Io& io, A& a) {
    walkResourceCounts(io, a.give);
    walkResourceCounts(io, a.get);
}

template <class Io, WalkedAs<ProposeTrade> A>
void walk(Io& io, A& a) {
    walkResourceCounts(io, a.give);
    walkResourceCounts(io, a.get);
    io.u32(a.targets);
}

template <class Io, WalkedAs<CounterOffer> A>
void walk(Io& io, A& a) {
    io.u32(a.offerId);
    walkResourceCounts(io, a.give);
    walkResourceCounts(io, a.get);
}

template <class Io, WalkedAs<ConfirmTrade> A>
void walk(Io& io, A& a) {
    io.u32(a.offerId);
    io.u8(a.partner);
}

template <class Io, WalkedAs<ChooseGold> A>
void walk(Io& io, A& a) {
    walkResourceCounts(io, a.picks);
}

template <class Io, WalkedAs<ImproveCity> A>
void walk(Io& io, A& a) {
    // The code is checked against 0 to 2, but the vertex is not limited, so that 0xFFFF can pass.
    io.code(a.track, kMaxTrack);
    io.u16(a.metropolisVertex);
}

// Every argument travels whichever card is played, so unused ones survive a round trip.
template <class Io, WalkedAs<PlayProgressCard> A>
void walk(Io& io, A& a) {
    // The order below is the wire layout: 3 single bytes, 5 two-byte fields and 2 dice bytes make
    // 15, or 17 with the seat and index in front.
    io.code(a.card, kMaxProgressCard);
    io.u8(a.target);
    // Uses the wider limit, so codes 5 to 7 are accepted here though PlayMonopoly refuses them.
    io.code(a.resource, kMaxResource);
    io.u16(a.hex);
    io.u16(a.secondHex);
    io.u16(a.vertex);
    io.u16(a.secondVertex);
    io.u16(a.edge);
    io.u8(a.firstDie);
    io.u8(a.secondDie);
}

template <class Io, WalkedAs<ChooseProgressCard> A>
void walk(Io& io, A& a) {
    io.code(a.card, kMaxProgressCard);
}

template <class Io, WalkedAs<ChooseProgressDeck> A>
void walk(Io& io, A& a) {
    io.code(a.track, kMaxTrack);
}

template <class Io, WalkedAs<HarborExchange> A>
void walk(Io& io, A& a) {
    io.u8(a.target);
    io.code(a.resource, kMaxBasicResource);
}

using Reader = ActionPayload (*)(ByteReader&);

// Decodes the fields of one alternative, the seat and index having been read already. For Index 2
// it makes a BuildRoad and reads one edge. A failed read still returns that alternative, so the
// caller learns of it from reader.error alone.
template <std::size_t Index>
ActionPayload readAlternative(ByteReader& reader) {
    // The braces zero the fields, so none is indeterminate if reading stops early.
    std::variant_alternative_t<Index, ActionPayload> alternative{};
    FieldReader io(reader);
    walk(io, alternative);
    return ActionPayload(std::in_place_index<Index>, alternative);
}

// Expands to one function pointer per index, in order, so slot i holds the reader of alternative
// i.
template <std::size_t... Indices>
constexpr std::array<Reader, sizeof...(Indices)> makeReaders(std::index_sequence<Indices...>) {
    return {&readAlternative<Indices>...};
}

// Built at compile time from the variant itself; a new alternative gets its slot without an edit
// here.
constexpr auto kReaders = makeReaders(std::make_index_sequence<kActionAlternatives>{});

}  // namespace

void writeResourceCounts(ByteWriter& writer, const ResourceCounts& counts) {
    FieldWriter io(writer);
    walkResourceCounts(io, counts);
}

// The return value can't signal failure; check reader.error before relying on the counts.
ResourceCounts readResourceCounts(ByteReader& reader) {
    ResourceCounts counts;
    FieldReader io(reader);
    walkResourceCounts(io, counts);
    return counts;
}

void writeTradeOffer(ByteWriter& writer, const TradeOffer& offer) {
    FieldWriter io(writer);
    walkTradeOffer(io, offer);
}

// Walks the same field list as writeTradeOffer, so the two stay in step. Failure shows in
// reader.error here too.
TradeOffer readTradeOffer(ByteReader& reader) {
    TradeOffer offer;
    FieldReader io(reader);
    walkTradeOffer(io, offer);
    return offer;
}

void writeAction(ByteWriter& writer, const Action& action) {
    writer.writeU8(action.player);
    // The narrowing loses nothing, as the indexes run from 0 to 35.
    writer.writeU8(static_cast<std::uint8_t>(action.index()));
    FieldWriter io(writer);
    // The generic lambda is instantiated for every alternative, so one without a walk overload
    // stops the build.
    std::visit([&io](const auto& alternative) { walk(io, alternative); }, action.payload);
}

// Returns the default Action, seat 0 with RollDice, if the reader had already failed or the two
// header bytes can't be read. That looks like a real roll, so callers must test reader.error.
Action readAction(ByteReader& reader) {
    Action action;
    if (reader.error) return action;
    std::uint8_t seat = reader.readU8();
    std::uint8_t index = reader.readU8();
    if (reader.error) return action;
    action.player = seat;
    // Must come before the table lookup: index 35 is the last slot, and 36 or more would read past
    // the end. The seat is already set when this fails.
    if (index >= kReaders.size()) {
        reader.fail();
        return action;
    }
    action.payload = kReaders[index](reader);
    return action;
}

}  // namespace pelmora::engine
