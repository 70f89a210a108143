// Action and resource-count codec: one field writer and reader per alternative, dispatched by the
// alternative's wire index.
#include "engine/action_codec.hpp"

#include <array>
#include <utility>

namespace pelmora::engine {

namespace {

constexpr std::uint8_t kMaxBasicResource = 4;
constexpr std::uint8_t kMaxResource = 7;
constexpr std::uint8_t kMaxTrack = 2;
constexpr std::uint8_t kMaxProgressCard = kProgressCardKinds - 1;

// Reads one enumerated byte; above `max` it is 0 and the flag is set.
std::uint8_t readCode(ByteReader& reader, std::uint8_t max) {
    std::uint8_t value = reader.readU8();
    if (value > max) {
        reader.fail();
        return 0;
    }
    return value;
}

template <class E>
void writeCode(ByteWriter& writer, E value) {
    writer.writeU8(static_cast<std::uint8_t>(value));
}

using namespace action;

// Alternatives without fields.
template <class A>
void writeFields(ByteWriter&, const A&) {}
template <class A>
void readFields(ByteReader&, A&) {}

void writeFields(ByteWriter& w, const BuildSettlement& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, BuildSettlement& a) { a.vertex = r.readU16(); }
void writeFields(ByteWriter& w, const BuildRoad& a) { w.writeU16(a.edge); }
void readFields(ByteReader& r, BuildRoad& a) { a.edge = r.readU16(); }
void writeFields(ByteWriter& w, const BuildCity& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, BuildCity& a) { a.vertex = r.readU16(); }

void writeFields(ByteWriter& w, const PlayYearOfPlenty& a) {
    writeCode(w, a.first);
    writeCode(w, a.second);
}
void readFields(ByteReader& r, PlayYearOfPlenty& a) {
    std::uint8_t first = r.readU8();
    if (first > kMaxBasicResource) {
        // The second byte is not read: both stay 0.
        r.fail();
        return;
    }
    a.first = static_cast<Resource>(first);
    a.second = static_cast<Resource>(readCode(r, kMaxBasicResource));
}

void writeFields(ByteWriter& w, const PlayMonopoly& a) { writeCode(w, a.resource); }
void readFields(ByteReader& r, PlayMonopoly& a) { a.resource = static_cast<Resource>(readCode(r, kMaxBasicResource)); }

void writeFields(ByteWriter& w, const Discard& a) { writeResourceCounts(w, a.cards); }
void readFields(ByteReader& r, Discard& a) { a.cards = readResourceCounts(r); }

void writeFields(ByteWriter& w, const MoveRobber& a) {
    w.writeU16(a.hex);
    w.writeU8(a.victim);
}
void readFields(ByteReader& r, MoveRobber& a) {
    a.hex = r.readU16();
    a.victim = r.readU8();
}

void writeFields(ByteWriter& w, const BankTrade& a) {
    writeResourceCounts(w, a.give);
    writeResourceCounts(w, a.get);
}
void readFields(ByteReader& r, BankTrade& a) {
    a.give = readResourceCounts(r);
    a.get = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const ProposeTrade& a) {
    writeResourceCounts(w, a.give);
    writeResourceCounts(w, a.get);
    w.writeU32(a.targets);
}
void readFields(ByteReader& r, ProposeTrade& a) {
    a.give = readResourceCounts(r);
    a.get = readResourceCounts(r);
    a.targets = r.readU32();
}

void writeFields(ByteWriter& w, const CounterOffer& a) {
    w.writeU32(a.offerId);
    writeResourceCounts(w, a.give);
    writeResourceCounts(w, a.get);
}
void readFields(ByteReader& r, CounterOffer& a) {
    a.offerId = r.readU32();
    a.give = readResourceCounts(r);
    a.get = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const AcceptOffer& a) { w.writeU32(a.offerId); }
void readFields(ByteReader& r, AcceptOffer& a) { a.offerId = r.readU32(); }
void writeFields(ByteWriter& w, const DeclineOffer& a) { w.writeU32(a.offerId); }
void readFields(ByteReader& r, DeclineOffer& a) { a.offerId = r.readU32(); }

void writeFields(ByteWriter& w, const ConfirmTrade& a) {
    w.writeU32(a.offerId);
    w.writeU8(a.partner);
}
void readFields(ByteReader& r, ConfirmTrade& a) {
    a.offerId = r.readU32();
    a.partner = r.readU8();
}

void writeFields(ByteWriter& w, const WithdrawOffer& a) { w.writeU32(a.offerId); }
void readFields(ByteReader& r, WithdrawOffer& a) { a.offerId = r.readU32(); }

void writeFields(ByteWriter& w, const BuildShip& a) { w.writeU16(a.edge); }
void readFields(ByteReader& r, BuildShip& a) { a.edge = r.readU16(); }

void writeFields(ByteWriter& w, const MoveShip& a) {
    w.writeU16(a.from);
    w.writeU16(a.to);
}
void readFields(ByteReader& r, MoveShip& a) {
    a.from = r.readU16();
    a.to = r.readU16();
}

void writeFields(ByteWriter& w, const ChooseGold& a) { writeResourceCounts(w, a.picks); }
void readFields(ByteReader& r, ChooseGold& a) { a.picks = readResourceCounts(r); }

void writeFields(ByteWriter& w, const BuildKnight& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, BuildKnight& a) { a.vertex = r.readU16(); }
void writeFields(ByteWriter& w, const ActivateKnight& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, ActivateKnight& a) { a.vertex = r.readU16(); }
void writeFields(ByteWriter& w, const PromoteKnight& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, PromoteKnight& a) { a.vertex = r.readU16(); }

void writeFields(ByteWriter& w, const MoveKnight& a) {
    w.writeU16(a.from);
    w.writeU16(a.to);
}
void readFields(ByteReader& r, MoveKnight& a) {
    a.from = r.readU16();
    a.to = r.readU16();
}

void writeFields(ByteWriter& w, const ChaseRobber& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, ChaseRobber& a) { a.vertex = r.readU16(); }
void writeFields(ByteWriter& w, const BuildCityWall& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, BuildCityWall& a) { a.vertex = r.readU16(); }

void writeFields(ByteWriter& w, const ImproveCity& a) {
    writeCode(w, a.track);
    w.writeU16(a.metropolisVertex);
}
void readFields(ByteReader& r, ImproveCity& a) {
    a.track = static_cast<Track>(readCode(r, kMaxTrack));
    a.metropolisVertex = r.readU16();
}

// Every argument travels whichever card is played, so unused ones survive a round trip.
void writeFields(ByteWriter& w, const PlayProgressCard& a) {
    writeCode(w, a.card);
    w.writeU8(a.target);
    writeCode(w, a.resource);
    w.writeU16(a.hex);
    w.writeU16(a.secondHex);
    w.writeU16(a.vertex);
    w.writeU16(a.secondVertex);
    w.writeU16(a.edge);
    w.writeU8(a.firstDie);
    w.writeU8(a.secondDie);
}
void readFields(ByteReader& r, PlayProgressCard& a) {
    a.card = static_cast<ProgressCard>(readCode(r, kMaxProgressCard));
    a.target = r.readU8();
    a.resource = static_cast<Resource>(readCode(r, kMaxResource));
    a.hex = r.readU16();
    a.secondHex = r.readU16();
    a.vertex = r.readU16();
    a.secondVertex = r.readU16();
    a.edge = r.readU16();
    a.firstDie = r.readU8();
    a.secondDie = r.readU8();
}

void writeFields(ByteWriter& w, const ChooseVertex& a) { w.writeU16(a.vertex); }
void readFields(ByteReader& r, ChooseVertex& a) { a.vertex = r.readU16(); }
void writeFields(ByteWriter& w, const ChooseCards& a) { writeResourceCounts(w, a.cards); }
void readFields(ByteReader& r, ChooseCards& a) { a.cards = readResourceCounts(r); }
void writeFields(ByteWriter& w, const ChooseProgressCard& a) { writeCode(w, a.card); }
void readFields(ByteReader& r, ChooseProgressCard& a) { a.card = static_cast<ProgressCard>(readCode(r, kMaxProgressCard)); }
void writeFields(ByteWriter& w, const ChooseProgressDeck& a) { writeCode(w, a.track); }
void readFields(ByteReader& r, ChooseProgressDeck& a) { a.track = static_cast<Track>(readCode(r, kMaxTrack)); }

void writeFields(ByteWriter& w, const HarborExchange& a) {
    w.writeU8(a.target);
    writeCode(w, a.resource);
}
void readFields(ByteReader& r, HarborExchange& a) {
    a.target = r.readU8();
    a.resource = static_cast<Resource>(readCode(r, kMaxBasicResource));
}

void writeFields(ByteWriter& w, const RepairRoad& a) { w.writeU16(a.edge); }
void readFields(ByteReader& r, RepairRoad& a) { a.edge = r.readU16(); }

using Reader = ActionPayload (*)(ByteReader&);

template <std::size_t Index>
ActionPayload readAlternative(ByteReader& reader) {
    std::variant_alternative_t<Index, ActionPayload> alternative{};
    readFields(reader, alternative);
    return ActionPayload(std::in_place_index<Index>, alternative);
}

template <std::size_t... Indices>
constexpr std::array<Reader, sizeof...(Indices)> makeReaders(std::index_sequence<Indices...>) {
    return {&readAlternative<Indices>...};
}

constexpr auto kReaders = makeReaders(std::make_index_sequence<kActionAlternatives>{});

}  // namespace

void writeResourceCounts(ByteWriter& writer, const ResourceCounts& counts) {
    for (std::int32_t count : counts.counts) writer.writeU16(static_cast<std::uint16_t>(count));
}

ResourceCounts readResourceCounts(ByteReader& reader) {
    ResourceCounts counts;
    // Version 1 predates the commodities.
    std::size_t slots = reader.version == 1 ? kBasicResources : kResourceSlots;
    for (std::size_t slot = 0; slot < slots; ++slot) counts[slot] = reader.readU16();
    return counts;
}

void writeTradeOffer(ByteWriter& writer, const TradeOffer& offer) {
    writer.writeU32(offer.id);
    writer.writeU8(offer.author);
    writer.writeU32(offer.targets);
    writeResourceCounts(writer, offer.give);
    writeResourceCounts(writer, offer.get);
    writer.writeU32(offer.accepted);
    writer.writeU32(offer.declined);
    writer.writeU32(offer.counters);
}

TradeOffer readTradeOffer(ByteReader& reader) {
    TradeOffer offer;
    offer.id = reader.readU32();
    offer.author = reader.readU8();
    offer.targets = reader.readU32();
    offer.give = readResourceCounts(reader);
    offer.get = readResourceCounts(reader);
    offer.accepted = reader.readU32();
    offer.declined = reader.readU32();
    offer.counters = reader.readU32();
    return offer;
}

void writeAction(ByteWriter& writer, const Action& action) {
    writer.writeU8(action.player);
    writer.writeU8(static_cast<std::uint8_t>(action.index()));
    std::visit([&writer](const auto& alternative) { writeFields(writer, alternative); }, action.payload);
}

Action readAction(ByteReader& reader) {
    Action action;
    if (reader.error) return action;
    std::uint8_t seat = reader.readU8();
    std::uint8_t index = reader.readU8();
    if (reader.error) return action;
    action.player = seat;
    if (index >= kReaders.size()) {
        reader.fail();
        return action;
    }
    action.payload = kReaders[index](reader);
    return action;
}

}  // namespace pelmora::engine
