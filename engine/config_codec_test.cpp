// Configuration and board-spec codec: the documented bytes, every older layout from hand-written
// fixtures, and the table of malformed inputs.
#include "engine/config_codec.hpp"

#include <gtest/gtest.h>

#include "engine/hex_fixture.hpp"

namespace pelmora::engine {
namespace {

using testing::bytesFromHex;
using testing::loadHexFixture;

std::vector<std::uint8_t> encode(const GameConfig& config) {
    ByteWriter writer;
    writeConfig(writer, config);
    return writer.take();
}

// Two hexes and one port make 44 bytes: 4 leading bytes, 4 + 20 for the hexes, 4 + 10 for the port
// and 2 flag bytes. The result must stay equal to config_v4.hex, and the offsets in
// MalformedInputsSetTheFlag count on this shape.
GameConfig fixtureConfig() {
    GameConfig config;
    config.players = 3;
    config.victoryPoints = 12;
    config.discardLimit = 9;
    config.boardKind = BoardKind::Custom;
    config.hexes = {{-1, 2, Terrain::Pasture, 8}, {0, 0, Terrain::Sea, 0}};
    config.ports = {{-1, 2, 4, PortType::Wool}};
    config.keldar = 1;
    config.harborMaster = 1;
    config.noEarlySeven = 1;
    config.portsMode = 2;
    return config;
}

TEST(ConfigCodec, DefaultConfigurationBytes) {
    // Players 4, victory points 10, discard limit 7 and board kind 0, then two empty lists as u32
    // counts of 0, then the two flag bytes: 14 in all.
    EXPECT_EQ(encode(GameConfig{}), bytesFromHex("04 0A 07 00 00 00 00 00 00 00 00 00 00 00"));

    GameConfig keldar;
    keldar.keldar = 1;
    keldar.balancedDice = 1;
    keldar.portsMode = 1;
    // The last byte holds balanced dice in bit 0 and the ports mode from bit 2 up: 1 + (1 << 2) =
    // 5.
    EXPECT_EQ(encode(keldar), bytesFromHex("04 0A 07 00 00 00 00 00 00 00 00 00 01 05"));
}

// The writer checks nothing: a ports mode the house-rules byte cannot hold is written as it stands and
// the reader refuses it, rather than arriving as a valid mode.
TEST(ConfigCodec, PortsModeOutsideTheFormatIsNotMasked) {
    struct Case {
        std::uint8_t portsMode;
        std::uint8_t houseByte;
    };
    // With both low bits clear the byte is the mode times four. The reader accepts up to 11, so
    // mode 2 (8) passes and mode 3 (12) is the first one refused.
    const Case cases[] = {{2, 0x08}, {3, 0x0C}, {4, 0x10}, {5, 0x14}};
    for (const Case& c : cases) {
        GameConfig config;
        config.portsMode = c.portsMode;
        std::vector<std::uint8_t> bytes = encode(config);
        ASSERT_EQ(bytes.size(), 14u);
        EXPECT_EQ(bytes.back(), c.houseByte) << "ports mode " << int{c.portsMode};
        ByteReader reader(bytes);
        readConfig(reader);
        EXPECT_EQ(reader.error, c.portsMode > 2) << "ports mode " << int{c.portsMode};
    }
}

TEST(ConfigCodec, ReadsEveryLayoutFromFixtures) {
    GameConfig full = fixtureConfig();
    // An older layout lacks the later bytes, so the fields they carry must come back at their
    // defaults. Only the fields that fixtureConfig turns on need clearing: first those of the
    // house-rules byte, then those of the rule-flag byte.
    GameConfig noHouse = full;
    noHouse.noEarlySeven = 0;
    noHouse.portsMode = 0;
    GameConfig noFlags = noHouse;
    noFlags.keldar = 0;
    noFlags.harborMaster = 0;

    struct Case {
        const char* fixture;
        std::uint32_t version;
        GameConfig expected;
    };
    const Case cases[] = {
        {"config_v4.hex", 0, full},   {"config_v4.hex", 4, full},   {"config_v2.hex", 2, noHouse},
        {"config_v2.hex", 3, noHouse}, {"config_v1.hex", 1, noFlags},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = loadHexFixture(c.fixture);
        // The enclosing format's next field follows directly: the reader must stop at its own end.
        bytes.push_back(0xEE);
        ByteReader reader(bytes, c.version);
        GameConfig config = readConfig(reader);
        EXPECT_FALSE(reader.error) << c.fixture << " v" << c.version;
        EXPECT_EQ(config, c.expected) << c.fixture << " v" << c.version;
        EXPECT_EQ(reader.remaining(), 1u) << c.fixture << " v" << c.version;
    }
    // The writer has only the current layout, so this is the one fixture it can be compared with.
    EXPECT_EQ(encode(full), loadHexFixture("config_v4.hex"));
}

TEST(ConfigCodec, RoundTripsUnderCurrentVersions) {
    GameConfig config = fixtureConfig();
    config.hexes.push_back({-40, -7, Terrain::Gold, 11});
    // Together with the fixture's own settings this turns on every rule flag (1 + 2 + 4 + 8 = 15)
    // and gives a house-rules byte of 1 + 2 + 8 = 11, so both bytes sit exactly at the highest
    // value the reader accepts.
    config.friendlyRobber = 1;
    config.eventCards = 1;
    config.balancedDice = 1;
    for (std::uint32_t version : {0u, 4u}) {
        std::vector<std::uint8_t> bytes = encode(config);
        // The 14 bytes of an empty configuration plus 10 for each of three hexes and one port.
        ASSERT_EQ(bytes.size(), 14u + 10u * 4u);
        ByteReader reader(bytes, version);
        GameConfig back = readConfig(reader);
        EXPECT_FALSE(reader.error);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(back, config);
        EXPECT_EQ(encode(back), bytes);
    }
}

// One byte changed or the input cut: the whole configuration is refused.
TEST(ConfigCodec, MalformedInputsSetTheFlag) {
    const std::vector<std::uint8_t> valid = loadHexFixture("config_v4.hex");
    struct Case {
        const char* name;
        std::size_t offset;  // byte to replace
        std::uint8_t value;
    };
    // Offsets are built up field by field. The first hex starts at 8 and its terrain follows two
    // i32 coordinates, at 16; the port starts at 32 and its type is its last byte, at 41; the flag
    // bytes are 42 and 43. The first five values are each one above the limit of their field.
    const Case cases[] = {
        {"board kind 6", 3, 6},
        {"terrain 8", 4 + 4 + 8, 8},
        {"port type 6", 4 + 4 + 20 + 4 + 9, 6},
        {"rule flags 0x10", 4 + 4 + 20 + 4 + 10, 0x10},
        {"house rules 0x0C (ports mode 3)", 4 + 4 + 20 + 4 + 10 + 1, 0x0C},
        {"house rules bit 4", 4 + 4 + 20 + 4 + 10 + 1, 0x10},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = valid;
        bytes.at(c.offset) = c.value;
        ByteReader reader(bytes);
        readConfig(reader);
        EXPECT_TRUE(reader.error) << c.name;
    }
    // Each proper prefix must fail, from no bytes at all up to 43 of 44, where only the
    // house-rules byte is missing.
    for (std::size_t cut = 0; cut < valid.size(); ++cut) {
        ByteReader reader(valid.data(), cut);
        readConfig(reader);
        EXPECT_TRUE(reader.error) << "cut to " << cut << " bytes";
    }
}

TEST(ConfigCodec, OutOfRangeValuesReadAsZeroOrDefault) {
    {
        // Board kind 6 is one above the limit; the reader replaces it with 0, which is Random, so
        // no value outside the enumeration reaches the configuration.
        std::vector<std::uint8_t> bytes = bytesFromHex("04 0A 07 06 00000000 00000000 00 00");
        ByteReader reader(bytes);
        GameConfig config = readConfig(reader);
        EXPECT_TRUE(reader.error);
        EXPECT_EQ(config.boardKind, BoardKind::Random);
    }
    {
        // Flag bits are taken even from a byte above 15.
        std::vector<std::uint8_t> bytes = bytesFromHex("04 0A 07 00 00000000 00000000 13 00");
        // 0x13 has bits 0, 1 and 4 set: the first two become keldar and friendlyRobber before the
        // range check, and bit 4 puts the byte above 15 and sets the error.
        ByteReader reader(bytes);
        GameConfig config = readConfig(reader);
        EXPECT_TRUE(reader.error);
        EXPECT_EQ(config.keldar, 1);
        EXPECT_EQ(config.friendlyRobber, 1);
        EXPECT_EQ(config.eventCards, 0);
    }
    {
        // 0x0D is 13, above the limit of 11. Shifted right by two it would give ports mode 3, so
        // the reader puts the mode back to 0.
        std::vector<std::uint8_t> bytes = bytesFromHex("04 0A 07 00 00000000 00000000 00 0D");
        ByteReader reader(bytes);
        GameConfig config = readConfig(reader);
        EXPECT_TRUE(reader.error);
        EXPECT_EQ(config.portsMode, 0);
    }
}

// Terrain and port type are valid throughout, so the list lengths alone can get the encoded spec
// refused.
std::vector<std::uint8_t> specWith(std::uint32_t hexes, std::uint32_t ports) {
    std::vector<HexSpec> hexList;
    for (std::uint32_t i = 0; i < hexes; ++i)
        hexList.push_back({static_cast<std::int32_t>(i), -static_cast<std::int32_t>(i), Terrain::Fields, 6});
    std::vector<PortSpec> portList(ports, PortSpec{3, -3, 200, PortType::Ore});
    ByteWriter writer;
    writeBoardSpec(writer, hexList, portList);
    return writer.take();
}

TEST(BoardSpecCodec, ListLimits) {
    struct Case {
        std::uint32_t hexes;
        std::uint32_t ports;
        bool accepted;
    };
    // Each list is tried at its limit and one above it. The elements over the limit are really in
    // the input, so the refusal comes from the count and not from a short buffer.
    const Case cases[] = {{2000, 0, true}, {2001, 0, false}, {1, 200, true}, {1, 201, false}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = specWith(c.hexes, c.ports);
        ASSERT_EQ(bytes.size(), 8u + 10u * (c.hexes + c.ports));
        ByteReader reader(bytes);
        BoardSpec spec = readBoardSpec(reader);
        EXPECT_EQ(!reader.error, c.accepted) << c.hexes << " hexes, " << c.ports << " ports";
        if (c.accepted) {
            EXPECT_TRUE(reader.atEnd());
            EXPECT_EQ(spec.hexes.size(), c.hexes);
            EXPECT_EQ(spec.ports.size(), c.ports);
            if (c.ports > 0) {
                EXPECT_EQ(spec.ports.back().side, 200);  // sides are checked by the board builder
            }
        } else if (c.hexes > 2000) {
            // The count is refused before the first hex is read.
            EXPECT_TRUE(spec.hexes.empty());
        } else {
            EXPECT_EQ(spec.hexes.size(), c.hexes);  // hexes read before the bad port count are kept
            EXPECT_TRUE(spec.ports.empty());
        }
    }
}

// Holds kMaxConfigBytes to what the writer produces: 4 + 4 + 20000 + 4 + 2000 + 2 = 22014 bytes. A
// field added to the layout without a change to the constant fails here.
TEST(ConfigCodec, LongestConfigurationHasItsNamedSize) {
    GameConfig config;
    config.boardKind = BoardKind::Custom;
    config.hexes.assign(kMaxSpecHexes, HexSpec{});
    config.ports.assign(kMaxSpecPorts, PortSpec{});
    std::vector<std::uint8_t> bytes = encode(config);
    EXPECT_EQ(bytes.size(), kMaxConfigBytes);
    ByteReader reader(bytes);
    readConfig(reader);
    EXPECT_FALSE(reader.error);
    EXPECT_TRUE(reader.atEnd());
}

TEST(BoardSpecCodec, HexAndPortBytes) {
    ByteWriter writer;
    writeBoardSpec(writer, BoardSpec{{{-2, 1, Terrain::Gold, 9}}, {{-2, 1, 5, PortType::Generic}}});
    // Integers are little-endian two's complement, so -2 is feffffff. After the coordinates come
    // terrain 7 (Gold) and number 9 for the hex, side 5 and type 0 (Generic) for the port.
    EXPECT_EQ(writer.out, bytesFromHex("01000000 feffffff 01000000 07 09 01000000 feffffff 01000000 05 00"));

    // A hex cut inside its fields keeps what was read.
    std::vector<std::uint8_t> bytes = bytesFromHex("01000000 feffffff 0100");
    // Only two of the four bytes of r are present. A failed read gives 0 and not the partial value
    // 1, and the hex is stored before the error is tested, so the list still holds it with its q.
    ByteReader reader(bytes);
    BoardSpec spec = readBoardSpec(reader);
    EXPECT_TRUE(reader.error);
    ASSERT_EQ(spec.hexes.size(), 1u);
    EXPECT_EQ(spec.hexes[0].q, -2);
    EXPECT_EQ(spec.hexes[0].r, 0);
}

// The bytes are a valid spec of three hexes and one port, so the empty lists and the unmoved
// position come from the flag alone.
TEST(BoardSpecCodec, ReaderWithFlagSetYieldsEmptyLists) {
    std::vector<std::uint8_t> bytes = specWith(3, 1);
    ByteReader reader(bytes);
    reader.fail();
    BoardSpec spec = readBoardSpec(reader);
    EXPECT_TRUE(spec.hexes.empty());
    EXPECT_TRUE(spec.ports.empty());
    EXPECT_EQ(reader.pos, 0u);
}

}  // namespace
}  // namespace pelmora::engine
