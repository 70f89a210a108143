// PMST snapshot writer, reader and digest, one field list that both walk. The reader has two regimes: up
// to the edge count every failure is Invalid at once; from the first edge owner on, the sticky flag of the
// ByteReader governs and the reading goes on to the end of the version's last block (ReadFailed), except
// for the fields whose range test ends the reading with Invalid.
#include "engine/snapshot.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "engine/action_codec.hpp"
#include "engine/bytes_walk.hpp"
#include "engine/config_codec.hpp"

namespace pelmora::engine {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'P', 'M', 'S', 'T'};
// The limits below bound the counts in the walk. snapshotFits tests a state against the same
// constants, so a change here moves both sides together.
constexpr std::uint32_t kMaxRecords = 8;
constexpr std::uint32_t kMaxDevDeck = 200;
constexpr std::uint32_t kMaxTable = 20000;
constexpr std::uint32_t kMaxOffers = 64;
constexpr std::uint32_t kMaxProgressDeck = 200;
constexpr std::uint32_t kMaxCardDeck = kEventCards + 1;  // with the new-year card
// Bounds both phase and returnPhase.
constexpr std::uint8_t kMaxPhase = 17;
// Codes start at 0, so the highest one is the number of kinds less one.
constexpr std::uint8_t kMaxDevCardCode = kDevCardKinds - 1;
constexpr std::uint8_t kMaxProgressCardCode = kProgressCardKinds - 1;
constexpr std::uint8_t kMaxCardDeckCode = kNewYearCard;

// The writer's side of the walk: the current layout, and nothing is ever refused.
class SnapshotWriter : public FieldWriter {
public:
    // The version is fixed here, so the version tests in walkRest choose the same blocks on every
    // write.
    explicit SnapshotWriter(ByteWriter& writer) : FieldWriter(writer, kSnapshotVersion) {}

    // Always false, so the early returns of the shared walk are never taken when writing.
    bool invalid() const { return false; }
    template <class Valid>
    bool require(Valid) { return true; }
    // Adjustments belong to reading. The writer puts the stored value as it is, and its state is
    // const anyway.
    template <class T, class Adjust>
    void onRead(const T&, Adjust) {}
};

// The reader's side: a failed `require` ends the reading at once with Invalid; the sticky flag of the
// ByteReader gives ReadFailed at the end.
class SnapshotReader : public FieldReader {
public:
    using FieldReader::FieldReader;

    bool invalid() const { return invalid_; }
    // Sticky: after one failed test every later call returns false, even if its own test passes. A
    // caller may therefore ignore the result where nothing else in the block depends on it.
    template <class Valid>
    bool require(Valid valid) {
        if (!valid()) invalid_ = true;
        return !invalid_;
    }
    // A value read as it is kept, for fields whose reading bounds them without error.
    template <class T, class Adjust>
    void onRead(T& value, Adjust adjust) { value = static_cast<T>(adjust(value)); }

private:
    bool invalid_ = false;
};

std::uint32_t size32(const auto& table) { return static_cast<std::uint32_t>(table.size()); }

// Builds a clamp for onRead and cell: with a maximum of 5, a 9 is kept as 5 and a 3 stays 3. A
// clamped field never makes the reading fail, unlike one tested by require.
auto atMost(std::uint8_t max) {
    return [max](auto value) { return std::min<std::uint32_t>(static_cast<std::uint32_t>(value), max); };
}

// True for an empty table, so an empty deck passes.
bool allAtMost(std::span<const std::uint8_t> table, std::uint8_t max) {
    return std::all_of(table.begin(), table.end(), [max](std::uint8_t value) { return value <= max; });
}

// One byte of row `row` of a table listed row by row with others. The writer takes 0 past the table's end,
// so that an inconsistent state is still written at the layout's length; the reader appends the byte as
// `adjust` keeps it.
template <class Io, class Table, class Adjust>
void cell(Io& io, Table& table, std::size_t row, Adjust adjust) {
    // The reader does not use row: the byte lands in the right place only because the table starts
    // empty and the rows come in order.
    if constexpr (Io::kReading) {
        std::uint8_t byte = 0;
        io.u8(byte);
        table.push_back(static_cast<std::uint8_t>(adjust(byte)));
    } else {
        io.u8(row < table.size() ? table[row] : std::uint8_t{0});
    }
}

template <class Io, class Table>
void cell(Io& io, Table& table, std::size_t row) {
    cell(io, table, row, [](std::uint8_t byte) { return byte; });
}

// A yes/no cell: 1 for any non-zero byte, in both directions.
template <class Io, class Table>
void flagCell(Io& io, Table& table, std::size_t row) {
    // The writer's side of cell does not apply adjust, so the 0-or-1 rule has to be written out
    // separately for writing.
    if constexpr (Io::kReading) {
        cell(io, table, row, [](std::uint8_t byte) { return byte != 0 ? 1 : 0; });
    } else {
        io.u8(row < table.size() && table[row] != 0 ? 1 : 0);
    }
}

// u32 count, then one byte per card; a card above maxCode sets the sticky flag.
template <class Io, class Deck>
void cardList(Io& io, Deck& deck, std::uint32_t maxCount, std::uint8_t maxCode) {
    // When writing, this is the count that goes out; when reading, io.count replaces it before raw
    // takes that many bytes.
    std::uint32_t count = size32(deck);
    io.count(count, maxCount);
    io.raw(deck, count);
    if constexpr (Io::kReading) io.check(allAtMost(deck, maxCode));
}

// A player's fields are not contiguous: this part is walked for all players in the head, and the
// sea, Keldar and variants blocks each go over the players again. There is no require here;
// walkHead tests the reader's flag after the loop.
template <class Io, WalkedAs<PlayerState> P>
void walkPlayerBase(Io& io, P& p) {
    walkResourceCounts(io, p.hand);
    io.u16(p.hiddenHand);
    io.u16s(p.devCards, p.devCards.size());
    io.u16s(p.newDevCards, p.newDevCards.size());
    io.u16(p.hiddenDevCards);
    io.u16s(p.playedDevCards, p.playedDevCards.size());
    io.u8(p.roadsLeft);
    io.u8(p.settlementsLeft);
    io.u8(p.citiesLeft);
    io.u8(p.discardOwed);
}

template <class Io, WalkedAs<PlayerState> P>
void walkPlayerSea(Io& io, P& p) {
    io.u8(p.shipsLeft);
    io.u8(p.goldOwed);
    io.u32(p.homeIslands);
    io.u32(p.bonusIslands);
    io.u8(p.islandPoints);
}

template <class Io, WalkedAs<PlayerState> P>
void walkPlayerKeldar(Io& io, P& p) {
    for (auto& level : p.improvements) {
        io.u8(level);
        // An improvement level above 5 is lowered to 5 instead of being refused.
        io.onRead(level, atMost(5));
    }
    for (auto& count : p.progressCards) io.u8(count);
    io.u16(p.hiddenProgressCards);
    io.u8(p.progressPoints);
    io.u8(p.defenderPoints);
    io.u8(p.wallsLeft);
    for (auto& count : p.knightsLeft) io.u8(count);
    io.u8(p.progressDiscardOwed);
    io.u8(p.giveCardsOwed);
    io.u8(p.citiesToLose);
    io.flag(p.defenderRewardOwed);
}

// ---- the field list of a snapshot after its configuration and board ----
// Io is SnapshotWriter (with a const state) or SnapshotReader.

// The base block up to the edge count, which it gives back: here any failure is Invalid.
template <class Io, WalkedAs<GameState> S>
void walkHead(Io& io, S& s, std::uint32_t& edges) {
    io.u64(s.rng.state);
    io.u64(s.rng.inc);
    // The increment kept is always odd: a 6 read becomes 7, and a 7 stays as it is.
    io.onRead(s.rng.inc, [](std::uint64_t inc) { return inc | 1u; });
    io.flag(s.isView);
    io.u8(s.viewer);
    io.code(s.phase, kMaxPhase);
    io.u8(s.currentPlayer);
    io.u8(s.firstPlayer);
    io.u32(s.turn);
    // Drops the top bit, so 0x80000005 would be kept as 5. This is why snapshotFits refuses a turn
    // above 0x7FFFFFFF.
    io.onRead(s.turn, [](std::uint32_t turn) { return turn & 0x7FFFFFFFu; });
    io.u16(s.setupVertex);
    std::uint8_t records = static_cast<std::uint8_t>(s.players.size());
    io.u8(records);
    // The count must be tested before the players are created from it: 0 or 9 records end the
    // reading here.
    if (!io.require([&] { return !io.failed() && records >= 1 && records <= kMaxRecords; })) return;
    if constexpr (Io::kReading) s.players.assign(records, PlayerState{});
    for (auto& p : s.players) walkPlayerBase(io, p);
    walkResourceCounts(io, s.bank);
    std::uint32_t deck = size32(s.devDeck);
    io.count(deck, kMaxDevDeck);
    io.raw(s.devDeck, deck);
    // The failed test also covers the player records and the bank, which have been read since the
    // last require.
    if (!io.require([&] { return !io.failed() && allAtMost(s.devDeck, kMaxDevCardCode); })) return;
    io.u16(s.devDeckHidden);

    std::uint32_t vertices = size32(s.vertexOwner);
    io.count(vertices, kMaxTable);
    // The table must match the board, which is why the board is read and built before this walk
    // starts. Later code can then use a vertex number for both.
    if (!io.require([&] { return !io.failed() && vertices == s.board->vertexCount(); })) return;
    if constexpr (Io::kReading) {
        s.vertexOwner.reserve(vertices);
        s.vertexBuilding.reserve(vertices);
    }
    // Owner and building alternate, vertex by vertex: owner 0, building 0, owner 1, building 1.
    // Splitting this into two loops would change the layout.
    for (std::uint32_t v = 0; v < vertices && !io.failed(); ++v) {
        cell(io, s.vertexOwner, v);
        cell(io, s.vertexBuilding, v);
    }
    if (!io.require([&] { return !io.failed() && allAtMost(s.vertexBuilding, 2); })) return;

    // Handed back because the later blocks need it: walkRest reads this many owners, the sea block
    // this many ship flags, and road and ship indexes are tested against it.
    edges = size32(s.edgeOwner);
    io.count(edges, kMaxTable);
    io.require([&] { return !io.failed() && edges == s.board->edgeCount(); });
}

template <class Io, WalkedAs<GameState> S>
void walkSeaBlock(Io& io, S& s, std::uint32_t edges) {
    for (auto& p : s.players) walkPlayerSea(io, p);
    // The ship flags have no count of their own: exactly one byte per edge owner.
    for (std::uint32_t e = 0; e < edges && !io.failed(); ++e) flagCell(io, s.edgeIsShip, e);
    io.u16(s.pirateHex);
    // Either no pirate or a hex of sea. The index test comes first, so hexes is not read out of
    // range.
    if (!io.require([&] {
            return s.pirateHex == kNoIndex ||
                   (s.pirateHex < s.board->hexCount() && s.board->hexes[s.pirateHex].terrain == Terrain::Sea);
        }))
        return;
    io.flag(s.shipMovedThisTurn);
    io.list(s.shipsBuiltThisTurn, kMaxTable, [&](auto& edge) {
        io.u16(edge);
        // Once the sticky flag is set the value is no longer judged, so input that ends inside
        // this list gives ReadFailed and not Invalid.
        io.require([&] { return io.failed() || edge < edges; });
    });
}

template <class Io, WalkedAs<GameState> S>
void walkKeldarBlock(Io& io, S& s) {
    const std::size_t vertices = s.board->vertexCount();
    for (auto& p : s.players) walkPlayerKeldar(io, p);
    // One count serves four tables: knight owner, level, flags and city wall. It is 0 or the
    // board's vertex count, with four bytes per vertex, so 10 vertices would take 40 bytes.
    std::uint32_t knights = size32(s.knightOwner);
    io.count(knights, kMaxTable);
    if (!io.require([&] { return knights == 0 || knights == vertices; })) return;
    for (std::uint32_t v = 0; v < knights && !io.failed(); ++v) {
        cell(io, s.knightOwner, v);
        // Levels above 3 are lowered to 3, as for the displaced knight below.
        cell(io, s.knightLevel, v, atMost(3));
        cell(io, s.knightFlags, v);
        cell(io, s.cityWall, v, [](std::uint8_t wall) { return wall != 0 ? 1 : 0; });
    }
    for (auto& vertex : s.metropolis) {
        io.u16(vertex);
        // Each metropolis is a vertex of the board or kNoIndex; other values end the reading.
        if (!io.require([&] { return vertex == kNoIndex || vertex < vertices; })) return;
    }
    std::uint32_t overrides = size32(s.numberOverride);
    io.count(overrides, kMaxTable);
    // Overrides are absent altogether or given for every hex; a partial table is refused.
    if (!io.require([&] { return overrides == 0 || overrides == s.board->hexCount(); })) return;
    io.raw(s.numberOverride, overrides);
    io.u8(s.barbarianPosition);
    io.onRead(s.barbarianPosition, atMost(7));
    io.flag(s.robberActive);
    io.u8(s.eventDie, 4);
    // Each deck carries its own count. A card code out of range sets the reader's flag, so it ends
    // as ReadFailed, while a bad index in this block ends as Invalid.
    for (auto& deck : s.progressDecks) cardList(io, deck, kMaxProgressDeck, kMaxProgressCardCode);
    io.u16s(s.progressDecksHidden, s.progressDecksHidden.size());
    io.u16(s.merchantHex);
    if (!io.require([&] { return s.merchantHex == kNoIndex || s.merchantHex < s.board->hexCount(); })) return;
    // Seat numbers in this block are not tested here; finalChecks does that once everything has
    // been read.
    io.u8(s.merchantOwner);
    io.flag(s.improvementDiscount);
    io.u8(s.fleetResource);
    io.flag(s.robberPending);
    io.u8(s.pendingSeat);
    io.code(s.pendingCard, kMaxProgressCardCode);
    io.flag(s.giveCommoditiesOnly);
    io.u32(s.harborDoneMask);
    io.u8(s.displacedKnightOwner);
    io.u8(s.displacedKnightLevel);
    io.onRead(s.displacedKnightLevel, atMost(3));
    io.flag(s.displacedKnightFlags);
    io.u16(s.displacedKnightVertex);
    // The result can be ignored because this is the last field and walkRest asks invalid() right
    // after the block.
    io.require([&] { return s.displacedKnightVertex == kNoIndex || s.displacedKnightVertex < vertices; });
}

template <class Io, WalkedAs<GameState> S>
void walkVariantsBlock(Io& io, S& s, std::uint32_t edges) {
    for (auto& p : s.players) {
        io.u8(p.giveCardsTo);
        io.u16(p.damagedRoad);
        // Compared with the edge count found in the head, so a damaged road is an edge of this
        // board or kNoIndex.
        if (!io.require([&] { return p.damagedRoad == kNoIndex || p.damagedRoad < edges; })) return;
    }
    io.u8(s.harborMasterHolder);
    cardList(io, s.eventDeck, kMaxCardDeck, kMaxCardDeckCode);
    io.u16(s.eventDeckHidden);
    cardList(io, s.eventDrawn, kMaxCardDeck, kMaxCardDeckCode);
}

// From the first edge owner on: the rest of the base block, then the blocks of the version.
template <class Io, WalkedAs<GameState> S>
void walkRest(Io& io, S& s, std::uint32_t edges) {
    const std::size_t n = s.players.size();
    // Raw bytes with no count in front: the count was the last field of walkHead.
    io.raw(s.edgeOwner, edges);
    io.u16(s.robberHex);
    io.u8(s.longestRoadHolder);
    io.u8(s.largestArmyHolder);
    io.flag(s.devCardPlayed);
    io.u8(s.freeRoads);
    io.code(s.returnPhase, kMaxPhase);
    io.u8(s.specialBuildSeat);
    // Tested on the spot, unlike most other seats, which wait for finalChecks.
    if (!io.require([&] { return s.specialBuildSeat == kNoSeat || s.specialBuildSeat < n; })) return;
    for (auto& die : s.dice) io.u8(die);
    io.list(s.offers, kMaxOffers, [&io](auto& offer) { walkTradeOffer(io, offer); });
    io.u32(s.offerCounter);
    io.u8(s.winner);

    walkSeaBlock(io, s, edges);
    if (io.invalid()) return;
    // Version 1 ends after the sea block, version 2 adds the Keldar block, and version 3 and later
    // add the variants block too. Fields of a block that is not read keep the defaults of
    // GameState, and finalChecks still judges them.
    if (io.version() != 1) walkKeldarBlock(io, s);
    if (io.invalid()) return;
    if (io.version() >= 3) walkVariantsBlock(io, s, edges);
}

}  // namespace

// FNV-1a over the bytes: XOR first, then multiply, with the product wrapping at 64 bits. Swapping
// the two steps gives another hash and changes every digest. For size 0 the starting value is
// returned and data is not read.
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
    // The board goes before the head because the reader checks the head's vertex and edge counts
    // against it.
    writeBoardSpec(w, s.board.get());
    SnapshotWriter io(w);
    std::uint32_t edges = 0;
    walkHead(io, s, edges);
    walkRest(io, s, edges);
    return w.take();
}

// Equal digests speak only for what writeSnapshot puts out; a difference that the layout cannot
// hold does not show. Callers that need more also ask snapshotFits.
std::uint64_t snapshotDigest(const GameState& state) {
    std::vector<std::uint8_t> bytes = writeSnapshot(state);
    return fnv1a64(bytes.data(), bytes.size());
}

namespace {

bool seatOrNone(std::uint8_t seat, std::size_t n) { return seat == kNoSeat || seat < n; }

// Rules that link fields read at different places, so they can only be tested on a complete state.
// Seats must be below the player count, and most may also be kNoSeat.
bool finalChecks(const GameState& s) {
    const std::size_t n = s.players.size();
    if (static_cast<std::int64_t>(n) != s.config.players) return false;
    // These two must be real seats: kNoSeat is not accepted for them.
    if (s.currentPlayer >= n || s.firstPlayer >= n) return false;
    if (!seatOrNone(s.viewer, n) || !seatOrNone(s.winner, n) || !seatOrNone(s.longestRoadHolder, n) ||
        !seatOrNone(s.largestArmyHolder, n))
        return false;
    // The robber must stand on a hex; there is no kNoIndex case as there is for the pirate.
    if (s.robberHex >= s.board->hexCount()) return false;
    if (s.setupVertex != kNoIndex && s.setupVertex >= s.board->vertexCount()) return false;
    for (std::size_t v = 0; v < s.vertexOwner.size(); ++v) {
        if (!seatOrNone(s.vertexOwner[v], n)) return false;
        // Owner and building go together in both directions. Owner 2 with building 0 compares
        // false with true and is refused, and so is building 1 with kNoSeat.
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
    // The size is tested first so that the comparison cannot read past the end of the data.
    if (size < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), data)) return SnapshotError::BadMagic;
    ByteReader reader(data, size);
    reader.pos = kMagic.size();
    std::uint32_t version = reader.readU32();
    // Input that ends inside the version number is reported as BadVersion, not ReadFailed.
    if (reader.error || version < 1 || version > kSnapshotVersion) return SnapshotError::BadVersion;
    reader.version = version;

    GameState state;
    state.config = readConfig(reader);
    BoardSpec spec = readBoardSpec(reader);
    // Tested before the build, so a board is never built from a description that was cut short.
    if (reader.error) return SnapshotError::ReadFailed;
    auto board = Board::build(std::move(spec));
    if (!board) return SnapshotError::BadBoard;
    state.board = std::move(board.value());

    SnapshotReader io(reader);
    std::uint32_t edges = 0;
    walkHead(io, state, edges);
    // The rest must not be read after a failed head: it relies on the edge count and the player
    // list having been checked.
    if (io.invalid()) return SnapshotError::Invalid;
    walkRest(io, state, edges);
    // Asked before the reader's flag, so Invalid wins when both are set.
    if (io.invalid()) return SnapshotError::Invalid;
    if (reader.error) return SnapshotError::ReadFailed;
    // Extra bytes after the last block of the version are refused.
    if (!reader.atEnd()) return SnapshotError::Invalid;
    if (!finalChecks(state)) return SnapshotError::Invalid;
    return state;
}

// Tells whether the state survives the narrowing to its wire widths, which the writer does without
// complaint. A count of 255 fits one byte; 256 and -1 do not.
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
    // The board and player list come first: a state without either cannot be a snapshot that
    // readSnapshot accepts.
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
    // The writer fills a short table with zeros and leaves out surplus rows, so unequal lengths
    // would be hidden in the bytes. An empty ship table is allowed: it is written as one zero per
    // edge.
    if (s.vertexBuilding.size() != s.vertexOwner.size() || (!s.edgeIsShip.empty() && s.edgeIsShip.size() != edges))
        return false;
    // The four tables share the count of knightOwner, so the other three must have its length.
    if (s.knightLevel.size() != s.knightOwner.size() || s.knightFlags.size() != s.knightOwner.size() ||
        s.cityWall.size() != s.knightOwner.size())
        return false;
    return true;
}

}  // namespace pelmora::engine
