// Tests of password hashing, token digests, comparisons and display-name cleaning.
#include "server/password.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pelmora::server {
namespace {

// Pins down password hashing, token digests, random bytes, constant-time comparison and
// display-name cleaning with fixed inputs and expected results. Tests on the Crypto fixture depend
// on initCrypto having succeeded once for the whole suite; the comparison and name tests are
// tables that need no setup. Hashes carry a fresh salt, so they are judged by their prefix and by
// verifying them, while token digests are repeatable and are compared as lower-case hex text.
std::string hex(const TokenDigest& digest) {
    std::string text;
    // Two hex digits plus the terminating zero; the 02 in the format keeps a leading zero, so 14
    // becomes "0e" and the text stays two characters per byte.
    char byte[3];
    for (std::uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

class Crypto : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
};

TEST_F(Crypto, InitTwiceIsFine) { EXPECT_TRUE(initCrypto()); }

TEST_F(Crypto, HashVerifyAndRehashWithTheMinProfile) {
    const std::string hash = hashPassword("correct horse", PasswordMin);
    // libsodium's encoded form carries the configured cost: 8 KiB, one pass, one lane.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << hash;
    // VerifyRefusesUnusableHashes pads a hash with 128 - size characters, which would wrap around
    // for a longer one.
    EXPECT_LT(hash.size(), 128u);
    EXPECT_TRUE(verifyPassword(hash, "correct horse"));
    EXPECT_FALSE(verifyPassword(hash, "correct horsE"));
    EXPECT_FALSE(verifyPassword(hash, ""));
    EXPECT_NE(hashPassword("correct horse", PasswordMin), hash);  // fresh salt

    EXPECT_FALSE(needsRehash(hash, PasswordMin));
    // A valid hash still needs a rehash when its stored cost differs from the requested profile.
    EXPECT_TRUE(needsRehash(hash, PasswordInteractive));
    EXPECT_TRUE(needsRehash(hash, PasswordModerate));
    // Text that is not a hash counts as outdated instead of raising an error.
    EXPECT_TRUE(needsRehash("not a hash", PasswordMin));
    EXPECT_TRUE(needsRehash("", PasswordMin));
}

TEST_F(Crypto, InteractiveProfileCost) {
    const std::string hash = hashPassword("pw", PasswordInteractive);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // hash begins with this text: 65536 KiB (64 MiB), two passes, one lane.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << hash;
    EXPECT_FALSE(needsRehash(hash, PasswordInteractive));
}

TEST_F(Crypto, VerifyRefusesUnusableHashes) {
    const std::string hash = hashPassword("pw", PasswordMin);
    EXPECT_FALSE(verifyPassword("", "pw"));
    EXPECT_FALSE(verifyPassword(hash + std::string(128 - hash.size(), 'A'), "pw"));  // 128 bytes
    // The zero byte sits after the tenth character; the length says the hash goes on, but C string
    // code would stop there.
    EXPECT_FALSE(verifyPassword(std::string(hash.data(), 10) + '\0' + hash.substr(10), "pw"));
    EXPECT_FALSE(verifyPassword("$argon2id$garbage", "pw"));
    // A password holding a zero byte is hashed whole, not cut at the zero.
    const std::string zeroed("a\0b", 3);
    const std::string zeroHash = hashPassword(zeroed, PasswordMin);
    EXPECT_TRUE(verifyPassword(zeroHash, zeroed));
    EXPECT_FALSE(verifyPassword(zeroHash, "a"));
}

TEST_F(Crypto, TokenDigestIsUnkeyedBlake2b256) {
    EXPECT_EQ(hex(hashToken(nullptr, 0)), "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8");
    std::uint8_t token[32] = {};
    EXPECT_EQ(hex(hashToken(token, sizeof token)),
              "89eb0d6a8a691dae2cd15ed0369931ce0a949ecafa5c3f93f8121833646e15c3");
    TokenDigest first = hashToken(token, sizeof token);
    // Changing only the last byte shows that the digest covers the token to its end.
    token[31] = 1;
    EXPECT_NE(hashToken(token, sizeof token), first);
}

TEST_F(Crypto, RandomBytesFillTheBuffer) {
    std::uint8_t a[32] = {};
    std::uint8_t b[32] = {};
    randomBytes(a, sizeof a);
    randomBytes(b, sizeof b);
    // Two independent 32-byte draws coincide with a chance of 1 in 2^256, so equality means the
    // buffers were not filled.
    EXPECT_FALSE(constantTimeEquals(std::span<const std::uint8_t>(a), std::span<const std::uint8_t>(b)));
    // A null buffer is acceptable when no bytes are asked for.
    randomBytes(nullptr, 0);
}

TEST(ConstantTimeEquals, Cases) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {std::string("a\0c", 3), std::string("a\0d", 3), false},
        {std::string(32, 'x'), std::string(32, 'x'), true},
    };
    for (const Case& c : cases) EXPECT_EQ(constantTimeEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    TokenDigest x{};
    TokenDigest y{};
    y[0] = 1;
    EXPECT_TRUE(constantTimeEquals(x, x));
    EXPECT_FALSE(constantTimeEquals(x, y));
}

TEST(CleanDisplayName, Cases) {
    const std::string fifty(50, 'a');
    // 47 ASCII bytes, then "é" (C3 A9) as bytes 48 and 49.
    const std::string splitChar = std::string(47, 'b') + "\xC3\xA9" + "c";
    struct Case {
        std::string in;
        std::string out;
    };
    // The limit is 48 bytes and trimming must also hold after the cut: in the last row the leading
    // space goes, the cut leaves 47 z's and a space, and that space goes too.
    const Case cases[] = {
        {fifty, std::string(48, 'a')},
        {splitChar, std::string(47, 'b')},
        {std::string(46, 'b') + "\xC3\xA9" + "cc", std::string(46, 'b') + "\xC3\xA9"},  // ends on a whole char
        {"  Alice  Bob  ", "Alice  Bob"},
        {"Al\tice", "Alice"},
        {"\x01\x02 \x7f \n", ""},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\tTrim\r\n", "Trim"},
        {"\xA9\xA9\xA9" + std::string(47, 'x'), "\xA9\xA9\xA9" + std::string(45, 'x')},
        {std::string(60, '\x80'), ""},  // nothing but continuation bytes: cut to nothing
        {" " + std::string(47, 'z') + " y", std::string(47, 'z')},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanDisplayName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pelmora::server
