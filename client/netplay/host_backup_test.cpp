// The backup keeper and resume data: who keeps the backup and what it receives, the backup in chunks,
// a host rebuilt from resume data (a save, or the keeper's copy at any point of a game), and the
// resume data that no host is built from.
#include <gtest/gtest.h>

#include "client/netplay/host_fixture.hpp"
#include "engine/random_play.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::client {
namespace {

using namespace testing;
namespace msg = protocol::msg;

// The keeper's side of the backup: the resume data and every action after it, in order.
struct KeeperCopy {
    // Holds the latest ResumeData; empty until the player has received one.
    std::optional<msg::ResumeData> resume;
    std::vector<engine::Action> actions;
    std::vector<msg::ResumeActions> chunks;
    // Index of the first message not yet read. It lets take run many times over a growing inbox
    // without counting a message twice.
    std::size_t seen = 0;
    std::size_t fullBackups = 0;

    // Reads on from the last call. A ResumeData begins a new backup, so the actions gathered so
    // far are dropped; each ResumeActions then extends the list. The chunks list is not cleared
    // and spans all backups seen.
    void take(const TestPlayer& player) {
        for (; seen < player.received.size(); ++seen) {
            if (const auto* data = std::get_if<msg::ResumeData>(&player.received[seen])) {
                resume = *data;
                actions.clear();
                ++fullBackups;
            } else if (const auto* run = std::get_if<msg::ResumeActions>(&player.received[seen])) {
                // A run must start where the copy ends: with 2000 actions held, the next
                // firstIndex has to be 2000. A lower value means an overlap, a higher one a gap.
                EXPECT_EQ(run->firstIndex, actions.size()) << "a gap or an overlap in the backup";
                actions.insert(actions.end(), run->actions.begin(), run->actions.end());
                chunks.push_back(*run);
            }
        }
    }
};

// The first `count` actions of a random game on the full state (fewer when it ends first).
std::vector<engine::Action> randomActions(const engine::GameConfig& config, std::uint64_t seed, std::size_t count) {
    auto state = engine::GameState::newGame(config, seed);
    EXPECT_TRUE(state.hasValue());
    engine::Pcg32 rng(seed, 11);
    std::vector<engine::Action> actions;
    while (actions.size() < count && state->phase != engine::Phase::GameOver) {
        auto action = engine::randomplay::randomAction(*state, rng);
        if (!action) break;
        // Only actions the state accepted are kept, so the list replays from the same
        // configuration and seed. A refused one is dropped and the loop draws again.
        if (state->apply(*action)) actions.push_back(*action);
    }
    return actions;
}

// The seed must be the one given to randomActions, since fromSave replays the actions on a game
// dealt from it. Setting hostDeparture to 1 lets the rebuilt host choose a keeper.
msg::ResumeData resumeFor(const engine::GameConfig& config, std::uint64_t seed) {
    msg::ResumeData resume = resumeOfHumans(config, seed);
    resume.settings.hostDeparture = 1;
    return resume;
}

engine::GameConfig longGameConfig() {
    engine::GameConfig config;
    config.players = 4;
    config.victoryPoints = 30;
    return config;
}

// Seat 1 keeps the backup first, seat 2 takes over when it leaves, seat 1 gets it back on its
// return, and nobody holds it once only seat 3 is left. Each new keeper is checked for exactly one
// full backup that equals the host's log.
TEST(HostBackupTest, KeeperIsTheFirstConnectedPlayerWithAPortAndEveryNewKeeperGetsTheWholeBackup) {
    GameHost::Options options = hostOptions(4);
    options.settings.hostDeparture = 1;
    HostHarness harness(Transport::Memory, std::move(options));
    GameHost& host = harness.host();
    // A pointer, because the player in seat 1 leaves and comes back as a different TestPlayer; it
    // is pointed at the new one then.
    TestPlayer* one = &harness.join(joinFor("K7M2QX", "One", {}, 4301), "10.1.2.3:50001");
    TestPlayer& two = harness.join(joinFor("K7M2QX", "Two", {}, 4302), "10.1.2.4:50002");
    // Port 0 announces no place to host from, which leaves the seat's peerAddress empty and rules
    // it out as keeper.
    TestPlayer& three = harness.join(joinFor("K7M2QX", "Three", {}, 0), "10.1.2.5:50003");
    // Saved now because the return to seat 1 further down needs this token.
    const SeatToken oneToken = one->all<msg::Welcome>()[0].seatToken;
    EXPECT_EQ(host.backupSeat(), kNoBackup) << "no keeper in the lobby";
    ASSERT_TRUE(host.start(31));
    harness.settle();
    EXPECT_EQ(host.backupSeat(), 1);
    EXPECT_EQ(two.last<msg::LobbyState>()->backupSeat, 1);
    // The address joins the IP of the connection with the port from the Join, 4301, not the
    // connection's own port 50001.
    EXPECT_EQ(two.last<msg::LobbyState>()->backupAddress, "10.1.2.3:4301");

    std::vector<BotDriver> drivers;
    drivers.emplace_back(*one, 1, 0, 1);
    drivers.emplace_back(two, 2, 0, 2);
    drivers.emplace_back(three, 3, 0, 3);
    auto hostBot = ai::makeBot(0, 4);
    KeeperCopy first;
    // The log grows while the keeper already has its backup, so these actions reach it one by one
    // and not through the chunks of sendResumeData.
    while (host.gameLog().actions.size() < 40) {
        playHostSeat(host, *hostBot);
        harness.step(0.25f);
        for (BotDriver& driver : drivers) driver.act();
        first.take(*one);
    }
    // Lets messages still under way arrive before the copy is compared with the log.
    harness.settle();
    first.take(*one);
    EXPECT_EQ(first.fullBackups, 1u);
    ASSERT_TRUE(first.resume.has_value());
    EXPECT_EQ(first.resume->seed, 31u);
    EXPECT_EQ(first.actions, host.gameLog().actions) << "one ResumeActions per applied action";
    EXPECT_EQ(two.count<msg::ResumeData>(), 0u);

    one->send(msg::Leave{});
    harness.settle();
    // Seat 1 is no longer connected, so the search goes on to seat 2, the next with an address.
    EXPECT_EQ(host.backupSeat(), 2);
    KeeperCopy second;
    // A fresh copy reads all of this player's messages from the start; seat 2 had no ResumeData
    // before the change of keeper.
    second.take(two);
    EXPECT_EQ(second.fullBackups, 1u);
    EXPECT_EQ(second.actions, host.gameLog().actions);
    ASSERT_FALSE(second.chunks.empty());
    EXPECT_EQ(second.chunks[0].actions.size(), host.gameLog().actions.size()) << "one chunk under 2000 actions";
    EXPECT_EQ(three.last<msg::LobbyState>()->backupSeat, 2);
    EXPECT_EQ(three.last<msg::LobbyState>()->backupAddress, "10.1.2.4:4302");

    // The lower seat comes back and keeps the backup again, from scratch.
    one = &harness.join(joinFor("K7M2QX", "One", oneToken, 4301), "10.1.2.3:50011");
    // The token returns the player to seat 1, which comes before seat 2 in the search, so the role
    // moves back although seat 2 is still connected.
    harness.settle();
    EXPECT_EQ(host.backupSeat(), 1);
    KeeperCopy again;
    again.take(*one);
    EXPECT_EQ(again.fullBackups, 1u);
    EXPECT_EQ(again.actions, host.gameLog().actions);
    EXPECT_EQ(three.last<msg::LobbyState>()->backupSeat, 1);

    // A player that announced no port never keeps it.
    one->send(msg::Leave{});
    two.send(msg::Leave{});
    harness.settle();
    // Seat 3 is still connected and human, but without an address it is passed over and the
    // candidate stays kNoBackup.
    EXPECT_EQ(host.backupSeat(), kNoBackup);
    EXPECT_EQ(three.count<msg::ResumeData>(), 0u);
    EXPECT_EQ(three.last<msg::LobbyState>()->backupAddress, "");
}

// The keeper is seat 1 before and after the kick, and chooseBackupKeeper sends nothing for an
// unchanged keeper. The kick itself must therefore bring about a second backup, or the copy would
// keep the old token of seat 2.
TEST(HostBackupTest, KickAfterTheStartRenewsTheKeepersBackup) {
    GameHost::Options options = hostOptions(3);
    options.settings.hostDeparture = 1;
    HostHarness harness(Transport::Memory, std::move(options));
    TestPlayer& keeper = harness.join(joinFor("K7M2QX", "Keeper", {}, 4301));
    TestPlayer& kicked = harness.join(joinFor("K7M2QX", "Kicked", {}, 4302));
    const SeatToken old = kicked.all<msg::Welcome>()[0].seatToken;
    ASSERT_TRUE(harness.host().start(3));
    harness.settle();
    ASSERT_EQ(harness.host().backupSeat(), 1);
    KeeperCopy copy;
    copy.take(keeper);
    ASSERT_EQ(copy.resume->seatTokens[2], old);
    harness.host().kick(2);
    harness.settle();
    // The same copy reads on, so fullBackups rises from 1 to 2 and resume now holds the newer
    // data.
    copy.take(keeper);
    EXPECT_EQ(copy.fullBackups, 2u);
    EXPECT_NE(copy.resume->seatTokens[2], old);
    EXPECT_EQ(copy.resume->seatTokens[2], harness.host().seats()[2].token);
}

// The player announces port 4301 and would qualify as keeper, so it is the hostDeparture setting
// that keeps the role empty.
TEST(HostBackupTest, PauseModeHasNoKeeper) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "One", {}, 4301));
    ASSERT_TRUE(harness.host().start(3));
    // Forty steps of 0.5 cover 20 seconds. The pings are answered so that the player is not
    // dropped for silence, which would leave no candidate and prove nothing.
    for (int i = 0; i < 40; ++i) {
        harness.step(0.5f);
        answerPings(player);
        EXPECT_EQ(harness.host().backupSeat(), kNoBackup);
    }
    EXPECT_EQ(player.count<msg::ResumeData>(), 0u);
    EXPECT_EQ(player.count<msg::ResumeActions>(), 0u);
}

// The log is made in advance and loaded through fromSave, which gives a long game without playing
// it over the connections. The keeper joins afterwards and gets the whole log at once.
TEST(HostBackupTest, LongLogGoesToTheKeeperInChunksOfTwoThousand) {
    const engine::GameConfig config = longGameConfig();
    std::vector<engine::Action> actions = randomActions(config, 9, 4500);
    // randomActions returns fewer when the game ends early; the chunk sizes below depend on
    // exactly 4500.
    ASSERT_EQ(actions.size(), 4500u);
    msg::ResumeData resume = resumeFor(config, 9);
    auto host = GameHost::fromSave(hostOptions(4), resume, actions, 0);
    ASSERT_NE(host, nullptr);
    HostHarness harness(Transport::Memory, std::move(host));
    // The token of seat 1 claims that seat, and the name in the Join has no effect: the seat is
    // still called "Seat 1" below.
    TestPlayer& keeper = harness.join(joinFor("K7M2QX", "ignored", resume.seatTokens[1], 4400));
    harness.settle();
    KeeperCopy copy;
    copy.take(keeper);
    ASSERT_EQ(copy.chunks.size(), 3u);
    EXPECT_EQ(copy.chunks[0].firstIndex, 0u);
    EXPECT_EQ(copy.chunks[1].firstIndex, 2000u);
    EXPECT_EQ(copy.chunks[2].firstIndex, 4000u);
    EXPECT_EQ(copy.chunks[0].actions.size(), 2000u);
    EXPECT_EQ(copy.chunks[1].actions.size(), 2000u);
    EXPECT_EQ(copy.chunks[2].actions.size(), 500u);
    EXPECT_EQ(copy.actions, actions);
    ASSERT_TRUE(copy.resume.has_value());
    // Coming back does not renew a token, so the backup carries the same ones the host was built
    // from.
    EXPECT_EQ(copy.resume->seatTokens, resume.seatTokens);
    EXPECT_EQ(copy.resume->seats[1].name, "Seat 1");
    // The flags show the moment of sending: the keeper has rejoined, while seat 2 has not come
    // back since the rebuild.
    EXPECT_TRUE(copy.resume->seats[1].connected);
    EXPECT_FALSE(copy.resume->seats[2].connected);
}

// Covers a save made in the middle of a game: the data is taken from a live host, a second host is
// built from it, and then players return to that one. Settings, a bot seat and its level are set
// away from the plain case so that their loss would show.
TEST(HostBackupTest, ResumeDataOfARunningGameRebuildsTheSameHost) {
    GameHost::Options options = hostOptions(4);
    options.settings.turnTimer = 90;
    options.settings.takeoverLevel = 2;
    HostHarness harness(Transport::Memory, std::move(options));
    GameHost& host = harness.host();
    TestPlayer& one = harness.join(joinFor("K7M2QX", "One"));
    TestPlayer& two = harness.join(joinFor("K7M2QX", "Two"));
    ASSERT_TRUE(host.setSeatKind(3, kSeatBot));
    ASSERT_TRUE(host.setBotLevel(3, 0));
    ASSERT_TRUE(host.start(123));
    std::vector<BotDriver> drivers;
    drivers.emplace_back(one, 1, 0, 1);
    drivers.emplace_back(two, 2, 0, 2);
    auto hostBot = ai::makeBot(0, 9);
    while (host.gameLog().actions.size() < 60) {
        playHostSeat(host, *hostBot);
        harness.step(0.25f);
        for (BotDriver& driver : drivers) driver.act();
    }

    const GameHost::ResumePoint point = host.makeResumeData();
    EXPECT_EQ(point.seat, 0);
    EXPECT_EQ(point.actions, host.gameLog().actions);
    // The options name two players and another room code on purpose; the checks below expect the
    // four seats and the code from the resume data to win.
    auto rebuilt = GameHost::fromSave(hostOptions(2, "OTHER1"), point.resume, point.actions, point.seat);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->isStarted());
    EXPECT_EQ(rebuilt->roomCode(), "K7M2QX");
    EXPECT_EQ(rebuilt->settings(), host.settings());
    EXPECT_EQ(rebuilt->sessionSeed(), 123u);
    EXPECT_EQ(rebuilt->gameLog(), host.gameLog());
    EXPECT_EQ(rebuilt->hostSeat(), 0);
    ASSERT_EQ(rebuilt->seats().size(), 4u);
    for (std::size_t seat = 0; seat < 4; ++seat) {
        const HostSeat& was = host.seats()[seat];
        const HostSeat& now = rebuilt->seats()[seat];
        EXPECT_EQ(now.kind, was.kind) << seat;
        EXPECT_EQ(now.name, was.name) << seat;
        EXPECT_EQ(now.botLevel, was.botLevel) << seat;
        EXPECT_EQ(now.token, was.token) << seat;
        // Seats 1 and 2 were connected on the old host, yet only the host's own seat is connected
        // after the rebuild.
        EXPECT_EQ(now.connected, seat == 0 ? 1 : 0) << seat;
        EXPECT_EQ(now.botControlled, 0) << seat;
    }
    // Comparing snapshots covers the complete state, and the next line does the same for what the
    // host's seat may see.
    EXPECT_EQ(engine::writeSnapshot(rebuilt->gameState()), engine::writeSnapshot(host.gameState()));
    EXPECT_EQ(engine::writeSnapshot(rebuilt->hostView()), engine::writeSnapshot(host.hostView()));
    EXPECT_TRUE(rebuilt->lobby().started);
    EXPECT_EQ(rebuilt->lobby().seats.size(), 4u);
    EXPECT_EQ(rebuilt->clientCount(), 0u);

    // The players come back with their tokens; one that stays away is taken over after the delay.
    HostHarness resumed(Transport::Memory, std::move(rebuilt));
    // The token comes from the Welcome of the first host and must still open seat 1 on the rebuilt
    // one.
    TestPlayer& back = resumed.join(joinFor("K7M2QX", "One", one.all<msg::Welcome>()[0].seatToken));
    ASSERT_EQ(back.count<msg::Welcome>(), 1u);
    EXPECT_EQ(back.all<msg::Welcome>()[0].seat, 1);
    // Sixty steps of 0.5 make 30 seconds, enough for the absent player of seat 2 to be taken over.
    // Seat 1 has to answer pings to stay connected and keep its own control.
    for (int i = 0; i < 60; ++i) {
        resumed.step(0.5f);
        answerPings(back);
    }
    EXPECT_EQ(resumed.host().seats()[1].botControlled, 0);
    EXPECT_EQ(resumed.host().seats()[2].botControlled, 1);
}

// Plays a whole game and, at random moments, builds a host from the keeper's copy. This checks the
// one full backup together with the single actions that follow it, at many log lengths.
TEST(HostBackupTest, KeepersCopyRebuildsTheHostsStateAtAnyPointOfAGame) {
    GameHost::Options options = hostOptions(4);
    options.settings.hostDeparture = 1;
    HostHarness harness(Transport::Memory, std::move(options));
    GameHost& host = harness.host();
    TestPlayer& keeper = harness.join(joinFor("K7M2QX", "Keeper", {}, 4301));
    TestPlayer& other = harness.join(joinFor("K7M2QX", "Other", {}, 4302));
    ASSERT_TRUE(host.setSeatKind(3, kSeatBot));
    ASSERT_TRUE(host.start(555));
    std::vector<BotDriver> drivers;
    drivers.emplace_back(keeper, 1, 1, 1);
    drivers.emplace_back(other, 2, 1, 2);
    auto hostBot = ai::makeBot(1, 5);
    engine::Pcg32 pick(77, 1);
    KeeperCopy copy;
    int checks = 0;
    // The step limit ends the loop if the game never finishes; the phase check after it then
    // fails.
    for (int step = 0; step < 200000 && host.gameState().phase != engine::Phase::GameOver; ++step) {
        playHostSeat(host, *hostBot);
        harness.step(0.25f);
        for (BotDriver& driver : drivers) driver.act();
        // About one step in 40 is checked, since each check replays the whole log so far.
        if (pick.below(40) != 0) continue;
        // The copy may only be compared once all sent actions have arrived, else it would trail
        // the host's log.
        harness.settle();
        copy.take(keeper);
        ASSERT_TRUE(copy.resume.has_value());
        ASSERT_EQ(copy.actions.size(), host.gameLog().actions.size());
        // Rebuilt as seat 1, the way the keeper would take over: its own seat is connected and the
        // former host's seat 0 is not.
        auto rebuilt = GameHost::fromSave(hostOptions(4), *copy.resume, copy.actions, 1);
        ASSERT_NE(rebuilt, nullptr);
        ASSERT_EQ(engine::writeSnapshot(rebuilt->gameState()), engine::writeSnapshot(host.gameState()))
            << "after " << copy.actions.size() << " actions";
        EXPECT_EQ(rebuilt->hostSeat(), 1);
        EXPECT_EQ(rebuilt->seats()[1].connected, 1);
        EXPECT_EQ(rebuilt->seats()[0].connected, 0);
        ++checks;
    }
    EXPECT_EQ(host.gameState().phase, engine::Phase::GameOver);
    EXPECT_GT(checks, 5);
    // One full backup for the whole game shows that all later actions came as additions to it.
    EXPECT_EQ(copy.fullBackups, 1u);
}

// Each case spoils one thing in data that otherwise builds a host. The seat and token cases fail
// on the counts before anything is built; the refused action passes those checks and fails in the
// replay.
TEST(HostBackupTest, ResumeDataThatDescribesNoGameBuildsNoHost) {
    const engine::GameConfig config = longGameConfig();
    const std::vector<engine::Action> actions = randomActions(config, 4, 30);
    ASSERT_EQ(actions.size(), 30u);
    // The unchanged data must build a host, with 3 as the last valid seat of four. Without this,
    // the null results below could have some other cause.
    ASSERT_NE(GameHost::fromSave(hostOptions(4), resumeFor(config, 4), actions, 3), nullptr);

    struct Case {
        const char* name;
        std::function<void(msg::ResumeData&, std::vector<engine::Action>&, std::uint8_t&)> change;
    } cases[] = {
        {"fewer seats than players", [](auto& r, auto&, auto&) { r.seats.pop_back(); }},
        {"more seats than players", [](auto& r, auto&, auto&) { r.seats.push_back(r.seats.back()); }},
        {"nine seats",
         [](auto& r, auto&, auto&) {
             // Seats and players are raised together so that the two counts still agree and the
             // refusal cannot come from a mismatch.
             r.settings.config.players = 9;
             while (r.seats.size() < 9) r.seats.push_back(r.seats.back());
         }},
        {"more tokens than seats", [](auto& r, auto&, auto&) { r.seatTokens.push_back(r.seatTokens.back()); }},
        {"own seat outside", [](auto&, auto&, auto& seat) { seat = 4; }},
        {"own seat far outside", [](auto&, auto&, auto& seat) { seat = 255; }},
        {"refused action", [](auto&, auto& a, auto&) { a.insert(a.begin() + 10, engine::Action(0, engine::action::BuildCity{0})); }},
        {"refused configuration",
         [](auto& r, auto&, auto&) {
             // Again the seats are filled up to match, so that the player count itself is what
             // gets refused.
             r.settings.config.players = 7;
             while (r.seats.size() < 7) r.seats.push_back(r.seats.back());
         }},
    };
    for (const Case& c : cases) {
        // Every case changes its own copies, so no change carries over into the next.
        msg::ResumeData resume = resumeFor(config, 4);
        std::vector<engine::Action> changed = actions;
        std::uint8_t seat = 3;
        c.change(resume, changed, seat);
        EXPECT_EQ(GameHost::fromSave(hostOptions(4), resume, changed, seat), nullptr) << c.name;
    }
    // Fewer tokens than seats: the seats without one have none.
    msg::ResumeData fewer = resumeFor(config, 4);
    // Tokens remain for seats 0 and 1 only. Seats 2 and 3 keep the all-zero token of a seat no
    // player has taken.
    fewer.seatTokens.resize(2);
    auto host = GameHost::fromSave(hostOptions(4), fewer, actions, 0);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->seats()[3].token, SeatToken{});
}

}  // namespace
}  // namespace pelmora::client
