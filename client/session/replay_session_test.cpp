// ReplaySession: keyframes, forward steps and their events, seeks (one step forward, back, to the same
// place, past the end, to random places of a long game), the end of play and refused records.
#include "client/session/replay_session.hpp"

#include <gtest/gtest.h>

#include <random>

#include "client/session/session_fixture.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::client {
namespace {

using testing::botSeats;
using testing::configFor;

// The log of a finished 4-player bot game, cut to `count` actions when given.
engine::GameLog botLog(std::uint64_t seed, std::size_t count = 0) {
    engine::GameLog log = testing::finishedGame(configFor(4), seed).log();
    if (count > 0) {
        // The count is checked first because resize() on a shorter log would pad it with
        // default-constructed actions instead of cutting it.
        EXPECT_GE(log.actions.size(), count);
        log.actions.resize(count);
    }
    return log;
}

// The reference the session is compared with: the engine replays the first `count` actions from
// the start, with no session or keyframe involved.
engine::GameState replayed(const engine::GameLog& log, std::uint64_t count) {
    auto state = engine::replayGameLog(log, count);
    EXPECT_TRUE(state.hasValue());
    return *state;
}

TEST(ReplaySessionCreate, KeyframesEverySixtyFourActions) {
    const engine::GameLog log = botLog(31, 130);
    auto replay = ReplaySession::create(log, botSeats(4));
    ASSERT_TRUE(replay.has_value());
    // For 130 actions the keyframes fall at 0, 64 and 128, so the count is 130 / 64 + 1 = 3.
    EXPECT_EQ(replay->keyframeCount(), 3u);
    EXPECT_EQ(replay->position(), 0u);
    EXPECT_EQ(replay->actionCount(), 130u);
    EXPECT_TRUE(replay->playing);
    EXPECT_EQ(replay->speed, 1.0F);
    EXPECT_FALSE(replay->takeJumped());
    EXPECT_EQ(replay->state(), replayed(log, 0));

    // 100 lies between the keyframes at 64 and 128, so no keyframe alone can give this state. The
    // move is also longer than one step, so it counts as a jump, and playing goes on.
    replay->seek(100);
    EXPECT_EQ(replay->position(), 100u);
    EXPECT_EQ(replay->state(), replayed(log, 100));
    EXPECT_TRUE(replay->takeJumped());
    EXPECT_TRUE(replay->playing);

    // A target past the end is clamped: 200 becomes 130. Arriving at the end also turns playing
    // off, so stepBot has nothing more to do.
    replay->seek(200);
    EXPECT_EQ(replay->position(), 130u);
    EXPECT_EQ(replay->state(), replayed(log, 130));
    EXPECT_FALSE(replay->playing);
    EXPECT_FALSE(replay->stepBot());
}

TEST(ReplaySessionCreate, AnEmptyLogAndRefusedRecords) {
    engine::GameLog empty;
    empty.config = configFor(3);
    empty.seed = 4;
    auto replay = ReplaySession::create(empty, botSeats(3));
    ASSERT_TRUE(replay.has_value());
    // Position 0 has its keyframe even when there is no action to replay.
    EXPECT_EQ(replay->keyframeCount(), 1u);
    EXPECT_FALSE(replay->stepBot());
    EXPECT_FALSE(replay->playing);
    EXPECT_EQ(replay->position(), 0u);

    engine::GameLog log = botLog(32, 80);
    EXPECT_FALSE(ReplaySession::create(log, botSeats(3)).has_value());
    // Index 70 lies after the keyframe at 64 and names a player that a 4-player game lacks, so
    // create has to look past the first stretch of the log to refuse it.
    log.actions[70].player = 6;
    EXPECT_FALSE(ReplaySession::create(log, botSeats(4)).has_value());
    engine::GameConfig refused = configFor(4);
    refused.discardLimit = -1;
    log.config = refused;
    EXPECT_FALSE(ReplaySession::create(log, botSeats(4)).has_value());
}

TEST(ReplaySessionSeek, OneStepForwardIsAStepAndAnythingElseAJump) {
    const engine::GameLog log = botLog(33, 130);
    auto replay = ReplaySession::create(log, botSeats(4));
    ASSERT_TRUE(replay.has_value());
    replay->seek(10);
    ASSERT_TRUE(replay->takeJumped());
    // takeJumped clears the flag as it reads it, so one jump is reported once.
    EXPECT_FALSE(replay->takeJumped());
    EXPECT_TRUE(replay->takeEvents().empty());

    // The mirror applies action 10, the eleventh, straight through the engine. This gives the
    // exact events and state that seek(11) from 10 has to produce.
    engine::GameState mirror = replayed(log, 10);
    auto events = mirror.apply(log.actions[10]);
    ASSERT_TRUE(events.hasValue());
    replay->seek(11);
    EXPECT_EQ(replay->position(), 11u);
    EXPECT_FALSE(replay->takeJumped());
    EXPECT_EQ(replay->state(), mirror);
    EXPECT_EQ(replay->takeEvents(), *events);

    // At 10 with a step's events pending, seek(9) and seek(10) rebuild.
    replay->seek(9);
    ASSERT_TRUE(replay->takeJumped());
    // Each round has to start at 9, so the order of targets matters: seek(9) leaves the session
    // there for the second round, while seek(10) first would let the next step reach 11. The
    // events of the step must not survive the rebuild.
    for (std::uint64_t target : {9u, 10u}) {
        ASSERT_TRUE(replay->stepForward());
        ASSERT_EQ(replay->position(), 10u);
        replay->seek(target);
        EXPECT_EQ(replay->position(), target);
        EXPECT_EQ(replay->state(), replayed(log, target));
        EXPECT_TRUE(replay->takeEvents().empty());
        EXPECT_TRUE(replay->takeJumped());
        EXPECT_FALSE(replay->takeJumped());
    }
}

TEST(ReplaySessionSeek, RandomPlacesOfALongGameMatchAFreshReplay) {
    const engine::GameLog log = botLog(34);
    ASSERT_GT(log.actions.size(), 300u);
    auto replay = ReplaySession::create(log, botSeats(4));
    ASSERT_TRUE(replay.has_value());
    std::mt19937_64 random(34);
    for (int i = 0; i < 40; ++i) {
        // The + 1 lets the end position itself be drawn. The seed is fixed and std::mt19937_64 has
        // a standard sequence, so a failing target comes up again on the next run.
        const std::uint64_t target = random() % (log.actions.size() + 1);
        replay->seek(target);
        ASSERT_EQ(replay->position(), target);
        ASSERT_EQ(engine::writeSnapshot(replay->state()), engine::writeSnapshot(replayed(log, target))) << target;
    }
}

TEST(ReplaySessionPlay, StepsUntilTheEndThenStops) {
    const engine::GameLog log = botLog(35);
    auto replay = ReplaySession::create(log, botSeats(4));
    ASSERT_TRUE(replay.has_value());
    replay->playing = false;
    EXPECT_FALSE(replay->stepBot());
    EXPECT_EQ(replay->position(), 0u);
    replay->playing = true;

    // One action is left here, so the seek is not yet at the end and playing stays on.
    replay->seek(log.actions.size() - 1);
    EXPECT_TRUE(replay->playing);
    // The step that plays the last action still returns true, but it turns playing off in the same
    // call. Only the next call returns false.
    EXPECT_TRUE(replay->stepBot());
    EXPECT_FALSE(replay->playing);
    EXPECT_FALSE(replay->takeEvents().empty());
    EXPECT_FALSE(replay->stepBot());
    EXPECT_EQ(replay->position(), log.actions.size());
    ASSERT_EQ(replay->state().phase, engine::Phase::GameOver);
    // After the game-ending action the winner, not the engine's seat to act.
    EXPECT_EQ(replay->currentPlayer(), replay->state().winner);

    replay->seek(0);
    EXPECT_EQ(replay->currentPlayer(), replay->state().seatToAct());
}

TEST(ReplaySessionPlay, RefusesMovesAndDecidesForNobody) {
    auto replay = ReplaySession::create(botLog(36, 20), botSeats(4));
    ASSERT_TRUE(replay.has_value());
    const engine::GameState before = replay->state();
    const auto legal = before.legalActions(before.seatToAct());
    // The move is legal for the seat to act, so the refusal below comes from the session and not
    // from the rules.
    ASSERT_FALSE(legal.empty());
    EXPECT_EQ(replay->submit(legal.front()), 0x11F);
    EXPECT_EQ(replay->state(), before);
    EXPECT_EQ(replay->position(), 0u);
    EXPECT_TRUE(replay->localSeats().empty());
    // Seats 7 and 255 do not exist in a 4-player game and still count as bot seats.
    for (std::uint8_t seat : {0, 3, 7, 255}) EXPECT_TRUE(replay->isBotSeat(seat));
    GameSession& base = *replay;
    EXPECT_EQ(base.connectionStatus(), kNotNetworked);
    EXPECT_TRUE(base.takeChat().empty());
}

}  // namespace
}  // namespace pelmora::client
