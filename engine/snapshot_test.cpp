// PMST snapshots: hand-written fixtures of every version, writer bytes, round trips, the reader's
// error codes and its table of malformed inputs.
#include "engine/snapshot.hpp"

#include <gtest/gtest.h>

#include "engine/action_codec.hpp"
#include "engine/config_codec.hpp"
#include "engine/hex_fixture.hpp"

namespace pelmora::engine {
namespace {

using testing::loadHexFixture;

// The game that the snapshot fixtures hold, in their current version.
GameState fixtureState() {
    // The values need not form a reachable game, since the reader does not check the rule
    // invariants. What counts is that many of them differ from the defaults, so that a field
    // dropped or read from the wrong place shows up. A change here also needs new hex fixtures and
    // perhaps new offsets further down.
    GameState s;
    s.config.players = 2;
    s.config.boardKind = BoardKind::Custom;
    s.config.hexes = {{0, 0, Terrain::Fields, 6}};
    s.config.keldar = 1;
    // Built from the same single hex as the configuration and without ports, which gives the 6
    // vertices and 6 edges that size the tables below.
    s.board = Board::build(BoardSpec{s.config.hexes, {}}).value();
    s.rng.state = 0x0123456789abcdefull;
    s.rng.inc = 0x37;
    s.phase = Phase::Main;
    s.currentPlayer = 1;
    s.turn = 7;
    s.players.assign(2, PlayerState{});
    PlayerState& p0 = s.players[0];
    p0.hand[Resource::Brick] = 1;
    p0.hand[Resource::Lumber] = 2;
    p0.hand[Resource::Grain] = 3;
    p0.hand[Resource::Coin] = 1;
    p0.devCards[0] = 1;
    p0.playedDevCards[0] = 2;
    // One below the default of 15, matching the road on edge 0; likewise settlementsLeft is one
    // below 5 for the settlement on vertex 0.
    p0.roadsLeft = 14;
    p0.settlementsLeft = 4;
    p0.homeIslands = 1;
    p0.improvements = {5, 0, 2};
    p0.progressCards[0] = 1;
    p0.wallsLeft = 2;
    p0.knightsLeft = {1, 2, 2};
    PlayerState& p1 = s.players[1];
    p1.newDevCards[1] = 1;
    p1.damagedRoad = 0;
    // Together with the hand of player 0 the stacks come to even totals: 18 + 1, 17 + 2 and 16 + 3
    // make 19, and 11 + 1 makes 12.
    s.bank = ResourceCounts{{18, 17, 19, 16, 19, 12, 12, 11}};
    // 4 is the highest card value the reader takes; MalformedInputs puts a 5 in the first place
    // and expects Invalid.
    s.devDeck = {0, 1, 4};
    s.vertexOwner.assign(6, kNoSeat);
    s.vertexBuilding.assign(6, 0);
    s.vertexOwner[0] = 0;
    s.vertexBuilding[0] = 1;
    s.edgeOwner.assign(6, kNoSeat);
    s.edgeOwner[0] = 0;
    s.edgeIsShip.assign(6, 0);
    s.devCardPlayed = 1;
    s.returnPhase = Phase::Main;
    s.dice = {3, 4};
    TradeOffer offer;
    offer.id = 5;
    offer.author = 0;
    offer.targets = 2;
    offer.give[Resource::Brick] = 1;
    offer.get[Resource::Grain] = 1;
    s.offers = {offer};
    s.offerCounter = 6;
    s.knightOwner.assign(6, kNoSeat);
    s.knightLevel.assign(6, 0);
    s.knightFlags.assign(6, 0);
    s.cityWall.assign(6, 0);
    s.knightOwner[1] = 1;
    s.knightLevel[1] = 3;
    s.knightFlags[1] = 1;
    s.barbarianPosition = 7;
    s.eventDie = 1;
    s.progressDecks = {std::vector<std::uint8_t>{21}, {}, {1, 2}};
    s.eventDeck = {5, 7};
    s.eventDrawn = {36};
    return s;
}

// What a version-2 reader leaves of fixtureState: no variants block.
GameState withoutVariants(GameState s) {
    // In effect this moves damagedRoad of player 1 from 0 to kNoIndex and empties the two event
    // lists. A variant field that fixtureState starts to set needs its reset here as well.
    for (PlayerState& p : s.players) {
        p.giveCardsTo = kNoSeat;
        p.damagedRoad = kNoIndex;
    }
    s.harborMasterHolder = kNoSeat;
    s.eventDeck.clear();
    s.eventDrawn.clear();
    s.eventDeckHidden = 0;
    return s;
}

// What a version-1 reader leaves: no commodities, no rule flags, no keldar block either.
GameState versionOne(GameState s) {
    // homeIslands and the ship stock are left alone, so a version 1 read is expected to keep them.
    // metropolis and merchantHex are not reset because fixtureState leaves them at their defaults;
    // once set there, they would need a line here.
    s = withoutVariants(std::move(s));
    s.config.keldar = 0;
    auto basic = [](ResourceCounts& counts) {
        for (std::size_t slot = kBasicResources; slot < kResourceSlots; ++slot) counts[slot] = 0;
    };
    basic(s.bank);
    for (TradeOffer& offer : s.offers) {
        basic(offer.give);
        basic(offer.get);
    }
    for (PlayerState& p : s.players) {
        // The missing counters take their defaults, not zero: wallsLeft goes from 2 to 3 and
        // knightsLeft from {1, 2, 2} to {2, 2, 2}.
        PlayerState fresh;
        basic(p.hand);
        p.improvements = fresh.improvements;
        p.progressCards = fresh.progressCards;
        p.wallsLeft = fresh.wallsLeft;
        p.knightsLeft = fresh.knightsLeft;
    }
    GameState fresh;
    s.knightOwner.clear();
    s.knightLevel.clear();
    s.knightFlags.clear();
    s.cityWall.clear();
    s.barbarianPosition = fresh.barbarianPosition;
    s.eventDie = fresh.eventDie;
    s.progressDecks = fresh.progressDecks;
    return s;
}

// The offset of the first byte where two buffers differ, or the shorter length.
std::size_t firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

TEST(Snapshot, WriterGivesTheCurrentLayout) {
    std::vector<std::uint8_t> written = writeSnapshot(fixtureState());
    std::vector<std::uint8_t> fixture = loadHexFixture("snapshot_v4.hex");
    // The sizes are compared on their own because a buffer that holds the whole fixture and then
    // more bytes also has its first difference at fixture.size().
    EXPECT_EQ(written.size(), fixture.size());
    EXPECT_EQ(firstDifference(written, fixture), fixture.size());
}

TEST(Snapshot, ReadsEveryVersionFromFixtures) {
    struct Case {
        const char* fixture;
        GameState expected;
    };
    // Versions 3 and 4 must give the same state for this game; the older two lose the blocks that
    // their helper resets.
    const Case cases[] = {
        {"snapshot_v4.hex", fixtureState()},
        {"snapshot_v3.hex", fixtureState()},
        {"snapshot_v2.hex", withoutVariants(fixtureState())},
        {"snapshot_v1.hex", versionOne(fixtureState())},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = loadHexFixture(c.fixture);
        auto state = readSnapshot(bytes);
        // A failed ASSERT_TRUE leaves the test, so the dereferences below always have a value. The
        // message, with its call of error(), is evaluated only on failure.
        ASSERT_TRUE(state.hasValue()) << c.fixture << ": error " << static_cast<int>(state.error());
        EXPECT_TRUE(*state == c.expected) << c.fixture;
        EXPECT_EQ(writeSnapshot(*state), writeSnapshot(c.expected)) << c.fixture;
    }
    // versionOne takes its values from a fresh PlayerState, so a wrong default there would pass
    // the loop above. The literals here catch it.
    auto v1 = readSnapshot(loadHexFixture("snapshot_v1.hex"));
    ASSERT_TRUE(v1.hasValue());
    EXPECT_EQ(v1->players[0].wallsLeft, 3);
    EXPECT_EQ(v1->players[0].knightsLeft, (std::array<std::int32_t, 3>{2, 2, 2}));
    EXPECT_EQ(v1->metropolis, (std::array<std::uint16_t, 3>{kNoIndex, kNoIndex, kNoIndex}));
    EXPECT_TRUE(v1->knightOwner.empty());
    EXPECT_EQ(v1->turn, 7u);         // bit 31 cleared
    EXPECT_EQ(v1->rng.inc, 0x37u);   // bit 0 set
}

TEST(Snapshot, RoundTripKeepsBytesAndDigest) {
    // The fields changed below are mostly ones that fixtureState leaves at their defaults, such as
    // hiddenHand and numberOverride, so the round trip covers them with real values.
    GameState state = fixtureState();
    state.isView = 1;
    state.viewer = 0;
    state.rng = Pcg32(0, 0);
    state.players[1].hiddenHand = 3;
    state.devDeckHidden = 2;
    state.pirateHex = kNoIndex;
    state.harborMasterHolder = 1;
    state.numberOverride = {8};
    // Vertex 0 carries the metropolis of the first track, a city (building 2) and a wall together;
    // the other two tracks have no metropolis.
    state.metropolis = {0, kNoIndex, kNoIndex};
    state.vertexBuilding[0] = 2;
    state.cityWall[0] = 1;
    std::vector<std::uint8_t> bytes = writeSnapshot(state);
    auto back = readSnapshot(bytes);
    ASSERT_TRUE(back.hasValue()) << static_cast<int>(back.error());
    EXPECT_TRUE(*back == state);
    EXPECT_EQ(writeSnapshot(*back), bytes);
    EXPECT_EQ(snapshotDigest(*back), snapshotDigest(state));
    // The digest is taken over the written bytes, so a change of the layout changes it even for an
    // equal state.
    EXPECT_EQ(snapshotDigest(state), fnv1a64(bytes.data(), bytes.size()));
    EXPECT_TRUE(snapshotFits(state));
}

TEST(Snapshot, Fnv1aReferenceValues) {
    // With size 0 no byte is read, so a null pointer is allowed and the offset basis comes back
    // unchanged.
    EXPECT_EQ(fnv1a64(nullptr, 0), 0xcbf29ce484222325ull);
    const std::uint8_t a[] = {'a'};
    EXPECT_EQ(fnv1a64(a, 1), 0xaf63dc4c8601ec8cull);
    const std::uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    EXPECT_EQ(fnv1a64(foobar, 6), 0x85944171f73967e8ull);
}

// Offsets into snapshot_v4.hex.
constexpr std::size_t kHeader = 8;
// The 10 is the one hex of the fixture; a second hex would move each offset after it.
constexpr std::size_t kConfig = 14 + 10;
// The hex starts 4 bytes in, after its count, and its terrain byte lies 8 bytes further, behind
// the two coordinates.
constexpr std::size_t kSpec = 8 + 10;
constexpr std::size_t kBase = kHeader + kConfig + kSpec;  // rng state
// 16 bytes of generator, then five single bytes (isView at 16, phase at 18, current player at 19),
// the turn and the set-up vertex: 50 + 27 = 77.
constexpr std::size_t kRecords = kBase + 16 + 5 + 4 + 2;  // the record count
constexpr std::size_t kPlayers = kRecords + 1;
constexpr std::size_t kBank = kPlayers + 2 * 54;
constexpr std::size_t kDevDeck = kBank + 16;
// The list's 4-byte count, its three cards at one byte each, then 2 bytes more: 202 + 9 = 211.
constexpr std::size_t kVertexCount = kDevDeck + 4 + 3 + 2;
// Each of the 6 vertices takes an owner byte and then a building byte, so vertex 1 starts at
// kVertexCount + 6.
constexpr std::size_t kEdgeCount = kVertexCount + 4 + 12;
constexpr std::size_t kEdges = kEdgeCount + 4;
constexpr std::size_t kRobber = kEdges + 6;
constexpr std::size_t kOffers = kRobber + 2 + 2 + 1 + 1 + 1 + 1 + 2;
// The 53 is the single open offer, whose author byte follows its 4-byte id.
constexpr std::size_t kSea = kOffers + 4 + 53 + 4 + 1;
constexpr std::size_t kPirate = kSea + 2 * 11 + 6;
constexpr std::size_t kKeldar = kPirate + 2 + 1 + 4;
constexpr std::size_t kKnights = kKeldar + 2 * 40;
// A vertex takes 4 bytes, owner first and level second. The knight on vertex 1 therefore starts at
// kKnights + 4 + 4.
constexpr std::size_t kMetropolis = kKnights + 4 + 6 * 4;
constexpr std::size_t kBarbarians = kMetropolis + 6 + 4;

// Guards the constants above: an offset that slipped could still make MalformedInputs fail to
// read, but for the wrong field. The bytes checked are recognisable, such as the 15 ships left of
// player 0 at kSea.
TEST(Snapshot, FixtureOffsetsMatchTheLayout) {
    std::vector<std::uint8_t> bytes = loadHexFixture("snapshot_v4.hex");
    EXPECT_EQ(bytes[kRecords], 2);
    EXPECT_EQ(bytes[kVertexCount], 6);
    EXPECT_EQ(bytes[kEdgeCount], 6);
    EXPECT_EQ(bytes[kOffers], 1);
    EXPECT_EQ(bytes[kSea], 15);
    EXPECT_EQ(bytes[kPirate], 0xff);
    EXPECT_EQ(bytes[kKeldar], 5);
    EXPECT_EQ(bytes[kKnights], 6);
    EXPECT_EQ(bytes[kBarbarians], 7);
}

TEST(Snapshot, MalformedInputs) {
    const std::vector<std::uint8_t> valid = loadHexFixture("snapshot_v4.hex");
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
        SnapshotError expected;
    };
    // Similar mistakes give different codes depending on the field: isView 2 and phase 18 are
    // Invalid, while robberActive 2 and event die 5 are ReadFailed. Counts are tried one past
    // their limit, such as 65 offers or 7 vertices on a board of 6.
    const Case cases[] = {
        {"magic", 0, 'X', SnapshotError::BadMagic},
        {"version 0", 4, 0, SnapshotError::BadVersion},
        {"version 5", 4, 5, SnapshotError::BadVersion},
        {"board kind 6", kHeader + 3, 6, SnapshotError::ReadFailed},
        {"terrain 8 in the board", kHeader + kConfig + 4 + 8, 8, SnapshotError::ReadFailed},
        {"board without land", kHeader + kConfig + 4 + 8, 0x06, SnapshotError::BadBoard},
        {"isView 2", kBase + 16, 2, SnapshotError::Invalid},
        {"phase 18", kBase + 18, 18, SnapshotError::Invalid},
        {"no player records", kRecords, 0, SnapshotError::Invalid},
        {"9 player records", kRecords, 9, SnapshotError::Invalid},
        {"development deck of 201", kDevDeck, 201, SnapshotError::Invalid},
        {"development card 5", kDevDeck + 4, 5, SnapshotError::Invalid},
        {"vertex count one past the board", kVertexCount, 7, SnapshotError::Invalid},
        {"building 3", kVertexCount + 5, 3, SnapshotError::Invalid},
        {"edge count one past the board", kEdgeCount, 7, SnapshotError::Invalid},
        {"building without owner", kVertexCount + 4, 0xff, SnapshotError::Invalid},
        {"owner without building", kVertexCount + 6, 1, SnapshotError::Invalid},
        {"edge owner 2", kEdges + 1, 2, SnapshotError::Invalid},
        {"robber off the board", kRobber, 1, SnapshotError::Invalid},
        // A flag set before the pirate hex makes it read as 0, a land hex here: Invalid.
        {"devCardPlayed 2", kRobber + 4, 2, SnapshotError::Invalid},
        {"return phase 18", kRobber + 6, 18, SnapshotError::Invalid},
        {"special build seat 2", kRobber + 7, 2, SnapshotError::Invalid},
        {"65 offers", kOffers, 65, SnapshotError::Invalid},
        {"shipMovedThisTurn 2", kPirate + 2, 2, SnapshotError::ReadFailed},
        {"robberActive 2", kBarbarians + 1, 2, SnapshotError::ReadFailed},
        {"offer by no seat", kOffers + 4 + 4, 0xff, SnapshotError::Invalid},
        {"current player 2", kBase + 19, 2, SnapshotError::Invalid},
        {"pirate on land", kPirate, 0, SnapshotError::Invalid},
        {"knight table of 5", kKnights, 5, SnapshotError::Invalid},
        {"knight owner 2", kKnights + 4 + 4, 2, SnapshotError::Invalid},
        {"metropolis vertex 6", kMetropolis, 6, SnapshotError::Invalid},
        {"event die 5", kBarbarians + 2, 5, SnapshotError::ReadFailed},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = valid;
        // at() throws for an offset beyond the buffer, so a wrong constant fails the test instead
        // of writing outside it.
        bytes.at(c.offset) = c.value;
        if (std::string(c.name) == "board without land") bytes.at(kHeader + kConfig + 4 + 8) = 6;
        auto state = readSnapshot(bytes);
        ASSERT_FALSE(state.hasValue()) << c.name;
        EXPECT_EQ(state.error(), c.expected) << c.name;
    }

    std::vector<std::uint8_t> appended = valid;
    appended.push_back(0);
    EXPECT_EQ(readSnapshot(appended).error(), SnapshotError::Invalid);
    std::vector<std::uint8_t> cut(valid.begin(), valid.end() - 1);
    EXPECT_EQ(readSnapshot(cut).error(), SnapshotError::ReadFailed);
    // Three bytes cannot hold the 4-byte magic, and seven cut the version that follows it, so
    // short input is reported as the field it breaks off in.
    EXPECT_EQ(readSnapshot(valid.data(), 3).error(), SnapshotError::BadMagic);
    EXPECT_EQ(readSnapshot(valid.data(), 7).error(), SnapshotError::BadVersion);
    // No prefix is accepted, and none reads out of bounds (the sanitizer build runs this).
    for (std::size_t size = 0; size < valid.size(); ++size) EXPECT_FALSE(readSnapshot(valid.data(), size).hasValue());
}

TEST(Snapshot, ReaderLimitsValuesWithoutError) {
    // Three values above their range are lowered to its top instead of refused: 7 to 5, 9 to 3 and
    // 12 to 7. Such input does not write back to the same bytes.
    std::vector<std::uint8_t> bytes = loadHexFixture("snapshot_v4.hex");
    bytes[kKeldar] = 7;              // improvement level
    bytes[kKnights + 4 + 4 + 1] = 9;  // knight level
    bytes[kBarbarians] = 12;
    auto state = readSnapshot(bytes);
    ASSERT_TRUE(state.hasValue()) << static_cast<int>(state.error());
    EXPECT_EQ(state->players[0].improvements[0], 5);
    EXPECT_EQ(state->knightLevel[1], 3);
    EXPECT_EQ(state->barbarianPosition, 7);
}

TEST(Snapshot, SevenRecordsWithSevenPlayersAreRead) {
    GameState state = fixtureState();
    state.config.players = 7;
    // One record more than kMaxPlayers, so the reader must not take that constant as its limit; 9
    // records are refused.
    state.players.resize(7);
    auto back = readSnapshot(writeSnapshot(state));
    ASSERT_TRUE(back.hasValue());
    EXPECT_EQ(back->players.size(), 7u);
}

TEST(Snapshot, EmptyOptionalTablesAreAccepted) {
    GameState state = fixtureState();
    // The four tables share one count on the wire, so they are emptied together. A count of 0 is
    // accepted even with keldar on, whereas 5 for 6 vertices is Invalid.
    state.knightOwner.clear();
    state.knightLevel.clear();
    state.knightFlags.clear();
    state.cityWall.clear();
    state.numberOverride.clear();
    auto back = readSnapshot(writeSnapshot(state));
    ASSERT_TRUE(back.hasValue());
    EXPECT_TRUE(*back == state);
}

TEST(Snapshot, StatesThatCannotBeWrittenFaithfullyAreReported) {
    GameState state = fixtureState();
    // Without this check, a false result in the cases below could come from the unchanged state
    // and prove nothing.
    ASSERT_TRUE(snapshotFits(state));
    struct Case {
        const char* name;
        void (*change)(GameState&);
    };
    // The low bits would read back as another value: 65536 as 0 in 16 bits, -1 as 65535, 300 as 44
    // in 8 bits. 38 event cards are one more than the 36 and the new-year card.
    const Case cases[] = {
        {"hand of 65536", [](GameState& s) { s.players[0].hand[Resource::Ore] = 65536; }},
        {"negative bank", [](GameState& s) { s.bank[Resource::Wool] = -1; }},
        {"256 roads left", [](GameState& s) { s.players[1].roadsLeft = 256; }},
        {"turn 2^31", [](GameState& s) { s.turn = 0x80000000u; }},
        {"free roads 300", [](GameState& s) { s.freeRoads = 300; }},
        {"65 offers", [](GameState& s) { s.offers.resize(65); }},
        {"38 event cards", [](GameState& s) { s.eventDeck.resize(38); }},
    };
    for (const Case& c : cases) {
        GameState changed = state;
        c.change(changed);
        EXPECT_FALSE(snapshotFits(changed)) << c.name;
    }
}

}  // namespace
}  // namespace pelmora::engine
