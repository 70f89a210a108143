// Tests of room-code generation and normalisation and of the join-link builder and parser.
#include "net/room_code.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using pelmora::net::generateRoomCode;
using pelmora::net::JoinLink;
using pelmora::net::kRoomCodeAlphabet;
using pelmora::net::makeJoinLink;
using pelmora::net::normalizeRoomCode;
using pelmora::net::parseJoinLink;

namespace {

// A random source that hands out a fixed script of bytes and records the buffer sizes asked for.
struct ScriptedBytes {
    std::vector<std::uint8_t> script;
    std::size_t next = 0;
    std::vector<std::size_t> requests;

    // The returned function holds a pointer to this object, so the object must outlive it and stay
    // where it is. Functions from several calls share one script and one position.
    pelmora::net::RandomBytes source() {
        return [this](std::uint8_t* buffer, std::size_t length) {
            requests.push_back(length);
            // at() throws std::out_of_range once the script is used up, so a generator that draws
            // more bytes than planned fails the test instead of reading past the end.
            for (std::size_t i = 0; i < length; ++i) buffer[i] = script.at(next++);
        };
    }
};

}  // namespace

TEST(RoomCode, GenerationMapsBytesModulo31AndRedrawsAbove247) {
    ScriptedBytes bytes;
    // 248, 255 and 250 are drawn again. The other six give their remainder by 31 as an index: 0 is
    // A, 30 is 9, 31 gives 0 and A, 247 gives 30 and 9, 62 gives 0 and A, 100 gives 7 and H.
    bytes.script = {248, 0, 255, 30, 31, 247, 250, 62, 100};
    EXPECT_EQ(generateRoomCode(bytes.source()), "A9A9AH");
    EXPECT_EQ(bytes.next, bytes.script.size());
    EXPECT_EQ(bytes.requests, std::vector<std::size_t>(9, 1));  // one byte per draw
}

TEST(RoomCode, EveryUsableByteValueGivesEachCharacterEqually) {
    // All 256 byte values once each: the 8 above 247 are drawn again, the 248 others fill 248 / 6 codes.
    ScriptedBytes bytes;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
    for (int value = 0; value < 256; ++value) bytes.script.push_back(static_cast<std::uint8_t>(value));
    // 41 codes use 246 of the 248 usable bytes. The 42nd has two left and needs four more, which
    // the added zeros supply as four extra letters A.
    bytes.script.resize(256 + 4, 0);  // completes the last code (248 is not a multiple of 6)
    std::map<char, int> counts;
    for (int code = 0; code < 42; ++code) {
        // Every call gets a new function over the same object, so each code goes on where the last
        // one stopped in the script.
        std::string text = generateRoomCode(bytes.source());
        ASSERT_EQ(text.size(), 6u);
        for (char c : text) ++counts[c];
    }
    EXPECT_EQ(bytes.next, bytes.script.size());
    // Checked before the loop below, because counts[c] inserts a zero entry for a character that
    // is missing and would change the size.
    ASSERT_EQ(counts.size(), 31u);
    // 248 usable values over 31 characters make 8 each; only A has the four padding zeros on top.
    for (char c : kRoomCodeAlphabet) EXPECT_EQ(counts[c], c == 'A' ? 8 + 4 : 8) << c;
    for (char c : std::string_view("ILO01")) EXPECT_EQ(counts.count(c), 0u) << c;
}

TEST(RoomCode, GenerationFromTheSystemSourceUsesOnlyTheAlphabet) {
    std::map<std::string, int> seen;
    for (int i = 0; i < 200; ++i) {
        std::string code = generateRoomCode();
        ASSERT_EQ(code.size(), 6u);
        for (char c : code) ASSERT_NE(kRoomCodeAlphabet.find(c), std::string_view::npos) << code;
        // Only the number of distinct keys matters in the end: at least 191 of the 200 codes must
        // differ.
        ++seen[code];
    }
    // 31^6 codes: two hundred draws that repeat one point to a source that is not random at all.
    EXPECT_GT(seen.size(), 190u);
}

TEST(RoomCode, Normalisation) {
    struct Case {
        std::string typed;
        std::optional<std::string> code;
    };
    // The two bytes at the end of the non-ASCII case are one accented letter in UTF-8. They count
    // as two characters outside the alphabet, so that text has seven characters and not six.
    const Case cases[] = {
        {"ABC234", "ABC234"},
        {"abc-234", "ABC234"},
        {" a b c 2 3 4 ", "ABC234"},
        {"--ab-C2 34-", "ABC234"},
        {"zyx987", "ZYX987"},
        {"ABC2345", std::nullopt},  // 7 characters
        {"ABC23", std::nullopt},    // 5
        {"ABC23O", std::nullopt},   // letter O
        {"ABC23I", std::nullopt},
        {"ABC23l", std::nullopt},   // l upper-cases to L
        {"ABC21X", std::nullopt},   // digit 1
        {"ABC20X", std::nullopt},
        {"ABC\t234", std::nullopt},  // tabs are not dropped
        {"ABC.234", std::nullopt},
        {"ABC_234", std::nullopt},
        {"ABC23\xc3\xa9", std::nullopt},
        {"", std::nullopt},
        {"  --  ", std::nullopt},
    };
    // The quotes in the message make leading and trailing spaces of a failing case visible.
    for (const Case& c : cases) EXPECT_EQ(normalizeRoomCode(c.typed), c.code) << '"' << c.typed << '"';
}

TEST(RoomCode, EveryAlphabetCharacterIsKeptAndNothingElse) {
    for (int byte = 0; byte < 256; ++byte) {
        char c = static_cast<char>(byte);
        // These two are dropped from the text, which would leave five letters and test the length
        // instead of the sixth character.
        if (c == ' ' || c == '-') continue;
        // Built with a count of one, so that byte 0 also becomes a real sixth character and does
        // not end the string.
        std::string typed = "AAAAA" + std::string(1, c);
        // Only ASCII a-z is mapped, independent of the locale. So 'b' is expected as B, 'l'
        // becomes L and is refused, and bytes from 128 up stay as they are.
        char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        bool inAlphabet = kRoomCodeAlphabet.find(upper) != std::string_view::npos;
        auto code = normalizeRoomCode(typed);
        EXPECT_EQ(code.has_value(), inAlphabet) << "byte " << byte;
        if (code) {
            EXPECT_EQ(code->back(), upper);
        }
    }
}

TEST(JoinLink, Building) {
    // The colon of the address appears unescaped in the link, and the parser expects it in that
    // form.
    EXPECT_EQ(makeJoinLink("tarvo", {"ABC234", "192.168.1.20:4244"}), "tarvo://join/ABC234?lan=192.168.1.20:4244");
    EXPECT_EQ(makeJoinLink("tarvo", {"ABC234", ""}), "tarvo://join/ABC234");
    EXPECT_EQ(makeJoinLink("other", {"XYZ789", "10.0.0.5"}), "other://join/XYZ789?lan=10.0.0.5");
}

TEST(JoinLink, Parsing) {
    struct Case {
        std::string link;
        std::optional<JoinLink> parsed;
    };
    // An empty "lan=" counts as acceptable, so as the last piece it clears an earlier address,
    // while "10.0.0.x:4244" leaves the earlier one standing. The longest address accepted here has
    // 21 bytes: 15 for the IPv4 address, a colon and 5 for the port. Slashes are dropped at the
    // end only; one followed by more text makes the code unreadable.
    const Case cases[] = {
        {"tarvo://join/ABC234", JoinLink{"ABC234", ""}},
        {"tarvo://join/ABC234?lan=192.168.1.20:4244", JoinLink{"ABC234", "192.168.1.20:4244"}},
        {"  TARVO://JOIN/abc-234/  ", JoinLink{"ABC234", ""}},
        {"\t\r\n tarvo://join/ABC234/// \v\f", JoinLink{"ABC234", ""}},
        {"abc234", JoinLink{"ABC234", ""}},
        {"ABC234?lan=10.0.0.5:4244", JoinLink{"ABC234", "10.0.0.5:4244"}},
        {"tarvo://join/ABC 234", JoinLink{"ABC234", ""}},
        // The last acceptable lan= piece wins; unacceptable ones and other parameters are skipped.
        {"tarvo://join/ABC234?lan=10.0.0.5:4244&lan=10.0.0.6:4244", JoinLink{"ABC234", "10.0.0.6:4244"}},
        {"tarvo://join/ABC234?lan=10.0.0.5:4244&lan=10.0.0.x:4244", JoinLink{"ABC234", "10.0.0.5:4244"}},
        {"tarvo://join/ABC234?lan=10.0.0.5:4244&lan=", JoinLink{"ABC234", ""}},
        {"tarvo://join/ABC234?lan=10.0.0.5:4244&x=1&&la", JoinLink{"ABC234", "10.0.0.5:4244"}},
        {"tarvo://join/ABC234?LAN=10.0.0.5:4244", JoinLink{"ABC234", ""}},
        {"tarvo://join/ABC234?x=1", JoinLink{"ABC234", ""}},
        {"tarvo://join/ABC234?", JoinLink{"ABC234", ""}},
        {"tarvo://join/ABC234?lan=255.255.255.255:65535", JoinLink{"ABC234", "255.255.255.255:65535"}},
        {"tarvo://join/ABC234?lan=255.255.255.255:655350", JoinLink{"ABC234", ""}},  // 22 bytes
        {"tarvo://join/ABC234?lan=[::1]:4244", JoinLink{"ABC234", ""}},
        {"tarvo://join/ABC234?lan=10.0.0.5", JoinLink{"ABC234", "10.0.0.5"}},  // no port
        {"tarvo://join/ABC234?lan=:::", JoinLink{"ABC234", ":::"}},
        // No room code can be read.
        {"tarvo://join", std::nullopt},
        {"tarvo://join/", std::nullopt},
        {"tarvo://join/ABC234/extra", std::nullopt},
        {"tarvo://join/ABC23O?lan=10.0.0.5:4244", std::nullopt},
        {"other://join/ABC234", std::nullopt},
        {"", std::nullopt},
        {"?lan=10.0.0.5:4244", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseJoinLink("tarvo", c.link), c.parsed) << '"' << c.link << '"';
}

TEST(JoinLink, ParsingGivesBackWhatWasBuilt) {
    // The codes are in normalised form already and the addresses are ones the parser accepts;
    // otherwise the parser would give back something other than what went in.
    const JoinLink links[] = {{"ABC234", ""}, {"ZZ9988", "192.168.1.20:4244"}, {"HJKMNP", "10.0.0.1"}};
    for (const JoinLink& link : links) {
        EXPECT_EQ(parseJoinLink("tarvo", makeJoinLink("tarvo", link)), link) << link.roomCode;
        // The link starts with "other" and is parsed as "Other", so the caller's spelling of the
        // scheme does not matter either.
        EXPECT_EQ(parseJoinLink("Other", makeJoinLink("other", link)), link) << link.roomCode;
    }
}
