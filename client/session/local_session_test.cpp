// LocalSession: creation and refusal, the bots' seeds, hot-seat submission and events, whole bot games,
// and resuming from the log.
#include "client/session/local_session.hpp"

#include <gtest/gtest.h>

#include "ai/bot_factory.hpp"
#include "client/session/session_fixture.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::client {
namespace {

using engine::Action;
using engine::RuleError;
using testing::botSeats;
using testing::configFor;

// Drives local sessions through the engine's own legal actions and checks them against independent
// copies: twin bots, a mirror state and resumed sessions. The helper here builds seat lists from
// kind codes, 0 for a human and 1 for a bot, at bot level 1; the whole-game tests take bot seats
// from the fixture instead. Because state() and log() return references into the session, tests
// that compare before and after copy what they need first.
std::vector<SeatInfo> seatsOfKinds(const std::vector<std::uint8_t>& kinds) {
    std::vector<SeatInfo> seats;
    for (std::uint8_t kind : kinds) seats.push_back(SeatInfo{kind, "P", 1, 0, 1});
    return seats;
}

TEST(LocalSessionCreate, RefusesAMismatchedSeatListAndABadConfiguration) {
    EXPECT_FALSE(LocalSession::create(configFor(4), 1, seatsOfKinds({0, 0, 0})).has_value());
    EXPECT_FALSE(LocalSession::create(configFor(4), 1, seatsOfKinds({0, 0, 0, 0, 0})).has_value());
    engine::GameConfig tooFew = configFor(1);
    // The seat list matches the count here, so the refusal comes from the engine and not from the
    // size check.
    EXPECT_FALSE(LocalSession::create(tooFew, 1, seatsOfKinds({0})).has_value());
    engine::GameConfig noPoints = configFor(3);
    // Again one seat per player, leaving the zero target as the only difference from the
    // configuration accepted below.
    noPoints.victoryPoints = 0;
    EXPECT_FALSE(LocalSession::create(noPoints, 1, seatsOfKinds({0, 0, 0})).has_value());

    auto session = LocalSession::create(configFor(3), 9, seatsOfKinds({0, 0, 0}));
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->log().version, engine::kGameLogVersion);
    EXPECT_EQ(session->log().seed, 9u);
    EXPECT_EQ(session->log().config, configFor(3));
    EXPECT_TRUE(session->log().actions.empty());
    EXPECT_TRUE(session->takeEvents().empty());
    EXPECT_EQ(session->state(), *engine::GameState::newGame(configFor(3), 9));
}

TEST(LocalSessionCreate, BotsAreSeededFromTheGameSeedAndTheirSeat) {
    // 5 * 1000003 is 5000015, and adding the seat gives 5000016 for seat 1 and 5000018 for seat 3.
    EXPECT_EQ(botSeed(5, 1), 5000016u);
    EXPECT_EQ(botSeed(5, 3), 5000018u);
    // The largest u64 acts as -1 modulo 2^64, so the product wraps to -1000003 and the seed is
    // 2^64 - 1000001.
    EXPECT_EQ(botSeed(~std::uint64_t{0}, 2), ~std::uint64_t{0} * 1000003ULL + 2);  // wraps

    auto session = LocalSession::create(configFor(4), 5, seatsOfKinds({0, 1, 0, 1}));
    ASSERT_TRUE(session.has_value());
    // Seats 0 and 2 are human; 200 lies beyond the list and must answer false without indexing it.
    for (std::uint8_t seat : {0, 2, 200}) EXPECT_FALSE(session->isBotSeat(seat)) << int(seat);
    EXPECT_TRUE(session->isBotSeat(1));
    EXPECT_TRUE(session->isBotSeat(3));
    EXPECT_EQ(session->localSeats(), (std::vector<std::uint8_t>{0, 2}));

    // Play the humans' turns from their first legal action; each bot move must be the one a bot made with
    // the stated seed chooses.
    auto bot1 = ai::makeBot(1, 5000016);
    // The twins use level 1 because seatsOfKinds gives that level to its seats; another level
    // could choose differently.
    auto bot3 = ai::makeBot(1, 5000018);
    int botMoves = 0;
    // The step limit keeps the test finite if the game does not end.
    for (int step = 0; step < 400 && session->state().phase != engine::Phase::GameOver; ++step) {
        const std::uint8_t seat = session->currentPlayer();
        const auto legal = session->state().legalActions(seat);
        if (session->isBotSeat(seat)) {
            ai::Bot& twin = seat == 1 ? *bot1 : *bot3;
            // The twin is asked before stepBot, which changes the state. Asking once per bot turn
            // gives it the same sequence of questions as the session's bot, so any internal random
            // state advances equally.
            const Action expected = twin.chooseAction(session->state().viewFor(seat), seat, legal);
            ASSERT_TRUE(session->stepBot());
            EXPECT_EQ(session->log().actions.back(), expected);
            ++botMoves;
        } else {
            // On a human's turn stepBot must decline, leaving the move to the submit that follows.
            EXPECT_FALSE(session->stepBot());
            ASSERT_EQ(session->submit(legal.front()), kSubmitAccepted);
        }
    }
    // Without this floor the test could pass with hardly any bot decisions compared.
    EXPECT_GT(botMoves, 20);
}

TEST(LocalSessionSubmit, RefusalsChangeNothingAndEventsAccumulate) {
    auto session = LocalSession::create(configFor(3), 11, seatsOfKinds({0, 0, 0}));
    ASSERT_TRUE(session.has_value());
    // A copy is needed: a reference would follow the session and make the later equality check
    // meaningless.
    const engine::GameState before = session->state();
    // Another seat than the first player's does not place the first settlement; seat 9 is no seat.
    const std::uint8_t first = session->currentPlayer();
    const auto legal = session->state().legalActions(first);
    ASSERT_FALSE(legal.empty());
    Action other = legal.front();
    // The modulo keeps the wrong seat a real one: with three players, first seat 2 gives seat 0.
    // That separates NotYourTurn from InvalidPlayer.
    other.player = static_cast<std::uint8_t>((first + 1) % 3);
    EXPECT_EQ(checkCode(session->state(), other), refusal(RuleError::NotYourTurn));
    EXPECT_EQ(checkCode(session->state(), legal.front()), kSubmitAccepted);
    EXPECT_EQ(session->submit(other), refusal(RuleError::NotYourTurn));
    other.player = 9;
    EXPECT_EQ(session->submit(other), refusal(RuleError::InvalidPlayer));
    EXPECT_EQ(session->state(), before);
    EXPECT_TRUE(session->log().actions.empty());
    EXPECT_TRUE(session->takeEvents().empty());

    // Two accepted moves: one takeEvents returns both moves' events in order, the next nothing.
    engine::GameState mirror = before;
    std::vector<engine::Event> expected;
    for (int move = 0; move < 2; ++move) {
        // Stored by value because front() refers into a temporary vector that is gone after this
        // statement.
        const Action action = session->state().legalActions(session->currentPlayer()).front();
        auto events = mirror.apply(action);
        ASSERT_TRUE(events.hasValue());
        // The mirror's events are gathered across both moves, so the comparison also checks that
        // the second submit appends to the first one's events.
        expected.insert(expected.end(), events->begin(), events->end());
        EXPECT_EQ(session->submit(action), kSubmitAccepted);
    }
    EXPECT_EQ(session->log().actions.size(), 2u);
    EXPECT_EQ(session->takeEvents(), expected);
    EXPECT_TRUE(session->takeEvents().empty());
    EXPECT_EQ(session->state(), mirror);
}

TEST(LocalSessionGames, BotsPlayToTheEndAndTheLogResumesTheSameGame) {
    LocalSession session = testing::finishedGame(configFor(4), 21);
    ASSERT_EQ(session.state().phase, engine::Phase::GameOver);
    EXPECT_GT(session.log().actions.size(), 200u);
    // Confirms that the winner is one of seats 0 to 3 before it is used to look up points.
    EXPECT_LT(session.state().winner, 4);
    EXPECT_GE(session.state().totalVictoryPoints(session.state().winner), 10);
    EXPECT_FALSE(session.stepBot());
    const std::size_t logged = session.log().actions.size();
    // Copied out of the log, because submit takes a reference and appends to that same vector when
    // it accepts.
    const Action any = session.log().actions.back();
    EXPECT_EQ(session.submit(any), refusal(RuleError::GameOver));
    // Fixes the number itself: kRefused is 0x100, so GameOver has code 0. The offset is what keeps
    // this refusal distinct from kSubmitAccepted.
    EXPECT_EQ(session.submit(any), 0x100);
    EXPECT_EQ(session.log().actions.size(), logged);
    // Drains the events of the finished game, so the check after stepBot sees only what that call
    // might add.
    session.takeEvents();
    EXPECT_FALSE(session.stepBot());
    EXPECT_TRUE(session.takeEvents().empty());
    // After the end currentPlayer is still the engine's seat to act.
    EXPECT_EQ(session.currentPlayer(), session.state().seatToAct());

    auto resumed = LocalSession::resumeFromLog(session.log(), botSeats(4));
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(resumed->log(), session.log());
    EXPECT_EQ(engine::writeSnapshot(resumed->state()), engine::writeSnapshot(session.state()));
    // Resuming applies the old actions without queueing their events, so a screen would not be
    // handed the past game again.
    EXPECT_TRUE(resumed->takeEvents().empty());
}

TEST(LocalSessionGames, AResumedGamePlaysOnLikeTheOriginal) {
    // The bots start afresh on resume, so only a resume at the start replays the same decisions.
    auto original = LocalSession::create(configFor(3, engine::BoardKind::Beginner), 3, botSeats(3, 2));
    ASSERT_TRUE(original.has_value());
    testing::runBots(*original, 150);
    engine::GameLog partial = original->log();
    auto resumed = LocalSession::resumeFromLog(partial, botSeats(3, 2));
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(resumed->state(), original->state());
    testing::runBots(*resumed, 50);
    // Each of the 50 steps must log exactly one action, so the game has to be still running after
    // the first 150.
    EXPECT_EQ(resumed->log().actions.size(), partial.actions.size() + 50);
    EXPECT_TRUE(resumed->state().checkInvariants().empty());
}

TEST(LocalSessionGames, ALogWithARefusedActionResumesNothing) {
    LocalSession session = testing::finishedGame(configFor(3), 8);
    engine::GameLog log = session.log();
    ASSERT_GT(log.actions.size(), 5u);
    // Seat 7 does not exist in a three-player game, so the fifth action is refused after four good
    // ones. The result must be no session, not a game stopped at the fourth action.
    log.actions[4].player = 7;
    EXPECT_FALSE(LocalSession::resumeFromLog(log, botSeats(3)).has_value());
    // Restores the intact log, leaving the two-entry seat list as the only reason for refusal.
    log = session.log();
    EXPECT_FALSE(LocalSession::resumeFromLog(log, botSeats(2)).has_value());
}

TEST(LocalSessionNetworkOperations, KeepTheirBaseBehaviour) {
    auto session = LocalSession::create(configFor(2), 1, seatsOfKinds({0, 1}));
    ASSERT_TRUE(session.has_value());
    // The calls go through the interface because LocalSession overrides none of these operations.
    GameSession& base = *session;
    base.sendChat("hello");
    base.sendQuickMessage(3);
    EXPECT_TRUE(base.takeRejections().empty());
    EXPECT_TRUE(base.takeChat().empty());
    EXPECT_TRUE(base.turnTimers().empty());
    EXPECT_EQ(base.connectionStatus(), kNotNetworked);
    EXPECT_FALSE(base.isNetworked());
    // Chat and quick messages are not game actions, so they must leave the log empty.
    EXPECT_TRUE(session->log().actions.empty());
}

}  // namespace
}  // namespace pelmora::client
