// Action and resource-count codec: the documented encodings, the version-1 count layout, a round trip
// of every alternative, and the malformed inputs the reader must flag.
#include "engine/action_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/hex_fixture.hpp"

namespace pelmora::engine {
namespace {

using testing::bytesFromHex;

// Goes through writeAction, so the result has the current layout even when the action was read
// from a version 1 buffer.
std::vector<std::uint8_t> encode(const Action& action) {
    ByteWriter writer;
    writeAction(writer, action);
    return writer.take();
}

// Fills slots from the first one on and leaves the rest as a default ResourceCounts has them. The
// slot is not checked here, so a list must hold no more than kResourceSlots values.
ResourceCounts counts(std::initializer_list<std::int32_t> values) {
    ResourceCounts result;
    std::size_t slot = 0;
    for (std::int32_t value : values) result[slot++] = value;
    return result;
}

// One action of every alternative, in index order, with every field away from its default.
std::vector<Action> sampleActions() {
    using namespace action;
    // 65535 is the largest count that survives a u16, and 300 in the second set needs both of its
    // bytes. The two sets differ, so give and get swapped in a trade would fail the round trip.
    ResourceCounts a = counts({1, 2, 3, 4, 5, 6, 7, 65535});
    ResourceCounts b = counts({0, 9, 0, 300, 0, 0, 2, 0});
    return {
        Action(1, RollDice{}),
        Action(2, BuildSettlement{513}),
        Action(3, BuildRoad{0xFFFF}),
        Action(4, BuildCity{77}),
        Action(5, BuyDevelopmentCard{}),
        Action(0, PlayKnight{}),
        Action(1, PlayRoadBuilding{}),
        Action(2, PlayYearOfPlenty{Resource::Ore, Resource::Lumber}),
        Action(3, PlayMonopoly{Resource::Grain}),
        Action(4, Discard{a}),
        Action(5, MoveRobber{60000, 255}),
        Action(0, BankTrade{a, b}),
        Action(1, ProposeTrade{a, b, 0x2A}),
        Action(2, CounterOffer{0x01020304, b, a}),
        Action(3, AcceptOffer{7}),
        Action(4, DeclineOffer{0xFFFFFFFF}),
        Action(5, ConfirmTrade{9, 3}),
        Action(0, WithdrawOffer{12}),
        Action(1, EndTurn{}),
        Action(2, BuildShip{41}),
        Action(3, MoveShip{1, 2}),
        Action(4, ChooseGold{b}),
        Action(5, BuildKnight{3}),
        Action(0, ActivateKnight{4}),
        Action(1, PromoteKnight{5}),
        Action(2, MoveKnight{6, 7}),
        Action(3, ChaseRobber{8}),
        Action(4, BuildCityWall{9}),
        Action(5, ImproveCity{Track::Science, 0xFFFF}),
        Action(0, PlayProgressCard{ProgressCard::TradeMonopoly, 4, Resource::Coin, 10, 11, 12, 13, 14, 5, 6}),
        Action(1, ChooseVertex{15}),
        Action(2, ChooseCards{a}),
        Action(3, ChooseProgressCard{ProgressCard::Alchemist}),
        Action(4, ChooseProgressDeck{Track::Politics}),
        Action(5, HarborExchange{255, Resource::Ore}),
        Action(200, RepairRoad{16}),
    };
}

TEST(ActionCodec, DocumentedEncodings) {
    struct Case {
        Action action;
        const char* hex;
    };
    // Seat, alternative index, then the fields with the low byte first: edge 300 is 0x012C and
    // travels as 2C 01. Indices are in hex too, so 1D is alternative 29 and 22 is alternative 34.
    const Case cases[] = {
        {Action(2, action::BuildRoad{300}), "02 02 2C 01"},
        {Action(1, action::RollDice{}), "01 00"},
        {Action(1, action::BuyDevelopmentCard{}), "01 04"},
        {Action(1, action::PlayKnight{}), "01 05"},
        {Action(1, action::PlayRoadBuilding{}), "01 06"},
        {Action(1, action::EndTurn{}), "01 12"},
        {Action(3, action::MoveRobber{0x1234, 255}), "03 0A 34 12 FF"},
        {Action(0, action::ConfirmTrade{0x0A0B0C0D, 2}), "00 10 0D 0C 0B 0A 02"},
        {Action(4, action::ImproveCity{Track::Politics, 0xFFFF}), "04 1C 01 FF FF"},
        {Action(5, action::HarborExchange{255, Resource::Wool}), "05 22 FF 02"},
        {Action(1, action::Discard{counts({1, 0, 2, 0, 0, 0, 0, 0x1234})}),
         "01 09 0100 0000 0200 0000 0000 0000 0000 3412"},
        {Action(0, action::PlayProgressCard{ProgressCard::Alchemist, 255, Resource::Brick, 0xFFFF, 0xFFFF, 0xFFFF,
                                            0xFFFF, 0xFFFF, 3, 4}),
         "00 1D 00 FF 00 FFFF FFFF FFFF FFFF FFFF 03 04"},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.action), bytesFromHex(c.hex)) << c.hex;
}

TEST(ActionCodec, SizesOfEveryAlternative) {
    // Bytes after the seat and index, in index order. One set of counts takes 8 * 2 = 16, a trade
    // proposal 16 + 16 + 4 = 36, and a played progress card 3 single bytes, five u16 and 2 dice,
    // 15 in all. A new alternative needs an entry here and a sample in sampleActions.
    const std::size_t payload[] = {0, 2, 2, 2, 0, 0, 0, 2, 1, 16, 3, 32, 36, 36, 4, 4, 5, 4,
                                   0, 2, 4, 16, 2, 2, 2, 4, 2, 2, 3, 15, 2, 16, 1, 1, 2, 2};
    std::vector<Action> actions = sampleActions();
    ASSERT_EQ(actions.size(), kActionAlternatives);
    std::size_t longest = 0;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Payload sizes are looked up by position, so a sample out of index order would be
        // measured against another alternative's size.
        ASSERT_EQ(actions[i].index(), i);
        EXPECT_EQ(encode(actions[i]).size(), 2 + payload[i]) << "alternative " << i;
        longest = std::max(longest, encode(actions[i]).size());
    }
    // Equality, not an upper bound: 2 + 36 = 38 must be reached, so the constant can be neither
    // too small nor larger than needed.
    EXPECT_EQ(longest, kMaxActionBytes);
}

TEST(ActionCodec, EveryAlternativeRoundTrips) {
    for (const Action& action : sampleActions()) {
        std::vector<std::uint8_t> bytes = encode(action);
        ByteReader reader(bytes);
        Action back = readAction(reader);
        EXPECT_FALSE(reader.error) << "alternative " << action.index();
        // The reader must use up exactly what the writer produced; a field missing from the
        // reading side would leave bytes behind.
        EXPECT_TRUE(reader.atEnd()) << "alternative " << action.index();
        EXPECT_EQ(back, action) << "alternative " << action.index();
        // Compares bytes as well, so the check does not rest on Action's equality alone.
        EXPECT_EQ(encode(back), bytes) << "alternative " << action.index();
    }
}

TEST(ActionCodec, VersionOneCountsHaveFiveEntries) {
    // Seat and index take 2 bytes and five counts 10, so 12 of the 13 bytes are consumed and EE
    // remains.
    std::vector<std::uint8_t> bytes = bytesFromHex("02 09 0100 0200 0300 0400 0500 EE");
    ByteReader reader(bytes, 1);
    Action action = readAction(reader);
    EXPECT_FALSE(reader.error);
    EXPECT_EQ(reader.remaining(), 1u);  // the trailing byte belongs to the enclosing format
    ASSERT_TRUE(action.is<action::Discard>());
    EXPECT_EQ(action.as<action::Discard>()->cards, counts({1, 2, 3, 4, 5, 0, 0, 0}));
    // Written back with eight counts: 2 + 16 = 18 bytes, against the 12 that were read.
    EXPECT_EQ(encode(action).size(), 18u);

    // Two sets of five counts, then the u32 targets: 2 + 10 + 10 + 4 = 26 bytes. Targets comes out
    // as 6 just when both sets stop after five counts; eight each would run past the end.
    std::vector<std::uint8_t> trade = bytesFromHex(
        "00 0C 0100 0000 0000 0000 0000  0000 0200 0000 0000 0000  06000000");
    ByteReader tradeReader(trade, 1);
    Action proposal = readAction(tradeReader);
    EXPECT_FALSE(tradeReader.error);
    EXPECT_TRUE(tradeReader.atEnd());
    ASSERT_TRUE(proposal.is<action::ProposeTrade>());
    EXPECT_EQ(proposal.as<action::ProposeTrade>()->targets, 6u);
    EXPECT_EQ(encode(proposal).size(), 38u);
}

TEST(ActionCodec, CountsKeepTheirLowSixteenBits) {
    ByteWriter writer;
    // Counts wrap and are not clamped: 65536 is 0x10000, whose low half is 0, and -1 has all bits
    // set, which reads back as 65535.
    writeResourceCounts(writer, counts({65535, 65536, -1, 0, 0, 0, 0, 0}));
    ByteReader reader(writer.out);
    ResourceCounts back = readResourceCounts(reader);
    EXPECT_EQ(back, counts({65535, 0, 65535, 0, 0, 0, 0, 0}));
}

TEST(ActionCodec, ReaderTakesUncheckedFieldsUnchanged) {
    std::vector<std::uint8_t> bytes = bytesFromHex("C8 0A 60 EA C8");  // seat 200, robber to hex 60000
    ByteReader reader(bytes);
    Action action = readAction(reader);
    EXPECT_FALSE(reader.error);
    EXPECT_EQ(action.player, 200);
    EXPECT_EQ(*action.as<action::MoveRobber>(), (action::MoveRobber{60000, 200}));

    // Resource 7 is the last one this card accepts, although monopoly and year of plenty already
    // refuse 5. The limit belongs to the field, not to the Resource type as a whole.
    std::vector<std::uint8_t> fleet = bytesFromHex("00 1D 16 FF 07 0000 0000 0000 0000 0000 09 09");
    ByteReader fleetReader(fleet);
    Action played = readAction(fleetReader);
    EXPECT_FALSE(fleetReader.error);  // resource 7 and dice 9 pass the reader
    EXPECT_EQ(played.as<action::PlayProgressCard>()->resource, Resource::Coin);
}

TEST(ActionCodec, MalformedInputsSetTheFlag) {
    // Apart from the inputs that end early, each row has its alternative's full length, so the
    // flag can come only from the value under test. The last row is a proposal of 37 bytes, one
    // short in its targets.
    const char* cases[] = {
        "00 24",           // alternative 36
        "00 FF",           // alternative 255
        "00",              // no alternative byte
        "",                // nothing
        "00 07 05 00",     // year of plenty with a commodity first
        "00 07 00 05",     // ... and second
        "00 08 05",        // monopoly on resource 5
        "00 22 FF 05",     // harbour exchange giving resource 5
        "00 1C 03 FFFF",   // improve city on track 3
        "00 21 03",        // progress deck 3
        "00 20 19",        // progress card 25
        "00 1D 19 FF 00 0000 0000 0000 0000 0000 00 00",  // played progress card 25
        "00 1D 00 FF 08 0000 0000 0000 0000 0000 00 00",  // progress card with resource 8
        "00 02 2C",        // edge cut short
        "00 0C 0100 0000 0000 0000 0000 0000 0000 0000  0000 0000 0000 0000 0000 0000 0000 0000 060000",
    };
    for (const char* hex : cases) {
        std::vector<std::uint8_t> bytes = bytesFromHex(hex);
        ByteReader reader(bytes);
        readAction(reader);
        EXPECT_TRUE(reader.error) << hex;
    }
    // Every prefix of every alternative fails.
    for (const Action& action : sampleActions()) {
        std::vector<std::uint8_t> bytes = encode(action);
        // Stops before the full length, which would succeed. The index byte fixes the layout, so
        // no shorter prefix is a complete action; one without fields has just the cuts 0 and 1.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            ByteReader reader(bytes.data(), cut);
            readAction(reader);
            EXPECT_TRUE(reader.error) << "alternative " << action.index() << " cut to " << cut;
        }
    }
}

TEST(ActionCodec, OutOfRangeValuesReadAsZero) {
    std::vector<std::uint8_t> plenty = bytesFromHex("00 07 06 03");
    ByteReader reader(plenty);
    Action action = readAction(reader);
    EXPECT_TRUE(reader.error);
    EXPECT_EQ(*action.as<action::PlayYearOfPlenty>(), (action::PlayYearOfPlenty{Resource::Brick, Resource::Brick}));
    // Seat, index and the refused byte are consumed. The 03 left over would be a valid resource,
    // yet its field is 0 because the flag was already set.
    EXPECT_EQ(reader.pos, 3u);  // the second resource is not read

    // Fields read before a cut keep their values.
    std::vector<std::uint8_t> moved = bytesFromHex("00 14 0500 06");
    ByteReader cut(moved);
    Action ship = readAction(cut);
    EXPECT_TRUE(cut.error);
    EXPECT_EQ(*ship.as<action::MoveShip>(), (action::MoveShip{5, 0}));

    // A reader whose flag is already set yields RollDice by seat 0.
    std::vector<std::uint8_t> road = bytesFromHex("02 02 2C 01");
    ByteReader failed(road);
    // The bytes form a valid BuildRoad, so the default action and the unmoved position below come
    // from the flag alone.
    failed.fail();
    Action none = readAction(failed);
    EXPECT_EQ(none, Action());
    EXPECT_EQ(failed.pos, 0u);
}

}  // namespace
}  // namespace pelmora::engine
