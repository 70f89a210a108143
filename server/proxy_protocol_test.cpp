// Tests of the PROXY protocol parsers against hand-written headers, and of IPv4 and CIDR parsing.
#include "server/proxy_protocol.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace pelmora::server;

namespace {

using Bytes = std::vector<std::uint8_t>;
using S = ProxyParseStatus;

// Feeds hand-built byte sequences to the PROXY header parser and text to the IPv4 and CIDR
// functions, mostly as tables of input and expected result. Text and byte inputs share one path
// through the parse helpers, and v2 assembles binary headers from their parts. Besides accepted
// and refused headers, the tests pin the boundary where Incomplete turns into a final answer,
// since a caller keeps reading on the strength of it.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

ProxyParseResult parse(const Bytes& bytes) { return parseProxyHeader(bytes.data(), bytes.size()); }
ProxyParseResult parse(const std::string& s) { return parse(text(s)); }

// Signature, version/command, family, block length, then the block.
Bytes v2(std::uint8_t versionCommand, std::uint8_t family, std::uint16_t blockLength, Bytes block = {}) {
    // The announced length is independent of the block actually appended, so a test can declare
    // more bytes than it supplies. It is written high byte first: 513 becomes 0x02, 0x01.
    Bytes out{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A, versionCommand, family,
              std::uint8_t(blockLength >> 8), std::uint8_t(blockLength & 0xFF)};
    for (std::uint8_t byte : block) out.push_back(byte);
    return out;
}

}  // namespace

TEST(Ipv4, ParseAndPrint) {
    EXPECT_EQ(parseIpv4("1.2.3.4"), std::optional<std::uint32_t>((1u << 24) + (2u << 16) + (3u << 8) + 4));
    EXPECT_EQ(parseIpv4("001.002.003.004"), parseIpv4("1.2.3.4"));
    // Leading zeros do not mean octal: "010" is ten, hence the final 0x0A.
    EXPECT_EQ(parseIpv4("0000001.0.0.010"), std::optional<std::uint32_t>(0x0100000A));
    EXPECT_EQ(parseIpv4("255.255.255.255"), std::optional<std::uint32_t>(0xFFFFFFFF));
    // Each entry breaks one rule, such as a part above 255, a wrong number of parts, an empty part
    // or a character that is neither digit nor dot. The run of nines is refused at its third
    // digit, when the value reaches 999.
    for (const char* bad : {"256.1.1.1", "1.2.3", "1.2.3.4.", "1..2.3", " 1.2.3.4", "1.2.3.4 ", "", "1.2.3.4.5",
                            ".1.2.3", "1.2.3.-4", "1.2.3.+4", "1.2.3.a", "99999999999.1.1.1", "1,2.3.4"}) {
        EXPECT_FALSE(parseIpv4(bad).has_value()) << bad;
    }
    const std::uint8_t a[4] = {0xC0, 0x00, 0x02, 0x01};
    const std::uint8_t b[4] = {0, 255, 10, 100};
    EXPECT_EQ(ipv4ToString(a), "192.0.2.1");
    EXPECT_EQ(ipv4ToString(b), "0.255.10.100");
}

TEST(Cidr, ParseAndMatch) {
    struct Case {
        const char* text;
        bool valid;
        std::uint32_t network;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {"192.168.1.77", true, 0xC0A8014D, 0xFFFFFFFF},
        {"192.168.1.77/24", true, 0xC0A80100, 0xFFFFFF00},
        {"10.1.2.3/8", true, 0x0A000000, 0xFF000000},
        {"10.1.2.3/32", true, 0x0A010203, 0xFFFFFFFF},
        {"10.1.2.3/1", true, 0x00000000, 0x80000000},
        {"0.0.0.0/0", true, 0, 0},
        {"1.2.3.4/-0", true, 0, 0},
        {"1.2.3.4/008", true, 0x01000000, 0xFF000000},
        {"1.2.3.4/33", false, 0, 0},
        {"1.2.3.4/", false, 0, 0},
        {"1.2.3.4/+8", false, 0, 0},
        {"1.2.3.4/-1", false, 0, 0},
        {"1.2.3.4/-", false, 0, 0},
        {"1.2.3.4/ 8", false, 0, 0},
        {"1.2.3.4/8 ", false, 0, 0},
        {"1.2.3.4/8/8", false, 0, 0},
        {"1.2.3/8", false, 0, 0},
        {"/8", false, 0, 0},
        {"1.2.3.4/99999999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::optional<Cidr> cidr = parseCidr(c.text);
        // Fatal, so a wrong verdict ends the test before a missing value could be read.
        ASSERT_EQ(cidr.has_value(), c.valid) << c.text;
        if (cidr) {
            EXPECT_EQ(cidr->network, c.network) << c.text;
            EXPECT_EQ(cidr->mask, c.mask) << c.text;
        }
    }

    std::vector<Cidr> relays{*parseCidr("10.0.0.0/8"), *parseCidr("192.0.2.7")};
    EXPECT_TRUE(matchesAny(relays, "10.1.2.3"));
    EXPECT_TRUE(matchesAny(relays, "192.0.2.7"));
    EXPECT_FALSE(matchesAny(relays, "192.0.2.8"));
    EXPECT_FALSE(matchesAny(relays, "11.0.0.1"));
    EXPECT_FALSE(matchesAny(relays, "10.1.2.3 "));
    EXPECT_FALSE(matchesAny(relays, "::1"));
    EXPECT_FALSE(matchesAny({}, "10.1.2.3"));
    EXPECT_TRUE(matchesAny({*parseCidr("0.0.0.0/0")}, "203.0.113.9"));
    // Even a network covering all of IPv4 matches nothing that fails to parse as an address; a
    // host name is not looked up.
    EXPECT_FALSE(matchesAny({*parseCidr("0.0.0.0/0")}, "localhost"));
}

TEST(Cidr, WithoutTrustedRelaysOnlyLoopbackIsBelieved) {
    EXPECT_TRUE(isTrustedRelay({}, "127.0.0.1"));
    EXPECT_TRUE(isTrustedRelay({}, "127.8.9.10"));
    EXPECT_FALSE(isTrustedRelay({}, "192.0.2.7"));
    EXPECT_FALSE(isTrustedRelay({}, "128.0.0.1"));
    std::vector<Cidr> relays{*parseCidr("10.0.0.0/8")};
    EXPECT_TRUE(isTrustedRelay(relays, "10.1.2.3"));
    // Configuring a list withdraws the loopback default.
    EXPECT_FALSE(isTrustedRelay(relays, "127.0.0.1"));
    EXPECT_FALSE(isTrustedRelay(relays, "192.0.2.7"));
}

TEST(ProxyHeader, FirstBytesDecideTheVersion) {
    struct Case {
        Bytes bytes;
        S status;
    };
    // A prefix of either opening stays Incomplete, while one differing byte makes it Invalid at
    // once. The 13-byte row has a whole signature but is still short of the 16-byte fixed header.
    const Case cases[] = {
        {{}, S::Incomplete},
        {text("P"), S::Incomplete},
        {text("PROX"), S::Incomplete},
        {text("PROXY"), S::Incomplete},
        {text("PROXY "), S::Incomplete},
        {text("PROXZ"), S::Invalid},
        {text("PROX Z"), S::Invalid},
        {text("\r\n"), S::Incomplete},
        {text("\r\n\r\n"), S::Incomplete},
        {{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D}, S::Incomplete},
        {{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A, 0x21}, S::Incomplete},
        {{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0B}, S::Invalid},
        {{0x0D, 0x0A, 0x0D, 0x0A, 0x01}, S::Invalid},
        {text("GET / HTTP/1.1\r\n\r\n"), S::Invalid},
        {text("proxy TCP4 1.2.3.4 5.6.7.8 1 2\r\n"), S::Invalid},
        {{0x16, 0x03, 0x01, 0x02, 0x00}, S::Invalid},  // a TLS client hello
    };
    for (const Case& c : cases) {
        ProxyParseResult r = parse(c.bytes);
        EXPECT_EQ(r.status, c.status) << std::string(c.bytes.begin(), c.bytes.end());
        // No row reaches Complete, so the address must stay empty throughout.
        EXPECT_EQ(r.address, "");
    }
}

TEST(ProxyHeader, Version1Lines) {
    struct Case {
        const char* line;  // without CR LF
        S status;
        const char* address;
    };
    // Spacing is strict: a doubled space before the IPv4 source makes seven fields instead of six.
    // In the TCP6 row with a doubled space and five words the count is six again, and the empty
    // source is what gets refused. The bare "PROXY" row fails earlier, because its sixth byte is
    // CR and not a space.
    const Case cases[] = {
        {"PROXY TCP4 192.0.2.1 198.51.100.1 56324 443", S::Complete, "192.0.2.1"},
        {"PROXY TCP4 192.000.002.001 198.51.100.1 56324 443", S::Complete, "192.000.002.001"},
        // Destination and ports are not looked at.
        {"PROXY TCP4 192.0.2.1 x y z", S::Complete, "192.0.2.1"},
        {"PROXY TCP4  192.0.2.1 198.51.100.1 56324 443", S::Invalid, ""},
        {"PROXY TCP4 192.0.2.1 198.51.100.1 56324 443 ", S::Invalid, ""},
        {"PROXY TCP4 192.0.2.1 198.51.100.1 56324  443", S::Invalid, ""},
        {"PROXY TCP4 192.0.2.300 198.51.100.1 56324 443", S::Invalid, ""},
        {"PROXY TCP4 192.0.2.1 198.51.100.1 56324", S::Invalid, ""},
        {"PROXY tcp4 192.0.2.1 198.51.100.1 56324 443", S::Invalid, ""},
        {"PROXY TCP5 192.0.2.1 198.51.100.1 56324 443", S::Invalid, ""},
        {"PROXY TCP6 2001:db8::1 2001:db8::2 56324 443", S::Complete, "2001:db8::1"},
        {"PROXY TCP6 ::ffff:192.0.2.1 ::1 56324 443", S::Complete, "::ffff:192.0.2.1"},
        // A TCP6 source must be an IPv6 address: it becomes the client's IP text.
        {"PROXY TCP6 anything ::1 56324 443", S::Invalid, ""},
        {"PROXY TCP6 192.0.2.1 ::1 56324 443", S::Invalid, ""},
        {"PROXY TCP6  ::1 56324 443", S::Invalid, ""},
        {"PROXY TCP6 fe80::1%eth0 ::1 56324 443", S::Invalid, ""},
        {"PROXY UNKNOWN", S::Complete, ""},
        {"PROXY UNKNOWN ffff:f...f:ffff ffff:f...f:ffff 65535 65535 extra", S::Complete, ""},
        {"PROXY unknown", S::Invalid, ""},
        {"PROXY ", S::Invalid, ""},
        {"PROXY", S::Invalid, ""},
    };
    for (const Case& c : cases) {
        std::string line = std::string(c.line) + "\r\n";
        // The bytes appended after the line stand for client data already in the buffer; the
        // reported length must stop at the line's CR LF.
        ProxyParseResult r = parse(line + "\x16\x03\x01client");
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.address, c.address) << c.line;
        if (r.status == S::Complete) {
            EXPECT_EQ(r.length, line.size()) << c.line;
        }
    }
    // A line end that is only LF, or CR not followed by LF, is not the end of the header.
    EXPECT_EQ(parse("PROXY UNKNOWN\n").status, S::Incomplete);
    // The LF that completes the pair may come with the next read.
    EXPECT_EQ(parse("PROXY UNKNOWN\r").status, S::Incomplete);
    // The header runs to the later CR LF, so its second field is "UNKNOWN", a CR and "x", which is
    // no known family.
    EXPECT_EQ(parse("PROXY UNKNOWN\rx\r\n").status, S::Invalid);
}

TEST(ProxyHeader, Version1LengthLimit) {
    std::string filler(200, 'x');
    // One byte below the limit, a CR LF pair split by the read could not be ruled out by size
    // alone, so the answer stays open.
    EXPECT_EQ(parse("PROXY " + filler.substr(0, 100)).status, S::Incomplete);                 // 106 bytes
    EXPECT_EQ(parse("PROXY " + filler.substr(0, 101)).status, S::Invalid);                    // 107 bytes
    EXPECT_EQ(parse("PROXY " + filler.substr(0, 150)).status, S::Invalid);
    // A line whose LF is the 107th byte is the longest accepted; the 108th is too far.
    std::string head = "PROXY TCP4 192.0.2.1 198.51.100.1 1 ";
    // The head is 36 bytes, so 69 nines and CR LF make 107. The oversized number is harmless
    // because ports are not examined.
    std::string longest = head + std::string(107 - 2 - head.size(), '9') + "\r\n";
    ASSERT_EQ(longest.size(), 107u);
    ProxyParseResult r = parse(longest + "after");
    EXPECT_EQ(r.status, S::Complete);
    EXPECT_EQ(r.length, 107u);
    EXPECT_EQ(r.address, "192.0.2.1");
    // With 70 nines the LF is at index 107, one past the last index searched.
    std::string tooLong = head + std::string(108 - 2 - head.size(), '9') + "\r\n";
    EXPECT_EQ(parse(tooLong).status, S::Invalid);
    // Incomplete while the line end may still come, however the bytes trickle in.
    std::string whole = "PROXY TCP4 192.0.2.1 198.51.100.1 56324 443\r\n";
    // The line has 45 bytes; prefixes of 0 to 43 bytes are tried, so the longest one ends just
    // before the CR.
    for (std::size_t n = 0; n + 1 < whole.size(); ++n) {
        EXPECT_EQ(parse(whole.substr(0, n)).status, S::Incomplete) << n;
    }
}

TEST(ProxyHeader, Version2Headers) {
    const Bytes tcp4Block{0xC0, 0x00, 0x02, 0x01, 0xC6, 0x33, 0x64, 0x01, 0xDC, 0x04, 0x01, 0xBB};
    Bytes tcp6Block{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    // Zero-fills the destination address and ports to reach the 36 bytes an IPv6 block needs.
    tcp6Block.resize(36, 0x00);
    Bytes withTlv = tcp4Block;
    // An extension of one type byte, two length bytes and four data bytes: the block grows from 12
    // to 19 bytes and the header to 35.
    withTlv.insert(withTlv.end(), {0x03, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF});

    struct Case {
        const char* name;
        Bytes bytes;
        S status;
        const char* address;
        std::size_t length;
    };
    // Expected lengths are 16 plus the announced block, and 0 where the header is not Complete. A
    // LOCAL header with a TCP4 block must report no address yet still count the block. The 513 row
    // supplies no block at all, showing that the size is refused on the announcement alone.
    const Case cases[] = {
        {"local, as the health check sends it", v2(0x20, 0x00, 0), S::Complete, "", 16},
        {"local with a block", v2(0x20, 0x11, 12, tcp4Block), S::Complete, "", 28},
        {"tcp4", v2(0x21, 0x11, 12, tcp4Block), S::Complete, "192.0.2.1", 28},
        {"tcp4 with extension data", v2(0x21, 0x11, 19, withTlv), S::Complete, "192.0.2.1", 35},
        {"tcp4 block too short", v2(0x21, 0x11, 11, Bytes(tcp4Block.begin(), tcp4Block.end() - 1)), S::Invalid,
         "", 0},
        {"tcp6", v2(0x21, 0x21, 36, tcp6Block), S::Complete, "2001:db8:0:0:0:0:0:1", 52},
        {"tcp6 block too short", v2(0x21, 0x21, 12, tcp4Block), S::Invalid, "", 0},
        {"unspecified", v2(0x21, 0x00, 0), S::Complete, "", 16},
        {"udp over ipv4", v2(0x21, 0x12, 12, tcp4Block), S::Invalid, "", 0},
        {"unix stream", v2(0x21, 0x31, 0), S::Invalid, "", 0},
        {"command 2", v2(0x22, 0x11, 12, tcp4Block), S::Invalid, "", 0},
        {"version 1", v2(0x11, 0x11, 12, tcp4Block), S::Invalid, "", 0},
        {"version 3", v2(0x31, 0x11, 12, tcp4Block), S::Invalid, "", 0},
        {"block not yet there", v2(0x21, 0x11, 12, Bytes(tcp4Block.begin(), tcp4Block.begin() + 11)),
         S::Incomplete, "", 0},
        {"block of 513 before it arrives", v2(0x21, 0x11, 513), S::Invalid, "", 0},
        {"block of 512, 527 bytes", v2(0x21, 0x00, 512, Bytes(511, 0)), S::Incomplete, "", 0},
        {"block of 512, 528 bytes", v2(0x21, 0x00, 512, Bytes(512, 0)), S::Complete, "", 528},
        {"header only 15 bytes", v2(0x20, 0x00, 0), S::Incomplete, "", 0},
    };
    // Iterates by value because the cases are const and one of them has to lose a byte.
    for (Case c : cases) {
        // v2 always writes at least 16 bytes, so the 15-byte header is made by dropping the last
        // one.
        if (std::string(c.name) == "header only 15 bytes") c.bytes.pop_back();
        ProxyParseResult r = parse(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.address, c.address) << c.name;
        if (c.status == S::Complete) {
            EXPECT_EQ(r.length, c.length) << c.name;
        }
    }

    // The client's own bytes after the header are not part of it.
    Bytes withClient = v2(0x21, 0x11, 12, tcp4Block);
    withClient.insert(withClient.end(), {0x16, 0x03, 0x01});
    // 16 bytes of header and 12 of block; the three bytes added after them are not counted.
    EXPECT_EQ(parse(withClient).length, 28u);

    Bytes zeros(16, 0), ones(16, 0xFF);
    // The first 16 bytes are the source address; the added zeros are destination and ports. For
    // the ones this also shows that the address stops after 16 bytes, and for the zeros that no
    // group is shortened away.
    zeros.resize(36, 0);
    ones.resize(36, 0);
    EXPECT_EQ(parse(v2(0x21, 0x21, 36, zeros)).address, "0:0:0:0:0:0:0:0");
    EXPECT_EQ(parse(v2(0x21, 0x21, 36, ones)).address, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
}

TEST(ProxyHeader, NeverReadsPastCount) {
    // Every prefix of a large version 2 header is parsed from an exact-size heap copy, so a read
    // past `count` shows under the address sanitizer.
    Bytes full = v2(0x21, 0x11, 512, Bytes(512, 0x7F));
    for (std::size_t n = 0; n <= full.size(); ++n) {
        std::vector<std::uint8_t> prefix(full.begin(), full.begin() + n);
        // Passes a null pointer for the empty prefix, which must be accepted when the count is 0.
        ProxyParseResult r = parseProxyHeader(n ? prefix.data() : nullptr, n);
        // The full header has 528 bytes, so the answer may change to Complete at that size and no
        // earlier.
        EXPECT_EQ(r.status, n == full.size() ? S::Complete : S::Incomplete) << n;
    }
    // There is no CR LF anywhere in this line, so the verdict rests on the length limit alone.
    std::string line(200, 'y');
    line.replace(0, 6, "PROXY ");
    for (std::size_t n = 0; n <= line.size(); ++n) {
        std::vector<std::uint8_t> prefix(line.begin(), line.begin() + n);
        // Prefixes up to 106 bytes wait for more; from 107 on they are refused.
        EXPECT_EQ(parseProxyHeader(n ? prefix.data() : nullptr, n).status, n < 107 ? S::Incomplete : S::Invalid)
            << n;
    }
}
