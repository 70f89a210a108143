// Event codec: the documented encodings and sizes, a round trip of every alternative (with and without
// its secret), the list limits and the malformed inputs the reader must flag.
#include "engine/event_codec.hpp"

#include <gtest/gtest.h>

#include "engine/hex_fixture.hpp"

namespace pelmora::engine {
namespace {

using testing::bytesFromHex;

// A fresh writer for each call, so the bytes hold exactly one event and their size can be compared
// directly.
std::vector<std::uint8_t> encode(const Event& event) {
    ByteWriter writer;
    writeEvent(writer, event);
    return writer.take();
}

// Fills the slots from the front, so the position in the list is the resource code. The list may
// hold at most 8 values, one for each slot.
ResourceCounts counts(std::initializer_list<std::int32_t> values) {
    ResourceCounts result;
    std::size_t slot = 0;
    for (std::int32_t value : values) result[slot++] = value;
    return result;
}

// One event of every alternative, in index order, with every field away from its default.
std::vector<Event> sampleEvents() {
    using namespace event;
    // The values differ by slot, so a swapped pair would show, and 65535 fills both bytes of the
    // last one. The 300 in b likewise needs its high byte.
    ResourceCounts a = counts({1, 2, 3, 4, 5, 6, 7, 65535});
    ResourceCounts b = counts({0, 9, 0, 300, 0, 0, 2, 0});
    // The id has four different bytes, so its byte order shows on the wire as 04 03 02 01. The
    // offer takes 53 bytes: 4 for the id, 1 for the seat, 32 for the two sets of counts and 4 for
    // each of the other four numbers.
    TradeOffer offer{0x01020304, 2, 0x0B, a, b, 0x08, 0x01, 7};
    return {
        TurnStarted{1, 7},
        DiceRolled{2, 3, 5},
        Production{{a, b, ResourceCounts{}, a}, b},
        StartingResources{3, a},
        SettlementBuilt{0, 0x0123},
        CityBuilt{1, 0xFFFF},
        RoadBuilt{2, 300, 1},
        DevelopmentCardBought{3, DevCard::Monopoly, 1},
        DevelopmentCardPlayed{4, DevCard::YearOfPlenty},
        DiscardRequired{{0, 4, -1, 2147483647}},
        Discarded{5, b},
        RobberMoved{0, 18},
        CardStolen{1, 2, Resource::Coin, 1},
        YearOfPlentyTaken{3, b},
        MonopolyTaken{4, Resource::Wool, {0, 3, 1, 0, 0, 2}},
        BankTraded{5, a, b},
        TradeProposed{offer},
        TradeAccepted{9, 1},
        TradeRejected{10, 2},
        TradeWithdrawn{0xFFFFFFFF},
        TradeExecuted{11, 3, 4, a, b},
        LongestRoadChanged{255, 0},
        LargestArmyChanged{5, 3},
        GameWon{0, 10},
        SpecialBuildStarted{1},
        ShipBuilt{2, 40, 1},
        ShipMoved{3, 41, 42},
        PirateMoved{4, 43},
        GoldChoiceRequired{{1, 0, 2}},
        GoldChosen{5, b},
        IslandSettled{0, 2},
        EventDieRolled{1, 4},
        BarbariansAdvanced{6},
        BarbarianAttackResolved{5, 3, {1, 2, 0, 0}},
        CityLost{2, 44},
        DefenderRewarded{3},
        KnightBuilt{4, 45},
        KnightActivated{5, 46},
        KnightPromoted{0, 47, 3},
        KnightMoved{1, 48, 49},
        KnightRemoved{2, 50, 0xFFFF},
        CityWallBuilt{3, 51},
        CityImproved{4, Track::Science, 5},
        MetropolisChanged{Track::Politics, 5, 52, 255},
        ProgressCardDrawn{0, Track::Trade, ProgressCard::Fleet, 1},
        ProgressCardPlayed{1, ProgressCard::TradeMonopoly},
        ProgressCardDiscarded{2, ProgressCard::Spy},
        ProgressCardStolen{3, 4, ProgressCard::Wedding, 1},
        NumbersSwapped{5, 1, 2},
        MerchantPlaced{0, 3},
        CardsGiven{1, 2, a, 1},
        CardsReceived{3, ProgressCard::Wedding, b},
        GiveCardsRequired{4, {2, 0, 2, 2, 1, 0, 0, 2}},
        RoadRemoved{5, 53},
        EventCardDrawn{0, 36},
        RoadDamaged{1, 54},
        RoadRepaired{2, 55},
        HarborMasterChanged{255, 0},
    };
}

// Fixed bytes pin the layout itself. Round trips cannot do that, since writer and reader share one
// field list and would change together.
TEST(EventCodec, DocumentedEncodings) {
    struct Case {
        Event event;
        const char* hex;
    };
    // Multi-byte numbers are little-endian: edge 0x0102 appears as 02 01. The two CardStolen cases
    // differ only in known, and Grain (03) appears only in the second.
    const Case cases[] = {
        {event::TurnStarted{1, 7}, "00 01 07 00 00 00"},
        {event::DiceRolled{2, 3, 5}, "01 02 03 05"},
        {event::SettlementBuilt{0, 0x0123}, "04 00 23 01"},
        {event::CardStolen{1, 3, Resource::Grain, 0}, "0c 01 03 00"},
        {event::CardStolen{1, 3, Resource::Grain, 1}, "0c 01 03 01 03"},
        {event::DevelopmentCardBought{2, DevCard::Knight, 0}, "07 02 00"},
        {event::RoadBuilt{2, 0x0102, 1}, "06 02 02 01 01"},
        {event::MetropolisChanged{Track::Science, 1, 0x0010, 255}, "2b 02 01 10 00 ff"},
        {event::DiscardRequired{{0, 5}}, "09 02000000 00000000 05000000"},
        {event::LongestRoadChanged{255, -1}, "15 ff ffffffff"},
        {event::HarborMasterChanged{3, 6}, "39 03 06000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.event), bytesFromHex(c.hex)) << c.hex;

    // Index, giver, receiver and flag make 4 bytes; the counts add 16 when known is 1.
    EXPECT_EQ(encode(event::CardsGiven{0, 1, counts({1}), 0}).size(), 4u);
    EXPECT_EQ(encode(event::CardsGiven{0, 1, counts({1}), 1}).size(), 20u);
    // 1 for the index, 4 for the list count, 4 * 16 for the gains and 16 for blocked make 85.
    event::Production production{std::vector<ResourceCounts>(4), ResourceCounts{}};
    EXPECT_EQ(encode(production).size(), 85u);
}

TEST(EventCodec, SizesOfEveryAlternative) {
    // Payload sizes with the list lengths of sampleEvents (Production 4 seats, DiscardRequired 4,
    // MonopolyTaken 6, GoldChoiceRequired 3, BarbarianAttackResolved 4, GiveCardsRequired 8).
    const std::size_t payload[] = {5,  3, 20 + 64, 17, 3,  3,  4,  3,  2,  4 + 16, 17, 3, 4,  17, 6 + 24,
                                   33, 53, 5,      5,  4,  38, 5,  5,  5,  1,      4,  5, 3,  4 + 12,
                                   17, 5,  2,      4,  12 + 16, 3, 1, 3, 3, 7, 5, 5, 3, 6, 5, 4, 2, 2,
                                   4,  5,  3,      19, 18, 5 + 32, 3, 2, 3, 3, 5};
    std::vector<Event> events = sampleEvents();
    // Both lengths are asserted before the loop, which indexes payload by event position. A new
    // alternative fails here until it has a sample and a size.
    ASSERT_EQ(events.size(), kEventAlternatives);
    ASSERT_EQ(std::size(payload), kEventAlternatives);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Checks that the samples stand in index order, since payload[i] is matched to alternative
        // i by position alone.
        ASSERT_EQ(events[i].index(), i);
        EXPECT_EQ(encode(events[i]).size(), 1 + payload[i]) << "alternative " << i;
    }
}

// The checks cover different failures: bytes left unread, a field decoded to another value, and a
// decoded event that encodes differently. For a redacted event, equality holds only if the hidden
// field of the argument is at its default, because the reader leaves it there.
void expectRoundTrip(const Event& event) {
    std::vector<std::uint8_t> bytes = encode(event);
    ByteReader reader(bytes);
    Event back = readEvent(reader);
    EXPECT_FALSE(reader.error) << "alternative " << event.index();
    EXPECT_TRUE(reader.atEnd()) << "alternative " << event.index();
    EXPECT_EQ(back, event) << "alternative " << event.index();
    EXPECT_EQ(encode(back), bytes) << "alternative " << event.index();
}

TEST(EventCodec, EveryAlternativeRoundTrips) {
    for (const Event& event : sampleEvents()) expectRoundTrip(event);
    // The redacted forms: the secret is neither written nor read back.
    expectRoundTrip(event::DevelopmentCardBought{3, DevCard::Knight, 0});
    expectRoundTrip(event::CardStolen{1, 2, Resource::Brick, 0});
    expectRoundTrip(event::ProgressCardDrawn{0, Track::Science, ProgressCard::Alchemist, 0});
    expectRoundTrip(event::ProgressCardStolen{3, 4, ProgressCard::Alchemist, 0});
    expectRoundTrip(event::CardsGiven{1, 2, ResourceCounts{}, 0});
    // Events follow each other in one buffer.
    ByteWriter writer;
    // Nothing separates the events, so each read has to stop exactly where the next index byte
    // starts. One byte too many or too few would make the following event decode wrongly.
    for (const Event& event : sampleEvents()) writeEvent(writer, event);
    ByteReader reader(writer.out);
    for (const Event& event : sampleEvents()) EXPECT_EQ(readEvent(reader), event);
    EXPECT_FALSE(reader.error);
    EXPECT_TRUE(reader.atEnd());
}

TEST(EventCodec, ListCountLimit) {
    // Two hex digits make a byte, so 8 * 8 zeros are eight 4-byte elements.
    std::vector<std::uint8_t> eight = bytesFromHex("09 08000000" + std::string(8 * 8, '0'));
    ByteReader accepted(eight);
    Event owed = readEvent(accepted);
    EXPECT_FALSE(accepted.error);
    EXPECT_EQ(std::get<event::DiscardRequired>(owed).owed.size(), 8u);

    // All nine elements are present, so the flag can come only from the count and not from a short
    // buffer.
    std::vector<std::uint8_t> nine = bytesFromHex("09 09000000" + std::string(9 * 8, '0'));
    ByteReader refused(nine);
    Event none = readEvent(refused);
    EXPECT_TRUE(refused.error);
    // The index was valid, so the result is still a DiscardRequired and std::get does not throw.
    EXPECT_TRUE(std::get<event::DiscardRequired>(none).owed.empty());

    // Here an element is 16 bytes, or 32 digits: nine gains and then blocked, again complete so
    // that only the count is at fault.
    std::vector<std::uint8_t> production = bytesFromHex("02 09000000" + std::string(9 * 32 + 32, '0'));
    ByteReader countsRefused(production);
    readEvent(countsRefused);
    EXPECT_TRUE(countsRefused.error);
}

TEST(EventCodec, MalformedInputsSetTheFlag) {
    const char* cases[] = {
        "",                       // nothing
        "3a 00 00 00 00 00",      // index 58
        "ff",                     // index 255
        "07 00 02 00",            // presence flag 2
        "07 00 01 05",            // development card 5
        "06 00 0000 02",          // free flag 2
        "2a 00 03 00000000",      // track 3
        "36 00 25",               // event card 37
        "1f 00 05",               // die face 5
        "0c 00 01 01 08",         // stolen resource 8
        "2c 00 00 01 19",         // drawn progress card 25
        "2c 00 03 00",            // drawn from deck 3
        "33 00 19 " "0000 0000 0000 0000 0000 0000 0000 0000",  // cards received for card 25
        "0e 00 08 00000000",      // monopoly on resource 8
        "04 00 23",               // vertex cut short
        "10 04030201 02 0b000000",  // trade offer cut short
    };
    for (const char* hex : cases) {
        std::vector<std::uint8_t> bytes = bytesFromHex(hex);
        ByteReader reader(bytes);
        readEvent(reader);
        EXPECT_TRUE(reader.error) << hex;
    }
    // Every proper prefix must fail, from the empty buffer to one byte short; TurnStarted, at 6
    // bytes, is cut to 0 through 5. This holds because no encoding ends in an optional part: with
    // known 1, cutting off the secret leaves a flag that promises more bytes.
    for (const Event& event : sampleEvents()) {
        std::vector<std::uint8_t> bytes = encode(event);
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            ByteReader reader(bytes.data(), cut);
            readEvent(reader);
            EXPECT_TRUE(reader.error) << "alternative " << event.index() << " cut to " << cut;
        }
    }
}

TEST(EventCodec, ReaderBoundsOnlyTheCodes) {
    // 0x39 is 57, the last valid index; 3a below is 58, the first one refused.
    std::vector<std::uint8_t> last = bytesFromHex("39 03 06000000");
    ByteReader reader(last);
    EXPECT_EQ(readEvent(reader), Event(event::HarborMasterChanged{3, 6}));
    EXPECT_FALSE(reader.error);

    std::vector<std::uint8_t> unknown = bytesFromHex("3a 03 06000000");
    ByteReader unknownReader(unknown);
    readEvent(unknownReader);
    EXPECT_TRUE(unknownReader.error);
    // Only the index byte was consumed: the reader stops before any field of an unknown
    // alternative.
    EXPECT_EQ(unknownReader.pos, 1u);

    // Face 0, seat 200 and vertex 0xFFFF pass the reader.
    std::vector<std::uint8_t> odd = bytesFromHex("1f c8 00 04 c8 ffff");
    ByteReader oddReader(odd);
    EXPECT_EQ(readEvent(oddReader), Event(event::EventDieRolled{200, 0}));
    EXPECT_EQ(readEvent(oddReader), Event(event::SettlementBuilt{200, 0xFFFF}));
    EXPECT_FALSE(oddReader.error);

    // A stolen commodity (Coin, 7) is in range.
    std::vector<std::uint8_t> stolen = bytesFromHex("0c 00 01 01 07");
    ByteReader coin(stolen);
    EXPECT_EQ(readEvent(coin), Event(event::CardStolen{0, 1, Resource::Coin, 1}));
}

}  // namespace
}  // namespace pelmora::engine
