// PMST snapshot writer, reader and digest. The reader has two regimes: up to the edge count every
// failure is Invalid at once; from the first edge owner on, the sticky flag of the ByteReader governs and
// the reading goes on to the end of the version's last block (ReadFailed), except for the fields whose
// range test ends the reading with Invalid.
#include "engine/snapshot.hpp"

#include <algorithm>
#include <array>

#include "engine/action_codec.hpp"
#include "engine/config_codec.hpp"

namespace pelmora::engine {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'P', 'M', 'S', 'T'};
constexpr std::uint32_t kMaxRecords = 8;
constexpr std::uint32_t kMaxDevDeck = 200;
constexpr std::uint32_t kMaxTable = 20000;
constexpr std::uint32_t kMaxOffers = 64;
constexpr std::uint32_t kMaxProgressDeck = 200;
constexpr std::uint32_t kMaxCardDeck = kEventCards + 1;  // with the new-year card
constexpr std::uint8_t kMaxPhase = 17;
constexpr std::uint8_t kMaxDevCardCode = kDevCardKinds - 1;
constexpr std::uint8_t kMaxProgressCardCode = kProgressCardKinds - 1;
constexpr std::uint8_t kMaxCardDeckCode = kNewYearCard;

std::uint8_t low8(std::int32_t value) { return static_cast<std::uint8_t>(value); }
std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

// Element `index` of a table that should have the length of another; 0 past its end, so that an
// inconsistent state is still written at the layout's length.
std::uint8_t at(const std::vector<std::uint8_t>& table, std::size_t index) {
    return index < table.size() ? table[index] : 0;
}

void writeByteList(ByteWriter& w, const std::vector<std::uint8_t>& list) {
    w.writeU32(static_cast<std::uint32_t>(list.size()));
    w.writeBytes(list.data(), list.size());
}

void writePlayerBase(ByteWriter& w, const PlayerState& p) {
    writeResourceCounts(w, p.hand);
    w.writeU16(low16(p.hiddenHand));
    for (std::int32_t count : p.devCards) w.writeU16(low16(count));
    for (std::int32_t count : p.newDevCards) w.writeU16(low16(count));
    w.writeU16(low16(p.hiddenDevCards));
    for (std::int32_t count : p.playedDevCards) w.writeU16(low16(count));
    w.writeU8(low8(p.roadsLeft));
    w.writeU8(low8(p.settlementsLeft));
    w.writeU8(low8(p.citiesLeft));
    w.writeU8(low8(p.discardOwed));
}

void writePlayerKeldar(ByteWriter& w, const PlayerState& p) {
    for (std::int32_t level : p.improvements) w.writeU8(low8(level));
    for (std::int32_t count : p.progressCards) w.writeU8(low8(count));
    w.writeU16(low16(p.hiddenProgressCards));
    w.writeU8(low8(p.progressPoints));
    w.writeU8(low8(p.defenderPoints));
    w.writeU8(low8(p.wallsLeft));
    for (std::int32_t count : p.knightsLeft) w.writeU8(low8(count));
    w.writeU8(low8(p.progressDiscardOwed));
    w.writeU8(low8(p.giveCardsOwed));
    w.writeU8(low8(p.citiesToLose));
    w.writeBool(p.defenderRewardOwed != 0);
}

}  // namespace

std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::vector<std::uint8_t> writeSnapshot(const GameState& s) {
    ByteWriter w;
    w.writeBytes(kMagic.data(), kMagic.size());
    w.writeU32(kSnapshotVersion);
    writeConfig(w, s.config);
    writeBoardSpec(w, s.board.get());

    // Base block.
    w.writeU64(s.rng.state);
    w.writeU64(s.rng.inc);
    w.writeBool(s.isView != 0);
    w.writeU8(s.viewer);
    w.writeU8(static_cast<std::uint8_t>(s.phase));
    w.writeU8(s.currentPlayer);
    w.writeU8(s.firstPlayer);
    w.writeU32(s.turn);
    w.writeU16(s.setupVertex);
    w.writeU8(static_cast<std::uint8_t>(s.players.size()));
    for (const PlayerState& p : s.players) writePlayerBase(w, p);
    writeResourceCounts(w, s.bank);
    writeByteList(w, s.devDeck);
    w.writeU16(low16(s.devDeckHidden));
    const std::size_t vertices = s.vertexOwner.size();
    w.writeU32(static_cast<std::uint32_t>(vertices));
    for (std::size_t v = 0; v < vertices; ++v) {
        w.writeU8(s.vertexOwner[v]);
        w.writeU8(at(s.vertexBuilding, v));
    }
    const std::size_t edges = s.edgeOwner.size();
    w.writeU32(static_cast<std::uint32_t>(edges));
    w.writeBytes(s.edgeOwner.data(), edges);
    w.writeU16(s.robberHex);
    w.writeU8(s.longestRoadHolder);
    w.writeU8(s.largestArmyHolder);
    w.writeBool(s.devCardPlayed != 0);
    w.writeU8(low8(s.freeRoads));
    w.writeU8(static_cast<std::uint8_t>(s.returnPhase));
    w.writeU8(s.specialBuildSeat);
    w.writeU8(low8(s.dice[0]));
    w.writeU8(low8(s.dice[1]));
    w.writeU32(static_cast<std::uint32_t>(s.offers.size()));
    for (const TradeOffer& offer : s.offers) writeTradeOffer(w, offer);
    w.writeU32(s.offerCounter);
    w.writeU8(s.winner);

    // Sea block.
    for (const PlayerState& p : s.players) {
        w.writeU8(low8(p.shipsLeft));
        w.writeU8(low8(p.goldOwed));
        w.writeU32(static_cast<std::uint32_t>(p.homeIslands));
        w.writeU32(static_cast<std::uint32_t>(p.bonusIslands));
        w.writeU8(low8(p.islandPoints));
    }
    // The ship flags have no count of their own: exactly one byte per edge owner.
    for (std::size_t e = 0; e < edges; ++e) w.writeU8(at(s.edgeIsShip, e) ? 1 : 0);
    w.writeU16(s.pirateHex);
    w.writeBool(s.shipMovedThisTurn != 0);
    w.writeU32(static_cast<std::uint32_t>(s.shipsBuiltThisTurn.size()));
    for (std::uint16_t edge : s.shipsBuiltThisTurn) w.writeU16(edge);

    // Keldar block.
    for (const PlayerState& p : s.players) writePlayerKeldar(w, p);
    const std::size_t knights = s.knightOwner.size();
    w.writeU32(static_cast<std::uint32_t>(knights));
    for (std::size_t v = 0; v < knights; ++v) {
        w.writeU8(s.knightOwner[v]);
        w.writeU8(at(s.knightLevel, v));
        w.writeU8(at(s.knightFlags, v));
        w.writeU8(at(s.cityWall, v));
    }
    for (std::uint16_t vertex : s.metropolis) w.writeU16(vertex);
    writeByteList(w, s.numberOverride);
    w.writeU8(low8(s.barbarianPosition));
    w.writeBool(s.robberActive != 0);
    w.writeU8(s.eventDie);
    for (const auto& deck : s.progressDecks) writeByteList(w, deck);
    for (std::int32_t hidden : s.progressDecksHidden) w.writeU16(low16(hidden));
    w.writeU16(s.merchantHex);
    w.writeU8(s.merchantOwner);
    w.writeBool(s.improvementDiscount != 0);
    w.writeU8(s.fleetResource);
    w.writeBool(s.robberPending != 0);
    w.writeU8(s.pendingSeat);
    w.writeU8(static_cast<std::uint8_t>(s.pendingCard));
    w.writeBool(s.giveCommoditiesOnly != 0);
    w.writeU32(s.harborDoneMask);
    w.writeU8(s.displacedKnightOwner);
    w.writeU8(s.displacedKnightLevel);
    w.writeBool(s.displacedKnightFlags != 0);
    w.writeU16(s.displacedKnightVertex);

    // Variants block.
    for (const PlayerState& p : s.players) {
        w.writeU8(p.giveCardsTo);
        w.writeU16(p.damagedRoad);
    }
    w.writeU8(s.harborMasterHolder);
    writeByteList(w, s.eventDeck);
    w.writeU16(low16(s.eventDeckHidden));
    writeByteList(w, s.eventDrawn);
    return w.take();
}

std::uint64_t snapshotDigest(const GameState& state) {
    std::vector<std::uint8_t> bytes = writeSnapshot(state);
    return fnv1a64(bytes.data(), bytes.size());
}

namespace {

// The reading of one snapshot; `invalid` ends it at once with Invalid.
class SnapshotReader {
public:
    SnapshotReader(ByteReader& reader, GameState& state) : r_(reader), s_(state) {}

    bool invalid = false;

    // Base fields up to the edge count: any failure is Invalid.
    void readHead() {
        s_.rng.state = r_.readU64();
        s_.rng.inc = r_.readU64() | 1u;
        std::uint8_t isView = r_.readU8();
        s_.viewer = r_.readU8();
        std::uint8_t phase = r_.readU8();
        s_.currentPlayer = r_.readU8();
        s_.firstPlayer = r_.readU8();
        s_.turn = r_.readU32() & 0x7FFFFFFFu;
        s_.setupVertex = r_.readU16();
        std::uint8_t records = r_.readU8();
        if (r_.error || isView > 1 || phase > kMaxPhase || records < 1 || records > kMaxRecords) return fail();
        s_.isView = isView;
        s_.phase = static_cast<Phase>(phase);
        s_.players.assign(records, PlayerState{});
        for (PlayerState& p : s_.players) readPlayerBase(p);
        s_.bank = readResourceCounts(r_);
        std::uint32_t deck = r_.readU32();
        if (r_.error || deck > kMaxDevDeck) return fail();
        for (std::uint32_t i = 0; i < deck; ++i) {
            std::uint8_t card = r_.readU8();
            if (r_.error || card > kMaxDevCardCode) return fail();
            s_.devDeck.push_back(card);
        }
        s_.devDeckHidden = r_.readU16();
        std::uint32_t vertices = r_.readU32();
        if (r_.error || vertices > kMaxTable || vertices != s_.board->vertexCount()) return fail();
        s_.vertexOwner.reserve(vertices);
        s_.vertexBuilding.reserve(vertices);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            std::uint8_t owner = r_.readU8();
            std::uint8_t building = r_.readU8();
            if (r_.error || building > 2) return fail();
            s_.vertexOwner.push_back(owner);
            s_.vertexBuilding.push_back(building);
        }
        std::uint32_t edges = r_.readU32();
        if (r_.error || edges > kMaxTable || edges != s_.board->edgeCount()) return fail();
        edges_ = edges;
    }

    // From the first edge owner on.
    void readRest() {
        const std::size_t n = s_.players.size();
        for (std::uint32_t e = 0; e < edges_ && !r_.error; ++e) s_.edgeOwner.push_back(r_.readU8());
        s_.robberHex = r_.readU16();
        s_.longestRoadHolder = r_.readU8();
        s_.largestArmyHolder = r_.readU8();
        s_.devCardPlayed = r_.readBool();
        s_.freeRoads = r_.readU8();
        std::uint8_t returnPhase = r_.readU8();
        if (returnPhase > kMaxPhase) r_.fail();
        else s_.returnPhase = static_cast<Phase>(returnPhase);
        s_.specialBuildSeat = r_.readU8();
        if (s_.specialBuildSeat != kNoSeat && s_.specialBuildSeat >= n) return fail();
        s_.dice[0] = r_.readU8();
        s_.dice[1] = r_.readU8();
        std::uint32_t offers = r_.readCount(kMaxOffers);
        for (std::uint32_t i = 0; i < offers && !r_.error; ++i) s_.offers.push_back(readTradeOffer(r_));
        s_.offerCounter = r_.readU32();
        s_.winner = r_.readU8();

        readSeaBlock();
        if (invalid) return;
        if (r_.version != 1) readKeldarBlock();
        if (invalid) return;
        if (r_.version >= 3) readVariantsBlock();
    }

private:
    ByteReader& r_;
    GameState& s_;
    std::uint32_t edges_ = 0;

    void fail() { invalid = true; }

    bool below(std::uint32_t value, std::size_t limit) const { return value < limit; }

    void readPlayerBase(PlayerState& p) {
        p.hand = readResourceCounts(r_);
        p.hiddenHand = r_.readU16();
        for (std::int32_t& count : p.devCards) count = r_.readU16();
        for (std::int32_t& count : p.newDevCards) count = r_.readU16();
        p.hiddenDevCards = r_.readU16();
        for (std::int32_t& count : p.playedDevCards) count = r_.readU16();
        p.roadsLeft = r_.readU8();
        p.settlementsLeft = r_.readU8();
        p.citiesLeft = r_.readU8();
        p.discardOwed = r_.readU8();
    }

    void readSeaBlock() {
        for (PlayerState& p : s_.players) {
            p.shipsLeft = r_.readU8();
            p.goldOwed = r_.readU8();
            p.homeIslands = static_cast<std::int32_t>(r_.readU32());
            p.bonusIslands = static_cast<std::int32_t>(r_.readU32());
            p.islandPoints = r_.readU8();
        }
        for (std::uint32_t e = 0; e < edges_ && !r_.error; ++e) s_.edgeIsShip.push_back(r_.readU8() != 0 ? 1 : 0);
        s_.pirateHex = r_.readU16();
        if (s_.pirateHex != kNoIndex &&
            (s_.pirateHex >= s_.board->hexCount() || s_.board->hexes[s_.pirateHex].terrain != Terrain::Sea))
            return fail();
        s_.shipMovedThisTurn = r_.readBool();
        std::uint32_t built = r_.readCount(kMaxTable);
        for (std::uint32_t i = 0; i < built && !r_.error; ++i) {
            std::uint16_t edge = r_.readU16();
            if (r_.error) break;
            if (edge >= edges_) return fail();
            s_.shipsBuiltThisTurn.push_back(edge);
        }
    }

    void readProgressDeck(std::vector<std::uint8_t>& deck) {
        std::uint32_t count = r_.readCount(kMaxProgressDeck);
        for (std::uint32_t i = 0; i < count && !r_.error; ++i) {
            std::uint8_t card = r_.readU8();
            if (r_.error) break;
            if (card > kMaxProgressCardCode) r_.fail();
            deck.push_back(card);
        }
    }

    void readKeldarBlock() {
        const std::size_t vertices = s_.board->vertexCount();
        for (PlayerState& p : s_.players) {
            for (std::int32_t& level : p.improvements) level = std::min<std::uint8_t>(r_.readU8(), 5);
            for (std::int32_t& count : p.progressCards) count = r_.readU8();
            p.hiddenProgressCards = r_.readU16();
            p.progressPoints = r_.readU8();
            p.defenderPoints = r_.readU8();
            p.wallsLeft = r_.readU8();
            for (std::int32_t& count : p.knightsLeft) count = r_.readU8();
            p.progressDiscardOwed = r_.readU8();
            p.giveCardsOwed = r_.readU8();
            p.citiesToLose = r_.readU8();
            p.defenderRewardOwed = r_.readBool();
        }
        std::uint32_t knights = r_.readCount(kMaxTable);
        if (knights != 0 && knights != vertices) return fail();
        for (std::uint32_t v = 0; v < knights && !r_.error; ++v) {
            std::uint8_t owner = r_.readU8();
            std::uint8_t level = r_.readU8();
            std::uint8_t flags = r_.readU8();
            std::uint8_t wall = r_.readU8();
            if (r_.error) break;
            s_.knightOwner.push_back(owner);
            s_.knightLevel.push_back(std::min<std::uint8_t>(level, 3));
            s_.knightFlags.push_back(flags);
            s_.cityWall.push_back(wall != 0 ? 1 : 0);
        }
        for (std::uint16_t& vertex : s_.metropolis) {
            vertex = r_.readU16();
            if (vertex != kNoIndex && vertex >= vertices) return fail();
        }
        std::uint32_t overrides = r_.readCount(kMaxTable);
        if (overrides != 0 && overrides != s_.board->hexCount()) return fail();
        for (std::uint32_t h = 0; h < overrides && !r_.error; ++h) {
            std::uint8_t number = r_.readU8();
            if (r_.error) break;
            s_.numberOverride.push_back(number);
        }
        s_.barbarianPosition = std::min<std::uint8_t>(r_.readU8(), 7);
        s_.robberActive = r_.readBool();
        s_.eventDie = r_.readU8();
        if (s_.eventDie > 4) r_.fail();
        for (auto& deck : s_.progressDecks) readProgressDeck(deck);
        for (std::int32_t& hidden : s_.progressDecksHidden) hidden = r_.readU16();
        s_.merchantHex = r_.readU16();
        if (s_.merchantHex != kNoIndex && s_.merchantHex >= s_.board->hexCount()) return fail();
        s_.merchantOwner = r_.readU8();
        s_.improvementDiscount = r_.readBool();
        s_.fleetResource = r_.readU8();
        s_.robberPending = r_.readBool();
        s_.pendingSeat = r_.readU8();
        std::uint8_t card = r_.readU8();
        if (card > kMaxProgressCardCode) r_.fail();
        else s_.pendingCard = static_cast<ProgressCard>(card);
        s_.giveCommoditiesOnly = r_.readBool();
        s_.harborDoneMask = r_.readU32();
        s_.displacedKnightOwner = r_.readU8();
        s_.displacedKnightLevel = std::min<std::uint8_t>(r_.readU8(), 3);
        s_.displacedKnightFlags = r_.readBool();
        s_.displacedKnightVertex = r_.readU16();
        if (s_.displacedKnightVertex != kNoIndex && s_.displacedKnightVertex >= vertices) return fail();
    }

    void readCardDeck(std::vector<std::uint8_t>& deck) {
        if (r_.error) return;
        std::uint32_t count = r_.readCount(kMaxCardDeck);
        for (std::uint32_t i = 0; i < count && !r_.error; ++i) {
            std::uint8_t card = r_.readU8();
            if (r_.error) break;
            deck.push_back(card);  // an out-of-range code is kept, and the snapshot refused
            if (card > kMaxCardDeckCode) r_.fail();
        }
    }

    void readVariantsBlock() {
        for (PlayerState& p : s_.players) {
            p.giveCardsTo = r_.readU8();
            p.damagedRoad = r_.readU16();
            if (p.damagedRoad != kNoIndex && p.damagedRoad >= edges_) return fail();
        }
        s_.harborMasterHolder = r_.readU8();
        readCardDeck(s_.eventDeck);
        s_.eventDeckHidden = r_.readU16();
        readCardDeck(s_.eventDrawn);
    }
};

bool seatOrNone(std::uint8_t seat, std::size_t n) { return seat == kNoSeat || seat < n; }

bool finalChecks(const GameState& s) {
    const std::size_t n = s.players.size();
    if (static_cast<std::int64_t>(n) != s.config.players) return false;
    if (s.currentPlayer >= n || s.firstPlayer >= n) return false;
    if (!seatOrNone(s.viewer, n) || !seatOrNone(s.winner, n) || !seatOrNone(s.longestRoadHolder, n) ||
        !seatOrNone(s.largestArmyHolder, n))
        return false;
    if (s.robberHex >= s.board->hexCount()) return false;
    if (s.setupVertex != kNoIndex && s.setupVertex >= s.board->vertexCount()) return false;
    for (std::size_t v = 0; v < s.vertexOwner.size(); ++v) {
        if (!seatOrNone(s.vertexOwner[v], n)) return false;
        if ((s.vertexOwner[v] == kNoSeat) != (s.vertexBuilding[v] == 0)) return false;
    }
    for (std::uint8_t owner : s.edgeOwner)
        if (!seatOrNone(owner, n)) return false;
    for (const TradeOffer& offer : s.offers)
        if (offer.author >= n) return false;
    for (const PlayerState& p : s.players)
        if (!seatOrNone(p.giveCardsTo, n)) return false;
    for (std::uint8_t owner : s.knightOwner)
        if (!seatOrNone(owner, n)) return false;
    return seatOrNone(s.merchantOwner, n) && seatOrNone(s.pendingSeat, n) && seatOrNone(s.displacedKnightOwner, n) &&
           seatOrNone(s.harborMasterHolder, n);
}

}  // namespace

Expected<GameState, SnapshotError> readSnapshot(const std::uint8_t* data, std::size_t size) {
    if (size < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), data)) return SnapshotError::BadMagic;
    ByteReader reader(data, size);
    reader.pos = kMagic.size();
    std::uint32_t version = reader.readU32();
    if (reader.error || version < 1 || version > kSnapshotVersion) return SnapshotError::BadVersion;
    reader.version = version;

    GameState state;
    state.config = readConfig(reader);
    BoardSpec spec = readBoardSpec(reader);
    if (reader.error) return SnapshotError::ReadFailed;
    auto board = Board::build(std::move(spec));
    if (!board) return SnapshotError::BadBoard;
    state.board = std::move(board.value());

    SnapshotReader fields(reader, state);
    fields.readHead();
    if (fields.invalid) return SnapshotError::Invalid;
    fields.readRest();
    if (fields.invalid) return SnapshotError::Invalid;
    if (reader.error) return SnapshotError::ReadFailed;
    if (!reader.atEnd()) return SnapshotError::Invalid;
    if (!finalChecks(state)) return SnapshotError::Invalid;
    return state;
}

bool snapshotFits(const GameState& s) {
    auto fits8 = [](std::int32_t value) { return value >= 0 && value <= 0xFF; };
    auto fits16 = [](std::int32_t value) { return value >= 0 && value <= 0xFFFF; };
    auto all16 = [&](const auto& values) {
        for (std::int32_t value : values)
            if (!fits16(value)) return false;
        return true;
    };
    auto all8 = [&](const auto& values) {
        for (std::int32_t value : values)
            if (!fits8(value)) return false;
        return true;
    };
    if (!s.board || s.players.empty() || s.players.size() > kMaxRecords) return false;
    if (s.turn > 0x7FFFFFFFu || !all16(s.bank.counts) || !fits16(s.devDeckHidden) || !fits8(s.freeRoads) ||
        !all8(s.dice) || !fits8(s.barbarianPosition) || !all16(s.progressDecksHidden) || !fits16(s.eventDeckHidden))
        return false;
    for (const PlayerState& p : s.players) {
        if (!all16(p.hand.counts) || !fits16(p.hiddenHand) || !all16(p.devCards) || !all16(p.newDevCards) ||
            !fits16(p.hiddenDevCards) || !all16(p.playedDevCards) || !fits8(p.roadsLeft) ||
            !fits8(p.settlementsLeft) || !fits8(p.citiesLeft) || !fits8(p.discardOwed) || !fits8(p.shipsLeft) ||
            !fits8(p.goldOwed) || !fits8(p.islandPoints) || !all8(p.improvements) || !all8(p.progressCards) ||
            !fits16(p.hiddenProgressCards) || !fits8(p.progressPoints) || !fits8(p.defenderPoints) ||
            !fits8(p.wallsLeft) || !all8(p.knightsLeft) || !fits8(p.progressDiscardOwed) ||
            !fits8(p.giveCardsOwed) || !fits8(p.citiesToLose))
            return false;
    }
    for (const TradeOffer& offer : s.offers)
        if (!all16(offer.give.counts) || !all16(offer.get.counts)) return false;
    auto list = [](const auto& values, std::size_t limit) { return values.size() <= limit; };
    const std::size_t edges = s.edgeOwner.size();
    if (!list(s.devDeck, kMaxDevDeck) || !list(s.offers, kMaxOffers) || !list(s.shipsBuiltThisTurn, kMaxTable) ||
        !list(s.eventDeck, kMaxCardDeck) || !list(s.eventDrawn, kMaxCardDeck))
        return false;
    for (const auto& deck : s.progressDecks)
        if (!list(deck, kMaxProgressDeck)) return false;
    if (s.vertexBuilding.size() != s.vertexOwner.size() || (!s.edgeIsShip.empty() && s.edgeIsShip.size() != edges))
        return false;
    if (s.knightLevel.size() != s.knightOwner.size() || s.knightFlags.size() != s.knightOwner.size() ||
        s.cityWall.size() != s.knightOwner.size())
        return false;
    return true;
}

}  // namespace pelmora::engine
