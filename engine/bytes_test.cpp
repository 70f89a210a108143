// The byte writer and reader: little-endian widths, length-prefixed strings, limits and the sticky error.
#include "engine/bytes.hpp"

#include <gtest/gtest.h>

#include <utility>

using pelmora::engine::ByteReader;
using pelmora::engine::ByteWriter;

using Bytes = std::vector<std::uint8_t>;

TEST(ByteWriter, AppendsLittleEndianAndLengthPrefixedStrings) {
    ByteWriter w;
    w.writeU16(0x1234);
    // In two's complement -1 has all bits set, hence the four 0xff bytes expected below.
    w.writeI32(-1);
    w.writeString("abc");
    // An empty string still writes its four-byte zero length, so a reader can tell where the next
    // field starts.
    w.writeString("");
    w.writeU64(0x0102030405060708ull);
    w.writeBool(true);
    EXPECT_EQ(w.out, (Bytes{0x34, 0x12, 0xff, 0xff, 0xff, 0xff, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63,
                            0x00, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01}));
}

TEST(ByteReader, ShortReadSetsStickyErrorWithoutAdvancing) {
    Bytes one{0x7f};
    ByteReader r(one);
    EXPECT_EQ(r.readU16(), 0);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.pos, 0u);
    EXPECT_EQ(r.readU8(), 0);  // the byte is still there, but the flag is sticky
    EXPECT_EQ(r.pos, 0u);
}

TEST(ByteReader, ReadU32NeedsFourBytes) {
    Bytes three{1, 2, 3};
    ByteReader a(three);
    // The returned value is ignored, since it is the flag that reports the missing fourth byte.
    a.readU32();
    EXPECT_TRUE(a.error);

    Bytes four{0x78, 0x56, 0x34, 0x12};
    ByteReader b(four);
    EXPECT_EQ(b.readU32(), 0x12345678u);
    EXPECT_FALSE(b.error);
    EXPECT_TRUE(b.atEnd());
}

// Reads must follow the order of the writes, because the bytes carry no type or field marks. Most
// values have their top bit set, which would expose a sign extension or a lost high byte.
TEST(ByteReader, ReadsEveryWidthBack) {
    ByteWriter w;
    w.writeU8(0xab);
    w.writeU16(0xbeef);
    w.writeU32(0xdeadbeef);
    w.writeU64(0xfedcba9876543210ull);
    w.writeI32(-123456);
    ByteReader r(w.out);
    EXPECT_EQ(r.readU8(), 0xab);
    EXPECT_EQ(r.readU16(), 0xbeef);
    EXPECT_EQ(r.readU32(), 0xdeadbeefu);
    EXPECT_EQ(r.readU64(), 0xfedcba9876543210ull);
    EXPECT_EQ(r.readI32(), -123456);
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, StringLimits) {
    struct Case {
        const char* name;
        Bytes input;
        std::uint64_t maxLength;
        bool ok;
        std::string expect;
    };
    Bytes sixteen{16, 0, 0, 0};
    for (int i = 0; i < 16; ++i) sixteen.push_back('a');
    Bytes seventeen{17, 0, 0, 0};
    for (int i = 0; i < 17; ++i) seventeen.push_back('a');
    // Each refused case fails for one reason. The 17-byte string is complete, so only the limit
    // stops it; the length of 5 is under the limit but has four bytes behind it; three bytes
    // cannot even hold the length. The last case shows that a maximum of 0 still admits an empty
    // string.
    const Case cases[] = {
        {"at maximum", sixteen, 16, true, std::string(16, 'a')},
        {"one past maximum", seventeen, 16, false, ""},
        {"length past input", {5, 0, 0, 0, 'a', 'b', 'c', 'd'}, 16, false, ""},
        {"short length", {5, 0, 0}, 16, false, ""},
        {"empty", {0, 0, 0, 0}, 0, true, ""},
    };
    for (const Case& c : cases) {
        ByteReader r(c.input);
        // Starts non-empty so that a failed read which left the old text in place would be
        // noticed.
        std::string out = "junk";
        r.readString(out, c.maxLength);
        EXPECT_EQ(!r.error, c.ok) << c.name;
        EXPECT_EQ(out, c.expect) << c.name;
    }
}

TEST(ByteReader, OverLongStringKeepsLengthConsumed) {
    Bytes input{5, 0, 0, 0, 'a', 'b', 'c', 'd'};
    ByteReader r(input);
    std::string out;
    r.readString(out, 16);
    EXPECT_TRUE(r.error);
    // The length itself was readable, so pos has moved past its four bytes, and none of the text
    // is consumed.
    EXPECT_EQ(r.pos, 4u);
}

TEST(ByteReader, FailedReaderEmptiesStringEvenWhenValidOneFollows) {
    Bytes input{3, 0, 0, 0, 'a', 'b', 'c'};
    ByteReader r(input);
    // Setting the flag by hand makes the room check refuse before the length is read, so pos stays
    // at 0 here, not at 4 as after an over-long length.
    r.fail();
    std::string out = "keep?";
    r.readString(out, 16);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(r.pos, 0u);
}

TEST(ByteReader, BoolAboveOneIsAnError) {
    Bytes input{0, 1, 2};
    ByteReader r(input);
    EXPECT_FALSE(r.readBool());
    EXPECT_TRUE(r.readBool());
    EXPECT_FALSE(r.error);
    // The byte 2 yields false just like a 0 would, so only the flag shows that it was refused.
    EXPECT_FALSE(r.readBool());
    EXPECT_TRUE(r.error);
}

TEST(ByteReader, ListCountAboveMaximumFailsBeforeElements) {
    Bytes input{3, 0, 0, 0, 1, 2, 3};
    ByteReader a(input);
    EXPECT_EQ(a.readCount(3), 3u);
    EXPECT_FALSE(a.error);
    // A fresh reader is needed because the first one has already moved past the count. The same 3
    // that met the limit exactly is now one above it.
    ByteReader b(input);
    EXPECT_EQ(b.readCount(2), 0u);
    EXPECT_TRUE(b.error);
}

TEST(HexBytes, DigitsOfEitherCaseAndNothingElse) {
    using Digits = std::vector<std::uint8_t>;
    EXPECT_EQ(pelmora::engine::parseHexBytes(""), Digits{});
    EXPECT_EQ(pelmora::engine::parseHexBytes("040a7F"), (Digits{0x04, 0x0A, 0x7F}));
    EXPECT_EQ(pelmora::engine::parseHexBytes("fFaA"), (Digits{0xFF, 0xAA}));
    // "0" and "abc" fail on their odd length. The others are even, so they reach the digit check:
    // "0g" fails on the low digit and "g0" on the high one, while a space, an "0x" prefix or a
    // sign gets no special treatment.
    for (const char* bad : {"0", "abc", "0g", "g0", " 0", "0x12", "-1"}) {
        EXPECT_FALSE(pelmora::engine::parseHexBytes(bad)) << bad;
    }
}

TEST(HexBytes, OneDigitsValueAndTheCharactersNextToTheDigitRanges) {
    // Besides both ends of each digit range, the table takes the characters directly outside them,
    // such as '/' before '0' and ':' after '9', where an off-by-one comparison would show. '\xff'
    // is negative where char is signed and must still give -1.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                                          {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1},
                                          {' ', -1}, {'\0', -1}, {'\xff', -1}};
    // Printing the digit as an int keeps the failure message readable for '\0' and '\xff'.
    for (const auto& [digit, value] : cases) EXPECT_EQ(pelmora::engine::hexDigitValue(digit), value) << int(digit);
}

TEST(HexBytes, FormatsLowerCaseDigitsThatParseBack) {
    // 0x00 and 0x09 would lose a digit if leading zeros were dropped, and the values from 0x80 up
    // have the top bit set.
    const std::vector<std::uint8_t> bytes{0x00, 0x09, 0x0A, 0x7F, 0x80, 0xF0, 0xFF};
    EXPECT_EQ(pelmora::engine::formatHexBytes(bytes), "00090a7f80f0ff");
    EXPECT_EQ(pelmora::engine::formatHexBytes({}), "");
    EXPECT_EQ(pelmora::engine::parseHexBytes(pelmora::engine::formatHexBytes(bytes)), bytes);
}
