// The host's connections: the join handshake and what a seated player receives, each refusal, the
// time-outs and keep-alive, returning players, the limits on connections, and the room chat. The
// handshake and refusals run over in-memory links and over TCP on 127.0.0.1.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>

#include "client/netplay/host_fixture.hpp"

namespace pelmora::client {
namespace {

using namespace testing;
namespace msg = protocol::msg;

// Message tags, as positions in Message.
constexpr std::size_t kWelcome = 1, kReject = 2, kLobby = 3, kState = 5, kPing = 8, kResume = 10, kResumeActions = 11,
                      kChatRelay = 14, kTimers = 15, kGameLog = 16;

// Compares the beginning only, since pings or further lobby messages may follow the part a test is
// about.
bool startsWith(const std::vector<std::size_t>& tags, const std::vector<std::size_t>& prefix) {
    return tags.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), tags.begin());
}

// The parameter is the transport, so each TEST_P below runs once over in-memory links and once
// over TCP.
class HostJoinTest : public ::testing::TestWithParam<Transport> {};

TEST_P(HostJoinTest, NewPlayerGetsWelcomeOfNineteenBytesThenTheLobby) {
    HostHarness harness(GetParam(), hostOptions(3));
    TestPlayer& anna = harness.join(joinFor("K7M2QX", "Anna"));
    // Two lobby messages are expected: handleJoin sends one straight after the Welcome, and the
    // broadcast at the end of the same update sends the other.
    harness.settle([&] { return anna.count<msg::LobbyState>() >= 2; });
    ASSERT_GE(anna.received.size(), 2u);
    EXPECT_EQ(anna.tags()[0], kWelcome);
    EXPECT_EQ(anna.raw[0].size(), 19u);
    EXPECT_EQ(anna.tags()[1], kLobby);
    const auto& welcome = std::get<msg::Welcome>(anna.received[0]);
    // The hosting player holds seat 0, so the first to join gets seat 1.
    EXPECT_EQ(welcome.seat, 1);
    EXPECT_NE(welcome.seatToken, SeatToken{});
    const auto& lobby = std::get<msg::LobbyState>(anna.received[1]);
    EXPECT_EQ(lobby.roomCode, "K7M2QX");
    ASSERT_EQ(lobby.seats.size(), 3u);
    EXPECT_EQ(lobby.seats[0].name, "HostName");
    EXPECT_EQ(lobby.seats[1].name, "Anna");
    EXPECT_EQ(lobby.seats[1].kind, kSeatHuman);
    EXPECT_TRUE(lobby.seats[1].connected);
    EXPECT_EQ(lobby.seats[2].kind, kSeatOpen);
    EXPECT_FALSE(lobby.started);
    // The token the player was told must be the one the host stored, or a later return with it
    // would not find the seat.
    EXPECT_EQ(harness.host().seats()[1].token, welcome.seatToken);
}

TEST_P(HostJoinTest, PlayersAreSeatedInJoinOrderWithTheirOwnTokensAndDefaultNames) {
    HostHarness harness(GetParam(), hostOptions(3));
    TestPlayer& first = harness.join(joinFor("K7M2QX", "Bo"));
    // This name is cleaned down to nothing, so the seat's number is used instead: seat index 2
    // becomes "Joueur 3", as the names count from 1.
    TestPlayer& second = harness.join(joinFor("K7M2QX", " \t "));
    ASSERT_EQ(first.count<msg::Welcome>(), 1u);
    ASSERT_EQ(second.count<msg::Welcome>(), 1u);
    EXPECT_EQ(first.all<msg::Welcome>()[0].seat, 1);
    EXPECT_EQ(second.all<msg::Welcome>()[0].seat, 2);
    EXPECT_NE(first.all<msg::Welcome>()[0].seatToken, second.all<msg::Welcome>()[0].seatToken);
    EXPECT_EQ(harness.host().seats()[2].name, "Joueur 3");
    // The first player hears of the second through the lobby broadcast.
    harness.settle([&] { return first.last<msg::LobbyState>() && first.last<msg::LobbyState>()->seats[2].kind == kSeatHuman; });
    EXPECT_EQ(first.last<msg::LobbyState>()->seats[2].name, "Joueur 3");
}

// A Join carries at most 48 bytes of name (the decoder refuses more); the hosting player's own name has
// no such bound and is cut. An empty name is the seat's "Joueur" name for a player, and stays empty for
// the hosting player.
TEST(HostNameTest, NamesAreCleanedAndAnEmptyOneGetsTheSeatName) {
    // One letter of two bytes, used to check that a cut never leaves half a letter. After 47 other
    // bytes it would end at byte 49, past the limit of 48, so it is dropped whole.
    const std::string twoByte = "\xC3\xA9";
    // The cut comes before the outer spaces are trimmed, as the last case shows: 10 spaces and 45
    // letters are cut to 48 bytes, which leaves 38 letters after the trim. Control characters go,
    // and spaces inside a name stay.
    struct Case {
        std::string sent, cleaned;
    } cases[] = {
        {"  Ann\tLee  ", "AnnLee"},
        {"   ", ""},
        {"", ""},
        {"Jo  Ann", "Jo  Ann"},
        {std::string(47, 'a') + twoByte, std::string(47, 'a')},
        {std::string(60, 'n'), std::string(48, 'n')},
        {std::string(47, 'm') + twoByte + "xyz", std::string(47, 'm')},
        {std::string(10, ' ') + std::string(45, 'k'), std::string(38, 'k')},
    };
    // A new room per case, because the hosting player's name is given in the options.
    for (const Case& c : cases) {
        GameHost::Options options = hostOptions(2);
        options.playerName = c.sent;
        HostHarness harness(Transport::Memory, std::move(options));
        EXPECT_EQ(harness.host().seats()[0].name, c.cleaned) << c.sent;
        if (c.sent.size() > 48) continue;
        harness.join(joinFor("K7M2QX", c.sent));
        EXPECT_EQ(harness.host().seats()[1].name, c.cleaned.empty() ? "Joueur 2" : c.cleaned) << c.sent;
    }
}

TEST_P(HostJoinTest, ReturningPlayerGetsTheWholeRoomInOrder) {
    GameHost::Options options = hostOptions(2);
    // The turn timer and the departure setting bring the TurnTimers and ResumeData messages into
    // the sequence checked below; the test of a join after the end runs without them and expects
    // neither.
    options.settings.turnTimer = 60;
    options.settings.hostDeparture = 1;
    HostHarness harness(GetParam(), std::move(options));
    TestPlayer& first = harness.join(joinFor("K7M2QX", "Anna", {}, 4300));
    const SeatToken token = first.all<msg::Welcome>()[0].seatToken;
    harness.host().sendChat("hello");
    first.send(msg::Chat{"bonjour", 255});
    // Both lines must be in the history before the return, the host's first, as the order of the
    // replay is checked further down.
    harness.settle([&] { return first.count<msg::ChatRelay>() == 2; });
    ASSERT_TRUE(harness.host().start(99));
    harness.settle([&] { return first.count<msg::ResumeData>() > 0; });
    ASSERT_EQ(harness.host().backupSeat(), 1);

    // The keeper's link dies silently; its client comes back with the token and, once the old link is
    // quiet, takes the seat over from it, still the keeper.
    TestPlayer& back = harness.connect();
    back.send(joinFor("K7M2QX", "Other name", token, 4300));
    // The first player answers no pings, so its link counts as quiet after 4 s, before the held
    // join reaches its time-out at 5 s. Twenty steps of 0.5 s leave ample room for that.
    for (int i = 0; i < 20 && back.count<msg::Welcome>() == 0; ++i) harness.step(0.5f);
    harness.settle([&] { return back.count<msg::ResumeData>() > 0; });
    // The new link did not merely join beside the old one: the host closed the old one when it
    // handed over the seat.
    EXPECT_TRUE(first.closed());
    // The order is that of the sends in handleJoin: identity and room first, then the state, the
    // chat history, the timers and, for the backup keeper, the resume data.
    const std::vector<std::size_t> expected = {kWelcome, kLobby, kState, kChatRelay, kChatRelay, kTimers, kResume};
    EXPECT_TRUE(startsWith(back.tags(), expected)) << ::testing::PrintToString(back.tags());
    EXPECT_EQ(back.all<msg::Welcome>()[0].seat, 1);
    EXPECT_EQ(back.all<msg::Welcome>()[0].seatToken, token);
    // The name sent with a returning join is ignored; the seat keeps the one it had.
    EXPECT_EQ(harness.host().seats()[1].name, "Anna");
    const auto history = back.all<msg::ChatRelay>();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].text, "hello");
    EXPECT_EQ(history[0].seat, 0);
    EXPECT_EQ(history[1].text, "bonjour");
    EXPECT_TRUE(history[0].history && history[1].history);
    EXPECT_TRUE(back.last<msg::LobbyState>()->started);
    // The player's view of the state, its own cards only.
    const msg::StateUpdate update = back.all<msg::StateUpdate>().at(0);
    EXPECT_TRUE(update.events.empty());
    // Compared with the view of seat 1 and not with the full state, so a snapshot holding other
    // players' hidden cards would fail here.
    EXPECT_EQ(update.snapshot, engine::writeSnapshot(harness.host().gameState().viewFor(1)));
}

// A return to a finished game brings the log on top of the usual messages. Seat 1 must have left
// before the end, so that its join finds the phase already at GameOver.
TEST_P(HostJoinTest, PlayerJoiningAfterTheEndGetsTheGameLog) {
    GameHost::Options options = hostOptions(2);
    HostHarness harness(GetParam(), std::move(options));
    TestPlayer& first = harness.join(joinFor("K7M2QX", "Anna"));
    const SeatToken token = first.all<msg::Welcome>()[0].seatToken;
    ASSERT_TRUE(harness.host().start(7));
    first.close();
    // The host has to notice the closed link first, because the takeover delay counts from that
    // moment.
    harness.settle([&] { return !harness.host().seats()[1].connected; });
    // Both seats played by bots until the end: the host seat through submitLocal, seat 1 by takeover.
    auto bot = ai::makeBot(1, 3);
    // The bound on steps keeps a game that gets stuck from hanging the test; the check after the
    // loop then fails.
    for (int step = 0; step < 20000 && harness.host().gameState().phase != engine::Phase::GameOver; ++step) {
        const engine::GameState& view = harness.host().hostView();
        if (view.canSeatAct(0)) {
            const auto legal = harness.host().gameState().legalActions(0);
            // If the bot's choice is refused, the first legal action is played instead, so that
            // seat 0 does not hold up the game.
            if (harness.host().submitLocal(bot->chooseAction(view, 0, legal)) != 0 && !legal.empty())
                harness.host().submitLocal(legal[0]);
        }
        // The half second per step moves the host clock past the takeover delay, after which the
        // host's own bot plays seat 1.
        harness.host().update(0.5f);
    }
    ASSERT_EQ(harness.host().gameState().phase, engine::Phase::GameOver);
    TestPlayer& back = harness.join(joinFor("K7M2QX", "Anna", token));
    harness.settle([&] { return back.count<msg::GameLog>() > 0; });
    // No chat was written and no turn timer is set, so the log follows directly after the state.
    const std::vector<std::size_t> expected = {kWelcome, kLobby, kState, kGameLog};
    EXPECT_TRUE(startsWith(back.tags(), expected)) << ::testing::PrintToString(back.tags());
    EXPECT_EQ(back.count<msg::GameLog>(), 1u);
    EXPECT_EQ(back.all<msg::GameLog>()[0].log, engine::writeGameLog(harness.host().gameLog()));
}

// One way of being turned away. The steps run in the order before, join, after; where after is
// set, the join itself succeeds and the Reject comes when the player loses the seat.
struct RejectCase {
    const char* name;
    RejectReason reason;
    std::function<void(HostHarness&)> before;          // sets the room up
    std::function<msg::Join(HostHarness&)> join;       // the join that is refused
    std::function<void(HostHarness&)> after = nullptr;  // what removes a seated player
    std::int32_t players = 2;
};

// A token that is not all zero, so the host looks for its seat, and that no seat in these rooms
// was given.
SeatToken someToken() {
    SeatToken token{};
    token.fill(0x5A);
    return token;
}

// The cases differ in the state of the room. The same join without a token is refused as RoomFull
// before the start and as GameInProgress after it, because handleJoin looks at the started game
// before it looks for an open seat.
std::vector<RejectCase> rejectCases() {
    auto nothing = [](HostHarness&) {};
    // Seat 1 is filled first, so the two-seat game can begin.
    auto started = [](HostHarness& h) {
        h.join(joinFor("K7M2QX", "A"));
        ASSERT_TRUE(h.host().start(5));
    };
    return {
        {"ProtocolVersion", RejectReason::BadProtocol, nothing,
         [](HostHarness&) {
             auto join = joinFor("K7M2QX", "A");
             join.protocolVersion = 7;
             return join;
         }},
        {"SubVersion", RejectReason::BadProtocol, nothing,
         [](HostHarness&) {
             auto join = joinFor("K7M2QX", "A");
             join.subVersion = 3;
             return join;
         }},
        {"WrongRoom", RejectReason::WrongRoom, nothing, [](HostHarness&) { return joinFor("K7M2QY", "A"); }},
        {"RoomFull", RejectReason::RoomFull, [](HostHarness& h) { h.join(joinFor("K7M2QX", "A")); },
         [](HostHarness&) { return joinFor("K7M2QX", "B"); }},
        {"GameInProgress", RejectReason::GameInProgress, started,
         [](HostHarness&) { return joinFor("K7M2QX", "B"); }},
        {"InvalidToken", RejectReason::InvalidToken, started,
         [](HostHarness&) { return joinFor("K7M2QX", "B", someToken()); }},
        // The host's own token is no human seat a player may take.
        {"HostToken", RejectReason::InvalidToken, started,
         [](HostHarness& h) { return joinFor("K7M2QX", "B", h.host().seats()[0].token); }},
        {"Kicked", RejectReason::Kicked, nothing, [](HostHarness&) { return joinFor("K7M2QX", "B"); },
         [](HostHarness& h) { h.host().kick(1); }},
        {"SeatRemoved", RejectReason::Kicked, [](HostHarness& h) { h.join(joinFor("K7M2QX", "A")); },
         [](HostHarness&) { return joinFor("K7M2QX", "B"); },
         [](HostHarness& h) {
             // The room has three seats, with A in seat 1 and B in seat 2. Shrinking it to two
             // removes B's seat, and B is told the same reason as for a kick.
             RoomSettings smaller = h.host().settings();
             smaller.config.players = 2;
             ASSERT_TRUE(h.host().setSettings(smaller));
         },
         3},
    };
}

// Checks over both transports that the reason arrives although the host ends the link right
// afterwards, which is what the linger time in removeClosedClients is for.
TEST_P(HostJoinTest, EachRefusalReachesThePlayerBeforeTheClose) {
    for (const RejectCase& c : rejectCases()) {
        SCOPED_TRACE(c.name);
        HostHarness harness(GetParam(), hostOptions(c.players));
        c.before(harness);
        TestPlayer& player = harness.join(c.join(harness));
        if (c.after) c.after(harness);
        harness.settle([&] { return player.closed(); });
        // One more read after the close is seen, to fetch a message that came in together with it.
        player.pump();
        ASSERT_FALSE(player.received.empty());
        // The last message is examined and not the first, as a kicked player has had a Welcome and
        // a lobby before.
        const auto* reject = std::get_if<msg::Reject>(&player.received.back());
        ASSERT_NE(reject, nullptr);
        EXPECT_EQ(reject->reason, c.reason);
        EXPECT_TRUE(player.closed());
        EXPECT_EQ(player.count<msg::Reject>(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, HostJoinTest, ::testing::Values(Transport::Memory, Transport::Tcp),
                         transportName);

#ifndef _WIN32  // a POSIX socket of the test's own
// A raw socket with a small receive buffer, so that what the host sends backs up in the host's own output.
class SlowReader {
public:
    explicit SlowReader(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before connect, since TCP settles the scaling of its receive window while the
        // connection is being made. A small buffer makes the host's sends back up early.
        int small = 2048;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SlowReader() { ::close(fd_); }
    bool connected() const { return connected_; }
    // Writes the framing of the TCP transport by hand: four bytes of length, lowest byte first,
    // then the payload. A payload of 300 bytes starts with 2C 01 00 00.
    void sendFrame(const std::vector<std::uint8_t>& payload) {
        std::vector<std::uint8_t> frame;
        frame.reserve(4 + payload.size());
        const auto size = static_cast<std::uint32_t>(payload.size());
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        for (std::uint8_t byte : payload) frame.push_back(byte);
        ASSERT_EQ(::send(fd_, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    }
    // Reads at most `bytes` bytes if some are there within 50 ms; false at the end of the stream.
    bool readSome(std::size_t bytes) {
        pollfd entry{fd_, POLLIN, 0};
        // Nothing arriving in time is reported as true, because the stream is still open; the
        // caller just tries again.
        if (::poll(&entry, 1, 50) <= 0) return true;
        std::vector<std::uint8_t> chunk(bytes);
        const ssize_t got = ::recv(fd_, chunk.data(), chunk.size(), 0);
        // recv gives 0 at an orderly end and a negative value on an error, and both count as the
        // end of the stream.
        if (got <= 0) return false;
        stream_.insert(stream_.end(), chunk.begin(), chunk.begin() + got);
        return true;
    }
    // Cuts the bytes received so far into messages, always starting from the first byte, so it can
    // be called at any time without changing the reader.
    std::vector<game::Message> frames() const {
        std::vector<game::Message> found;
        std::size_t pos = 0;
        while (stream_.size() - pos >= 4) {
            std::uint32_t size = 0;
            for (int i = 0; i < 4; ++i) size |= std::uint32_t(stream_[pos + i]) << (8 * i);
            // The last frame may have arrived only in part; it is left out and not decoded.
            // Comparing what remains after the length field avoids running past the end of the
            // stream.
            if (stream_.size() - pos - 4 < size) break;
            auto message = decode(std::vector<std::uint8_t>(stream_.begin() + pos + 4, stream_.begin() + pos + 4 + size));
            EXPECT_TRUE(message.has_value());
            if (message) found.push_back(std::move(*message));
            pos += 4 + size;
        }
        return found;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::vector<std::uint8_t> stream_;
};

// A Reject behind a long queue must still arrive. The reader takes little at a time, so the host
// has to keep the closed client until the whole queue has gone.
TEST(HostTcpTest, KickReachesAReaderThatDrainsSlowly) {
    HostHarness harness(Transport::Tcp, hostOptions(2));
    SlowReader reader(harness.tcpPort());
    ASSERT_TRUE(reader.connected());
    reader.sendFrame(game::encodeGameMessage(joinFor("K7M2QX", "Slow")));
    // The seat is awaited on the host's side, as the raw reader does not look at its messages
    // until the end.
    ASSERT_TRUE(net::testing::pumpUntil([&] {
        harness.step(0);
        return harness.host().seats()[1].kind == kSeatHuman;
    }));
    // Far more than the socket buffers hold, so that the Reject waits behind it in the host's output.
    for (int line = 0; line < 17000; ++line) harness.host().sendChat(std::string(190, 'a' + line % 26));
    // The 17000 lines hold about 3.2 MB of text, below the limit of 4 MiB unsent, so the player is
    // still seated and can be kicked.
    harness.step(0);
    harness.host().kick(1);
    bool open = true;
    for (int round = 0; round < 20000 && open; ++round) {
        // Steps of 0 s hold the host clock still, so the linger time cannot run out and the close
        // has to wait for the output to drain.
        harness.step(0);
        // At 4096 bytes a round the queue needs under a thousand rounds, so the bound of 20000 is
        // reached only if the host never closes.
        open = reader.readSome(4096);
    }
    EXPECT_FALSE(open) << "the host never closed the connection";
    const auto frames = reader.frames();
    ASSERT_FALSE(frames.empty());
    // The Reject must be the last frame, after all the chat lines that were queued before it.
    const auto* reject = std::get_if<msg::Reject>(&frames.back());
    ASSERT_NE(reject, nullptr);
    EXPECT_EQ(reject->reason, RejectReason::Kicked);
    EXPECT_EQ(harness.host().clientCount(), 0u);
}
#endif  // _WIN32

TEST(HostTimeoutTest, ConnectionThatNeverJoinsIsDroppedAfterTheJoinTimeout) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& idle = harness.connect();
    // An update of 0 s accepts the connection at clock 0, from which the join time-out is counted.
    harness.step(0);
    EXPECT_EQ(harness.host().clientCount(), 1u);
    for (int i = 0; i < 10; ++i) harness.step(0.5f);  // 5.0 s: not yet more than the time-out
    harness.settle();
    EXPECT_FALSE(idle.closed());
    // Brings the clock to 5.125 s, just over the limit. Steps of 0.5 and 0.125 are exact in
    // binary, so the sum at the border has no rounding error.
    harness.step(0.125f);
    harness.settle();
    EXPECT_TRUE(idle.closed());
    EXPECT_TRUE(idle.received.empty());
    EXPECT_EQ(harness.host().clientCount(), 0u);
}

TEST(HostTimeoutTest, FirstMessageOtherThanJoinClosesWithoutReply) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.connect();
    // A Ping is a valid message and decodes well, so what closes the link is its place before the
    // Join.
    player.send(msg::Ping{1});
    harness.settle();
    EXPECT_TRUE(player.closed());
    EXPECT_TRUE(player.received.empty());
}

TEST(HostTimeoutTest, UndecodableFrameFromAJoinedPlayerDropsIt) {
    HostHarness harness(Transport::Memory, hostOptions(3));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "A"));
    player.sendRaw({0x11, 0x00});  // tag 17
    harness.settle();
    EXPECT_TRUE(player.closed());
    // The game has not started, so dropping the player frees the seat at once.
    EXPECT_EQ(harness.host().seats()[1].kind, kSeatOpen);
}

// Two rooms with the same steps: one whose player answers and one whose player stays silent. The
// first runs for 30 s, well over the 12 s limit, and so shows that the Pongs are what keeps the
// link.
TEST(HostTimeoutTest, JoinedPlayerIsPingedEveryTwoSecondsAndDroppedAfterTwelveSilent) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "A"));
    ASSERT_TRUE(harness.host().start(3));
    // Answering keeps the link: 30 s with a Pong for every Ping.
    for (int i = 0; i < 120; ++i) {
        harness.step(0.25f);
        answerPings(player);
    }
    EXPECT_FALSE(player.closed());
    EXPECT_TRUE(harness.host().seats()[1].connected);

    HostHarness quiet(Transport::Memory, hostOptions(2));
    TestPlayer& silent = quiet.join(joinFor("K7M2QX", "B"));
    ASSERT_TRUE(quiet.host().start(3));
    for (int i = 0; i < 48; ++i) quiet.step(0.25f);  // 12.0 s: still there
    quiet.settle();
    EXPECT_FALSE(silent.closed());
    std::vector<std::uint32_t> pings;
    for (const auto& ping : silent.all<msg::Ping>()) pings.push_back(ping.value);
    // The values are the host clock in milliseconds, one ping every 2 s. The one at 12000 is still
    // sent because the silence is then exactly 12 s and the limit must be exceeded.
    EXPECT_EQ(pings, (std::vector<std::uint32_t>{2000, 4000, 6000, 8000, 10000, 12000}));
    // The clock reaches 12.125 s, which is over the limit.
    quiet.step(0.125f);
    quiet.settle();
    EXPECT_TRUE(silent.closed());
    EXPECT_FALSE(quiet.host().seats()[1].connected);
    // After the start the seat stays with its player, so that the token can bring the player back.
    EXPECT_EQ(quiet.host().seats()[1].kind, kSeatHuman);
}

TEST(HostTimeoutTest, PingValueIsTheClockInMillisecondsKeptToThirtyTwoBits) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    // The long step is taken before the join, or it would count as silence and drop the player.
    // The value is exact as a float, whose spacing at this size is 0.5.
    harness.step(4294968.5f);  // 2^32 ms is about 49.7 days of host clock
    TestPlayer& late = harness.join(joinFor("K7M2QX", "B"));
    harness.step(2.0f);
    harness.settle();
    const auto* ping = late.last<msg::Ping>();
    ASSERT_NE(ping, nullptr);
    // The ping is due 2 s after the join, at 4294970.5 s. In milliseconds this exceeds 32 bits,
    // and 3204 remains.
    EXPECT_EQ(ping->value, 4294970500u - 4294967296u);
}

TEST(HostReturnTest, JoinWithTheTokenOfALiveSeatWaitsUntilThatLinkIsGone) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& owner = harness.join(joinFor("K7M2QX", "Owner"));
    const SeatToken token = owner.all<msg::Welcome>()[0].seatToken;
    ASSERT_TRUE(harness.host().start(11));

    // Another client with the token while the owner answers every ping: no answer, closed at the time-out.
    TestPlayer& thief = harness.connect();
    thief.send(joinFor("K7M2QX", "Thief", token));
    // Sixty steps of 0.1 s make 6 s, more than the 5 s a join may wait, while the owner's answers
    // keep its silence below the 4 s that would give up the seat.
    for (int i = 0; i < 60; ++i) {
        harness.step(0.1f);
        answerPings(owner);
    }
    harness.settle();
    EXPECT_TRUE(thief.closed());
    // Not even a Reject is sent, so the client holding the token learns nothing about the seat.
    EXPECT_TRUE(thief.received.empty());
    EXPECT_FALSE(owner.closed());
    EXPECT_EQ(harness.host().seats()[1].name, "Owner");

    // The owner's link dies without a close: its new connection is seated once the old one is quiet.
    TestPlayer& back = harness.connect();
    back.send(joinFor("K7M2QX", "Owner", token));
    int waited = 0;
    // The owner stops answering from here on. The bound of 60 steps ends the loop if the held join
    // times out instead of being seated.
    while (back.count<msg::Welcome>() == 0 && waited < 60) {
        harness.step(0.1f);
        ++waited;
    }
    ASSERT_EQ(back.count<msg::Welcome>(), 1u);
    EXPECT_LE(waited, 45);  // at most 4 s of quiet plus the updates on the way
    harness.settle();
    EXPECT_TRUE(owner.closed());
    EXPECT_TRUE(harness.host().seats()[1].connected);
}

// The same token is tried twice, once before the start, where leaving gives up the seat, and once
// after it, where the seat waits for its player.
TEST(HostReturnTest, JoinWithTheTokenOfAClosedLinkIsSeatedAtOnce) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& owner = harness.join(joinFor("K7M2QX", "Owner"));
    const SeatToken token = owner.all<msg::Welcome>()[0].seatToken;
    owner.close();
    // The owner's link comes first in the host's list, so its close frees seat 1 before the new
    // join is handled, and the join finds an open seat.
    TestPlayer& early = harness.join(joinFor("K7M2QX", "Early", token));
    // Before the start a player who left freed the seat; the token then seats it as a new player.
    ASSERT_EQ(early.count<msg::Welcome>(), 1u);
    EXPECT_EQ(early.all<msg::Welcome>()[0].seat, 1);
    const SeatToken second = early.all<msg::Welcome>()[0].seatToken;
    // Seating a new player draws a new token, so the old one is worth nothing once the seat has
    // been given out again.
    EXPECT_NE(second, token);
    EXPECT_EQ(harness.host().seats()[1].name, "Early");

    ASSERT_TRUE(harness.host().start(4));
    early.close();
    harness.settle();
    ASSERT_EQ(harness.host().seats()[1].connected, 0);
    TestPlayer& back = harness.join(joinFor("K7M2QX", "Renamed", second));
    ASSERT_EQ(back.count<msg::Welcome>(), 1u);
    EXPECT_EQ(back.all<msg::Welcome>()[0].seatToken, second);
    // This is a return and not a new join, so the name "Renamed" is ignored.
    EXPECT_EQ(harness.host().seats()[1].name, "Early");
    EXPECT_EQ(harness.host().seats()[1].connected, 1);
}

TEST(HostReturnTest, LeavingBeforeTheStartFreesTheSeatAndAfterItKeepsThePlayer) {
    HostHarness harness(Transport::Memory, hostOptions(3));
    TestPlayer& early = harness.join(joinFor("K7M2QX", "Early"));
    early.send(msg::Leave{});
    harness.settle();
    EXPECT_EQ(harness.host().seats()[1].kind, kSeatOpen);
    // Freeing the seat also clears the name, so the lobby does not show a player who is gone.
    EXPECT_TRUE(harness.host().seats()[1].name.empty());

    harness.join(joinFor("K7M2QX", "One"));
    TestPlayer& two = harness.join(joinFor("K7M2QX", "Two"));
    ASSERT_TRUE(harness.host().start(5));
    // Moves the clock off zero, so that the time of leaving checked below cannot be mistaken for a
    // default value.
    harness.step(1.5f);
    two.send(msg::Leave{});
    harness.settle();
    const HostSeat& seat = harness.host().seats()[2];
    EXPECT_EQ(seat.kind, kSeatHuman);
    EXPECT_EQ(seat.name, "Two");
    EXPECT_EQ(seat.connected, 0);
    // Settling does not advance the host clock, so the time is exactly that of the step above.
    EXPECT_DOUBLE_EQ(seat.disconnectedAt, 1.5);
}

// A connection whose sends can be made to fail or to pile up unsent, for the ends of a seat that no
// peer reports.
class ScriptedConnection final : public net::Connection {
public:
    // Shared by the test and the connection, so the test can still read closed and pending after
    // the host has destroyed the connection.
    struct Control {
        bool failSends = false;
        bool holdOutput = false;
        std::deque<std::vector<std::uint8_t>> inbox;
        std::uint64_t pending = 0;
        bool closed = false;
    };
    explicit ScriptedConnection(std::shared_ptr<Control> control) : control_(std::move(control)) {}
    void update() override {}
    net::ConnectionState state() const override {
        return control_->closed ? net::ConnectionState::Closed : net::ConnectionState::Open;
    }
    bool send(const std::vector<std::uint8_t>& message) override {
        if (control_->closed || control_->failSends) return false;
        // Counts 4 bytes of length with each message, as the framed transport would send. The
        // content itself is not kept, because these tests need only the amount.
        if (control_->holdOutput) control_->pending += 4 + message.size();
        return true;
    }
    std::optional<std::vector<std::uint8_t>> receive() override {
        if (control_->inbox.empty()) return std::nullopt;
        auto message = std::move(control_->inbox.front());
        control_->inbox.pop_front();
        return message;
    }
    void close() override { control_->closed = true; }
    std::string peerAddress() const override { return "192.0.2.9:1234"; }
    std::uint64_t pendingOutBytes() const override { return control_->pending; }

private:
    std::shared_ptr<Control> control_;
};

// Hands out scripted connections in the order they were made. The empty pointer at the end of the
// queue is what stops the host's accept loop.
class ScriptedListener final : public net::Listener {
public:
    std::shared_ptr<ScriptedConnection::Control> connect() {
        auto control = std::make_shared<ScriptedConnection::Control>();
        waiting_.push_back(std::make_unique<ScriptedConnection>(control));
        return control;
    }
    void update() override {}
    std::unique_ptr<net::Connection> accept() override {
        if (waiting_.empty()) return nullptr;
        auto connection = std::move(waiting_.front());
        waiting_.pop_front();
        return connection;
    }

private:
    std::deque<std::unique_ptr<net::Connection>> waiting_;
};

// A host with scripted links and no harness, so the test alone decides when the clock moves and
// what the connection reports.
struct ScriptedRoom {
    explicit ScriptedRoom(GameHost::Options options) : host(std::move(options)) {
        auto owned = std::make_unique<ScriptedListener>();
        // Kept as a plain pointer, since the host owns the listener after listen; it is valid as
        // long as host is.
        listener = owned.get();
        host.listen(std::move(owned));
    }
    std::shared_ptr<ScriptedConnection::Control> seat(const std::string& name) {
        auto control = listener->connect();
        // The Join is queued before the update, so accepting and seating both happen in that one
        // call at the present clock.
        control->inbox.push_back(game::encodeGameMessage(joinFor("K7M2QX", name)));
        host.update(0);
        return control;
    }
    GameHost host;
    ScriptedListener* listener = nullptr;
};

// A failed send must have the same effect on the seat as a reported close, or the bot would never
// take over.
TEST(HostSeatEndTest, FailedSendMarksTheSeatDisconnectedSoTheTakeoverComes) {
    GameHost::Options options = hostOptions(2);
    options.settings.takeoverDelay = 30;
    ScriptedRoom room(std::move(options));
    auto link = room.seat("Anna");
    ASSERT_EQ(room.host.seats()[1].connected, 1);
    ASSERT_TRUE(room.host.start(5));
    // The scripted link sends nothing after its Join. At 10 s it is still under the 12 s of
    // allowed silence, and it gets a ping here.
    room.host.update(10);
    link->failSends = true;
    room.host.update(2);  // the ping of this update fails
    EXPECT_TRUE(link->closed);
    EXPECT_EQ(room.host.seats()[1].connected, 0);
    // The next ping falls due at 12 s, when the silence is exactly at its limit and not yet over
    // it, so it is the failing send that ends the link.
    EXPECT_DOUBLE_EQ(room.host.seats()[1].disconnectedAt, 12.0);
    // The clock is at 41.9 s, an absence of 29.9 s against a delay of 30; the step after this one
    // brings it to 30.1 s.
    room.host.update(29.9f);
    EXPECT_EQ(room.host.seats()[1].botControlled, 0);
    room.host.update(0.2f);
    EXPECT_EQ(room.host.seats()[1].botControlled, 1);
}

TEST(HostSeatEndTest, PlayerWhoReadsNothingIsDroppedPastFourMebibytesUnsent) {
    ScriptedRoom room(hostOptions(2));
    auto stuck = room.seat("Stuck");
    // Held only after the Join was answered, so the count starts with the chat lines.
    stuck->holdOutput = true;
    ASSERT_EQ(room.host.seats()[1].kind, kSeatHuman);
    const std::size_t lines = (GameHost::kMaxUnsentBytes / 200) + 10;
    // The host is not updated in this loop: the drop happens inside the broadcast, right after the
    // send that goes over the limit. The number of lines assumes somewhat more than 200 bytes for
    // each.
    for (std::size_t i = 0; i < lines && !stuck->closed; ++i) room.host.sendChat(std::string(190, 'x'));
    EXPECT_TRUE(stuck->closed);
    EXPECT_GT(stuck->pending, GameHost::kMaxUnsentBytes);
    EXPECT_EQ(room.host.seats()[1].kind, kSeatOpen);  // before the start a dropped player frees the seat
}

TEST(HostSeatEndTest, ClosedClientLingersUntilItsOutputHasLeftOrTwoSecondsHavePassed) {
    ScriptedRoom room(hostOptions(2));
    auto drained = room.seat("Anna");
    drained->holdOutput = true;
    room.host.kick(1);
    room.host.update(0);
    // One second of the two has passed and the output is still held, so the link has to stay open.
    room.host.update(1.0f);
    EXPECT_FALSE(drained->closed) << "closed with its Reject still unsent";
    drained->pending = 0;
    // No time passes here; the empty output alone lets the host close the link.
    room.host.update(0);
    EXPECT_TRUE(drained->closed);
    EXPECT_EQ(room.host.clientCount(), 0u);

    // The kick before the start freed seat 1, so the next player gets it and the same kick(1)
    // applies again.
    auto stuck = room.seat("Bo");
    stuck->holdOutput = true;
    room.host.kick(1);
    room.host.update(1.5f);
    EXPECT_FALSE(stuck->closed);
    // The clock is now exactly 2 s past the kick. The linger test asks for less than that, so the
    // link is closed with its output still waiting.
    room.host.update(0.5f);
    EXPECT_TRUE(stuck->closed);
    EXPECT_EQ(room.host.clientCount(), 0u);
}

TEST(HostSeatEndTest, AtMostSixteenConnectionsWaitForTheirJoin) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    std::vector<TestPlayer*> waiting;
    for (int i = 0; i < 20; ++i) waiting.push_back(&harness.connect());
    harness.settle();
    EXPECT_EQ(harness.host().clientCount(), GameHost::kMaxWaitingJoins);
    // The host accepts in the order of connecting, so the first sixteen stay and the last four are
    // closed.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(waiting[i]->closed(), i >= 16) << i;
    // A waiting one that joins makes room for a new one.
    waiting[0]->send(joinFor("K7M2QX", "A"));
    harness.settle();
    TestPlayer& next = harness.connect();
    // The seated client no longer counts as waiting, which leaves fifteen, and the new connection
    // is the sixteenth.
    harness.settle();
    EXPECT_FALSE(next.closed());
}

// A kick must differ from a lost link: the seat stays in the game for the bot, but its token is
// replaced, so the kicked player cannot come back with the old one.
TEST(HostSeatEndTest, KickAfterTheStartRetiresTheTokenAndTheTakeoverPlaysTheSeat) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Anna"));
    const SeatToken token = player.all<msg::Welcome>()[0].seatToken;
    ASSERT_TRUE(harness.host().start(5));
    harness.step(3);
    harness.host().kick(1);
    harness.settle();
    EXPECT_TRUE(player.closed());
    EXPECT_EQ(player.last<msg::Reject>()->reason, RejectReason::Kicked);
    const HostSeat& seat = harness.host().seats()[1];
    EXPECT_EQ(seat.kind, kSeatHuman);
    EXPECT_EQ(seat.connected, 0);
    EXPECT_DOUBLE_EQ(seat.disconnectedAt, 3.0);
    EXPECT_NE(seat.token, token);

    TestPlayer& again = harness.join(joinFor("K7M2QX", "Anna", token));
    harness.settle([&] { return again.closed(); });
    ASSERT_NE(again.last<msg::Reject>(), nullptr);
    // The game is running, so an unknown token is refused. Before the start the same join would
    // have been seated as a new player.
    EXPECT_EQ(again.last<msg::Reject>()->reason, RejectReason::InvalidToken);
    // Thirty seconds without a player in the seat are enough for the takeover under these options.
    for (int i = 0; i < 30; ++i) harness.step(1);
    EXPECT_EQ(harness.host().seats()[1].botControlled, 1);
}

// --- Chat ---

TEST(HostChatTest, FourLinesPassPerFourSecondsAndTheWindowStartsWithTheFirstLateLine) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "A"));
    harness.step(4.0f);  // the first window of a client counts from clock 0
    for (int i = 0; i < 5; ++i) player.send(msg::Chat{"line " + std::to_string(i), 255});
    harness.settle();
    // The window opens at 4.0 s with the first line; the fifth line is dropped without a reply.
    EXPECT_EQ(player.count<msg::ChatRelay>(), 4u);
    // At 7.9 s the window is still open and already full.
    harness.step(3.9f);
    player.send(msg::Chat{"still the same window", 255});
    harness.settle();
    EXPECT_EQ(player.count<msg::ChatRelay>(), 4u);
    // At 8.0 s the window is 4 s old. The dropped lines did not prolong it, so the next line
    // passes.
    harness.step(0.1f);
    player.send(msg::Chat{"new window", 255});
    harness.settle();
    EXPECT_EQ(player.count<msg::ChatRelay>(), 5u);
    EXPECT_EQ(player.last<msg::ChatRelay>()->text, "new window");
    EXPECT_EQ(player.last<msg::ChatRelay>()->seat, 1);
    EXPECT_FALSE(player.last<msg::ChatRelay>()->history);
    // The hosting player sees the same five lines that were relayed, and reading them empties the
    // list.
    EXPECT_EQ(harness.host().takeChat().size(), 5u);
    EXPECT_TRUE(harness.host().takeChat().empty());
}

// A player's line is at most 200 bytes on the wire (a longer one is refused by the decoder, and its
// sender dropped); the hosting player's lines have no such bound and are cut.
TEST(HostChatTest, TypedTextIsCleanedBeforeItIsRelayed) {
    const std::string twoByte = "\xC3\xA9";  // one letter in two bytes
    // An empty relayed means that nothing may be sent on. Control characters go before the cut to
    // 200 bytes: two of them, 199 letters and a two-byte letter leave 201 bytes, so the last
    // letter is dropped whole and all 199 remain. Cutting first would have left 198.
    struct Case {
        std::string typed;
        std::optional<std::string> relayed;
    } cases[] = {
        {"  hi\tthere \r\n", "hithere"},
        {" \t\x01\x7F  ", std::nullopt},
        {"", std::nullopt},
        {std::string(250, 'a'), std::string(200, 'a')},
        {std::string(199, 'b') + twoByte + "tail", std::string(199, 'b')},
        {std::string(198, 'c') + twoByte + "tail", std::string(198, 'c') + twoByte},
        {"\x01\x02" + std::string(199, 'd') + twoByte, std::string(199, 'd')},
        {std::string(197, 'e') + "\t\t" + twoByte + " ", std::string(197, 'e') + twoByte},
        {"inner  spaces stay", "inner  spaces stay"},
    };
    for (const Case& c : cases) {
        // A room for each case, so that no line is held back by the chat window of an earlier one.
        HostHarness harness(Transport::Memory, hostOptions(2));
        TestPlayer& player = harness.join(joinFor("K7M2QX", "A"));
        // Longer lines are tried on the host's side alone, as the decoder would drop a player who
        // sent one.
        if (c.typed.size() <= 200) {
            player.send(msg::Chat{c.typed, 255});
            harness.settle();
            const auto relayed = player.all<msg::ChatRelay>();
            if (!c.relayed) {
                EXPECT_TRUE(relayed.empty()) << c.typed;
            } else {
                ASSERT_EQ(relayed.size(), 1u) << c.typed;
                EXPECT_EQ(relayed[0].text, *c.relayed);
            }
        }
        // Removes the line relayed from the player, so that the list below holds the host's own
        // line alone.
        harness.host().takeChat();
        harness.host().sendChat(c.typed);
        const auto own = harness.host().takeChat();
        EXPECT_EQ(own.size(), c.relayed ? 1u : 0u);
        if (c.relayed && !own.empty()) {
            EXPECT_EQ(own[0].text, *c.relayed);
        }
    }
}

TEST(HostChatTest, QuickMessagesCarryTheirCodeAndNoText) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "A"));
    player.send(msg::Chat{"ignored text", 7});
    harness.host().sendQuickMessage(3);
    // Code 8 is past the last quick message and is ignored, so two relays are expected and not
    // three.
    harness.host().sendQuickMessage(8);
    harness.settle();
    const auto relayed = player.all<msg::ChatRelay>();
    ASSERT_EQ(relayed.size(), 2u);
    // The host's message is broadcast at the call itself, while the player's waits for the next
    // update; so seat 0 comes first although the player sent earlier.
    EXPECT_EQ(relayed[0].seat, 0);
    EXPECT_EQ(relayed[0].quickCode, 3);
    EXPECT_EQ(relayed[1].seat, 1);
    EXPECT_EQ(relayed[1].quickCode, 7);
    // Text sent along with a quick code is thrown away, so it cannot get round the cleaning that
    // typed lines go through.
    EXPECT_TRUE(relayed[1].text.empty());
    const auto own = harness.host().takeChat();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1], (GameHost::ChatEntry{1, "", 7}));
}

TEST(HostChatTest, HistoryKeepsTheLastFiftyLinesForAJoiningPlayer) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    for (int i = 0; i < 51; ++i) harness.host().sendChat("line " + std::to_string(i));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Late"));
    harness.settle();
    const auto history = player.all<msg::ChatRelay>();
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().text, "line 1");
    EXPECT_EQ(history.back().text, "line 50");
    // The flag tells the player that these lines are older than the join.
    for (const auto& line : history) EXPECT_TRUE(line.history);
}

// --- Messages of seated players ---

TEST(HostMessagesTest, ActionsBeforeTheStartAndRenamesAfterItAreIgnored) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Anna"));
    player.send(msg::SubmitAction{engine::Action(1, engine::action::RollDice{})});
    player.send(msg::SetName{"  Anne-Marie\n"});
    harness.settle();
    // An action before the start is passed over in silence; a rejection is not sent either.
    EXPECT_EQ(player.count<msg::ActionRejected>(), 0u);
    EXPECT_EQ(harness.host().seats()[1].name, "Anne-Marie");
    EXPECT_EQ(player.last<msg::LobbyState>()->seats[1].name, "Anne-Marie");
    // A name that is cleaned down to nothing keeps the present one; the "Joueur" name is given at
    // the join alone.
    player.send(msg::SetName{" \t"});
    harness.settle();
    EXPECT_EQ(harness.host().seats()[1].name, "Anne-Marie");

    ASSERT_TRUE(harness.host().start(5));
    player.send(msg::SetName{"Other"});
    harness.settle();
    EXPECT_EQ(harness.host().seats()[1].name, "Anne-Marie");
    // The action sent before the start was not kept for later: starting the game did not play it.
    EXPECT_EQ(harness.host().gameLog().actions.size(), 0u);
}

TEST(HostMessagesTest, PingFromAPlayerIsAnsweredWithTheSameValue) {
    HostHarness harness(Transport::Memory, hostOptions(2));
    TestPlayer& player = harness.join(joinFor("K7M2QX", "Anna"));
    // The value is arbitrary and must come back unchanged, so the player can match the answer to
    // its question.
    player.send(msg::Ping{123456});
    harness.settle();
    ASSERT_NE(player.last<msg::Pong>(), nullptr);
    EXPECT_EQ(player.last<msg::Pong>()->value, 123456u);
}

}  // namespace
}  // namespace pelmora::client
