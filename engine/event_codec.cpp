// Event codec: one field writer and reader per alternative, dispatched by the wire index. Range checks
// set the flag and let the read go on, so the position always ends after the fields of the alternative.
#include "engine/event_codec.hpp"

#include <array>
#include <utility>

#include "engine/action_codec.hpp"

namespace pelmora::engine {

namespace {

constexpr std::uint8_t kMaxResource = 7;
constexpr std::uint8_t kMaxDevCard = kDevCardKinds - 1;
constexpr std::uint8_t kMaxProgressCard = kProgressCardKinds - 1;
constexpr std::uint8_t kMaxTrack = 2;
constexpr std::uint8_t kMaxDieFace = 4;
constexpr std::uint8_t kMaxEventCard = kNewYearCard;

template <class E>
E readCode(ByteReader& reader, std::uint8_t max) {
    std::uint8_t value = reader.readU8();
    if (value > max) reader.fail();
    return static_cast<E>(value);
}

template <class E>
void writeCode(ByteWriter& writer, E value) {
    writer.writeU8(static_cast<std::uint8_t>(value));
}

// The presence byte of an optional secret: 1 means the value follows.
bool readPresence(ByteReader& reader, std::uint8_t& known) {
    std::uint8_t flag = reader.readU8();
    if (flag > 1) reader.fail();
    known = flag == 1 ? 1 : 0;
    return flag == 1 && !reader.error;
}

void writeCountsList(ByteWriter& writer, const std::vector<ResourceCounts>& list) {
    writer.writeU32(static_cast<std::uint32_t>(list.size()));
    for (const ResourceCounts& counts : list) writeResourceCounts(writer, counts);
}

std::vector<ResourceCounts> readCountsList(ByteReader& reader) {
    std::vector<ResourceCounts> list;
    std::uint32_t count = reader.readCount(kMaxEventListEntries);
    for (std::uint32_t i = 0; i < count && !reader.error; ++i) {
        ResourceCounts counts = readResourceCounts(reader);
        if (reader.error) break;
        list.push_back(counts);
    }
    return list;
}

using namespace event;

void writeFields(ByteWriter& w, const TurnStarted& e) {
    w.writeU8(e.seat);
    w.writeI32(e.turn);
}
void readFields(ByteReader& r, TurnStarted& e) {
    e.seat = r.readU8();
    e.turn = r.readI32();
}

void writeFields(ByteWriter& w, const DiceRolled& e) {
    w.writeU8(e.seat);
    w.writeU8(static_cast<std::uint8_t>(e.first));
    w.writeU8(static_cast<std::uint8_t>(e.second));
}
void readFields(ByteReader& r, DiceRolled& e) {
    e.seat = r.readU8();
    e.first = r.readU8();
    e.second = r.readU8();
}

void writeFields(ByteWriter& w, const Production& e) {
    writeCountsList(w, e.gains);
    writeResourceCounts(w, e.blocked);
}
void readFields(ByteReader& r, Production& e) {
    e.gains = readCountsList(r);
    e.blocked = readResourceCounts(r);
}

void writeSeatCounts(ByteWriter& w, std::uint8_t seat, const ResourceCounts& counts) {
    w.writeU8(seat);
    writeResourceCounts(w, counts);
}

void writeFields(ByteWriter& w, const StartingResources& e) { writeSeatCounts(w, e.seat, e.cards); }
void readFields(ByteReader& r, StartingResources& e) {
    e.seat = r.readU8();
    e.cards = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const SettlementBuilt& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
}
void readFields(ByteReader& r, SettlementBuilt& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
}

void writeFields(ByteWriter& w, const CityBuilt& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
}
void readFields(ByteReader& r, CityBuilt& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
}

void writeFields(ByteWriter& w, const RoadBuilt& e) {
    w.writeU8(e.seat);
    w.writeU16(e.edge);
    w.writeBool(e.free != 0);
}
void readFields(ByteReader& r, RoadBuilt& e) {
    e.seat = r.readU8();
    e.edge = r.readU16();
    e.free = r.readBool() ? 1 : 0;
}

void writeFields(ByteWriter& w, const DevelopmentCardBought& e) {
    w.writeU8(e.seat);
    w.writeBool(e.known == 1);
    if (e.known == 1) writeCode(w, e.card);
}
void readFields(ByteReader& r, DevelopmentCardBought& e) {
    e.seat = r.readU8();
    if (readPresence(r, e.known)) e.card = readCode<DevCard>(r, kMaxDevCard);
}

void writeFields(ByteWriter& w, const DevelopmentCardPlayed& e) {
    w.writeU8(e.seat);
    writeCode(w, e.card);
}
void readFields(ByteReader& r, DevelopmentCardPlayed& e) {
    e.seat = r.readU8();
    e.card = readCode<DevCard>(r, kMaxDevCard);
}

void writeFields(ByteWriter& w, const DiscardRequired& e) { writeIntList(w, e.owed); }
void readFields(ByteReader& r, DiscardRequired& e) { e.owed = readIntList(r); }

void writeFields(ByteWriter& w, const Discarded& e) { writeSeatCounts(w, e.seat, e.cards); }
void readFields(ByteReader& r, Discarded& e) {
    e.seat = r.readU8();
    e.cards = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const RobberMoved& e) {
    w.writeU8(e.seat);
    w.writeU16(e.hex);
}
void readFields(ByteReader& r, RobberMoved& e) {
    e.seat = r.readU8();
    e.hex = r.readU16();
}

void writeFields(ByteWriter& w, const CardStolen& e) {
    w.writeU8(e.thief);
    w.writeU8(e.victim);
    w.writeBool(e.known == 1);
    if (e.known == 1) writeCode(w, e.resource);
}
void readFields(ByteReader& r, CardStolen& e) {
    e.thief = r.readU8();
    e.victim = r.readU8();
    if (readPresence(r, e.known)) e.resource = readCode<Resource>(r, kMaxResource);
}

void writeFields(ByteWriter& w, const YearOfPlentyTaken& e) { writeSeatCounts(w, e.seat, e.cards); }
void readFields(ByteReader& r, YearOfPlentyTaken& e) {
    e.seat = r.readU8();
    e.cards = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const MonopolyTaken& e) {
    w.writeU8(e.seat);
    writeCode(w, e.resource);
    writeIntList(w, e.taken);
}
void readFields(ByteReader& r, MonopolyTaken& e) {
    e.seat = r.readU8();
    e.resource = readCode<Resource>(r, kMaxResource);
    e.taken = readIntList(r);
}

void writeFields(ByteWriter& w, const BankTraded& e) {
    w.writeU8(e.seat);
    writeResourceCounts(w, e.give);
    writeResourceCounts(w, e.get);
}
void readFields(ByteReader& r, BankTraded& e) {
    e.seat = r.readU8();
    e.give = readResourceCounts(r);
    e.get = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const TradeProposed& e) { writeTradeOffer(w, e.offer); }
void readFields(ByteReader& r, TradeProposed& e) { e.offer = readTradeOffer(r); }

void writeFields(ByteWriter& w, const TradeAccepted& e) {
    w.writeU32(e.offerId);
    w.writeU8(e.seat);
}
void readFields(ByteReader& r, TradeAccepted& e) {
    e.offerId = r.readU32();
    e.seat = r.readU8();
}

void writeFields(ByteWriter& w, const TradeRejected& e) {
    w.writeU32(e.offerId);
    w.writeU8(e.seat);
}
void readFields(ByteReader& r, TradeRejected& e) {
    e.offerId = r.readU32();
    e.seat = r.readU8();
}

void writeFields(ByteWriter& w, const TradeWithdrawn& e) { w.writeU32(e.offerId); }
void readFields(ByteReader& r, TradeWithdrawn& e) { e.offerId = r.readU32(); }

void writeFields(ByteWriter& w, const TradeExecuted& e) {
    w.writeU32(e.offerId);
    w.writeU8(e.author);
    w.writeU8(e.partner);
    writeResourceCounts(w, e.give);
    writeResourceCounts(w, e.get);
}
void readFields(ByteReader& r, TradeExecuted& e) {
    e.offerId = r.readU32();
    e.author = r.readU8();
    e.partner = r.readU8();
    e.give = readResourceCounts(r);
    e.get = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const LongestRoadChanged& e) {
    w.writeU8(e.seat);
    w.writeI32(e.length);
}
void readFields(ByteReader& r, LongestRoadChanged& e) {
    e.seat = r.readU8();
    e.length = r.readI32();
}

void writeFields(ByteWriter& w, const LargestArmyChanged& e) {
    w.writeU8(e.seat);
    w.writeI32(e.size);
}
void readFields(ByteReader& r, LargestArmyChanged& e) {
    e.seat = r.readU8();
    e.size = r.readI32();
}

void writeFields(ByteWriter& w, const GameWon& e) {
    w.writeU8(e.seat);
    w.writeI32(e.points);
}
void readFields(ByteReader& r, GameWon& e) {
    e.seat = r.readU8();
    e.points = r.readI32();
}

void writeFields(ByteWriter& w, const SpecialBuildStarted& e) { w.writeU8(e.seat); }
void readFields(ByteReader& r, SpecialBuildStarted& e) { e.seat = r.readU8(); }

void writeFields(ByteWriter& w, const ShipBuilt& e) {
    w.writeU8(e.seat);
    w.writeU16(e.edge);
    w.writeBool(e.free != 0);
}
void readFields(ByteReader& r, ShipBuilt& e) {
    e.seat = r.readU8();
    e.edge = r.readU16();
    e.free = r.readBool() ? 1 : 0;
}

void writeFields(ByteWriter& w, const ShipMoved& e) {
    w.writeU8(e.seat);
    w.writeU16(e.from);
    w.writeU16(e.to);
}
void readFields(ByteReader& r, ShipMoved& e) {
    e.seat = r.readU8();
    e.from = r.readU16();
    e.to = r.readU16();
}

void writeFields(ByteWriter& w, const PirateMoved& e) {
    w.writeU8(e.seat);
    w.writeU16(e.hex);
}
void readFields(ByteReader& r, PirateMoved& e) {
    e.seat = r.readU8();
    e.hex = r.readU16();
}

void writeFields(ByteWriter& w, const GoldChoiceRequired& e) { writeIntList(w, e.owed); }
void readFields(ByteReader& r, GoldChoiceRequired& e) { e.owed = readIntList(r); }

void writeFields(ByteWriter& w, const GoldChosen& e) { writeSeatCounts(w, e.seat, e.picks); }
void readFields(ByteReader& r, GoldChosen& e) {
    e.seat = r.readU8();
    e.picks = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const IslandSettled& e) {
    w.writeU8(e.seat);
    w.writeI32(e.points);
}
void readFields(ByteReader& r, IslandSettled& e) {
    e.seat = r.readU8();
    e.points = r.readI32();
}

void writeFields(ByteWriter& w, const EventDieRolled& e) {
    w.writeU8(e.seat);
    w.writeU8(e.face);
}
void readFields(ByteReader& r, EventDieRolled& e) {
    e.seat = r.readU8();
    e.face = readCode<std::uint8_t>(r, kMaxDieFace);
}

void writeFields(ByteWriter& w, const BarbariansAdvanced& e) { w.writeI32(e.position); }
void readFields(ByteReader& r, BarbariansAdvanced& e) { e.position = r.readI32(); }

void writeFields(ByteWriter& w, const BarbarianAttackResolved& e) {
    w.writeI32(e.strength);
    w.writeI32(e.defence);
    writeIntList(w, e.defenceBySeat);
}
void readFields(ByteReader& r, BarbarianAttackResolved& e) {
    e.strength = r.readI32();
    e.defence = r.readI32();
    e.defenceBySeat = readIntList(r);
}

void writeFields(ByteWriter& w, const CityLost& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
}
void readFields(ByteReader& r, CityLost& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
}

void writeFields(ByteWriter& w, const DefenderRewarded& e) { w.writeU8(e.seat); }
void readFields(ByteReader& r, DefenderRewarded& e) { e.seat = r.readU8(); }

void writeFields(ByteWriter& w, const KnightBuilt& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
}
void readFields(ByteReader& r, KnightBuilt& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
}

void writeFields(ByteWriter& w, const KnightActivated& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
}
void readFields(ByteReader& r, KnightActivated& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
}

void writeFields(ByteWriter& w, const KnightPromoted& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
    w.writeI32(e.level);
}
void readFields(ByteReader& r, KnightPromoted& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
    e.level = r.readI32();
}

void writeFields(ByteWriter& w, const KnightMoved& e) {
    w.writeU8(e.seat);
    w.writeU16(e.from);
    w.writeU16(e.to);
}
void readFields(ByteReader& r, KnightMoved& e) {
    e.seat = r.readU8();
    e.from = r.readU16();
    e.to = r.readU16();
}

void writeFields(ByteWriter& w, const KnightRemoved& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
    w.writeU16(e.newVertex);
}
void readFields(ByteReader& r, KnightRemoved& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
    e.newVertex = r.readU16();
}

void writeFields(ByteWriter& w, const CityWallBuilt& e) {
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
}
void readFields(ByteReader& r, CityWallBuilt& e) {
    e.seat = r.readU8();
    e.vertex = r.readU16();
}

void writeFields(ByteWriter& w, const CityImproved& e) {
    w.writeU8(e.seat);
    writeCode(w, e.track);
    w.writeI32(e.level);
}
void readFields(ByteReader& r, CityImproved& e) {
    e.seat = r.readU8();
    e.track = readCode<Track>(r, kMaxTrack);
    e.level = r.readI32();
}

void writeFields(ByteWriter& w, const MetropolisChanged& e) {
    writeCode(w, e.track);
    w.writeU8(e.seat);
    w.writeU16(e.vertex);
    w.writeU8(e.previous);
}
void readFields(ByteReader& r, MetropolisChanged& e) {
    e.track = readCode<Track>(r, kMaxTrack);
    e.seat = r.readU8();
    e.vertex = r.readU16();
    e.previous = r.readU8();
}

void writeFields(ByteWriter& w, const ProgressCardDrawn& e) {
    w.writeU8(e.seat);
    writeCode(w, e.track);
    w.writeBool(e.known == 1);
    if (e.known == 1) writeCode(w, e.card);
}
void readFields(ByteReader& r, ProgressCardDrawn& e) {
    e.seat = r.readU8();
    e.track = readCode<Track>(r, kMaxTrack);
    if (readPresence(r, e.known)) e.card = readCode<ProgressCard>(r, kMaxProgressCard);
}

void writeFields(ByteWriter& w, const ProgressCardPlayed& e) {
    w.writeU8(e.seat);
    writeCode(w, e.card);
}
void readFields(ByteReader& r, ProgressCardPlayed& e) {
    e.seat = r.readU8();
    e.card = readCode<ProgressCard>(r, kMaxProgressCard);
}

void writeFields(ByteWriter& w, const ProgressCardDiscarded& e) {
    w.writeU8(e.seat);
    writeCode(w, e.card);
}
void readFields(ByteReader& r, ProgressCardDiscarded& e) {
    e.seat = r.readU8();
    e.card = readCode<ProgressCard>(r, kMaxProgressCard);
}

void writeFields(ByteWriter& w, const ProgressCardStolen& e) {
    w.writeU8(e.thief);
    w.writeU8(e.victim);
    w.writeBool(e.known == 1);
    if (e.known == 1) writeCode(w, e.card);
}
void readFields(ByteReader& r, ProgressCardStolen& e) {
    e.thief = r.readU8();
    e.victim = r.readU8();
    if (readPresence(r, e.known)) e.card = readCode<ProgressCard>(r, kMaxProgressCard);
}

void writeFields(ByteWriter& w, const NumbersSwapped& e) {
    w.writeU8(e.seat);
    w.writeU16(e.first);
    w.writeU16(e.second);
}
void readFields(ByteReader& r, NumbersSwapped& e) {
    e.seat = r.readU8();
    e.first = r.readU16();
    e.second = r.readU16();
}

void writeFields(ByteWriter& w, const MerchantPlaced& e) {
    w.writeU8(e.seat);
    w.writeU16(e.hex);
}
void readFields(ByteReader& r, MerchantPlaced& e) {
    e.seat = r.readU8();
    e.hex = r.readU16();
}

void writeFields(ByteWriter& w, const CardsGiven& e) {
    w.writeU8(e.giver);
    w.writeU8(e.receiver);
    w.writeBool(e.known == 1);
    if (e.known == 1) writeResourceCounts(w, e.cards);
}
void readFields(ByteReader& r, CardsGiven& e) {
    e.giver = r.readU8();
    e.receiver = r.readU8();
    if (readPresence(r, e.known)) e.cards = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const CardsReceived& e) {
    w.writeU8(e.seat);
    writeCode(w, e.card);
    writeResourceCounts(w, e.cards);
}
void readFields(ByteReader& r, CardsReceived& e) {
    e.seat = r.readU8();
    e.card = readCode<ProgressCard>(r, kMaxProgressCard);
    e.cards = readResourceCounts(r);
}

void writeFields(ByteWriter& w, const GiveCardsRequired& e) {
    w.writeU8(e.receiver);
    writeIntList(w, e.owed);
}
void readFields(ByteReader& r, GiveCardsRequired& e) {
    e.receiver = r.readU8();
    e.owed = readIntList(r);
}

void writeFields(ByteWriter& w, const RoadRemoved& e) {
    w.writeU8(e.seat);
    w.writeU16(e.edge);
}
void readFields(ByteReader& r, RoadRemoved& e) {
    e.seat = r.readU8();
    e.edge = r.readU16();
}

void writeFields(ByteWriter& w, const EventCardDrawn& e) {
    w.writeU8(e.seat);
    w.writeU8(e.card);
}
void readFields(ByteReader& r, EventCardDrawn& e) {
    e.seat = r.readU8();
    e.card = readCode<std::uint8_t>(r, kMaxEventCard);
}

void writeFields(ByteWriter& w, const RoadDamaged& e) {
    w.writeU8(e.seat);
    w.writeU16(e.edge);
}
void readFields(ByteReader& r, RoadDamaged& e) {
    e.seat = r.readU8();
    e.edge = r.readU16();
}

void writeFields(ByteWriter& w, const RoadRepaired& e) {
    w.writeU8(e.seat);
    w.writeU16(e.edge);
}
void readFields(ByteReader& r, RoadRepaired& e) {
    e.seat = r.readU8();
    e.edge = r.readU16();
}

void writeFields(ByteWriter& w, const HarborMasterChanged& e) {
    w.writeU8(e.seat);
    w.writeI32(e.points);
}
void readFields(ByteReader& r, HarborMasterChanged& e) {
    e.seat = r.readU8();
    e.points = r.readI32();
}

using Reader = Event (*)(ByteReader&);

template <std::size_t Index>
Event readAlternative(ByteReader& reader) {
    std::variant_alternative_t<Index, Event> alternative{};
    readFields(reader, alternative);
    return Event(std::in_place_index<Index>, std::move(alternative));
}

template <std::size_t... Indices>
constexpr std::array<Reader, sizeof...(Indices)> makeReaders(std::index_sequence<Indices...>) {
    return {&readAlternative<Indices>...};
}

constexpr auto kReaders = makeReaders(std::make_index_sequence<kEventAlternatives>{});

}  // namespace

void writeIntList(ByteWriter& writer, const std::vector<std::int32_t>& list) {
    writer.writeU32(static_cast<std::uint32_t>(list.size()));
    for (std::int32_t value : list) writer.writeI32(value);
}

std::vector<std::int32_t> readIntList(ByteReader& reader) {
    std::vector<std::int32_t> list;
    std::uint32_t count = reader.readCount(kMaxEventListEntries);
    for (std::uint32_t i = 0; i < count && !reader.error; ++i) {
        std::int32_t value = reader.readI32();
        if (reader.error) break;
        list.push_back(value);
    }
    return list;
}

void writeEvent(ByteWriter& writer, const Event& event) {
    writer.writeU8(static_cast<std::uint8_t>(event.index()));
    std::visit([&writer](const auto& alternative) { writeFields(writer, alternative); }, event);
}

Event readEvent(ByteReader& reader) {
    if (reader.error || reader.atEnd()) {
        reader.fail();
        return event::TurnStarted{};
    }
    std::uint8_t index = reader.readU8();
    if (index >= kReaders.size()) {
        reader.fail();
        return event::TurnStarted{};
    }
    return kReaders[index](reader);
}

}  // namespace pelmora::engine
