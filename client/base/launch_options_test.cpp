// The command line as a user types it: exact switches, values taken whatever they look like, lenient
// numbers and the last plain word as the join link.
#include "client/base/launch_options.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pelmora::client {
namespace {

LaunchOptions parse(std::vector<std::string_view> args) { return parseLaunchOptions(args); }

TEST(LaunchOptions, NoArgumentsKeepEveryDefault) {
    const LaunchOptions options = parse({});
    EXPECT_EQ(options, LaunchOptions{});
    EXPECT_EQ(options.frames, 0);
    EXPECT_FLOAT_EQ(options.botDelay, 0.45f);
    EXPECT_TRUE(options.registerUrlScheme);
    EXPECT_EQ(options.players, 4);
    EXPECT_EQ(options.style, -1);
    EXPECT_EQ(options.quality, -1);
    EXPECT_TRUE(options.joinLink.empty());
}

TEST(LaunchOptions, EverySwitchReachesItsField) {
    const char* argv[] = {"pelmora-client", "--demo", "--orbit", "--verbose", "--debug", "--seed", "7",
                          "--fast-forward", "40", "--bot-delay", "0.05", "--frames", "300", "--screenshot",
                          "/tmp/out.png", "--name", "Ana", "--host", "--no-register", "--new-instance",
                          "--players", "3", "--board", "tolvane", "--kd", "--variants", "--style", "2",
                          "--benchmark", "600", "--no-batch", "--quality", "1", "tarvo://join/ABC234"};
    const LaunchOptions options = parseLaunchOptions(static_cast<int>(std::size(argv)), argv);
    EXPECT_TRUE(options.demo && options.orbit && options.verbose && options.debug);
    EXPECT_EQ(options.seed, 7u);
    EXPECT_EQ(options.fastForward, 40);
    EXPECT_FLOAT_EQ(options.botDelay, 0.05f);
    EXPECT_EQ(options.frames, 300);
    EXPECT_EQ(options.screenshotPath, "/tmp/out.png");
    EXPECT_EQ(options.playerName, "Ana");
    EXPECT_TRUE(options.host);
    EXPECT_FALSE(options.registerUrlScheme);
    EXPECT_TRUE(options.newInstance);
    EXPECT_EQ(options.players, 3);
    EXPECT_EQ(options.board, 3);
    EXPECT_TRUE(options.keldar && options.variants && options.noBatch);
    EXPECT_EQ(options.style, 2);
    EXPECT_EQ(options.benchmarkFrames, 600);
    EXPECT_EQ(options.quality, 1);
    EXPECT_EQ(options.joinLink, "tarvo://join/ABC234");
}

TEST(LaunchOptions, ValuesAreTakenUnchangedAndSwitchesMatchExactly) {
    // A value that looks like a switch is still the value.
    LaunchOptions options = parse({"--name", "--debug"});
    EXPECT_EQ(options.playerName, "--debug");
    EXPECT_FALSE(options.debug);

    // A value switch at the end has the empty value and skips nothing.
    options = parse({"--demo", "--seed"});
    EXPECT_TRUE(options.demo);
    EXPECT_EQ(options.seed, 0u);
    options = parse({"--screenshot"});
    EXPECT_TRUE(options.screenshotPath.empty());

    // No abbreviations, no "=" forms, no other letter case: ignored as unknown switches.
    options = parse({"--dem", "--seed=5", "--DEMO", "-d", ""});
    EXPECT_EQ(options, LaunchOptions{});

    // An unknown switch does not take a value: the word after it is the join link; the last word wins.
    options = parse({"--unknown", "first", "second"});
    EXPECT_EQ(options.joinLink, "second");
}

TEST(LaunchOptions, BoardNamesAreExact) {
    const std::pair<std::string_view, std::uint8_t> cases[] = {
        {"beginner", 1}, {"tolvane", 3}, {"brisquel", 4}, {"archipelago", 5},
        {"Beginner", 0}, {"custom", 0},  {"", 0},         {"2", 0},
    };
    for (const auto& [name, board] : cases) EXPECT_EQ(parse({"--board", name}).board, board) << name;
}

TEST(LaunchOptions, NumbersReadTheirLongestLeadingNumber) {
    const std::pair<std::string_view, std::int32_t> ints[] = {
        {"42", 42},       {"  17abc", 17}, {"-3", -3},  {"+8", 8},          {"abc", 0},
        {"", 0},          {"- 4", 0},      {"3.9", 3},  {"99999999999", std::numeric_limits<std::int32_t>::max()},
        {"-99999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& [text, value] : ints) {
        EXPECT_EQ(parseLaunchInt(text), value) << text;
        EXPECT_EQ(parse({"--frames", text}).frames, value) << text;
    }

    EXPECT_EQ(parseLaunchU64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(parseLaunchU64("-1"), std::numeric_limits<std::uint64_t>::max());  // wraps modulo 2^64
    EXPECT_EQ(parseLaunchU64("-2"), std::numeric_limits<std::uint64_t>::max() - 1);
    EXPECT_EQ(parseLaunchU64(" 12x"), 12u);
    EXPECT_EQ(parseLaunchU64("x12"), 0u);

    const std::pair<std::string_view, float> floats[] = {
        {"0.25", 0.25f}, {"1e-1", 0.1f}, {".5s", 0.5f}, {"2.", 2.0f}, {"-1.5", -1.5f},
        {"3e", 3.0f},    {"inf", 0.0f},  {"nan", 0.0f}, {"0x10", 0.0f}, {"", 0.0f},
    };
    for (const auto& [text, value] : floats) EXPECT_FLOAT_EQ(parseLaunchFloat(text), value) << text;
    EXPECT_FLOAT_EQ(parse({"--bot-delay", "x"}).botDelay, 0.0f);
}

}  // namespace
}  // namespace pelmora::client
