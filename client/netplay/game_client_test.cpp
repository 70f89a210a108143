// The game client against a host played by the test over in-memory connections: joining, the lobby
// and state messages, the backup copy, chat and timers, submitting, and the reconnection schedule with
// its migration steps, all on the client's own summed clock.
#include <gtest/gtest.h>

#include "client/netplay/game_client.hpp"
#include "client/netplay/host_fixture.hpp"
#include "engine/snapshot.hpp"
#include "net/memory_transport.hpp"

namespace pelmora::client {
namespace {

namespace msg = protocol::msg;
using testing::hostOptions;
using testing::resumeOfHumans;
using protocol::Message;

// The host side of the test: every connection the client's connector asks for, and the ends the test
// holds. A connector that is switched off answers with no connection.
class ScriptedHost {
public:
    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // client. It records the call before looking at accepting, so refused attempts are counted in
    // calls while ends grows only with real connections.
    GameClient::Connector connector() {
        return [this]() -> std::unique_ptr<net::Connection> {
            // The constructor's call comes before the fixture knows the client's clock and is
            // recorded as -1.
            calls.push_back(clientClock ? *clientClock : -1);
            if (!accepting) return nullptr;
            auto [client, host] = net::makeMemoryConnectionPair("host", "client");
            ends.push_back(std::move(host));
            return std::move(client);
        };
    }
    // The newest connection, so after a reconnect the test talks over the new link. At least one
    // must have been made.
    net::MemoryConnection& end() { return *ends.back(); }
    void send(const Message& message) {
        end().send(protocol::encodeGameMessage(message));
        end().update();
    }
    // Empties the queue of the newest end. Tests call it and drop the result to get the Join out
    // of the way before they count later messages.
    std::vector<Message> received() {
        std::vector<Message> out;
        if (ends.empty()) return out;
        end().update();
        while (auto bytes = end().receive()) {
            auto decoded = protocol::decodeGameMessage(*bytes, protocol::kProtocolVersion);
            // An undecodable message fails the test but does not stop the reading, so the
            // remaining messages are still returned.
            EXPECT_TRUE(decoded.hasValue());
            if (decoded.hasValue()) out.push_back(decoded.value());
        }
        return out;
    }
    // Messages of other types are read and lost on the way, so two types cannot be collected by
    // two calls in a row.
    template <class T>
    std::vector<T> receivedOf() {
        std::vector<T> out;
        for (auto& message : received())
            if (auto* body = std::get_if<T>(&message)) out.push_back(*body);
        return out;
    }

    bool accepting = true;
    const double* clientClock = nullptr;
    std::vector<double> calls;  // client clock at each call of the connector
    std::vector<std::unique_ptr<net::MemoryConnection>> ends;
};

SeatToken tokenOf(std::uint8_t value) {
    SeatToken token{};
    token.fill(value);
    return token;
}

// The defaults describe a pausing room without a backup keeper: seat 255 matches no player, and
// only departure 1 lets the client migrate.
msg::LobbyState lobbyOf(bool started, std::uint8_t backupSeat = 255, std::string backupAddress = "", std::uint8_t departure = 0) {
    msg::LobbyState lobby;
    lobby.roomCode = "K7M2QX";
    lobby.settings.hostDeparture = departure;
    lobby.settings.config.players = 3;
    for (int seat = 0; seat < 3; ++seat) {
        LobbySeat entry;
        entry.kind = LobbySeat::kHuman;
        entry.name = "Seat " + std::to_string(seat);
        entry.connected = true;
        lobby.seats.push_back(entry);
    }
    lobby.started = started;
    lobby.backupSeat = backupSeat;
    lobby.backupAddress = std::move(backupAddress);
    return lobby;
}

engine::GameState newGame(std::uint64_t seed = 7) {
    engine::GameConfig config;
    config.players = 3;
    return engine::GameState::newGame(config, seed).value();
}

// The snapshot holds what this seat may see, not the full state, so tests compare the client's
// view with viewFor of the same seat.
msg::StateUpdate updateFor(const engine::GameState& state, std::uint8_t seat, std::vector<engine::Event> events = {}) {
    return msg::StateUpdate{std::move(events), engine::writeSnapshot(state.viewFor(seat))};
}

class GameClientTest : public ::testing::Test {
protected:
    void make(SeatToken token = {}, std::uint16_t listenPort = 0) {
        GameClient::Options options;
        options.roomCode = "K7M2QX";
        options.playerName = "Ann";
        options.connector = host.connector();
        // Each backup attempt is recorded with its time and answered with no connection, so the
        // outage goes on and the whole schedule can be observed.
        options.backupConnector = [this](const std::string& address) -> std::unique_ptr<net::Connection> {
            backupCalls.emplace_back(client->clock, address);
            return nullptr;
        };
        auto listener = std::make_unique<net::MemoryListener>();
        // The client takes ownership of the listener and may pass it to a promoted host; the plain
        // pointer lets a test still connect to it.
        migrationListener = listener.get();
        options.migrationListener = std::move(listener);
        options.listenPort = listenPort;
        options.token = token;
        options.hostOptions = hostOptions(3);
        client = GameClient::start(std::move(options));
        // Possible only once start has returned, after the constructor has already made its first
        // attempt.
        host.clientClock = &client->clock;
    }
    // With the default of 0 the client handles its messages while its clock stands still, so
    // message steps do not disturb the timing of a test.
    void step(float dt = 0) { client->update(dt); }
    // Steps of dt for the given seconds of client time.
    void run(double seconds, float dt = 0.05f) {
        // The small allowance stops a sum of steps that falls just short of the target from
        // costing one more step. The run can still end up to one step late, which the tolerances
        // of the timing tests take in.
        const double until = client->clock + seconds - 1e-9;
        while (client->clock < until) step(dt);
    }
    // Welcomed on seat 1 with token 0x55, in a lobby that has or has not started.
    void seat(bool started, std::uint8_t backupSeat = 255, std::string backupAddress = "", std::uint8_t departure = 0) {
        // The lobby goes first on purpose: it is stored while the client is not yet joined, and
        // the Welcome read in the same step then picks InGame or InLobby from it.
        host.send(lobbyOf(started, backupSeat, std::move(backupAddress), departure));
        host.send(msg::Welcome{1, tokenOf(0x55)});
        step();
    }

    // Declared before the client and so destroyed after it, because the client's connector points
    // back into this object.
    ScriptedHost host;
    std::unique_ptr<GameClient> client;
    net::MemoryListener* migrationListener = nullptr;
    std::vector<std::pair<double, std::string>> backupCalls;
};

TEST_F(GameClientTest, JoinsWithItsOptionsAndFollowsWelcomeAndLobby) {
    make(tokenOf(0x21), 4321);
    step();
    std::vector<msg::Join> joins = host.receivedOf<msg::Join>();
    ASSERT_EQ(joins.size(), 1u);
    // Plain numbers rather than the protocol's constants, so a changed version shows up here.
    EXPECT_EQ(joins[0].protocolVersion, 8);
    EXPECT_EQ(joins[0].subVersion, 4u);
    EXPECT_EQ(joins[0].roomCode, "K7M2QX");
    EXPECT_EQ(joins[0].playerName, "Ann");
    EXPECT_EQ(joins[0].seatToken, tokenOf(0x21));
    EXPECT_EQ(joins[0].listenPort, 4321);
    EXPECT_EQ(client->state, GameClient::State::Joining);

    // A Welcome before any lobby: in the lobby; the lobby that follows, started, puts it in the game.
    host.send(msg::Welcome{2, tokenOf(0x66)});
    step();
    EXPECT_EQ(client->state, GameClient::State::InLobby);
    EXPECT_EQ(client->seat, 2);
    EXPECT_EQ(client->token, tokenOf(0x66));
    host.send(lobbyOf(true));
    step();
    EXPECT_EQ(client->state, GameClient::State::InGame);
    host.send(lobbyOf(false));
    step();
    EXPECT_EQ(client->state, GameClient::State::InLobby);
}

TEST_F(GameClientTest, ARejoinDuringAGameUsesTheTokenAndGoesStraightIntoTheGame) {
    make();
    seat(true);
    ASSERT_EQ(client->state, GameClient::State::InGame);
    host.end().close();
    // The loss is noticed at 0.1 s on the client's clock, which puts the next attempt at 1.1 s.
    // The run of 0.9 s ends at 1.0, just before it, and the run of 0.2 s passes it.
    step(0.1f);
    EXPECT_EQ(client->state, GameClient::State::Reconnecting);
    run(0.9);
    EXPECT_EQ(host.ends.size(), 1u) << "no attempt before a second has passed";
    run(0.2);
    ASSERT_EQ(host.ends.size(), 2u);
    std::vector<msg::Join> joins = host.receivedOf<msg::Join>();
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].seatToken, tokenOf(0x55));
    host.send(msg::Welcome{1, tokenOf(0x55)});
    step();
    // No lobby was sent over the new connection; the started lobby from before the outage decides
    // the state.
    EXPECT_EQ(client->state, GameClient::State::InGame);
    EXPECT_EQ(client->attempts, 0);
}

TEST_F(GameClientTest, AnEmptyBackupAddressKeepsTheEarlierOne) {
    make();
    seat(false, 2, "10.0.0.7:5000");
    EXPECT_EQ(client->backupAddress, "10.0.0.7:5000");
    host.send(lobbyOf(false, 2, ""));
    step();
    EXPECT_EQ(client->backupAddress, "10.0.0.7:5000");
    // The lobby is replaced as a whole, empty address included; only the separate backupAddress
    // remembers the last one that was announced.
    EXPECT_EQ(client->lobby.backupAddress, "");
}

TEST_F(GameClientTest, AConnectorWithoutConnectionIsRetriedAtOneTwoFourFourSeconds) {
    host.accepting = false;
    make();
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_FALSE(client->connection);
    run(15.0, 0.05f);
    ASSERT_GE(host.calls.size(), 5u);
    // The first entry only fills the place of the constructor's call, which the loop skips.
    // Attempts happen on the first step at or after their due time, so with steps of 0.05 s a
    // tolerance of 0.06 covers the delay.
    const std::vector<double> expected{0, 0.0, 1.0, 3.0, 7.0, 11.0, 15.0};
    // The first call is the constructor's; the first retry comes at once (nextAttempt 0), then 1, 2, 4, 4 s apart.
    ASSERT_LE(host.calls.size(), expected.size());
    for (std::size_t i = 1; i < host.calls.size(); ++i) EXPECT_NEAR(host.calls[i], expected[i], 0.06) << i;
    EXPECT_EQ(client->state, GameClient::State::Joining);
}

TEST_F(GameClientTest, AfterTheMigrationDelayANonKeeperAlternatesBetweenBackupAndOldHost) {
    make();
    // The client sits on seat 1 and the keeper on seat 2, in a room that migrates, so its way out
    // is the announced address and not a promotion.
    seat(true, 2, "10.0.0.7:5000", 1);
    host.accepting = false;
    host.end().close();
    step(0.05f);
    const double lostAt = client->disconnectedAt;
    run(20.5, 0.05f);
    // Attempts at +1, +2, +4, +8 (even: old host), +12 (odd: backup), +16 (old), +20 (backup).
    std::vector<double> oldHost;
    // Skips the call that made the original connection and measures the rest from the moment of
    // the loss. The attempt at +8 is already past the migration delay, but as the fourth it is
    // even and still goes to the old host.
    for (std::size_t i = 1; i < host.calls.size(); ++i) oldHost.push_back(host.calls[i] - lostAt);
    ASSERT_EQ(oldHost.size(), 5u);
    EXPECT_NEAR(oldHost[0], 1, 0.11);
    EXPECT_NEAR(oldHost[1], 2, 0.11);
    EXPECT_NEAR(oldHost[2], 4, 0.11);
    EXPECT_NEAR(oldHost[3], 8, 0.11);
    EXPECT_NEAR(oldHost[4], 16, 0.11);
    ASSERT_EQ(backupCalls.size(), 2u);
    EXPECT_NEAR(backupCalls[0].first - lostAt, 12, 0.11);
    EXPECT_NEAR(backupCalls[1].first - lostAt, 20, 0.11);
    EXPECT_EQ(backupCalls[0].second, "10.0.0.7:5000");
    EXPECT_EQ(client->state, GameClient::State::Reconnecting);
}

TEST_F(GameClientTest, InAPausingRoomEveryAttemptGoesToTheOldHost) {
    make();
    // Same keeper and address as in the migrating room; only the departure setting differs, and it
    // alone keeps the backup from being tried.
    seat(true, 2, "10.0.0.7:5000", 0);
    host.accepting = false;
    host.end().close();
    run(18.0, 0.05f);
    EXPECT_TRUE(backupCalls.empty());
    // The six attempts fall at +1, +2, +4, +8, +12 and +16 s; the next would be at +20, after the
    // run has ended.
    EXPECT_EQ(host.calls.size(), 7u);  // the first join and six attempts
}

TEST_F(GameClientTest, TheKeeperWithABackupCopyPromotesItselfAtItsFirstAttemptAfterTheDelay) {
    make();
    // The client's own seat is the keeper here, so no backup address is needed.
    seat(true, 1, "", 1);
    engine::GameConfig config;
    config.players = 3;
    host.send(resumeOfHumans(config, 11));
    // An empty batch starting at 0 matches the empty list, so the copy is kept.
    host.send(msg::ResumeActions{0, {}});
    step();
    ASSERT_TRUE(client->backup);
    host.accepting = false;
    host.end().close();
    step(0.05f);
    const double lostAt = client->disconnectedAt;
    while (client->state != GameClient::State::Promoted && client->clock < lostAt + 30) step(0.05f);
    ASSERT_EQ(client->state, GameClient::State::Promoted);
    // The attempts at +1, +2 and +4 come before the delay of 8 s and go to the old host, which
    // does not answer. The fourth is the first to find the delay over.
    EXPECT_NEAR(client->clock - lostAt, 8.0, 0.11) << "the attempt at +8 s promotes";
    ASSERT_TRUE(client->promotedHost);
    EXPECT_EQ(client->promotedHost->hostSeat(), 1);
    EXPECT_FALSE(client->migrationListener);
    // The new host accepts on the stand-by listener.
    auto player = migrationListener->connect();
    client->promotedHost->update(0.01f);
    EXPECT_EQ(client->promotedHost->clientCount(), 1u);
    const std::size_t callsBefore = host.calls.size();
    // The run ends because the clock still advances in a promoted client, although update does
    // nothing more.
    run(10);
    EXPECT_EQ(host.calls.size(), callsBefore) << "a promoted client makes no more attempts";
}

TEST_F(GameClientTest, AKeeperWithoutACopyOnlyRetriesTheOldHost) {
    make();
    seat(true, 1, "10.0.0.7:5000", 1);
    host.accepting = false;
    host.end().close();
    run(18.0, 0.05f);
    EXPECT_EQ(client->state, GameClient::State::Reconnecting);
    // The address is known, yet a keeper does not try it, since it names the keeper's own place.
    // Without a copy to promote from, only the old host is left.
    EXPECT_TRUE(backupCalls.empty());
    EXPECT_EQ(host.calls.size(), 7u);
}

TEST_F(GameClientTest, ResumeActionsMustContinueTheCopy) {
    make();
    seat(true, 1);
    engine::GameConfig config;
    config.players = 3;
    host.send(resumeOfHumans(config, 11));
    const engine::Action roll(0, engine::action::RollDice{});
    // The client stores these actions without playing them, so it does not matter whether two
    // rolls in a row would be legal.
    host.send(msg::ResumeActions{0, {roll, roll}});
    step();
    ASSERT_TRUE(client->backup);
    EXPECT_EQ(client->backupActions.size(), 2u);
    host.send(msg::ResumeActions{2, {roll}});
    step();
    EXPECT_EQ(client->backupActions.size(), 3u);
    // Three actions are held by now, so a batch that starts at 5 leaves 3 and 4 unknown.
    host.send(msg::ResumeActions{5, {roll}});
    step();
    EXPECT_FALSE(client->backup) << "a gap drops the copy";
    host.send(msg::ResumeActions{0, {roll}});
    step();
    EXPECT_FALSE(client->backup) << "without a copy ResumeActions are ignored";
}

TEST_F(GameClientTest, ChatIsCleanedCutAtACharacterAndHistoryIsNotQueued) {
    make();
    seat(false);
    host.received();
    // 199 'a', then a two-byte character at 199..200, then more: the cut falls before the character.
    std::string line(199, 'a');
    line += "\xC3\xA9";
    line += std::string(49, 'b');
    ASSERT_EQ(line.size(), 250u);
    client->sendChat(line);
    // Nothing remains of this line after cleaning, so no message is sent.
    client->sendChat(" \t\x01   \x7F ");
    client->sendQuickMessage(3);
    // Code 8 is out of range and is dropped by the client, which leaves two messages for the host
    // to find.
    client->sendQuickMessage(8);
    step();
    std::vector<msg::Chat> chats = host.receivedOf<msg::Chat>();
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0].text, std::string(199, 'a'));
    // 255 marks typed text; a quick message carries its code and an empty text instead.
    EXPECT_EQ(chats[0].quickCode, 255);
    EXPECT_EQ(chats[1], (msg::Chat{"", 3}));

    host.send(msg::ChatRelay{0, "hello", 255, true});
    host.send(msg::ChatRelay{2, "", 4, false});
    step();
    std::vector<GameClient::ChatEntry> lines = client->takeChat();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (GameClient::ChatEntry{2, "", 4}));
    EXPECT_TRUE(client->takeChat().empty());
}

TEST_F(GameClientTest, SubmitNeedsAViewAndChecksLocally) {
    make();
    engine::GameState game = newGame();
    const std::uint8_t acting = game.seatToAct();
    // The client is seated where the game expects the next move, so a refusal below comes from the
    // kind of action and not from the turn.
    host.send(lobbyOf(true));
    host.send(msg::Welcome{acting, tokenOf(0x55)});
    step();
    host.received();
    const engine::Action roll(acting, engine::action::RollDice{});
    // No view yet: not sent, not refused.
    EXPECT_FALSE(client->submit(roll));
    EXPECT_EQ(client->submitAction(roll), kNotSent);
    EXPECT_TRUE(client->takeRejections().empty());

    host.send(updateFor(game, acting));
    step();
    ASSERT_TRUE(client->hasView);
    // In the set-up, rolling is refused by the local check: reported, not sent.
    ASSERT_TRUE(game.check(roll));
    EXPECT_FALSE(client->submit(roll));
    // The queue holds the bare rule error, while submitAction answers with the same error wrapped
    // by refusal.
    EXPECT_EQ(client->takeRejections(), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(*game.check(roll))}));
    EXPECT_EQ(client->submitAction(roll), refusal(*game.check(roll)));
    EXPECT_TRUE(client->takeRejections().empty()) << "submitAction reports the refusal only through its answer";
    step();
    EXPECT_TRUE(host.receivedOf<msg::SubmitAction>().empty());

    // A legal move, given for another seat: its player becomes the client's seat and it is sent.
    std::vector<engine::Action> legal = game.viewFor(acting).legalActions(acting);
    ASSERT_FALSE(legal.empty());
    engine::Action move = legal.front();
    // A wrong player on purpose; the client writes its own seat over it before checking, and the
    // host must receive the corrected one.
    move.player = static_cast<std::uint8_t>(acting + 1);
    EXPECT_EQ(client->submitAction(move), kSubmitAccepted);
    step();
    std::vector<msg::SubmitAction> sent = host.receivedOf<msg::SubmitAction>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action.player, acting);
    // A refusal by the host ends up in the same queue as a local one.
    host.send(msg::ActionRejected{engine::RuleError::NotYourTurn});
    step();
    EXPECT_EQ(client->takeRejections(), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(engine::RuleError::NotYourTurn)}));

    // During an outage nothing is sent, and the answer says so.
    host.end().close();
    step(0.05f);
    ASSERT_EQ(client->state, GameClient::State::Reconnecting);
    // The view is still there during the outage, so it is the missing Welcome that stops the move.
    // Nothing is queued, because no rule was broken.
    EXPECT_EQ(client->submitAction(move), kNotSent);
    EXPECT_FALSE(client->submit(move));
    EXPECT_TRUE(client->takeRejections().empty());
}

TEST_F(GameClientTest, StateUpdatesReplaceTheViewAndBadBlobsAreIgnored) {
    make();
    seat(true);
    engine::GameState game = newGame(3);
    engine::Event event = engine::event::DiceRolled{0, 3, 4};
    host.send(updateFor(game, 1, {event}));
    step();
    ASSERT_TRUE(client->hasView);
    EXPECT_EQ(client->view, game.viewFor(1));
    // Three bytes that are not a snapshot, sent with an event that would read well: both must be
    // dropped together, leaving one event in the queue from the first update.
    host.send(msg::StateUpdate{{event}, {1, 2, 3}});
    host.send(msg::GameLog{{9, 9}});
    step();
    EXPECT_EQ(client->view, game.viewFor(1));
    EXPECT_EQ(client->takeEvents().size(), 1u) << "a StateUpdate that does not read brings no events";
    EXPECT_FALSE(client->finalLog);
    engine::GameLog log;
    log.config = game.config;
    log.seed = 3;
    host.send(msg::GameLog{engine::writeGameLog(log)});
    step();
    ASSERT_TRUE(client->finalLog);
    EXPECT_EQ(client->finalLog->seed, 3u);
}

TEST_F(GameClientTest, PingsAreAnsweredAndTimersAge) {
    make();
    seat(true);
    host.received();
    host.send(msg::Ping{77});
    host.send(msg::TurnTimers{{{0, 100}, {2, 5}}});
    step();
    // The first step updates the connection before it reads the Ping and answers it, so a second
    // step gives the Pong an update of its own before the host looks.
    step();
    EXPECT_EQ(host.receivedOf<msg::Pong>(), (std::vector<msg::Pong>{{77}}));
    // Steps of 0.25 s add up exactly, so 32.5 tenths have passed: 100 leaves 67.5, cut to 67, and
    // 5 has run out and stays at 0.
    run(3.25, 0.25f);
    std::vector<msg::SeatTimer> timers = client->turnTimers();
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0], (msg::SeatTimer{0, 67}));
    EXPECT_EQ(timers[1], (msg::SeatTimer{2, 0}));
    // Keep the link alive over the silence time-out while the timers run down.
    for (int i = 0; i < 8; ++i) {
        // Any message restarts the silence count, so the client can reach 11.25 s in all without
        // dropping a connection that times out after 10.
        host.send(msg::Ping{static_cast<std::uint32_t>(i)});
        run(1.0, 0.25f);
    }
    EXPECT_EQ(client->turnTimers()[0].tenthsLeft, 0) << "after 11 s";
}

TEST_F(GameClientTest, UndecodableBytesAndSilenceCloseTheConnection) {
    make();
    seat(true);
    host.end().send({0xFF, 0xFF, 1});
    host.end().update();
    // One step takes the client from the bad bytes to Reconnecting: the reading loop closes the
    // connection, and the check after it drops it.
    step();
    EXPECT_EQ(client->state, GameClient::State::Reconnecting);
    EXPECT_FALSE(client->connection);
    run(1.05);
    ASSERT_EQ(host.ends.size(), 2u);
    host.send(msg::Welcome{1, tokenOf(0x55)});
    step();
    ASSERT_EQ(client->state, GameClient::State::InGame);
    run(9.8, 0.1f);
    EXPECT_TRUE(client->connection) << "9.8 s of silence are still within the time-out";
    // Together with the 9.8 s before it this makes 10.3 s since the Welcome, past the limit of 10.
    // It stops short of the second that the next attempt waits for.
    run(0.5, 0.1f);
    EXPECT_EQ(client->state, GameClient::State::Reconnecting);
}

TEST_F(GameClientTest, ARejectIsFinal) {
    make();
    host.send(msg::Reject{RejectReason::RoomFull});
    // Both messages are waiting when the client steps; it has to stop after the first, or the
    // Welcome would give a refused client a seat.
    host.send(msg::Welcome{1, tokenOf(0x55)});
    step();
    EXPECT_EQ(client->state, GameClient::State::Refused);
    EXPECT_EQ(client->rejected, 1);
    EXPECT_EQ(client->rejectReason, static_cast<std::uint8_t>(RejectReason::RoomFull));
    EXPECT_EQ(client->seat, 255) << "messages after the Reject are not read";
    run(10);
    // Only the constructor's call: a refused client lets its clock run but makes no new attempt.
    EXPECT_EQ(host.calls.size(), 1u);
    client->leave();
    EXPECT_EQ(client->state, GameClient::State::Left);
}

TEST_F(GameClientTest, LeaveSendsLeaveAndClosesTheConnection) {
    make();
    seat(false);
    host.received();
    client->leave();
    EXPECT_EQ(client->state, GameClient::State::Left);
    // The client is not stepped after leave, so the message has to go out within that call, ahead
    // of the close.
    EXPECT_EQ(host.receivedOf<msg::Leave>().size(), 1u);
    EXPECT_EQ(host.end().state(), net::ConnectionState::Closed);
}

}  // namespace
}  // namespace pelmora::client
