// The server object over fake connections with a hand-driven server clock and wall clock:
// admission limits, the Hello, the message rate limit, time-outs, the drain, the dispatch rules
// and the account requests with their lock-out and sign-in limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <thread>

#include "net/plain_stream.hpp"
#include "net/tcp_connection.hpp"
#include "platform/sockets.hpp"
#include "server/database_test_fixture.hpp"
#include "server/password.hpp"
#include "server/server.hpp"
#include "server/storage_accounts.hpp"
#include "pelmora_version.hpp"

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;
using net::ServerError;

// Both ends of one fake link, kept by the test after the server took the connection.
struct FakeLink {
    std::deque<std::vector<std::uint8_t>> toServer;
    std::deque<std::vector<std::uint8_t>> fromServer;
    bool closed = false;
    bool peerReads = true;  // false: everything the server sends stays pending
    std::uint64_t pending = 0;
};

class FakeConnection final : public net::Connection {
public:
    explicit FakeConnection(std::shared_ptr<FakeLink> link) : link_(std::move(link)) {}
    void update() override {
        if (link_->peerReads) link_->pending = 0;
    }
    net::ConnectionState state() const override {
        return link_->closed ? net::ConnectionState::Closed : net::ConnectionState::Open;
    }
    bool send(const std::vector<std::uint8_t>& message) override {
        if (link_->closed) return false;
        link_->fromServer.push_back(message);
        if (!link_->peerReads) link_->pending += message.size() + 4;
        return true;
    }
    std::optional<std::vector<std::uint8_t>> receive() override {
        if (link_->toServer.empty()) return std::nullopt;
        std::vector<std::uint8_t> message = std::move(link_->toServer.front());
        link_->toServer.pop_front();
        return message;
    }
    void close() override { link_->closed = true; }
    std::string peerAddress() const override { return "fake"; }
    std::uint64_t pendingOutBytes() const override { return link_->closed ? 0 : link_->pending; }

private:
    std::shared_ptr<FakeLink> link_;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initCrypto()); }

    // Builds the server; settings of `config` may be changed by the test before.
    void make() {
        config.passwordProfile = PasswordMin;
        db = testing::openMigrated(dir.file("test.db"));
        ASSERT_TRUE(db);
        workers = std::make_unique<WorkerPool>(2);
        server = std::make_unique<Server>(config, *db, *workers, [this] { return wallNow; }, PELMORA_VERSION);
    }
    void TearDown() override {
        if (server) server->closeAll();
        if (workers) workers->waitIdle();
        server.reset();
        workers.reset();
    }

    struct Peer {
        std::shared_ptr<FakeLink> link;
        bool admitted = false;
    };
    Peer connect(const std::string& ip = "198.51.100.7") {
        Peer peer{std::make_shared<FakeLink>()};
        std::unique_ptr<net::Connection> connection = std::make_unique<FakeConnection>(peer.link);
        peer.admitted = server->addClient(connection, ip, -1);
        return peer;
    }
    static void put(Peer& peer, const net::srv::Message& message) {
        peer.link->toServer.push_back(net::srv::encode(message));
    }
    // The next reply, ticking with dt 0 until one came. Password jobs end on the worker threads,
    // which a loaded machine may hold back for a long while: the deadline is only a safety net.
    std::optional<net::srv::Message> reply(Peer& peer) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (true) {
            server->tick(0);
            if (!peer.link->fromServer.empty()) {
                std::optional<net::srv::Message> message = net::srv::decode(peer.link->fromServer.front());
                peer.link->fromServer.pop_front();
                return message;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    template <typename T>
    std::optional<T> replyAs(Peer& peer) {
        std::optional<net::srv::Message> message = reply(peer);
        if (message && std::holds_alternative<T>(*message)) return std::get<T>(*message);
        return std::nullopt;
    }
    // {tag, code} of the next reply, or {0xFFFF, 0xFF} when it was no Error.
    std::pair<int, int> error(Peer& peer) {
        std::optional<msg::Error> e = replyAs<msg::Error>(peer);
        return e ? std::pair<int, int>(e->requestTag, e->code) : std::pair<int, int>(0xFFFF, 0xFF);
    }
    static std::pair<int, int> E(int tag, ServerError code) { return {tag, int(code)}; }

    Peer welcomed(const std::string& ip = "198.51.100.7") {
        Peer peer = connect(ip);
        EXPECT_TRUE(peer.admitted);
        put(peer, msg::Hello{});
        EXPECT_TRUE(replyAs<msg::Welcome>(peer));
        return peer;
    }
    std::optional<msg::SignedIn> registerAs(Peer& peer, const std::string& name, const std::string& password) {
        put(peer, msg::Register{name, password, "", ""});
        return replyAs<msg::SignedIn>(peer);
    }
    std::optional<msg::SignedIn> guest(Peer& peer) {
        put(peer, msg::GuestLogin{"Invité"});
        return replyAs<msg::SignedIn>(peer);
    }
    Account account(const std::string& name) { return storage::findAccountByName(*db, name).value_or(Account{}); }
    bool removed(Peer& peer) { return peer.link->closed; }

    testing::TempDir dir;
    ServerConfig config;
    std::int64_t wallNow = 1'900'000'000;
    std::unique_ptr<Db> db;
    std::unique_ptr<WorkerPool> workers;
    std::unique_ptr<Server> server;
};

TEST_F(ServerTest, WelcomeCarriesTheConfiguredFields) {
    config.motd = "motd";
    config.iceServers = {"stun:a", "turn:b"};
    config.inviteCode = "code";
    make();
    Peer peer = connect();
    put(peer, msg::Hello{});
    std::optional<msg::Welcome> welcome = replyAs<msg::Welcome>(peer);
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->serverVersion, PELMORA_VERSION);
    EXPECT_EQ(welcome->clientId, server->clientTable().begin()->first);
    EXPECT_EQ(welcome->iceServers, config.iceServers);
    EXPECT_EQ(welcome->motd, "motd");
    EXPECT_TRUE(welcome->registrationOpen);
    EXPECT_TRUE(welcome->inviteRequired);
}

TEST_F(ServerTest, DispatchRulesAfterTheHello) {
    make();
    Peer peer = welcomed();
    // A second Hello and server-to-client messages get no reply; the Ping after them does.
    put(peer, msg::Hello{});
    put(peer, msg::Welcome{});
    put(peer, msg::Pong{3});
    put(peer, msg::Ping{9});
    std::optional<msg::Pong> pong = replyAs<msg::Pong>(peer);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->value, 9u);

    put(peer, msg::ListRooms{});
    EXPECT_EQ(error(peer), E(15, ServerError::NotAuthenticated));
    put(peer, msg::Logout{});
    EXPECT_EQ(error(peer), E(5, ServerError::NotAuthenticated));
    ASSERT_TRUE(guest(peer));
    put(peer, msg::Login{"someone", "password1"});
    EXPECT_EQ(error(peer), E(2, ServerError::AlreadyAuthenticated));
    put(peer, msg::GuestLogin{"x"});
    EXPECT_EQ(error(peer), E(4, ServerError::AlreadyAuthenticated));
    EXPECT_FALSE(removed(peer));

    // After the Hello an undecodable message closes without a reply.
    peer.link->toServer.push_back({0xFF, 0xFF});
    server->tick(0);
    EXPECT_TRUE(peer.link->fromServer.empty());
    EXPECT_TRUE(removed(peer));
}

TEST_F(ServerTest, MessageBurstThenDropsThenClose) {
    make();  // 30 per second, burst 120
    Peer peer = connect();
    put(peer, msg::Hello{});
    for (int i = 1; i < 120; ++i) put(peer, msg::Ping{std::uint32_t(i)});
    put(peer, msg::Ping{121});  // the 121st message
    server->tick(0);
    ASSERT_EQ(peer.link->fromServer.size(), 121u);  // Welcome, 119 Pongs, one Error
    std::optional<net::srv::Message> last = net::srv::decode(peer.link->fromServer.back());
    ASSERT_TRUE(last && std::holds_alternative<msg::Error>(*last));
    EXPECT_EQ(std::get<msg::Error>(*last), (msg::Error{0, std::uint8_t(ServerError::RateLimited)}));
    EXPECT_FALSE(removed(peer));

    // Further drops are silent, up to 3 x burst = 360 of them; the 361st closes.
    peer.link->fromServer.clear();
    for (int i = 0; i < 359; ++i) put(peer, msg::Ping{0});
    server->tick(0);
    EXPECT_TRUE(peer.link->fromServer.empty());
    EXPECT_FALSE(removed(peer));
    // Half a second refills 15 tokens: those are served, the drop count keeps growing afterwards.
    for (int i = 0; i < 15; ++i) put(peer, msg::Ping{1});
    put(peer, msg::Ping{0});
    server->tick(0.5);
    EXPECT_EQ(peer.link->fromServer.size(), 15u);
    EXPECT_TRUE(removed(peer));
}

TEST_F(ServerTest, HandshakeAndIdleTimeOuts) {
    config.handshakeTimeout = 10;
    config.idleTimeout = 60;
    make();
    Peer silent = connect();
    Peer talker = welcomed();
    Peer idle = welcomed();
    server->tick(10.0);
    EXPECT_FALSE(removed(silent));
    server->tick(0.01);
    EXPECT_TRUE(removed(silent));
    EXPECT_TRUE(silent.link->fromServer.empty());  // closed without a word

    for (int i = 0; i < 6; ++i) {
        put(talker, msg::Ping{1});
        server->tick(9.0);
    }
    EXPECT_FALSE(removed(talker));
    EXPECT_TRUE(removed(idle));
}

// The server over real loopback sockets registered in a socket watch, with each backend: what the
// event loop does, one turn at a time.
class ServerOnSockets : public ServerTest, public ::testing::WithParamInterface<platform::SocketWatch::Backend> {
protected:
    struct Wire {
        platform::TcpSocket client;
        std::vector<std::uint8_t> received;
    };

    void makeWatched() {
        make();
        watch = std::make_unique<platform::SocketWatch>(GetParam());
        ASSERT_EQ(watch->backend(), GetParam());
        server->watchWith(watch.get());
        listener = platform::listenTcp(0, true);
        ASSERT_TRUE(listener);
    }
    void TearDown() override {
        if (server) server->closeAll();
        ServerTest::TearDown();
    }

    Wire attach() {
        Wire wire;
        std::optional<platform::TcpSocket> client = platform::connectTcp({"127.0.0.1", listener->port});
        EXPECT_TRUE(client);
        std::optional<platform::TcpSocket> accepted;
        for (int i = 0; i < 5000 && !accepted; ++i) {
            accepted = platform::acceptTcp(*listener);
            if (!accepted) platform::pollSockets({}, 1);
        }
        EXPECT_TRUE(accepted);
        if (!client || !accepted) return wire;
        const platform::SocketHandle handle = accepted->handle;
        std::unique_ptr<net::Connection> connection = std::make_unique<net::TcpConnection>(
            net::plainStreamFromSocket(std::move(*accepted)), "127.0.0.1", net::ConnectTimeout(5),
            net::kServerMaxFrame);
        EXPECT_TRUE(server->addClient(connection, "127.0.0.1", handle));
        server->tick(0);
        wire.client = std::move(*client);
        return wire;
    }
    static void write(Wire& wire, const net::srv::Message& message) {
        std::vector<std::uint8_t> payload = net::srv::encode(message);
        std::vector<std::uint8_t> frame;
        for (int shift = 0; shift < 32; shift += 8) frame.push_back(std::uint8_t(payload.size() >> shift));
        frame.insert(frame.end(), payload.begin(), payload.end());
        std::size_t sent = 0;
        ASSERT_EQ(platform::sendSome(wire.client, frame, sent), platform::IoResult::Ok);
        ASSERT_EQ(sent, frame.size());
    }
    // Waits, as the loop does, until the watch reports a socket; then the test runs one turn.
    void waitForTheWatch() {
        for (int i = 0; i < 5000; ++i) {
            if (!watch->wait(1).empty()) return;
        }
        ADD_FAILURE() << "the watch reported nothing";
    }
    // The next whole frame the server has written, waiting up to `milliseconds` on the client's socket
    // alone: the server takes no turn meanwhile. None when nothing came or the server closed.
    std::optional<net::srv::Message> read(Wire& wire, int milliseconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (true) {
            if (wire.received.size() >= 4) {
                const std::size_t length = std::size_t(wire.received[0]) | std::size_t(wire.received[1]) << 8 |
                                           std::size_t(wire.received[2]) << 16 | std::size_t(wire.received[3]) << 24;
                if (wire.received.size() >= 4 + length) {
                    std::optional<net::srv::Message> message = net::srv::decode(
                        std::span<const std::uint8_t>(wire.received).subspan(4, length));
                    wire.received.erase(wire.received.begin(), wire.received.begin() + std::ptrdiff_t(4 + length));
                    return message;
                }
            }
            std::uint8_t buffer[4096];
            std::size_t got = 0;
            const platform::IoResult io = platform::receiveSome(wire.client, buffer, got);
            if (io == platform::IoResult::Ok) {
                wire.received.insert(wire.received.end(), buffer, buffer + got);
                continue;
            }
            if (io != platform::IoResult::WouldBlock || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            const platform::SocketHandle handles[] = {wire.client.handle};
            platform::pollSockets(handles, 5);
        }
    }
    bool closedByServer(Wire& wire) {
        std::uint8_t buffer[64];
        std::size_t got = 0;
        for (int i = 0; i < 1000; ++i) {
            const platform::IoResult io = platform::receiveSome(wire.client, buffer, got);
            if (io == platform::IoResult::Closed || io == platform::IoResult::Error) return true;
            if (io == platform::IoResult::WouldBlock) {
                const platform::SocketHandle handles[] = {wire.client.handle};
                platform::pollSockets(handles, 5);
            }
        }
        return false;
    }

    std::unique_ptr<platform::SocketWatch> watch;
    std::optional<platform::TcpListenSocket> listener;
};

// The answer to a request is written in the turn that read the request: after one turn the client
// finds it on its socket without the server turning again.
TEST_P(ServerOnSockets, TheReplyLeavesInTheTurnThatReadTheRequest) {
    makeWatched();
    Wire wire = attach();
    write(wire, msg::Hello{});
    waitForTheWatch();
    server->tick(0);
    std::optional<net::srv::Message> welcome = read(wire, 2000);
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(std::holds_alternative<msg::Welcome>(*welcome));
    for (std::uint32_t value : {7u, 8u}) {
        write(wire, msg::Ping{value});
        waitForTheWatch();
        server->tick(0);
        std::optional<net::srv::Message> pong = read(wire, 2000);
        ASSERT_TRUE(pong);
        ASSERT_TRUE(std::holds_alternative<msg::Pong>(*pong));
        EXPECT_EQ(std::get<msg::Pong>(*pong).value, value);
    }
}

// Clients whose sockets stay quiet are reached through their deadlines alone: the Hello time-out
// and the idle time-out close them on time, and a client that talks is kept.
TEST_P(ServerOnSockets, QuietClientsAreClosedByTheirDeadlines) {
    config.handshakeTimeout = 10;
    config.idleTimeout = 60;
    makeWatched();
    Wire silent = attach();
    Wire talker = attach();
    Wire idle = attach();
    for (Wire* wire : {&talker, &idle}) {
        write(*wire, msg::Hello{});
        waitForTheWatch();
        server->tick(0);
        ASSERT_TRUE(read(*wire, 2000));
    }
    EXPECT_EQ(server->clientCount(), 3u);
    server->tick(10.0);
    EXPECT_EQ(server->clientCount(), 3u);
    server->tick(0.01);
    EXPECT_EQ(server->clientCount(), 2u);
    EXPECT_TRUE(closedByServer(silent));

    for (int i = 0; i < 6; ++i) {
        write(talker, msg::Ping{1});
        waitForTheWatch();
        server->tick(9.0);
        ASSERT_TRUE(read(talker, 2000));
    }
    EXPECT_EQ(server->clientCount(), 1u);
    EXPECT_TRUE(closedByServer(idle));
    // Nothing due for a while: the loop may sleep until the talker's idle deadline.
    EXPECT_GT(server->waitMilliseconds(100000), 1000);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerOnSockets,
                         ::testing::Values(platform::SocketWatch::Backend::Epoll, platform::SocketWatch::Backend::Poll),
                         [](const auto& info) {
                             return info.param == platform::SocketWatch::Backend::Epoll ? "Epoll" : "Poll";
                         });

TEST_F(ServerTest, AdmissionLimits) {
    struct Case {
        const char* name;
        bool perIpWithoutProxy;
        std::int32_t maxConnections;
        std::int32_t maxPerIp;
        double perMinute;
        int admitted;  // of 6 connections from one address
    };
    const Case cases[] = {
        {"global limit only without per-IP limits", false, 4, 2, 1, 4},
        {"per-IP count", true, 100, 2, 30, 2},
        {"per-IP connection rate", true, 100, 50, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.perIpWithoutProxy = c.perIpWithoutProxy;
        config.maxConnections = c.maxConnections;
        config.maxConnectionsPerIp = c.maxPerIp;
        config.connectionsPerMinutePerIp = c.perMinute;
        make();
        std::vector<Peer> peers;
        int admitted = 0;
        for (int i = 0; i < 6; ++i) {
            peers.push_back(connect("203.0.113.5"));
            if (peers.back().admitted) ++admitted;
            else EXPECT_TRUE(removed(peers.back()));  // refused connections are closed at once
        }
        EXPECT_EQ(admitted, c.admitted);
        server->closeAll();
    }
    // Another address is not held back by the first one's per-IP limits.
    EXPECT_TRUE(connect("203.0.113.6").admitted);
}

TEST_F(ServerTest, ClosingClientsDrainOrGoAfterTwoSeconds) {
    make();
    Peer reader = connect();
    Peer stuck = connect();
    stuck.link->peerReads = false;
    reader.link->toServer.push_back({0x12, 0x00});
    stuck.link->toServer.push_back({0x12, 0x00});  // Ping tag without its body: bad first message
    server->tick(0);
    EXPECT_TRUE(removed(reader));  // its Error drained on the same tick
    EXPECT_FALSE(removed(stuck));
    server->tick(2.0);
    EXPECT_FALSE(removed(stuck));
    server->tick(0.01);
    EXPECT_TRUE(removed(stuck));
}

TEST_F(ServerTest, SlowReaderIsClosedAboveOneMebibyte) {
    make();
    Peer peer = welcomed();
    peer.link->peerReads = false;
    peer.link->pending = 0x100000;  // exactly 1 MiB is allowed
    server->tick(0);
    EXPECT_FALSE(server->clientTable().begin()->second->closing());
    peer.link->pending = 0x100001;
    server->tick(0);
    EXPECT_TRUE(server->clientTable().begin()->second->closing());
}

TEST_F(ServerTest, RegisterLoginResumeLogout) {
    make();
    Peer peer = welcomed();
    std::optional<msg::SignedIn> first = registerAs(peer, "Alice", "correct horse");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->profile.username, "Alice");
    EXPECT_EQ(first->profile.displayName, "Alice");  // an empty display name takes the username
    EXPECT_FALSE(first->profile.guest);
    EXPECT_EQ(first->profile.rating, 1000u);

    Peer other = welcomed("198.51.100.8");
    put(other, msg::Register{"alice", "another pass", "", ""});
    EXPECT_EQ(error(other), E(1, ServerError::UsernameTaken));  // names ignore letter case
    put(other, msg::Login{"ALICE", "correct horse"});
    std::optional<msg::SignedIn> second = replyAs<msg::SignedIn>(other);
    ASSERT_TRUE(second);
    EXPECT_NE(second->token, first->token);

    put(peer, msg::Logout{});
    EXPECT_TRUE(replyAs<msg::Ok>(peer));
    put(peer, msg::ResumeSession{first->token});
    EXPECT_EQ(error(peer), E(3, ServerError::SessionExpired));
    put(peer, msg::ResumeSession{second->token});
    std::optional<msg::SignedIn> resumed = replyAs<msg::SignedIn>(peer);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->token, second->token);

    // A session lasts session_days from its last sign-in.
    wallNow += std::int64_t(config.sessionDays) * 86400 + 1;
    Peer late = welcomed("198.51.100.9");
    put(late, msg::ResumeSession{second->token});
    EXPECT_EQ(error(late), E(3, ServerError::SessionExpired));
}

TEST_F(ServerTest, RegisterRefusals) {
    config.inviteCode = "sesame";
    make();
    Peer peer = welcomed();
    struct Case {
        msg::Register request;
        ServerError code;
    };
    const Case cases[] = {
        {{"bob", "password1", "", "wrong!"}, ServerError::RegistrationClosed},
        {{"bob", "password1", "", "sesam"}, ServerError::RegistrationClosed},
        {{"guest-bob", "password1", "", "sesame"}, ServerError::InvalidUsername},
        {{"b b", "password1", "", "sesame"}, ServerError::InvalidUsername},
        {{"bob", "short", "", "sesame"}, ServerError::InvalidPassword},
    };
    for (const Case& c : cases) {
        put(peer, c.request);
        EXPECT_EQ(error(peer), E(1, c.code)) << c.request.username << " / " << c.request.inviteCode;
    }
    put(peer, msg::Register{"Guest-bob", "password1", "\x01\x02  ", "sesame"});  // a capital G is no guest prefix
    std::optional<msg::SignedIn> in = replyAs<msg::SignedIn>(peer);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->profile.displayName, "Guest-bob");
}

// A name taken is told apart from a storage that fails: the failures are answered internal, never
// bad_credentials, username_taken or session_expired, and reported on one ERROR line a second at most.
TEST_F(ServerTest, StorageFailuresAnswerInternalAndAreLoggedOncePerSecond) {
    make();
    Peer alice = welcomed();
    ASSERT_TRUE(registerAs(alice, "alice", "password1"));
    Peer other = welcomed();
    put(other, msg::Register{"alice", "password2", "", ""});
    EXPECT_EQ(error(other), E(1, ServerError::UsernameTaken));  // a conflict is still a conflict

    // Sessions can no longer be written; accounts can still be read.
    ASSERT_TRUE(db->exec("CREATE TRIGGER no_sessions BEFORE INSERT ON sessions BEGIN SELECT RAISE(ABORT, 'sessions refusées'); END"));
    ::testing::internal::CaptureStderr();
    put(other, msg::Login{"alice", "password1"});
    EXPECT_EQ(error(other), E(2, ServerError::Internal));
    put(other, msg::GuestLogin{"Invité"});
    EXPECT_EQ(error(other), E(4, ServerError::Internal));
    put(other, msg::Register{"carol", "password3", "", ""});
    EXPECT_EQ(error(other), E(1, ServerError::Internal));  // the account went in; its session did not
    put(other, msg::Ping{1});
    EXPECT_TRUE(replyAs<msg::Pong>(other));  // what does not write is still served
    std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;  // "compte créé", one ERROR
    EXPECT_NE(logged.find(" ERROR base de données : sessions refusées\n"), std::string::npos) << logged;

    // No table to read: a sign-in is not answered as if the name or the password were wrong.
    ASSERT_TRUE(db->exec("ALTER TABLE accounts RENAME TO accounts_gone"));
    ::testing::internal::CaptureStderr();
    server->tick(0.5);
    put(other, msg::Login{"alice", "password1"});
    EXPECT_EQ(error(other), E(2, ServerError::Internal));
    put(other, msg::Register{"dave", "password4", "", ""});
    EXPECT_EQ(error(other), E(1, ServerError::Internal));
    server->tick(0.6);
    put(other, msg::Register{"erin", "password5", "", ""});
    EXPECT_EQ(error(other), E(1, ServerError::Internal));
    put(alice, msg::GetProfile{""});
    EXPECT_EQ(error(alice), E(9, ServerError::Internal));
    logged = ::testing::internal::GetCapturedStderr();
    // One line once a second has passed, counting the failures since the one before (this one too).
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_NE(logged.find(" ERROR base de données : no such table: accounts (5 échecs depuis la ligne précédente)\n"),
              std::string::npos)
        << logged;
}

TEST_F(ServerTest, WrongPasswordsLockOnSchedule) {
    make();
    Peer owner = welcomed();
    ASSERT_TRUE(registerAs(owner, "carol", "right password"));
    const std::int64_t locks[] = {0, 0, 0, 0, 30, 60, 120, 240, 480, 900, 900};
    Peer peer = welcomed("198.51.100.20");
    for (int failure = 1; failure <= 11; ++failure) {
        SCOPED_TRACE(failure);
        put(peer, msg::Login{"carol", "wrong password"});
        EXPECT_EQ(error(peer), E(2, ServerError::BadCredentials));
        Account row = account("carol");
        EXPECT_EQ(row.failed_logins, failure);
        EXPECT_EQ(row.locked_until, locks[failure - 1] == 0 ? 0 : wallNow + locks[failure - 1]);
        if (row.locked_until != 0) {
            put(peer, msg::Login{"carol", "right password"});
            EXPECT_EQ(error(peer), E(2, ServerError::TooManyAttempts));  // refused during the lock
            wallNow = row.locked_until;  // the lock ends when locked_until is no longer later than now
        }
        server->tick(60);  // refills the sign-in buckets
    }
    put(peer, msg::Login{"carol", "right password"});
    ASSERT_TRUE(replyAs<msg::SignedIn>(peer));
    EXPECT_EQ(account("carol").failed_logins, 0);
    EXPECT_EQ(account("carol").locked_until, 0);
}

TEST_F(ServerTest, LoginForUnknownOrGuestNamesFailsAndChangesNothing) {
    make();
    Peer guestPeer = welcomed();
    std::optional<msg::SignedIn> in = guest(guestPeer);
    ASSERT_TRUE(in);
    Peer peer = welcomed("198.51.100.21");
    for (const std::string& name : {std::string("nobody"), in->profile.username}) {
        put(peer, msg::Login{name, "whatever1"});
        EXPECT_EQ(error(peer), E(2, ServerError::BadCredentials)) << name;
    }
    EXPECT_EQ(account(in->profile.username).failed_logins, 0);
}

TEST_F(ServerTest, GuestSignInAndUpgrade) {
    config.guestDays = 30;
    config.sessionDays = 90;
    make();
    Peer peer = welcomed();
    std::optional<msg::SignedIn> in = guest(peer);
    ASSERT_TRUE(in);
    const std::string& name = in->profile.username;
    ASSERT_EQ(name.size(), 16u);
    EXPECT_EQ(name.substr(0, 6), "guest-");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 6), std::string::npos);
    EXPECT_TRUE(in->profile.guest);
    EXPECT_EQ(in->profile.displayName, "Invité");
    TokenDigest digest = hashToken(in->token.data(), in->token.size());
    EXPECT_TRUE(storage::findSession(*db, digest, wallNow + 30 * 86400 - 1).found);
    EXPECT_FALSE(storage::findSession(*db, digest, wallNow + 30 * 86400).found);

    put(peer, msg::ChangePassword{"", "new password"});
    EXPECT_EQ(error(peer), E(7, ServerError::GuestForbidden));
    put(peer, msg::UpgradeGuest{"dave", "dave's password", ""});
    std::optional<msg::SignedIn> upgraded = replyAs<msg::SignedIn>(peer);
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(upgraded->token, in->token);  // same session, now a full account's
    EXPECT_EQ(upgraded->profile.username, "dave");
    EXPECT_EQ(upgraded->profile.displayName, "Invité");
    EXPECT_FALSE(upgraded->profile.guest);
    EXPECT_TRUE(storage::findSession(*db, digest, wallNow + 90 * 86400 - 1).found);
    put(peer, msg::UpgradeGuest{"dave2", "dave's password", ""});
    EXPECT_EQ(error(peer), E(6, ServerError::AlreadyAuthenticated));

    config.allowGuests = false;
    server.reset();
    server = std::make_unique<Server>(config, *db, *workers, [this] { return wallNow; }, PELMORA_VERSION);
    Peer refused = welcomed();
    put(refused, msg::GuestLogin{"x"});
    EXPECT_EQ(error(refused), E(4, ServerError::RegistrationClosed));
}

TEST_F(ServerTest, PasswordChangeEndsTheOtherSessions) {
    make();
    Peer phone = welcomed("198.51.100.30");
    std::optional<msg::SignedIn> phoneIn = registerAs(phone, "erin", "old password");
    ASSERT_TRUE(phoneIn);
    Peer laptop = welcomed("198.51.100.31");
    put(laptop, msg::Login{"erin", "old password"});
    std::optional<msg::SignedIn> laptopIn = replyAs<msg::SignedIn>(laptop);
    ASSERT_TRUE(laptopIn);

    put(laptop, msg::ChangePassword{"not it at all", "new password"});
    EXPECT_EQ(error(laptop), E(7, ServerError::BadCredentials));
    EXPECT_EQ(account("erin").failed_logins, 0);  // wrong current passwords do not lock

    put(laptop, msg::ChangePassword{"old password", "new password"});
    std::optional<msg::Ok> ok = replyAs<msg::Ok>(laptop);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->requestTag, 7);
    server->tick(0);
    EXPECT_TRUE(removed(phone));  // the live connection of the ended session is closed too
    EXPECT_FALSE(removed(laptop));

    Peer again = welcomed("198.51.100.32");
    put(again, msg::ResumeSession{phoneIn->token});
    EXPECT_EQ(error(again), E(3, ServerError::SessionExpired));
    put(again, msg::Login{"erin", "old password"});
    EXPECT_EQ(error(again), E(2, ServerError::BadCredentials));
    put(again, msg::ResumeSession{laptopIn->token});
    EXPECT_TRUE(replyAs<msg::SignedIn>(again));
}

TEST_F(ServerTest, SignInLimits) {
    config.perIpWithoutProxy = true;
    config.authPerMinutePerIp = 10;
    config.authPerMinute = 120;
    make();
    Peer peer = welcomed();
    // A resume costs a quarter token: 40 pass the per-IP limiter at one instant, the 41st does not.
    msg::ResumeSession unknown;
    unknown.token.fill(7);
    for (int i = 0; i < 40; ++i) {
        put(peer, unknown);
        ASSERT_EQ(error(peer), E(3, ServerError::SessionExpired)) << i;
    }
    put(peer, unknown);
    EXPECT_EQ(error(peer), E(3, ServerError::TooManyAttempts));
    put(peer, msg::GuestLogin{"x"});
    EXPECT_EQ(error(peer), E(4, ServerError::TooManyAttempts));

    // One request hashing at a time per client.
    Peer busy = welcomed("198.51.100.40");
    put(busy, msg::Register{"frank", "password1", "", ""});
    put(busy, msg::Login{"frank", "password1"});
    server->tick(0);
    std::optional<net::srv::Message> firstReply = reply(busy);
    ASSERT_TRUE(firstReply && std::holds_alternative<msg::Error>(*firstReply));
    EXPECT_EQ(std::get<msg::Error>(*firstReply), (msg::Error{2, std::uint8_t(ServerError::TooManyAttempts)}));
    EXPECT_TRUE(replyAs<msg::SignedIn>(busy));
}

TEST_F(ServerTest, GlobalSignInBucket) {
    config.authPerMinute = 3;
    make();
    for (int i = 0; i < 3; ++i) {
        Peer peer = welcomed("198.51.100." + std::to_string(50 + i));
        EXPECT_TRUE(guest(peer)) << i;
    }
    Peer fourth = welcomed("198.51.100.60");
    put(fourth, msg::GuestLogin{"x"});
    EXPECT_EQ(error(fourth), E(4, ServerError::TooManyAttempts));
    server->tick(20);  // one token back
    EXPECT_TRUE(guest(fourth));
}

TEST_F(ServerTest, RegisterWhoseClientLeftCreatesNothing) {
    make();
    Peer peer = welcomed();
    put(peer, msg::Register{"gina", "password1", "", ""});
    // Queued and removed in one tick, so the completion can only run after the client went.
    peer.link->closed = true;
    server->tick(0);
    ASSERT_EQ(server->clientCount(), 0u);
    workers->waitIdle();
    server->tick(0);
    EXPECT_FALSE(storage::findAccountByName(*db, "gina"));
}

TEST_F(ServerTest, LoginWhoseClientWentStillCountsTheWrongPassword) {
    make();
    Peer owner = welcomed();
    ASSERT_TRUE(registerAs(owner, "iris", "right password"));
    struct Case {
        const char* name;
        bool removedAtOnce;
    };
    const Case cases[] = {{"closing, its output not drained yet", false}, {"removed", true}};
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer = welcomed("198.51.100." + std::to_string(70 + failures));
        put(peer, msg::Login{"iris", "wrong password"});
        // The job is queued and the client leaves in the same tick, before any completion can run.
        if (c.removedAtOnce) {
            peer.link->closed = true;
        } else {
            peer.link->peerReads = false;
            peer.link->pending = 1;                       // keeps the closing client in the table
            peer.link->toServer.push_back({0xFF, 0xFF});  // after the Hello: closes without a reply
        }
        server->tick(0);
        ASSERT_EQ(server->clientCount(), c.removedAtOnce ? 1u : 2u);
        workers->waitIdle();
        server->tick(0);
        EXPECT_TRUE(peer.link->fromServer.empty());
        EXPECT_EQ(account("iris").failed_logins, ++failures);
        server->tick(2.5);  // the closing one goes
        ASSERT_EQ(server->clientCount(), 1u);
    }
}

TEST_F(ServerTest, TwoRegistersForOneNameCreateOneAccount) {
    make();
    Peer first = welcomed("198.51.100.80");
    Peer second = welcomed("198.51.100.81");
    // Both pass the name check in one tick; the completion that runs second finds the name taken.
    put(first, msg::Register{"jules", "first password", "", ""});
    put(second, msg::Register{"jules", "second password", "", ""});
    server->tick(0);
    std::optional<net::srv::Message> replies[] = {reply(first), reply(second)};
    int signedIn = 0;
    int taken = 0;
    for (const std::optional<net::srv::Message>& message : replies) {
        ASSERT_TRUE(message);
        if (std::holds_alternative<msg::SignedIn>(*message)) ++signedIn;
        if (const msg::Error* e = std::get_if<msg::Error>(&*message)) {
            EXPECT_EQ(*e, (msg::Error{1, std::uint8_t(ServerError::UsernameTaken)}));
            ++taken;
        }
    }
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(taken, 1);
}

TEST_F(ServerTest, ClosingClientsCountUntilRemoved) {
    config.maxConnections = 1;
    make();
    Peer stuck = connect();
    stuck.link->peerReads = false;
    stuck.link->toServer.push_back({0x12, 0x00});  // bad first message: an Error that is never read
    server->tick(0);
    ASSERT_TRUE(server->clientTable().begin()->second->closing());
    EXPECT_FALSE(connect("198.51.100.90").admitted);
    server->tick(2.01);
    EXPECT_TRUE(removed(stuck));
    EXPECT_TRUE(connect("198.51.100.90").admitted);
}

TEST_F(ServerTest, ProfilesAndLeaderboard) {
    make();
    Peer peer = welcomed();
    ASSERT_TRUE(registerAs(peer, "hank", "password1"));
    put(peer, msg::UpdateProfile{"Hank", 6, 0});
    EXPECT_EQ(error(peer), E(8, ServerError::InvalidName));
    put(peer, msg::UpdateProfile{"Hank", 0, 12});
    EXPECT_EQ(error(peer), E(8, ServerError::InvalidName));
    put(peer, msg::UpdateProfile{" \x01 ", 0, 0});
    EXPECT_EQ(error(peer), E(8, ServerError::InvalidName));
    put(peer, msg::UpdateProfile{"Hank", 5, 11});
    std::optional<msg::Profile> updated = replyAs<msg::Profile>(peer);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->profile.displayName, "Hank");
    EXPECT_EQ(updated->profile.color, 5);
    EXPECT_EQ(updated->profile.avatar, 11);

    put(peer, msg::GetProfile{""});
    std::optional<msg::Profile> own = replyAs<msg::Profile>(peer);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->profile.username, "hank");
    put(peer, msg::GetProfile{"HANK"});
    EXPECT_TRUE(replyAs<msg::Profile>(peer));
    put(peer, msg::GetProfile{"nobody"});
    EXPECT_EQ(error(peer), E(9, ServerError::InvalidUsername));
    put(peer, msg::GetLeaderboard{});
    EXPECT_TRUE(replyAs<msg::Leaderboard>(peer));
}

TEST_F(ServerTest, MaintenancePurgesExpiredGuestsEverySixtySeconds) {
    config.guestDays = 1;
    make();
    // A guest whose account is idle for longer than guest_days from now on.
    auto expiredGuest = [&] {
        Peer peer = welcomed();
        std::optional<msg::SignedIn> in = guest(peer);
        EXPECT_TRUE(in);
        server->closeAll();
        wallNow += 2 * 86400;
        return in ? in->profile.username : std::string();
    };
    auto exists = [&](const std::string& name) { return storage::findAccountByName(*db, name).has_value(); };
    // Ticks one second apart: the first maintenance runs at 61 s, the next at 122 s.
    const std::string first = expiredGuest();
    for (int second = 1; second <= 60; ++second) server->tick(1.0);
    EXPECT_TRUE(exists(first));
    server->tick(1.0);
    EXPECT_FALSE(exists(first));
    const std::string next = expiredGuest();
    for (int second = 62; second <= 121; ++second) server->tick(1.0);
    EXPECT_TRUE(exists(next));
    server->tick(1.0);
    EXPECT_FALSE(exists(next));
}

}  // namespace
}  // namespace pelmora::server
