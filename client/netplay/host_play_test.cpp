// The host's play: a whole hosted game with bots and players through the protocol, checked against a
// replay of its log for what each seat may see; the action rate and queue; takeover of absent players;
// the turn timer and its default actions.
#include <gtest/gtest.h>

#include "client/netplay/host_fixture.hpp"
#include "engine/random_play.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::client {
namespace {

using namespace testing;
namespace msg = protocol::msg;

// Drives a GameHost through simulated time, either by a HostHarness with joined TestPlayers or
// directly by update(), and checks what reaches each seat. Time passes when a test steps the
// harness or updates the host, so delays and rates are checked at chosen clock values. Seat 0 is
// the host's own and joined players take the seats from 1 up, which is why seat numbers appear as
// literals. Expected results are computed with the engine alone, from a replay of the log, a
// refused check or a default action, and compared with what the host did or sent.
TEST(HostGameTest, HostedGameWithBotsAndPlayersRunsToTheEndAndNoSeatSeesAnothersHand) {
    GameHost::Options options = hostOptions(6);
    options.settings.turnTimer = 600;
    HostHarness harness(Transport::Memory, std::move(options));
    GameHost& host = harness.host();
    std::vector<TestPlayer*> players;
    std::vector<BotDriver> drivers;
    // Seats 1 to 3 go to joined players, 4 and 5 to bots and 0 to hostBot, so three ways of
    // playing a seat meet in one game. The join order decides the seat, and the code below relies
    // on players[seat - 1] being that seat.
    for (std::uint8_t seat = 1; seat <= 3; ++seat) {
        players.push_back(&harness.join(joinFor("K7M2QX", "Player " + std::to_string(seat))));
        ASSERT_EQ(players.back()->all<msg::Welcome>().at(0).seat, seat);
    }
    for (std::uint8_t seat = 1; seat <= 3; ++seat) drivers.emplace_back(*players[seat - 1], seat, 1, 100 + seat);
    ASSERT_TRUE(host.setSeatKind(4, kSeatBot));
    ASSERT_TRUE(host.setSeatKind(5, kSeatBot));
    ASSERT_TRUE(host.start(20260101));
    auto hostBot = ai::makeBot(1, 77);

    int steps = 0;
    // The step limit turns a stalled game into a failed assertion instead of an endless loop; at
    // 0.25 s a step it allows 50000 s of game time.
    for (; steps < 200000 && host.gameState().phase != engine::Phase::GameOver; ++steps) {
        playHostSeat(host, *hostBot);
        harness.step(0.25f);
        for (BotDriver& driver : drivers) driver.act();
    }
    ASSERT_EQ(host.gameState().phase, engine::Phase::GameOver) << "after " << steps << " steps";
    harness.settle();

    // The expected updates of every seat, rebuilt from the log alone.
    const engine::GameLog& log = host.gameLog();
    // Config, seed and actions have to be enough to rebuild the game, so the replay also checks
    // that the log is complete.
    auto state = engine::GameState::newGame(log.config, log.seed);
    ASSERT_TRUE(state.hasValue());
    // Indexed by seat, so entry 0 stays empty. Each seat starts with one update without events,
    // the opening state, and gets one more for each logged action: 200 actions mean 201 updates.
    std::vector<std::vector<msg::StateUpdate>> expected(4);
    for (std::uint8_t seat = 1; seat <= 3; ++seat)
        expected[seat].push_back(msg::StateUpdate{{}, engine::writeSnapshot(state->viewFor(seat))});
    for (const engine::Action& action : log.actions) {
        auto events = state->apply(action);
        ASSERT_TRUE(events.hasValue());
        for (std::uint8_t seat = 1; seat <= 3; ++seat) {
            // One action gives one update however many events it causes, with the snapshot taken
            // after the whole action.
            msg::StateUpdate update;
            for (const auto& event : events.value()) update.events.push_back(engine::redactEvent(event, seat));
            update.snapshot = engine::writeSnapshot(state->viewFor(seat));
            expected[seat].push_back(std::move(update));
        }
    }
    // If the replay ended in another state than the host's, the expected updates would prove
    // nothing.
    EXPECT_EQ(engine::writeSnapshot(*state), engine::writeSnapshot(host.gameState()));

    for (std::uint8_t seat = 1; seat <= 3; ++seat) {
        SCOPED_TRACE("seat " + std::to_string(seat));
        TestPlayer& player = *players[seat - 1];
        const auto updates = player.all<msg::StateUpdate>();
        // An ASSERT, since the loop below indexes expected by the position in updates.
        ASSERT_EQ(updates.size(), expected[seat].size());
        for (std::size_t i = 0; i < updates.size(); ++i) {
            // Compared as sent: a redacted secret stays in memory behind its known flag, off the wire.
            ASSERT_EQ(game::encodeGameMessage(updates[i]), game::encodeGameMessage(expected[seat][i])) << "update " << i;
            ASSERT_EQ(updates[i].snapshot, expected[seat][i].snapshot) << "update " << i;
            auto view = engine::readSnapshot(updates[i].snapshot);
            ASSERT_TRUE(view.hasValue());
            // Hands are shown to everybody once the game is over, never before.
            if (view->phase == engine::Phase::GameOver) continue;
            for (std::size_t other = 0; other < view->players.size(); ++other)
                if (other != seat) {
                    // A hidden hand reads as an empty count; the viewer's own seat is the
                    // exception.
                    ASSERT_EQ(view->players[other].hand, engine::ResourceCounts{}) << "update " << i;
                }
        }
        EXPECT_EQ(player.count<msg::GameLog>(), 1u);
        EXPECT_EQ(player.all<msg::GameLog>().at(0).log, engine::writeGameLog(log));
        // The timers stop with the game: timers shown before the log are emptied after it, and no
        // update follows it.
        auto logAt = std::find_if(player.received.begin(), player.received.end(),
                                  [](const game::Message& m) { return std::holds_alternative<msg::GameLog>(m); });
        // Ends up with the value of the last timer message before the log, so a list that was
        // shown and emptied again earlier counts as not shown.
        bool timersShown = false;
        for (auto it = player.received.begin(); it != logAt; ++it)
            if (const auto* timers = std::get_if<msg::TurnTimers>(&*it)) timersShown = !timers->timers.empty();
        bool timersEmptied = false;
        for (auto it = logAt; it != player.received.end(); ++it) {
            EXPECT_FALSE(std::holds_alternative<msg::StateUpdate>(*it));
            if (const auto* timers = std::get_if<msg::TurnTimers>(&*it)) timersEmptied = timers->timers.empty();
        }
        // If timers were still showing when the log came, the last timer message after it must be
        // an empty list. If none were showing, a further empty list would be a needless message
        // and fails as well.
        EXPECT_EQ(timersEmptied, timersShown);
        EXPECT_GT(player.count<msg::TurnTimers>(), 0u);
        EXPECT_FALSE(player.closed());
    }
    // The hosting player's events are its own redaction of the same events.
    EXPECT_EQ(engine::writeSnapshot(host.hostView()), engine::writeSnapshot(host.gameState().viewFor(0)));
}

TEST(HostGameTest, ActionsAreAppliedAtMostThirtyPerSecondAndAtMostSixtyFourWait) {
    HostHarness harness(Transport::Memory, hostOptions(3));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Quick"));
    TestPlayer& other = harness.join(joinFor("K7M2QX", "Other"));
    ASSERT_TRUE(harness.host().start(5));
    harness.settle();
    // An action the engine refuses whoever's turn it is, so that each applied one answers.
    const engine::Action refused(1, engine::action::BuildCity{0});
    const auto code = harness.host().gameState().check(refused);
    ASSERT_TRUE(code.has_value());
    // ActionNotAvailable is what a full queue answers, so this refusal must carry another code or
    // the two counts below would mix.
    ASSERT_NE(*code, engine::RuleError::ActionNotAvailable);
    const auto state = engine::writeSnapshot(harness.host().gameState());

    auto countCodes = [&](engine::RuleError error) {
        std::size_t n = 0;
        for (const auto& r : player.all<msg::ActionRejected>()) n += r.error == error;
        return n;
    };
    // Of 40 sent at once, 30 are applied in the first second and 10 wait. After 0.75 s the count
    // is still 30; the step that completes 1.0 s renews the allowance and the 10 follow, making
    // 40.
    for (int i = 0; i < 40; ++i) player.send(msg::SubmitAction{refused});
    harness.settle();
    EXPECT_EQ(countCodes(*code), 30u);
    harness.step(0.5f);
    harness.step(0.25f);
    harness.settle();
    EXPECT_EQ(countCodes(*code), 30u);
    harness.step(0.25f);
    harness.settle();
    EXPECT_EQ(countCodes(*code), 40u);

    player.clear();
    // Lets the second in which the last 10 were applied run out, so the next burst meets a full
    // allowance of 30.
    harness.step(1.0f);
    // The burst meets the queue limit first: 64 are taken and 70 - 64 = 6 refused. Of the 64, 30
    // are applied at once and the other 34 need two more seconds, 30 and then 4; four are stepped.
    for (int i = 0; i < 70; ++i) player.send(msg::SubmitAction{refused});
    harness.settle();
    EXPECT_EQ(countCodes(engine::RuleError::ActionNotAvailable), 6u);
    EXPECT_EQ(countCodes(*code), 30u);
    for (int i = 0; i < 4; ++i) harness.step(1.0f);
    harness.settle();
    EXPECT_EQ(countCodes(*code), 64u);

    // Refusals go to the sender alone, and a refused action leaves no trace in the log, the state
    // or the updates.
    EXPECT_EQ(other.count<msg::ActionRejected>(), 0u);
    EXPECT_TRUE(harness.host().gameLog().actions.empty());
    EXPECT_EQ(engine::writeSnapshot(harness.host().gameState()), state);
    EXPECT_EQ(player.count<msg::StateUpdate>(), 0u);
}

TEST(HostGameTest, SubmitLocalBeforeTheStartIsRefusedAsWrongPhase) {
    GameHost host(hostOptions(2));
    // The refusal comes back as the return value, and no event is left for takeEvents to deliver.
    EXPECT_EQ(host.submitLocal(engine::Action(0, engine::action::RollDice{})), 0x103);
    EXPECT_TRUE(host.takeEvents().empty());
}

TEST(HostGameTest, HostingPlayerSubmitsForItsOwnSeatAndGetsItsOwnEvents) {
    GameHost host(hostOptions(2));
    ASSERT_TRUE(host.setSeatKind(1, kSeatBot));
    ASSERT_TRUE(host.start(8));
    // Whatever seat the action names, the host seat plays it.
    std::uint8_t seat = host.gameState().seatToAct();
    const auto legal = host.gameState().legalActions(seat);
    ASSERT_FALSE(legal.empty());
    engine::Action action = legal[0];
    // Deliberately the wrong seat: when the move is accepted, the log entry must still say seat 0.
    action.player = 1;
    const std::uint16_t result = host.submitLocal(action);
    if (seat == 0) {
        EXPECT_EQ(result, 0);
        ASSERT_EQ(host.gameLog().actions.size(), 1u);
        EXPECT_EQ(host.gameLog().actions[0].player, 0);
        // takeEvents hands the events over and empties the list, so a second call finds none.
        EXPECT_FALSE(host.takeEvents().empty());
        EXPECT_TRUE(host.takeEvents().empty());
    } else {
        // It is the bot's turn here. The action names the bot's seat but counts as seat 0's, so it
        // is refused and not logged.
        EXPECT_GE(result, 0x100);
        EXPECT_TRUE(host.gameLog().actions.empty());
    }
}

TEST(HostGameTest, OfTwoBotsThatMayActTheLowerSeatPlaysFirstAndTheOtherHalfASecondLater) {
    // A random game up to the first moment at which seats 1 and 2 must both discard.
    engine::GameConfig config;
    config.players = 3;
    // A low limit makes discards by several seats at once likely, so few seeds should have to be
    // tried.
    config.discardLimit = 2;
    std::vector<engine::Action> actions;
    std::uint64_t seed = 0;
    // Seed 0 stands for not found, so the search starts at 1. Finding a position sets seed, which
    // ends this loop and leaves in actions the moves that lead to it.
    for (std::uint64_t tried = 1; tried < 50 && seed == 0; ++tried) {
        auto state = engine::GameState::newGame(config, tried);
        ASSERT_TRUE(state.hasValue());
        engine::Pcg32 rng(tried, 3);
        actions.clear();
        while (state->phase != engine::Phase::GameOver && actions.size() < 3000) {
            if (state->canSeatAct(1) && state->canSeatAct(2)) {
                seed = tried;
                break;
            }
            auto action = engine::randomplay::randomAction(*state, rng);
            if (!action) break;
            // Refused moves are left out, because fromSave is given this list to rebuild the
            // position from the same config and seed.
            if (state->apply(*action)) actions.push_back(*action);
        }
    }
    ASSERT_NE(seed, 0u) << "no game found in which two seats may act at once";
    msg::ResumeData resume = resumeOfHumans(config, seed);
    resume.seats[1].kind = kSeatBot;
    resume.seats[2].kind = kSeatBot;
    auto host = GameHost::fromSave(hostOptions(3), resume, actions, 0);
    ASSERT_NE(host, nullptr);
    const std::size_t before = host->gameLog().actions.size();
    // Half a second brings one bot move and no second one, although both bots may act.
    host->update(0.5f);
    ASSERT_EQ(host->gameLog().actions.size(), before + 1);
    EXPECT_EQ(host->gameLog().actions.back().player, 1);
    // Seat 1's move must leave seat 2 able to act, or the wait measured next would say nothing.
    ASSERT_TRUE(host->gameState().canSeatAct(2));
    // The wait counts from seat 1's move: nothing after 0.25 s, seat 2's move at 0.5 s.
    host->update(0.25f);
    EXPECT_EQ(host->gameLog().actions.size(), before + 1);
    host->update(0.25f);
    ASSERT_EQ(host->gameLog().actions.size(), before + 2);
    EXPECT_EQ(host->gameLog().actions.back().player, 2);
}

TEST(HostGameTest, AbsentPlayerIsTakenOverAfterTheDelayAndRejoiningEndsIt) {
    GameHost::Options options = hostOptions(3);
    options.settings.takeoverDelay = 30;
    HostHarness harness(Transport::Memory, std::move(options));
    TestPlayer& gone = harness.join(joinFor("K7M2QX", "Gone"));
    TestPlayer& watcher = harness.join(joinFor("K7M2QX", "Watcher"));
    const SeatToken token = gone.all<msg::Welcome>()[0].seatToken;
    ASSERT_TRUE(harness.host().start(5));
    // Steps of 0.5 s add up without rounding in binary, so the clock can be compared with 100 for
    // equality.
    while (harness.host().clock() < 100) {
        harness.step(0.5f);
        answerPings(gone);
        answerPings(watcher);
    }
    ASSERT_EQ(harness.host().clock(), 100.0);
    // The absence begins at 100 s, so with a delay of 30 the takeover is due at 130: no bot yet at
    // 129.5, and one a step later.
    gone.send(msg::Leave{});
    harness.step(0);
    ASSERT_EQ(harness.host().seats()[1].connected, 0);
    watcher.clear();
    while (harness.host().clock() < 129.5) {
        harness.step(0.5f);
        answerPings(watcher);
    }
    EXPECT_EQ(harness.host().seats()[1].botControlled, 0);
    harness.step(0.5f);
    EXPECT_EQ(harness.host().seats()[1].botControlled, 1);
    harness.settle();
    ASSERT_NE(watcher.last<msg::LobbyState>(), nullptr);
    EXPECT_TRUE(watcher.last<msg::LobbyState>()->seats[1].botControlled);

    // The token kept from the first welcome gives the player its old seat back while the game is
    // running.
    TestPlayer& back = harness.join(joinFor("K7M2QX", "Gone", token));
    ASSERT_EQ(back.count<msg::Welcome>(), 1u);
    // Read before the harness settles: the rejoin itself hands the seat back, and the lobby
    // messages that tell the players follow.
    EXPECT_EQ(harness.host().seats()[1].botControlled, 0);
    harness.settle();
    EXPECT_FALSE(watcher.last<msg::LobbyState>()->seats[1].botControlled);
    EXPECT_FALSE(back.last<msg::LobbyState>()->seats[1].botControlled);
}

TEST(HostGameTest, NoTakeoverWhenTheRoomDoesNotAllowIt) {
    GameHost::Options options = hostOptions(2);
    options.settings.botTakeover = false;
    HostHarness harness(Transport::Memory, std::move(options));
    TestPlayer& gone = harness.join(joinFor("K7M2QX", "Gone"));
    ASSERT_TRUE(harness.host().start(5));
    gone.close();
    // The seat stays disconnected for 100 s of game time and still gets no bot.
    for (int i = 0; i < 100; ++i) harness.step(1.0f);
    EXPECT_EQ(harness.host().seats()[1].connected, 0);
    EXPECT_EQ(harness.host().seats()[1].botControlled, 0);
}

// A finished game whose log is longer than a frame: at the first main phase its player proposes and
// withdraws a trade 8000 times, then random play ends the game.
std::vector<engine::Action> longFinishedGame(const engine::GameConfig& config, std::uint64_t seed) {
    auto state = engine::GameState::newGame(config, seed);
    // EXPECT rather than ASSERT here, because ASSERT returns without a value, which a function
    // with a result does not allow.
    EXPECT_TRUE(state.hasValue());
    engine::Pcg32 rng(seed, 11);
    std::vector<engine::Action> actions;
    bool padded = false;
    while (state->phase != engine::Phase::GameOver && actions.size() < 100000) {
        // If no resource gives a legal offer in this position, padded stays false and a later pass
        // in the main phase tries again.
        if (!padded && state->phase == engine::Phase::Main) {
            const std::uint8_t seat = state->currentPlayer;
            for (std::size_t resource = 0; resource < 5 && !padded; ++resource) {
                if (state->players[seat].hand[resource] <= 0) continue;
                engine::action::ProposeTrade offer;
                offer.give[resource] = 1;
                offer.get[(resource + 1) % 5] = 1;
                // One bit for each seat but the proposer's: with 3 players and seat 1, 0b111 &
                // ~0b010 = 0b101.
                offer.targets = ((1u << config.players) - 1) & ~(1u << seat);
                const engine::Action propose(seat, offer);
                if (state->check(propose)) continue;
                // A withdrawn proposal leaves the position open for the same proposal again, so
                // the pair can repeat and adds 16000 actions to the log. The id is read after the
                // proposal is applied, since it is that of the newest offer.
                for (int i = 0; i < 8000; ++i) {
                    EXPECT_TRUE(state->apply(propose).hasValue());
                    actions.push_back(propose);
                    const engine::Action withdraw(seat, engine::action::WithdrawOffer{state->offers.back().id});
                    EXPECT_TRUE(state->apply(withdraw).hasValue());
                    actions.push_back(withdraw);
                }
                padded = true;
            }
        }
        auto action = engine::randomplay::randomAction(*state, rng);
        if (!action) break;
        if (state->apply(*action)) actions.push_back(*action);
    }
    // Fails too when the action limit or a missing random action ended the loop early.
    EXPECT_EQ(state->phase, engine::Phase::GameOver);
    return actions;
}

TEST(HostGameTest, GameLogLongerThanAFrameIsNotSentAndThePlayersStay) {
    engine::GameConfig config;
    config.players = 3;
    const std::vector<engine::Action> actions = longFinishedGame(config, 1);
    const msg::ResumeData resume = resumeOfHumans(config, 1);
    auto rebuilt = GameHost::fromSave(hostOptions(3), resume, actions, 0);
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_EQ(rebuilt->gameState().phase, engine::Phase::GameOver);
    // Without this the test could fail to reach the case it is for, a log that does not fit in a
    // frame.
    ASSERT_GT(engine::writeGameLog(rebuilt->gameLog()).size(), game::kMaxFrameBytes);
    HostHarness harness(Transport::Memory, std::move(rebuilt));

    ::testing::internal::CaptureStderr();
    // The players return to their seats by token, with an empty name. Standard error is captured
    // around both joins to count what the host logs.
    TestPlayer& one = harness.join(joinFor("K7M2QX", "", resume.seatTokens[1]));
    TestPlayer& two = harness.join(joinFor("K7M2QX", "", resume.seatTokens[2]));
    harness.settle();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    for (TestPlayer* player : {&one, &two}) {
        EXPECT_EQ(player->count<msg::Welcome>(), 1u);
        EXPECT_EQ(player->count<msg::StateUpdate>(), 1u);
        EXPECT_EQ(player->count<msg::GameLog>(), 0u);
        EXPECT_FALSE(player->closed());
    }
    // One line in all, not one for each player.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
}

TEST(HostTimerTest, IdlePlayerGetsItsDefaultActionWhenItsTimeIsUp) {
    GameHost::Options options = hostOptions(2);
    options.settings.turnTimer = 60;
    HostHarness harness(Transport::Memory, std::move(options));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Idle"));
    ASSERT_TRUE(harness.host().start(12));
    harness.step(0);  // the first timer check: the turn counts from here
    // Either seat may open, and nobody plays either of them, so the checks hold for the host's own
    // seat as well.
    const std::uint8_t seat = harness.host().gameState().currentPlayer;
    harness.settle();
    ASSERT_NE(player.last<msg::TurnTimers>(), nullptr);
    ASSERT_EQ(player.last<msg::TurnTimers>()->timers.size(), 1u);
    EXPECT_EQ(player.last<msg::TurnTimers>()->timers[0].seat, seat);
    EXPECT_EQ(player.last<msg::TurnTimers>()->timers[0].tenthsLeft, 600);

    // The idle player answers pings, so it stays seated and its own timer runs out.
    auto advanceTo = [&](double until) {
        while (harness.host().clock() < until) {
            harness.step(0.5f);
            answerPings(player);
        }
    };
    advanceTo(47.5);
    // Brings the clock to 47.66 s, and 60 - 47.66 = 12.34 s is shown as 123 tenths.
    harness.step(0.16f);
    ASSERT_EQ(harness.host().turnTimers().size(), 1u);
    EXPECT_EQ(harness.host().turnTimers()[0].tenthsLeft, 123);  // 12.34 s left
    const std::size_t announced = player.count<msg::TurnTimers>();
    // From 47.66 s, 24 steps of 0.5 s end at 59.66 s, the first value past 59.6 and still short of
    // 60.
    advanceTo(59.6);  // 59.66 s
    EXPECT_TRUE(harness.host().gameLog().actions.empty());
    EXPECT_EQ(player.count<msg::TurnTimers>(), announced) << "an unchanged list is not sent again";
    // A copy, because the next step changes the host's state and the expected action has to come
    // from the position before it.
    const engine::GameState before = harness.host().gameState();
    harness.step(0.5f);
    ASSERT_EQ(harness.host().gameLog().actions.size(), 1u);
    // The seat's default action, with the bot the seat would get for a takeover.
    auto bot = ai::makeBot(harness.host().settings().takeoverLevel, 12u * 7919u + seat);
    const auto legal = before.legalActions(seat);
    EXPECT_EQ(harness.host().gameLog().actions[0], engine::defaultAction(before.viewFor(seat), seat, legal, *bot));
    // The seat's turn goes on (its road follows) with no time left.
    if (harness.host().gameState().currentPlayer == seat) {
        ASSERT_FALSE(harness.host().turnTimers().empty());
        EXPECT_EQ(harness.host().turnTimers()[0].tenthsLeft, 0);
        // The next forced action waits 0.4 s after the last.
        harness.step(0.25f);
        EXPECT_EQ(harness.host().gameLog().actions.size(), 1u);
        harness.step(0.25f);
        EXPECT_EQ(harness.host().gameLog().actions.size(), 2u);
    }
}

TEST(HostTimerTest, BotSeatsHaveNoTimerAndNoTimerRunsWithoutTheSetting) {
    GameHost::Options options = hostOptions(2);
    options.settings.turnTimer = 15;
    GameHost timed(std::move(options));
    ASSERT_TRUE(timed.setSeatKind(1, kSeatBot));
    ASSERT_TRUE(timed.start(3));
    timed.update(0);
    // Seat 1 is the bot; an empty list passes as well.
    for (const SeatTimer& timer : timed.turnTimers()) EXPECT_EQ(timer.seat, 0);

    GameHost untimed(hostOptions(2));
    ASSERT_TRUE(untimed.setSeatKind(1, kSeatBot));
    ASSERT_TRUE(untimed.start(3));
    for (int i = 0; i < 10; ++i) untimed.update(100);
    EXPECT_TRUE(untimed.turnTimers().empty());
}

}  // namespace
}  // namespace pelmora::client
