// The host's room before the start: seats and their kinds, bot levels, settings and the player count,
// kicks, start, and the seeds of the bots.
#include <gtest/gtest.h>

#include "client/netplay/host_fixture.hpp"

namespace pelmora::client {
namespace {

using namespace testing;
namespace msg = protocol::msg;

// The constructor makes only seat 0 human. The others come from resizeSeats, which appends default
// seats, so they are open, at level 1 and without a drawn token. The backup seat is still unset
// because a keeper is first chosen in start.
TEST(HostLobbyTest, NewHostSeatsItsPlayerAndLeavesTheOthersOpen) {
    GameHost host(hostOptions(3));
    ASSERT_EQ(host.seats().size(), 3u);
    const HostSeat& own = host.seats()[0];
    EXPECT_EQ(own.kind, kSeatHuman);
    EXPECT_EQ(own.name, "HostName");
    EXPECT_EQ(own.connected, 1);
    EXPECT_NE(own.token, SeatToken{});
    for (std::size_t seat = 1; seat < 3; ++seat) {
        EXPECT_EQ(host.seats()[seat].kind, kSeatOpen);
        EXPECT_EQ(host.seats()[seat].botLevel, 1);
        EXPECT_EQ(host.seats()[seat].token, SeatToken{});
    }
    EXPECT_FALSE(host.isStarted());
    EXPECT_FALSE(host.canStart());
    EXPECT_EQ(host.hostSeat(), 0);
    EXPECT_EQ(host.roomCode(), "K7M2QX");
    EXPECT_EQ(host.lobby().seats.size(), 3u);
    EXPECT_EQ(host.lobby().backupSeat, kNoBackup);
    EXPECT_FALSE(host.lobby().started);
    // One bot is not enough in a room of three: canStart refuses while a single seat is open, so
    // the answer changes only once seat 2 is filled as well.
    ASSERT_TRUE(host.setSeatKind(1, kSeatBot));
    EXPECT_FALSE(host.canStart());
    ASSERT_TRUE(host.setSeatKind(2, kSeatBot));
    EXPECT_TRUE(host.canStart());
}

// Seat kinds are read both from the seats and from the lobby record, because setSeatKind rebuilds
// that record before it returns.
TEST(HostLobbyTest, SeatKindChangesAndTheirRefusals) {
    GameHost host(hostOptions(3));
    ASSERT_TRUE(host.setSeatKind(2, kSeatBot));
    // Bot names count from one while seats count from zero, so seat 2 becomes "Bot 3".
    EXPECT_EQ(host.seats()[2].name, "Bot 3");
    EXPECT_EQ(host.seats()[2].connected, 1);
    EXPECT_EQ(host.lobby().seats[2].kind, kSeatBot);
    ASSERT_TRUE(host.setSeatKind(2, kSeatOpen));
    EXPECT_TRUE(host.seats()[2].name.empty());
    EXPECT_EQ(host.seats()[2].connected, 0);
    EXPECT_EQ(host.lobby().seats[2].kind, kSeatOpen);

    // In turn: the host's own seat with either kind, a human kind that only a join may give, seat
    // 3 in a room whose last seat is 2, and a kind above kSeatBot.
    struct Refused {
        std::uint8_t seat, kind;
    } refused[] = {{0, kSeatBot}, {0, kSeatOpen}, {1, kSeatHuman}, {3, kSeatBot}, {1, 3}};
    for (const Refused& r : refused) EXPECT_FALSE(host.setSeatKind(r.seat, r.kind)) << int(r.seat) << " " << int(r.kind);

    // A seated player's seat is not the lobby's to change.
    HostHarness harness(Transport::Memory, hostOptions(3));
    // Anna lands in seat 1, the first open one. The refusal then comes from the seat's present
    // kind, not from the requested one, which is valid.
    harness.join(joinFor("K7M2QX", "Anna"));
    EXPECT_FALSE(harness.host().setSeatKind(1, kSeatBot));
    EXPECT_EQ(harness.host().seats()[1].name, "Anna");
}

// Checks the level in the record the player received, not just in the host's own, so the broadcast
// at the end of setBotLevel is covered too.
TEST(HostLobbyTest, BotLevelsChangeOnlyOnBotSeatsAndReachThePlayers) {
    HostHarness harness(Transport::Memory, hostOptions(4));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Anna"));
    GameHost& host = harness.host();
    EXPECT_FALSE(host.setBotLevel(2, 2));  // open
    EXPECT_FALSE(host.setBotLevel(1, 2));  // human
    EXPECT_FALSE(host.setBotLevel(0, 2));  // the host's
    ASSERT_TRUE(host.setSeatKind(2, kSeatBot));
    // The seat is a bot by now, so only the level can be the reason: 0 to 2 are accepted, 3 is
    // not.
    EXPECT_FALSE(host.setBotLevel(2, 3));
    ASSERT_TRUE(host.setBotLevel(2, 2));
    harness.settle();
    ASSERT_NE(player.last<msg::LobbyState>(), nullptr);
    EXPECT_EQ(player.last<msg::LobbyState>()->seats[2].botLevel, 2);
    EXPECT_EQ(player.last<msg::LobbyState>()->seats[2].name, "Bot 3");
}

// Joins fill seats 1, 2 and 3 in order, so going from four seats to three removes exactly the seat
// of "Three".
TEST(HostLobbyTest, SmallerRoomDropsThePlayersOfTheRemovedSeatsAndALargerOneAddsOpenSeats) {
    HostHarness harness(Transport::Memory, hostOptions(4));
    harness.join(joinFor("K7M2QX", "One"));
    harness.join(joinFor("K7M2QX", "Two"));
    TestPlayer& three = harness.join(joinFor("K7M2QX", "Three"));
    GameHost& host = harness.host();
    RoomSettings settings = host.settings();
    settings.config.players = 3;
    // resizeSeats sends the Reject before it marks the link closed and cuts the seat list, which
    // is why the dropped player can still read the reason below.
    ASSERT_TRUE(host.setSettings(settings));
    harness.settle();
    EXPECT_EQ(host.seats().size(), 3u);
    EXPECT_TRUE(three.closed());
    ASSERT_NE(three.last<msg::Reject>(), nullptr);
    EXPECT_EQ(three.last<msg::Reject>()->reason, RejectReason::Kicked);
    EXPECT_EQ(host.lobby().seats.size(), 3u);
    EXPECT_EQ(host.settings().config.players, 3);

    // Growing from three to five appends fresh seats 3 and 4. Seat 3 must come back open, with
    // nothing left of the player who held it before, and the players in lower seats must stay.
    settings.config.players = 5;
    ASSERT_TRUE(host.setSettings(settings));
    ASSERT_EQ(host.seats().size(), 5u);
    EXPECT_EQ(host.seats()[3].kind, kSeatOpen);
    EXPECT_EQ(host.seats()[4].botLevel, 1);
    EXPECT_EQ(host.seats()[1].name, "One");

    settings.config.players = 7;  // no game the engine accepts
    // The config is validated before anything is stored, so a refusal leaves the five seats
    // untouched.
    EXPECT_FALSE(host.setSettings(settings));
    EXPECT_EQ(host.seats().size(), 5u);
}

// The timer cases sit on both sides of each limit: 0 or 15 to 600 is accepted. The takeover delay
// has no such limit, so its largest 16-bit value passes.
TEST(HostLobbyTest, RoomOptionsThePlayersCouldNotDecodeAreRefused) {
    GameHost host(hostOptions(3));
    const RoomSettings valid = host.settings();
    struct Case {
        const char* name;
        void (*change)(RoomSettings&);
        bool accepted;
    } cases[] = {
        {"timer 15", [](RoomSettings& s) { s.turnTimer = 15; }, true},
        {"timer 600", [](RoomSettings& s) { s.turnTimer = 600; }, true},
        {"timer 14", [](RoomSettings& s) { s.turnTimer = 14; }, false},
        {"timer 601", [](RoomSettings& s) { s.turnTimer = 601; }, false},
        {"departure 2", [](RoomSettings& s) { s.hostDeparture = 2; }, false},
        {"takeover level 3", [](RoomSettings& s) { s.takeoverLevel = 3; }, false},
        {"delay 65535", [](RoomSettings& s) { s.takeoverDelay = 65535; }, true},
    };
    for (const Case& c : cases) {
        RoomSettings changed = valid;
        c.change(changed);
        EXPECT_EQ(host.setSettings(changed), c.accepted) << c.name;
        // Works in both directions: an accepted change must be stored whole, and a refused one
        // must leave the settings different from the changed copy.
        EXPECT_EQ(host.settings() == changed, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(host.lobby().settings, changed) << c.name;
        }
        // Puts the room back so that every case starts from the same settings instead of the last
        // accepted ones.
        host.setSettings(valid);
    }
}

// Before the start a kick gives the seat up entirely; after it, a human seat stays human and only
// gets a new token. The calls for seats 0 and 9 return at the guard and must disturb nobody.
TEST(HostLobbyTest, KickBeforeTheStartFreesTheSeat) {
    HostHarness harness(Transport::Memory, hostOptions(3));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Anna"));
    harness.host().kick(0);  // the host's own seat: nothing
    harness.host().kick(9);
    harness.host().kick(1);
    harness.settle();
    EXPECT_TRUE(player.closed());
    EXPECT_EQ(player.last<msg::Reject>()->reason, RejectReason::Kicked);
    EXPECT_EQ(harness.host().seats()[1].kind, kSeatOpen);
    EXPECT_TRUE(harness.host().seats()[1].name.empty());
    EXPECT_EQ(harness.host().seats()[0].kind, kSeatHuman);
    EXPECT_EQ(harness.host().clientCount(), 0u);
}

// The filled helper gives each host the same config and bots, so the seed is the only thing that
// can make two games differ.
TEST(HostLobbyTest, StartDrawsASeedWhenGivenNoneAndEqualSeedsGiveEqualGames) {
    auto filled = [] {
        auto host = std::make_unique<GameHost>(hostOptions(3));
        host->setSeatKind(1, kSeatBot);
        host->setSeatKind(2, kSeatBot);
        return host;
    };
    auto drawn = filled();
    // A seed of 0 asks start to draw one. The drawn value must also reach the log, since a replay
    // builds its game from the log's seed.
    ASSERT_TRUE(drawn->start(0));
    EXPECT_NE(drawn->sessionSeed(), 0u);
    EXPECT_EQ(drawn->gameLog().seed, drawn->sessionSeed());

    auto first = filled();
    auto second = filled();
    ASSERT_TRUE(first->start(42));
    ASSERT_TRUE(second->start(42));
    // Snapshots are compared in written form, which covers the whole state without naming its
    // fields.
    EXPECT_EQ(engine::writeSnapshot(first->gameState()), engine::writeSnapshot(second->gameState()));
    EXPECT_EQ(engine::writeSnapshot(first->hostView()), engine::writeSnapshot(first->gameState().viewFor(0)));
    EXPECT_TRUE(first->isStarted());
    EXPECT_TRUE(first->lobby().started);
}

// After the start the seats and settings are fixed, because the running game was built from them.
TEST(HostLobbyTest, AfterTheStartEveryLobbyOperationIsRefused) {
    HostHarness harness(Transport::Memory, hostOptions(3));
    harness.join(joinFor("K7M2QX", "Anna"));
    GameHost& host = harness.host();
    // Anna holds seat 1 and seat 2 is still open. The failed start must leave the room in the
    // lobby, or the next two calls could not succeed.
    ASSERT_FALSE(host.start(1));  // seat 2 is open
    ASSERT_TRUE(host.setSeatKind(2, kSeatBot));
    ASSERT_TRUE(host.start(1));
    RoomSettings settings = host.settings();
    settings.config.players = 4;
    EXPECT_FALSE(host.setSettings(settings));
    EXPECT_FALSE(host.setSeatKind(2, kSeatOpen));
    EXPECT_FALSE(host.setBotLevel(2, 0));
    EXPECT_FALSE(host.start(2));
    EXPECT_FALSE(host.canStart());
    // start(2) is turned away by canStart before it touches the seed, so the first one remains.
    EXPECT_EQ(host.sessionSeed(), 1u);
}

// A bot's seed can't be read from outside, so the test compares behaviour: it rebuilds the
// position before the bot's first action and asks a bot with the expected seed what it would do.
// For session seed 5 and seat 1 that seed is 5 * 7919 + 1 = 39596.
TEST(HostLobbyTest, BotOfASeatIsSeededWithTheSessionSeedTimes7919PlusTheSeat) {
    GameHost host(hostOptions(2));
    ASSERT_TRUE(host.setSeatKind(1, kSeatBot));
    ASSERT_TRUE(host.setBotLevel(1, 2));
    ASSERT_TRUE(host.start(5));
    // This bot only plays the host's seat. Its level and seed don't matter, as the replay repeats
    // whatever it chose.
    auto hostBot = ai::makeBot(0, 1);
    // The limit keeps a game in which seat 1 never acts from looping forever; the ASSERT_NE after
    // the loop then reports it. Each pass moves the clock by half a second so that the bot delay
    // can run out.
    for (int i = 0; i < 2000; ++i) {
        const auto& actions = host.gameLog().actions;
        if (std::any_of(actions.begin(), actions.end(), [](const engine::Action& a) { return a.player == 1; })) break;
        playHostSeat(host, *hostBot);
        host.update(0.5f);
    }
    const auto& actions = host.gameLog().actions;
    const auto first = std::find_if(actions.begin(), actions.end(), [](const engine::Action& a) { return a.player == 1; });
    ASSERT_NE(first, actions.end());
    engine::GameLog before = host.gameLog();
    // Cuts a copy of the log just before that action. If it has index 3, actions 0 to 2 remain and
    // the replay ends where the bot had to choose.
    before.actions.resize(static_cast<std::size_t>(first - actions.begin()));
    auto state = engine::replayGameLog(before);
    ASSERT_TRUE(state.hasValue());
    auto expectedBot = ai::makeBot(2, 5u * 7919u + 1u);
    // The bot gets the same kind of input as in runBots: the view of its own seat and its legal
    // actions. Only its first choice is compared, since a later one could depend on earlier calls
    // to the same bot.
    const auto legal = state->legalActions(1);
    EXPECT_EQ(expectedBot->chooseAction(state->viewFor(1), 1, legal), *first);
}

}  // namespace
}  // namespace pelmora::client
