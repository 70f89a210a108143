// Tests of the server log: line layout, level filter, switch, UTC stamps and whole lines under threads.
#include "server/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

using namespace pelmora::server;

namespace {

// getline drops each newline and adds no empty entry after the last one, so "a\nb\n" gives two
// entries. A tail without a newline would also count as an entry.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "YYYY-MM-DDTHH:MM:SSZ": digits where digits belong, the separators in place.
bool isStamp(const std::string& text) {
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    // Equal sizes are settled first, so indexing text by positions of shape stays in range.
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool ok = shape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
        if (!ok) return false;
    }
    return true;
}

// Restores the process-wide settings whatever a test changed.
class LogTest : public ::testing::Test {
protected:
    // GoogleTest runs this even when a failed ASSERT leaves the body early, so a test that ends
    // with the log disabled cannot silence the ones after it.
    void TearDown() override {
        setMinLogLevel(LogInfo);
        setLogEnabled(true);
    }
};

}  // namespace

TEST_F(LogTest, LevelNamePaddedToFiveAndMessageInColumn28) {
    struct Case {
        LogLevel level;
        const char* prefix;
    };
    // DEBUG is absent because the initial minimum, INFO, would filter it. Each prefix is six
    // characters: the name padded to five, then the separating space.
    const Case cases[] = {{LogInfo, "INFO  "}, {LogWarn, "WARN  "}, {LogError, "ERROR "}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        logLine(c.level, "arrêt du serveur");
        std::string out = ::testing::internal::GetCapturedStderr();
        // 27 is 20 for the stamp, 1 space, 5 for the level and 1 space; the final 1 is the
        // newline. Sizes are in bytes, so an accented letter may count more than once, equally on
        // both sides. ASSERT stops here because substr on a shorter line could throw.
        ASSERT_EQ(out.size(), 27u + std::string("arrêt du serveur").size() + 1) << out;
        EXPECT_TRUE(isStamp(out.substr(0, 20))) << out;
        EXPECT_EQ(out[20], ' ');
        EXPECT_EQ(out.substr(21, 6), c.prefix);
        EXPECT_EQ(out.substr(27), "arrêt du serveur\n");
    }
}

TEST_F(LogTest, DebugOnlyAfterLoweringTheMinimumAndNothingWhenDisabled) {
    ::testing::internal::CaptureStderr();
    logLine(LogDebug, "résumé");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    setMinLogLevel(LogDebug);
    ::testing::internal::CaptureStderr();
    logLine(LogDebug, "résumé");
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.substr(20), " DEBUG résumé\n");

    setMinLogLevel(LogError);
    ::testing::internal::CaptureStderr();
    logLine(LogWarn, "avertissement");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    setMinLogLevel(LogInfo);
    // With the minimum back at INFO, an ERROR line passes the level filter, so only the switch can
    // explain the empty output.
    setLogEnabled(false);
    ::testing::internal::CaptureStderr();
    logLine(LogError, "libsodium : initialisation impossible");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, MessageIsCutAtAZeroByte) {
    ::testing::internal::CaptureStderr();
    // The explicit length carries the text past the zero byte: 5 bytes, the zero, then 6 more, as
    // è takes two in UTF-8. logLine prints through %s, which stops at the zero, while the newline
    // comes from the format and still follows.
    logLine(LogInfo, std::string("avant\0après", 12));
    EXPECT_EQ(::testing::internal::GetCapturedStderr().substr(27), "avant\n");
}

TEST(LogTime, IsUtcWhateverTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards old serves
    // only to tell an unset variable from an empty one.
    std::string saved = old ? old : "";
    // POSIX offsets count westward, hence the minus sign. Local time here would turn 14:03:27 into
    // 04:03:27 on the next day.
    setenv("TZ", "XYZ-14", 1);  // fourteen hours ahead of UTC, no zone database needed
    tzset();
    // 2031-05-09T14:03:27Z
    EXPECT_EQ(formatLogTime(1936101807), "2031-05-09T14:03:27Z");
    EXPECT_EQ(formatLogTime(0), "1970-01-01T00:00:00Z");
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(LogThreads, LinesNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // The prefix is 6 bytes only while t is a single digit, so more than ten threads would
            // break the sizes and offsets checked below.
            std::string message = "fil " + std::to_string(t) + " " + std::string(300, char('a' + t));
            for (int i = 0; i < kLines; ++i) logLine(LogWarn, message);
        });
    }
    // All writers must finish before the capture is read, or lines would be missing from the
    // count.
    for (std::thread& thread : threads) thread.join();
    std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 27u + 6 + 300) << line;
        EXPECT_TRUE(isStamp(line.substr(0, 20))) << line;
        ASSERT_EQ(line.substr(20, 11), " WARN  fil ") << line;
        // Index 31 is the 27 bytes before the message plus the 4 of "fil ".
        int t = line[31] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // The filler letter must match the thread digit, 2 with 'c' for example, so a mixture of
        // two threads' text fails even when the length is right.
        EXPECT_EQ(line.substr(32), " " + std::string(300, char('a' + t))) << line;
    }
}
