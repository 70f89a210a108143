// The contract of the platform services that every build meets: random bytes and their bounded
// retries, randomU64's byte order, locale codes and UTF-8 paths.
#include "platform/random_fill.hpp"
#include "platform/services.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

namespace pp = pelmora::platform;

namespace {

// Checks the shared services with exact expected values, and the retry logic with fake random
// sources. The sources count their calls in this variable, and two of them also derive their
// answer from it, so the retry test sets it back to 0 before each fill.
int gCalls = 0;
long failingSource(std::uint8_t*, std::size_t) {
    ++gCalls;
    errno = EINTR;
    return -1;
}
// Delivers the number of the call as its one byte, so that the buffer shows in which order it was
// filled.
long oneByteSource(std::uint8_t* data, std::size_t) {
    ++gCalls;
    *data = static_cast<std::uint8_t>(gCalls);
    return 1;
}
// With a limit of 32, calls 1 to 31 fail and call 32 gives a byte, so eight bytes take 256 calls.
long flakySource(std::uint8_t* data, std::size_t) {
    // Fails just under the retry limit before every byte it delivers.
    ++gCalls;
    if (gCalls % pp::kRandomRetryLimit != 0) {
        errno = EINTR;
        return -1;
    }
    *data = 0xAB;
    return 1;
}

}  // namespace

TEST(RandomBytes, FillsTheWholeBuffer) {
    // A null pointer with size 0 must be accepted and write nothing.
    pp::randomBytes(nullptr, 0);
    std::array<std::uint8_t, 64> a{};
    std::array<std::uint8_t, 64> b{};
    pp::randomBytes(a);
    EXPECT_TRUE(pp::tryRandomBytes(b));
    // Two random 64-byte buffers are equal with a chance of 1 in 2^512, so a match means that the
    // source is not working.
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<std::uint8_t, 64>{}));
    EXPECT_NE(pp::randomU64(), pp::randomU64());
}

TEST(RandomBytes, RetriesAreBoundedAndShortReadsContinue) {
    std::array<std::uint8_t, 8> buffer{};
    gCalls = 0;
    EXPECT_FALSE(pp::fillRandom(buffer, failingSource));
    // The fill stops exactly at the limit, not one call later.
    EXPECT_EQ(gCalls, pp::kRandomRetryLimit);

    gCalls = 0;
    EXPECT_TRUE(pp::fillRandom(buffer, oneByteSource));
    // Each short read has to go on where the last one ended; starting over would keep overwriting
    // the first byte.
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    gCalls = 0;
    buffer.fill(0);
    EXPECT_TRUE(pp::fillRandom(buffer, flakySource));  // failures between progress do not add up
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 8>{0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));
}

TEST(RandomBytesDeathTest, AFailingSourceStopsTheProgram) {
    // This style runs the test program anew for the dying child instead of only forking it, which
    // also works when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_DEATH(pp::fillRandomOrStop(buffer, failingSource), "random source failed");
}

TEST(RandomU64, FirstByteIsMostSignificant) {
    const std::array<std::uint8_t, 8> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(pp::u64FromBigEndian(bytes), 0x0102030405060708ull);
}

TEST(LocaleCode, TakesTwoOrThreeLeadingLetters) {
    // The cases lie on both sides of the allowed length: x is too short, ast just fits, and abcd
    // is too long.
    const std::pair<const char*, const char*> cases[] = {
        {"fr-FR", "fr"}, {"en-US", "en"}, {"fil-PH", "fil"}, {"zh-Hant-TW", "zh"}, {"", ""},     {"1234", ""},
        {"abcd-XY", ""}, {"fr_FR.UTF-8", "fr"}, {"DE", "de"}, {"ast_ES", "ast"}, {"C.UTF-8", ""}, {"english", ""},
        {"x", ""},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(pp::localeCode(name), code) << name;
}

TEST(Utf8Path, RoundTripsAccentedNames) {
    // The literal is split before "es" because a hex escape takes in every hex digit that follows,
    // and the e would become part of it.
    const std::string name = "Donn\xc3\xa9" "es-Zo\xc3\xa9/h\xc3\xa9l\xc3\xa8ne.ini";
    const std::filesystem::path path = pp::pathFromUtf8(name);
    EXPECT_EQ(pp::pathToUtf8(path), name);
    EXPECT_EQ(pp::pathToUtf8(path.filename()), "h\xc3\xa9l\xc3\xa8ne.ini");
    EXPECT_EQ(pp::pathFromUtf8(""), std::filesystem::path());
}
