// PMLG game logs: hand-written fixtures of every version, writer bytes, round trips and the reader's
// error codes.
#include "engine/game_log.hpp"

#include <gtest/gtest.h>

#include "engine/hex_fixture.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::engine {
namespace {

using testing::bytesFromHex;
using testing::loadHexFixture;

// Checks the byte form of game logs and their replay. fixtureLog is the in-memory twin of the
// hand-written fixtures, so the layout tests compare bytes or parsed logs with it, while the
// malformed cases change one byte of a valid file, extend it or cut it short. The replay tests get
// their logs from playedLog, which plays legal actions, and compare the resulting states by
// snapshot digest or bytes. A change of layout needs new fixtures and new offsets here.
GameLog fixtureLog() {
    GameLog log;
    log.config.friendlyRobber = 1;
    log.config.balancedDice = 1;
    // The top bit and some low bits are set, so a seed cut to 32 bits would not match the fixture.
    log.seed = 0x800000000000002aull;
    ResourceCounts discard;
    discard[Resource::Brick] = 1;
    discard[Resource::Wool] = 2;
    ResourceCounts give;
    give[Resource::Lumber] = 4;
    ResourceCounts get;
    get[Resource::Grain] = 1;
    log.actions = {Action(2, action::BuildRoad{300}), Action(1, action::Discard{discard}),
                   Action(3, action::BankTrade{give, get})};
    return log;
}

TEST(GameLog, WriterGivesTheCurrentLayout) {
    EXPECT_EQ(writeGameLog(fixtureLog()), loadHexFixture("gamelog_v4.hex"));
    GameLog old = fixtureLog();
    old.version = 1;  // the version of an old input is not written back
    EXPECT_EQ(writeGameLog(old), loadHexFixture("gamelog_v4.hex"));
}

TEST(GameLog, ReadsEveryVersionFromFixtures) {
    struct Case {
        const char* fixture;
        std::uint8_t versionByte;
        bool flags;
        bool houseRules;
    };
    // The version 2 file serves for version 3 too, with only its version byte changed: both are
    // expected to parse alike.
    const Case cases[] = {
        {"gamelog_v4.hex", 4, true, true},
        {"gamelog_v2.hex", 2, true, false},
        {"gamelog_v2.hex", 3, true, false},
        {"gamelog_v1.hex", 1, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = loadHexFixture(c.fixture);
        // The version follows the four magic bytes in little-endian order, so byte 4 is its low
        // byte.
        bytes[4] = c.versionByte;
        auto log = readGameLog(bytes);
        ASSERT_TRUE(log.hasValue()) << c.fixture << " v" << int(c.versionByte);
        GameLog expected = fixtureLog();
        expected.version = c.versionByte;
        // Settings that an old version does not carry are expected back as 0: friendlyRobber for
        // version 1, balancedDice for versions 1 to 3.
        if (!c.flags) expected.config.friendlyRobber = 0;
        if (!c.houseRules) expected.config.balancedDice = 0;
        EXPECT_EQ(*log, expected) << c.fixture << " v" << int(c.versionByte);
        // Written again, an old log takes the current form.
        std::vector<std::uint8_t> current = writeGameLog(*log);
        EXPECT_EQ(current[4], 4);
        auto again = readGameLog(current);
        ASSERT_TRUE(again.hasValue());
        // Whole logs are not compared, since again->version is 4 while expected.version is still
        // that of the input.
        EXPECT_EQ(again->actions, expected.actions);
    }
}

TEST(GameLog, EmptyLogLayout) {
    GameLog log;
    log.seed = 7;
    std::vector<std::uint8_t> bytes = writeGameLog(log);
    // Magic 4 bytes, version 4, configuration 14, seed 8 with its low byte 07 first, count 4: 34
    // bytes in all.
    EXPECT_EQ(bytes, bytesFromHex("504d4c47 04000000 040a0700 00000000 00000000 0000 0700000000000000 00000000"));
    auto back = readGameLog(bytes);
    ASSERT_TRUE(back.hasValue());
    EXPECT_EQ(*back, log);
}

TEST(GameLog, MalformedInputs) {
    const std::vector<std::uint8_t> valid = loadHexFixture("gamelog_v4.hex");
    // Eight bytes of magic and version, 14 of configuration and 8 of seed put the count at byte
    // 30.
    const std::size_t countOffset = 8 + 14 + 8;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
        GameLogError expected;
    };
    // The valid log holds three actions: a count of 4 makes the reader run out of input, and a
    // count of 2 leaves the third action behind as trailing bytes. The first action starts at byte
    // 34 with its seat, so byte 35 is its alternative index.
    const Case cases[] = {
        {"magic", 3, 'H', GameLogError::BadMagic},
        {"version 0", 4, 0, GameLogError::BadVersion},
        {"version 5", 4, 5, GameLogError::BadVersion},
        {"board kind 6", 8 + 3, 6, GameLogError::ReadFailed},
        {"house rules 0x0C", 8 + 13, 0x0C, GameLogError::ReadFailed},
        {"one action too many", countOffset, 4, GameLogError::ReadFailed},
        {"one action too few", countOffset, 2, GameLogError::TrailingBytes},
        {"alternative 36", countOffset + 4 + 1, 36, GameLogError::ReadFailed},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = valid;
        bytes.at(c.offset) = c.value;
        auto log = readGameLog(bytes);
        ASSERT_FALSE(log.hasValue()) << c.name;
        EXPECT_EQ(log.error(), c.expected) << c.name;
    }
    std::vector<std::uint8_t> appended = valid;
    appended.push_back(0);
    EXPECT_EQ(readGameLog(appended).error(), GameLogError::TrailingBytes);
    // Every proper prefix must fail. With 4 to 7 bytes the magic matches but the version is
    // incomplete; from 8 bytes on the version is read and a later field is cut short.
    for (std::size_t size = 0; size < valid.size(); ++size) {
        auto log = readGameLog(valid.data(), size);
        ASSERT_FALSE(log.hasValue()) << size;
        GameLogError expected = size < 4 ? GameLogError::BadMagic
                                : size < 8 ? GameLogError::BadVersion
                                           : GameLogError::ReadFailed;
        EXPECT_EQ(log.error(), expected) << "cut to " << size;
    }
}

TEST(GameLog, ActionCountLimitComesBeforeAnyAllocation) {
    // The 30 bytes up to the count field, which each case appends for itself.
    std::vector<std::uint8_t> header = bytesFromHex("504d4c47 04000000 040a0700 00000000 00000000 0000 0000000000000000");
    // Exactly the limit passes the count test (and then lacks its actions); one more is refused outright.
    for (std::uint32_t count : {10'000'000u, 10'000'001u, 0xFFFFFFFFu}) {
        std::vector<std::uint8_t> bytes = header;
        // Low byte first: 10,000,001 is 0x00989681 and becomes 81 96 98 00.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(count >> shift));
        bytes.insert(bytes.end(), {0x00, 0x12});  // one EndTurn
        auto log = readGameLog(bytes);
        ASSERT_FALSE(log.hasValue());
        EXPECT_EQ(log.error(), GameLogError::ReadFailed) << count;
    }
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

// Plays `actions` legal actions of a new game, always the first of the list, and logs them.
GameLog playedLog(std::uint64_t seed, int actions) {
    GameLog log;
    log.seed = seed;
    auto state = GameState::newGame(log.config, seed);
    EXPECT_TRUE(state.hasValue());
    for (int i = 0; i < actions && state->phase != Phase::GameOver; ++i) {
        std::vector<Action> legal = state->legalActions(state->seatToAct());
        // Also keeps the modulo below from dividing by zero.
        if (legal.empty()) break;
        // Step i takes entry i modulo the list length, for example entry 2 of 4 at i = 6. legal is
        // a local vector, so the reference stays valid while apply changes the state.
        const Action& chosen = legal[static_cast<std::size_t>(i) % legal.size()];
        EXPECT_TRUE(state->apply(chosen).hasValue());
        log.actions.push_back(chosen);
    }
    return log;
}

TEST(GameLogReplay, PrefixesAndFullReplays) {
    GameLog log = playedLog(11, 60);
    // Play may stop early, and with an empty log the full and the empty replay would be the same
    // state.
    ASSERT_GE(log.actions.size(), 20u);
    auto fresh = GameState::newGame(log.config, log.seed);
    auto none = replayGameLog(log, 0);
    ASSERT_TRUE(none.hasValue());
    EXPECT_EQ(snapshotDigest(*none), snapshotDigest(*fresh));

    auto all = replayGameLog(log);
    auto beyond = replayGameLog(log, log.actions.size() + 5);
    auto exact = replayGameLog(log, log.actions.size());
    ASSERT_TRUE(all.hasValue() && beyond.hasValue() && exact.hasValue());
    EXPECT_EQ(snapshotDigest(*all), snapshotDigest(*beyond));
    EXPECT_EQ(snapshotDigest(*all), snapshotDigest(*exact));
    EXPECT_NE(snapshotDigest(*all), snapshotDigest(*none));

    // The log read back from its own bytes replays to the same state.
    auto read = readGameLog(writeGameLog(log));
    ASSERT_TRUE(read.hasValue());
    auto again = replayGameLog(*read);
    ASSERT_TRUE(again.hasValue());
    EXPECT_EQ(writeSnapshot(*again), writeSnapshot(*all));
}

TEST(GameLogReplay, RefusedActionsAndConfigurations) {
    GameLog log = playedLog(5, 10);
    // The steps below overwrite index 2 and replay a prefix of 2, so the log must be long enough.
    ASSERT_EQ(log.actions.size(), 10u);
    GameLog broken = log;
    broken.actions[2] = Action(0, action::BuildCity{0});  // no settlement to grow yet
    auto refused = replayGameLog(broken);
    ASSERT_FALSE(refused.hasValue());
    // Actions 0 and 1 lead to the state that the refused action met, so check on it yields the
    // error that the replay must report.
    GameState atTwo = *replayGameLog(log, 2);
    auto expected = atTwo.check(broken.actions[2]);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(refused.error(), (ReplayError{2, false, *expected}));

    GameLog badConfig = log;
    // newGame refuses nine players before an action is looked at, hence index 0 with configRefused
    // set.
    badConfig.config.players = 9;
    auto config = replayGameLog(badConfig);
    ASSERT_FALSE(config.hasValue());
    EXPECT_EQ(config.error(), (ReplayError{0, true, RuleError::ActionNotAvailable}));
}

}  // namespace
}  // namespace pelmora::engine
