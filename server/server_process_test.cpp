// The real pelmora-server binary on a free loopback port with a data folder of its own: start-up
// lines, Hello and Welcome, signals and the stop, and the protocol over real sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "net/plain_stream.hpp"
#include "net/tls_context.hpp"
#include "net/tls_stream.hpp"
#include "net/wait_fixture.hpp"

#include "server/database_test_fixture.hpp"
#include "testing/server_process_fixture.hpp"
#include "pelmora_version.hpp"

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;
using testing::ProtocolClient;
using testing::ServerProcess;

// Each test gets a fixture object of its own, so dir, port and server start fresh every time. In
// the base fixture server is declared after dir and is therefore destroyed first: a child still
// running when a test ends is killed and reaped while its folder object still exists.
class RunningServer : public testing::ServerOnLoopback {};

TEST_F(RunningServer, StartsGreetsAndStopsOnSigterm) {
    startServer("[server]\nmotd = Bienvenue\n");
    // start() returns only once the listening line is in the log, so one copy taken here already
    // holds whatever the server logged before that line, and the checks below need no waiting.
    const std::string startLog = server->log();
    // PELMORA_VERSION is joined to its neighbours as adjacent string literals, so the macro has to
    // stay a quoted literal; a variable would not compile here.
    EXPECT_NE(startLog.find("INFO  Pelmora serveur " PELMORA_VERSION " : 0 comptes\n"), std::string::npos) << startLog;
    // This warning and the next follow from the base test configuration: it sets tls = off, and
    // neither it nor the extra text enables the PROXY protocol or the per-address limits.
    EXPECT_NE(startLog.find("WARN  TLS désactivé : à réserver à un relais qui chiffre lui-même (mode a).\n"),
              std::string::npos);
    EXPECT_NE(startLog.find("WARN  PROXY protocol désactivé : limites par adresse IP désactivées"), std::string::npos);
    EXPECT_NE(startLog.find("INFO  écoute sur le port " + std::to_string(port) + " (sans TLS)\n"), std::string::npos);
    // The embedded database is created under the configured path.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "pelmora.db"));

    ProtocolClient client = ProtocolClient::connect(port);
    std::optional<msg::Welcome> welcome = client.hello();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->serverVersion, PELMORA_VERSION);
    EXPECT_NE(welcome->clientId, 0u);
    EXPECT_EQ(welcome->motd, "Bienvenue");
    EXPECT_TRUE(welcome->registrationOpen);
    EXPECT_FALSE(welcome->inviteRequired);
    // The four bytes of the value differ and its top bit is set, so a Pong that dropped, reordered
    // or sign-extended a part of it would not compare equal.
    client.send(msg::Ping{0xA1B2C3D4});
    std::optional<msg::Pong> pong = client.expect<msg::Pong>();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->value, 0xA1B2C3D4u);

    // Zero means that the process handled the signal and returned from its own shutdown. Death by
    // the signal itself would come back from waitChild as 128 + 15 = 143, and a server still
    // running after 10 seconds as -1.
    EXPECT_EQ(server->stop(SIGTERM), 0);
    // The process has been reaped by now, so its last line is already in the file and log() can be
    // read once instead of polled.
    EXPECT_NE(server->log().find("INFO  arrêt du serveur\n"), std::string::npos);
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(RunningServer, SigintStopsAndSighupWithoutTlsChangesNothing) {
    startServer();
    // The default action of SIGHUP ends a process. The Hello exchange that follows shows that the
    // server survived it, and the log read after that exchange shows that no certificate reload
    // was reported.
    server->signal(SIGHUP);
    ProtocolClient client = ProtocolClient::connect(port);
    ASSERT_TRUE(client.hello());
    const std::string before = server->log();
    EXPECT_EQ(before.find("certificat"), std::string::npos);
    EXPECT_EQ(before.find("TLS :"), std::string::npos);
    // As with SIGTERM, 0 can only come from an orderly exit; a process ended by SIGINT itself
    // would give 128 + 2 = 130.
    EXPECT_EQ(server->stop(SIGINT), 0);
}

TEST_F(RunningServer, FirstMessageMustBeAVersionOneHello) {
    startServer();
    // Each case is one frame body, sent in place of a proper Hello. They fail at different depths:
    // a valid message of another kind, a Hello with an unsupported version, a Hello with a wrong
    // magic, and two bytes that fill only the tag (0xFFFF) and carry no message.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    msg::Hello versionTwo;
    versionTwo.protocolVersion = 2;
    // Tag 0, magic "PMSX", version 1, revision 0, empty client version.
    std::vector<std::uint8_t> wrongMagic{0x00, 0x00, 'P', 'M', 'S', 'X', 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"ping first", net::srv::encode(msg::Ping{7})},
        {"version 2", net::srv::encode(versionTwo)},
        {"wrong magic", wrongMagic},
        {"undecodable", {0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server closes the connection after its answer, so every case needs a new one.
        ProtocolClient client = ProtocolClient::connect(port);
        client.sendRaw(c.bytes);
        msg::Error error = client.expectError();
        // The Error must reach the client before the close does, and it names tag 0, the tag of
        // Hello, whatever was really sent, even when the bytes could not be decoded.
        EXPECT_EQ(error.requestTag, 0);
        EXPECT_EQ(error.code, std::uint8_t(net::ServerError::BadProtocol));
        EXPECT_TRUE(client.waitClosed());
    }
}

TEST_F(RunningServer, AccountsOverTheWire) {
    startServer();
    ProtocolClient alice = ProtocolClient::connect(port);
    ASSERT_TRUE(alice.hello());
    alice.send(msg::Register{"alice", "first password", "Alice A.", ""});
    std::optional<msg::SignedIn> registered = alice.expect<msg::SignedIn>();
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->profile.displayName, "Alice A.");
    // The reply arrives over the socket and the log line through a file, so seeing one does not
    // prove the other is there yet. Polling for up to 10 seconds removes that race.
    EXPECT_TRUE(server->waitForLog("INFO  compte créé : alice\n", 10));

    ProtocolClient second = ProtocolClient::connect(port);
    ASSERT_TRUE(second.hello());
    // A second sign-in gives the same account a second session with its own token while the first
    // stays valid. Both tokens are kept, because the password change below must treat them
    // differently.
    second.send(msg::Login{"alice", "first password"});
    std::optional<msg::SignedIn> loggedIn = second.expect<msg::SignedIn>();
    ASSERT_TRUE(loggedIn);

    // The first connection changes the password: the second one's session ends.
    alice.send(msg::ChangePassword{"first password", "second password"});
    std::optional<msg::Ok> changed = alice.expect<msg::Ok>();
    ASSERT_TRUE(changed);
    // An answer carries the tag of the request it belongs to: 7 here for ChangePassword, and 3
    // below for ResumeSession.
    EXPECT_EQ(changed->requestTag, 7);
    EXPECT_TRUE(second.waitClosed());
    ProtocolClient third = ProtocolClient::connect(port);
    ASSERT_TRUE(third.hello());
    // The token of the ended session is tried first, on a connection that is then used again: a
    // refused resume leaves the connection open. The token of the connection that changed the
    // password still works, even though that connection is itself still signed in with it.
    third.send(msg::ResumeSession{loggedIn->token});
    msg::Error expired = third.expectError();
    EXPECT_EQ(expired.requestTag, 3);
    EXPECT_EQ(expired.code, std::uint8_t(net::ServerError::SessionExpired));
    third.send(msg::ResumeSession{registered->token});
    std::optional<msg::SignedIn> resumed = third.expect<msg::SignedIn>();
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->profile.username, "alice");

    ProtocolClient visitor = ProtocolClient::connect(port);
    ASSERT_TRUE(visitor.hello());
    visitor.send(msg::GuestLogin{"Visiteur"});
    std::optional<msg::SignedIn> asGuest = visitor.expect<msg::SignedIn>();
    ASSERT_TRUE(asGuest);
    EXPECT_TRUE(asGuest->profile.guest);
    visitor.send(msg::UpgradeGuest{"visitor", "visitor password", ""});
    std::optional<msg::SignedIn> upgraded = visitor.expect<msg::SignedIn>();
    ASSERT_TRUE(upgraded);
    EXPECT_FALSE(upgraded->profile.guest);
    // The upgrade turns the guest's account into a named one and keeps its session, so the client
    // need not replace the token it holds.
    EXPECT_EQ(upgraded->token, asGuest->token);
    EXPECT_TRUE(server->waitForLog("INFO  compte invité converti : visitor\n", 10));
    // A successful stop() clears the stored pid, which is what lets the same ServerProcess be
    // started again below with the same configuration, port and data folder.
    EXPECT_EQ(server->stop(), 0);

    // The accounts outlive the process.
    ASSERT_TRUE(server->start());
    // start() removes the old log before it spawns the child, so this line can only come from the
    // second run. The count is 2, alice and visitor: had the upgrade added an account instead of
    // converting the guest, it would be 3.
    EXPECT_NE(server->log().find("INFO  Pelmora serveur " PELMORA_VERSION " : 2 comptes\n"), std::string::npos);
    ProtocolClient back = ProtocolClient::connect(port);
    ASSERT_TRUE(back.hello());
    back.send(msg::Login{"visitor", "visitor password"});
    EXPECT_TRUE(back.expect<msg::SignedIn>());
}

TEST_F(RunningServer, HelloTimeOutAndConnectionLimit) {
    // The extra text comes after the base configuration and later keys win, so the Hello time-out
    // is 1 second instead of 2.
    startServer("[server]\nhandshake_timeout = 1\nmax_connections = 2\n");
    // A connection takes up a place from its admission, not from its Hello. The silent one and the
    // greeted one therefore fill both places, and the third connection is refused.
    ProtocolClient silent = ProtocolClient::connect(port);
    ProtocolClient greeted = ProtocolClient::connect(port);
    ASSERT_TRUE(greeted.hello());
    ProtocolClient third = ProtocolClient::connect(port);
    EXPECT_TRUE(third.waitClosed(10));
    EXPECT_EQ(third.queued(), 0u);  // refused without a word
    EXPECT_TRUE(server->waitForLog("WARN  connexion refusée (limite atteinte) depuis 127.0.0.1\n", 10));
    // Only the silent client is dropped when the Hello time-out passes, and it gets no Error
    // message. The greeted one stays, so 1 of 2 places is taken when the fourth client connects.
    EXPECT_TRUE(silent.waitClosed(10));
    EXPECT_EQ(silent.queued(), 0u);
    // The silent one is gone: there is room again.
    ProtocolClient fourth = ProtocolClient::connect(port);
    EXPECT_TRUE(fourth.hello());
}

TEST_F(RunningServer, PerAddressLimitsWhenSwitchedOnWithoutProxy) {
    startServer("[limits]\nper_ip_without_proxy = on\nconnections_per_minute_per_ip = 3\n"
                "[server]\nmax_connections_per_ip = 2\n");
    // The warning that per-address limits are off must be absent: Server::perIpLimits() is true
    // when either the PROXY protocol or per_ip_without_proxy is on.
    EXPECT_EQ(server->log().find("PROXY protocol désactivé"), std::string::npos);
    {
        // The inner scope ends these connections: its closing brace destroys the clients, which
        // frees their places under the per-address count. They have spent 2 of the 3 connection
        // tokens.
        ProtocolClient first = ProtocolClient::connect(port);
        ProtocolClient second = ProtocolClient::connect(port);
        ASSERT_TRUE(first.hello());
        ASSERT_TRUE(second.hello());
        ProtocolClient third = ProtocolClient::connect(port);  // a third one from the same address at once
        EXPECT_TRUE(third.waitClosed());
        EXPECT_EQ(third.queued(), 0u);
    }
    // Both left: the count has room, but the address's connection bucket had 3 and the refusal by
    // count spent none, so one more connection passes and the next is refused by rate.
    ASSERT_TRUE(net::testing::pumpUntil([&] {
        // The probe is repeated because the server may not have noticed the two departures yet.
        // Attempts refused by count cost no token, so only the one that gets its Welcome spends
        // the third and last.
        ProtocolClient probe = ProtocolClient::connect(port);
        return probe.hello().has_value();
    }));
    // Give the server the turn in which it sees the probe leave, so that only the rate can refuse.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ProtocolClient overRate = ProtocolClient::connect(port);
    EXPECT_TRUE(overRate.waitClosed());
    EXPECT_EQ(overRate.queued(), 0u);
}

TEST_F(RunningServer, SigtermDuringHashingStopsCleanly) {
    startServer("[accounts]\nargon2 = interactive\n");
    std::vector<ProtocolClient> clients;
    // The base configuration sets hash_threads = 2, so four registrations sent together are more
    // than the threads can hash at once, and the costlier argon2 setting keeps them busy while the
    // signal arrives. No reply is awaited, since waiting would let the hashing finish first.
    for (int i = 0; i < 4; ++i) {
        clients.push_back(ProtocolClient::connect(port));
        ASSERT_TRUE(clients.back().hello());
        clients.back().send(msg::Register{"hasher" + std::to_string(i), "a long password", "", ""});
    }
    // stop() waits 10 seconds at most, so outstanding hashes must neither delay the exit beyond
    // that nor turn it into a crash, which would show as a code above 128.
    EXPECT_EQ(server->stop(SIGTERM), 0);
    EXPECT_NE(server->log().find("INFO  arrêt du serveur\n"), std::string::npos);
    for (ProtocolClient& client : clients) EXPECT_TRUE(client.waitClosed());
}

// A listener on `port` that answers whatever comes with one Error frame, on a thread of its own.
class FakeAnswerer {
public:
    // The port is written before the thread starts, so the caller can read it as soon as the
    // constructor returns. The thread keeps a pointer to this object, which must therefore stay
    // where it is until the destructor has joined the thread.
    explicit FakeAnswerer(std::uint16_t& port) {
        socket_ = platform::listenTcp(0, true);
        port = socket_ ? socket_->port : 0;
        thread_ = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The deadline bounds the thread's life even if stop_ is never set, so that a stuck
            // test cannot hang on it.
            while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                platform::SocketHandle handle = socket_->handle;
                // Waiting at most 10 ms at a time keeps the loop from spinning and lets it notice
                // stop_ soon after it is set.
                platform::pollSockets(std::span(&handle, 1), 10);
                if (std::optional<platform::TcpSocket> peer = platform::acceptTcp(*socket_)) {
                    // Frame length 5, tag 20 (Error), request tag 0, code 0.
                    const std::uint8_t frame[] = {0x05, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00};
                    std::size_t sent = 0;
                    platform::sendSome(*peer, frame, sent);
                    // The accepted socket is kept open on purpose: if it closed right after the
                    // frame, the probe could be reacting to the close, and the test would no
                    // longer show that it rejects the content of the answer.
                    accepted_.push_back(std::move(*peer));
                }
            }
        });
    }
    ~FakeAnswerer() {
        // The flag has to be set before the join; otherwise the join would wait until the thread's
        // 10-second deadline ran out.
        stop_ = true;
        thread_.join();
    }

private:
    std::optional<platform::TcpListenSocket> socket_;
    std::vector<platform::TcpSocket> accepted_;
    // Atomic because the test's thread sets it while the worker reads it. accepted_ needs no such
    // protection: only the worker touches it until the join.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(RunningServer, HealthcheckAnswers) {
    // Each call overwrites probe.ini and runs the binary to its end, so the probes follow one
    // another and only the configuration text differs between them.
    auto probe = [&](const std::string& config) {
        std::ofstream(dir.file("probe.ini")) << config;
        return testing::runProgram(PELMORA_SERVER_BINARY, {"--config", dir.file("probe.ini"), "--healthcheck"},
                                   dir.path());
    };
    // Nobody listening: fails fast.
    const std::uint16_t unused = testing::freeLoopbackPort();
    const auto before = std::chrono::steady_clock::now();
    testing::ProgramRun none = probe(testing::loopbackConfig(unused, dir.path()));
    EXPECT_EQ(none.out, "pas de réponse\n");
    EXPECT_EQ(none.exitCode, 1);
    // Below the probe's 5-second wait: the refusal ended it, not the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(none.err, "");

    std::uint16_t fakePort = 0;
    {
        FakeAnswerer fake(fakePort);
        testing::ProgramRun odd = probe(testing::loopbackConfig(fakePort, dir.path()));
        EXPECT_EQ(odd.out, "réponse inattendue\n");
        EXPECT_EQ(odd.exitCode, 1);
    }

    // With room for a single connection the healthy probe itself takes the only place, which shows
    // that a probe needs no more than one.
    startServer("[server]\nmax_connections = 1\n");
    testing::ProgramRun healthy = probe(testing::loopbackConfig(port, dir.path()));
    EXPECT_EQ(healthy.out, "ok\n");
    EXPECT_EQ(healthy.exitCode, 0);

    // A full server closes the probe's connection at once.
    // The probe's own connection may still be counted for a moment after the probe ended.
    std::optional<ProtocolClient> occupant;
    // An attempt made while the finished probe still counts is refused and gets no Welcome, so it
    // is repeated until one is greeted. The occupant lives outside the lambda because it must hold
    // the only place during the next probe.
    ASSERT_TRUE(net::testing::pumpUntil([&] {
        occupant.emplace(ProtocolClient::connect(port));
        return occupant->hello().has_value();
    }));
    testing::ProgramRun full = probe(testing::loopbackConfig(port, dir.path()));
    EXPECT_EQ(full.out, "pas de réponse\n");
    EXPECT_EQ(full.exitCode, 1);
}

TEST_F(RunningServer, HealthcheckWritesTheLocalHeaderThenItsHello) {
    std::optional<platform::TcpListenSocket> listener = platform::listenTcp(0, true);
    ASSERT_TRUE(listener);
    std::ofstream(dir.file("probe.ini")) << testing::loopbackConfig(listener->port, dir.path(), "[proxy]\nenabled = on\n");
    const std::string out = dir.file("probe.out");
    // spawn() is used rather than runProgram(), which would block until the probe ended: the test
    // has to play the server while the probe is running.
    pid_t probe = testing::spawn(PELMORA_SERVER_BINARY, {"--config", dir.file("probe.ini"), "--healthcheck"}, out,
                                 dir.file("probe.err"));
    std::optional<platform::TcpSocket> peer;
    ASSERT_TRUE(net::testing::pumpUntil([&] { return (peer = platform::acceptTcp(*listener)).has_value(); }));
    std::vector<std::uint8_t> received;
    net::testing::pumpUntil([&] {
        std::uint8_t buffer[256];
        std::size_t got = 0;
        if (platform::receiveSome(*peer, buffer, got) == platform::IoResult::Ok) {
            received.insert(received.end(), buffer, buffer + got);
        }
        // 47 bytes are the whole exchange: 16 of PROXY header, 4 of frame length and 27 of Hello.
        // If fewer arrive in time the loop just ends, and the comparison below then shows what did
        // come.
        return received.size() >= 47;
    });
    // The length 0x1B = 27 counts the Hello body only: 2 bytes of tag, 4 of magic, 2 of version, 4
    // of revision, 4 of text length and the 11 letters (0x0B) of the text. Integers are
    // little-endian.
    const std::vector<std::uint8_t> expected{
        // PROXY version 2 signature, LOCAL, unspecified family, no address block.
        0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A, 0x20, 0x00, 0x00, 0x00,
        // Frame of 27 bytes: Hello tag 0, "PMSV", version 1, revision 0, text "healthcheck".
        0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 'P', 'M', 'S', 'V', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00,
        0x00, 'h', 'e', 'a', 'l', 't', 'h', 'c', 'h', 'e', 'c', 'k'};
    EXPECT_EQ(received, expected);
    // Closing without an answer ends the probe's wait at once; it must report this as no response
    // and exit with 1.
    peer->close();
    EXPECT_EQ(testing::waitChild(probe, 10), 1);
    EXPECT_EQ(testing::readFile(out), "pas de réponse\n");
}

TEST_F(RunningServer, HealthcheckThroughTheProxyPhase) {
    // No trusted relay configured: only a loopback peer is believed, and the start-up says so.
    startServer("[proxy]\nenabled = on\n");
    EXPECT_NE(server->log().find("WARN  PROXY protocol : aucun relais de confiance configuré"), std::string::npos);
    EXPECT_EQ(server->log().find("PROXY protocol désactivé"), std::string::npos);
    testing::ProgramRun local = testing::runProgram(
        PELMORA_SERVER_BINARY, {"--config", server->configPath(), "--healthcheck"}, dir.path());
    EXPECT_EQ(local.out, "ok\n");
    EXPECT_EQ(local.exitCode, 0);
    EXPECT_EQ(server->stop(), 0);

    // A relay list without the loopback network: the probe's header is taken for a frame.
    server->writeConfig(testing::loopbackConfig(port, dir.path(), "[proxy]\nenabled = on\ntrusted = 10.0.0.0/8, nonsense\n"));
    ASSERT_TRUE(server->start());
    EXPECT_NE(server->log().find("WARN  relais de confiance ignoré (CIDR invalide) : nonsense\n"), std::string::npos);
    testing::ProgramRun refused = testing::runProgram(
        PELMORA_SERVER_BINARY, {"--config", server->configPath(), "--healthcheck"}, dir.path());
    EXPECT_EQ(refused.out, "pas de réponse\n");
    EXPECT_EQ(refused.exitCode, 1);
}

TEST_F(RunningServer, ProxyHeadersFromLoopback) {
    startServer("[proxy]\nenabled = on\n");
    struct Case {
        const char* name;
        std::string header;
        bool served;
    };
    // The refused headers fail in different ways: an address that does not parse, an address of
    // the wrong family for the announced protocol, and a line that is no PROXY header at all.
    const Case cases[] = {
        {"v1 TCP4", "PROXY TCP4 192.0.2.44 127.0.0.1 5555 4242\r\n", true},
        {"v1 TCP6", "PROXY TCP6 2001:db8::7 ::1 5555 4242\r\n", true},
        {"v1 TCP6 with a source that is no IPv6 address", "PROXY TCP6 2001:db8::zz ::1 5555 4242\r\n", false},
        {"v1 TCP6 with an IPv4 source", "PROXY TCP6 192.0.2.1 ::1 5555 4242\r\n", false},
        {"garbage", "HELLO THERE\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header and the first frame leave in one write.
        std::vector<std::uint8_t> bytes(c.header.begin(), c.header.end());
        std::vector<std::uint8_t> hello = net::srv::encode(msg::Hello{});
        const std::uint32_t size = std::uint32_t(hello.size());
        // Adds the frame length as four bytes, lowest first: a body of 27 bytes gives 1B 00 00 00.
        // It is built by hand because the header has to precede the first frame in the same
        // buffer.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(size >> shift));
        bytes.insert(bytes.end(), hello.begin(), hello.end());
        platform::TcpSocket raw = *platform::connectTcp(platform::Address{"127.0.0.1", port});
        // The connect does not block, so the socket is polled until the attempt has been decided,
        // before anything is written to it.
        ASSERT_TRUE(net::testing::pumpUntil([&] { return platform::pollConnect(raw) != platform::ConnectStatus::Pending; }));
        std::size_t sent = 0;
        ASSERT_EQ(platform::sendSome(raw, bytes, sent), platform::IoResult::Ok);
        // The framed client takes over the socket only now, for reading the answer. A Welcome
        // proves that the server kept the bytes behind the header's line end and read them as the
        // first frame.
        ProtocolClient framed(std::make_unique<net::TcpConnection>(
            net::plainStreamFromSocket(std::move(raw)), "server", net::ConnectTimeout(5), net::kServerMaxFrame));
        if (c.served) {
            EXPECT_TRUE(framed.expect<msg::Welcome>());
        } else {
            EXPECT_TRUE(framed.waitClosed());
            EXPECT_EQ(framed.queued(), 0u);
        }
    }
    EXPECT_NE(server->log().find("WARN  connexion refusée : en-tête PROXY absent ou invalide depuis 127.0.0.1\n"),
              std::string::npos);
}

// Total CPU time of a process in seconds (user + system).
double cpuSeconds(pid_t pid) {
    std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The second field of /proc/<pid>/stat is the program name in parentheses, and the name may
    // itself hold spaces or parentheses. Only the last ')' reliably marks its end.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Skipping ") " puts the stream at field 3, the process state, so the counter starts at 3 and
    // matches the documented field numbers: 14 is user time and 15 is system time.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    // Both values are in clock ticks. At 100 ticks per second, 30 user and 20 system ticks give
    // 0.5 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

TEST_F(RunningServer, OutOfDescriptorsBacksOffInsteadOfSpinning) {
    // The setup of startServer() is repeated here because it offers no way to pass the descriptor
    // limit that start(24) gives the child.
    port = testing::freeLoopbackPort();
    server = std::make_unique<ServerProcess>(PELMORA_SERVER_BINARY, dir.path());
    // Long idle time-out: the clients wait for their Welcome for as long as the test takes.
    server->writeConfig(testing::loopbackConfig(port, dir.path(), "[server]\nidle_timeout = 120\n"));
    ASSERT_TRUE(server->start(24)) << server->log();
    std::vector<ProtocolClient> clients;
    // 40 connections cannot all be accepted with 24 descriptors. The kernel completes the
    // remaining ones in the listen queue, so the listening socket stays readable although the
    // server cannot accept from it, which is exactly what could make a loop spin.
    for (int i = 0; i < 40; ++i) clients.push_back(ProtocolClient::connect(port));
    for (ProtocolClient& client : clients) client.send(msg::Hello{});
    ASSERT_TRUE(server->waitForLog("plus de descripteurs libres", 10)) << server->log();

    const double cpuBefore = cpuSeconds(server->pid());
    // Over these 1.5 seconds a spinning loop would use close to 1.5 seconds of CPU time and a loop
    // that backs off almost none. The limit of 0.5 leaves room for a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double cpuUsed = cpuSeconds(server->pid()) - cpuBefore;
    EXPECT_LT(cpuUsed, 0.5) << "the accept loop spins";

    // The server kept serving the clients it had accepted; once they leave, it accepts again.
    int welcomed = 0;
    for (ProtocolClient& client : clients) {
        // The short wait keeps the pass over 40 clients to about 2 seconds, since those never
        // accepted get no answer. How many are welcomed depends on the descriptors the server
        // needs for itself, so only more than zero is required.
        if (client.expect<msg::Welcome>(0.05)) ++welcomed;
    }
    EXPECT_GT(welcomed, 0);
    // Destroying the clients closes their sockets, which lets the server release descriptors and
    // accept the late one.
    clients.clear();
    ProtocolClient late = ProtocolClient::connect(port);
    EXPECT_TRUE(late.hello());
    EXPECT_EQ(server->stop(), 0);
}

TEST_F(RunningServer, BackupNowAndResetPassword) {
    startServer("[database]\nbackup_keep = 1\n");
    ProtocolClient client = ProtocolClient::connect(port);
    ASSERT_TRUE(client.hello());
    // The comma expression sends first and then yields the reply, so the assertion tests the
    // reply. This client never logs out, so the session of its registration is left for the reset
    // to remove.
    ASSERT_TRUE((client.send(msg::Register{"Ivy", "ivy password", "", ""}), client.expect<msg::SignedIn>()));
    std::optional<msg::SignedIn> session;
    ProtocolClient other = ProtocolClient::connect(port);
    ASSERT_TRUE(other.hello());
    other.send(msg::Login{"ivy", "ivy password"});
    session = other.expect<msg::SignedIn>();
    ASSERT_TRUE(session);
    other.send(msg::Logout{});
    ASSERT_TRUE(other.expect<msg::Ok>());
    // The wrong password comes before the reset so that the later check of failed_logins = 0
    // concerns an account with a failed login behind it. The guest sign-in below supplies the name
    // of a guest account for the refusals.
    other.send(msg::Login{"ivy", "wrong password"});
    ASSERT_EQ(other.expectError().code, std::uint8_t(net::ServerError::BadCredentials));
    other.send(msg::GuestLogin{"g"});
    std::optional<msg::SignedIn> guestIn = other.expect<msg::SignedIn>();
    ASSERT_TRUE(guestIn);
    ASSERT_EQ(server->stop(), 0);

    // --backup-now keeps exactly the new copy.
    std::filesystem::create_directories(dir.path() / "backups");
    // With backup_keep = 1, the new copy makes two files and the older name must go. A date in
    // 2000 sorts before any copy made now.
    std::ofstream(dir.path() / "backups" / "pelmora-20000101-000000.db") << "old";
    const std::vector<std::string> config{"--config", server->configPath()};
    auto withConfig = [&](std::vector<std::string> args) {
        args.insert(args.begin(), config.begin(), config.end());
        return testing::runProgram(PELMORA_SERVER_BINARY, args, dir.path());
    };
    testing::ProgramRun backup = withConfig({"--backup-now"});
    EXPECT_EQ(backup.exitCode, 0) << backup.err;
    EXPECT_EQ(backup.out, "");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "backups")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].filename(), "pelmora-20000101-000000.db");
    EXPECT_NE(backup.err.find("INFO  sauvegarde : " + files[0].string() + "\n"), std::string::npos) << backup.err;

    // A backup folder that cannot be made: the error, exit code 1.
    std::ofstream(dir.file("not-a-folder")) << "x";
    // The parent of the backup path is a regular file, so no folder can be created beneath it. The
    // extra [database] section comes last and its backup_dir replaces the earlier one.
    std::ofstream(dir.file("bad.ini")) << testing::loopbackConfig(port, dir.path(), "[database]\nbackup_dir = " +
                                                                             dir.file("not-a-folder") + "/sub\n");
    testing::ProgramRun failed =
        testing::runProgram(PELMORA_SERVER_BINARY, {"--config", dir.file("bad.ini"), "--backup-now"}, dir.path());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find(" ERROR "), std::string::npos) << failed.err;

    // --reset-password: the name in other letter case, printed as stored.
    testing::ProgramRun reset = withConfig({"--reset-password", "IVY"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    const std::string prefix = "Nouveau mot de passe de Ivy : ";
    ASSERT_EQ(reset.out.substr(0, prefix.size()), prefix);
    // Cuts off the prefix and the final newline. The prefix is 30 bytes long, so an output of 45
    // bytes leaves 45 - 30 - 1 = 14 characters of password.
    const std::string password = reset.out.substr(prefix.size(), reset.out.size() - prefix.size() - 1);
    EXPECT_EQ(password.size(), 14u);
    // The permitted set is the letters and digits without i, l and o in either case and without 0
    // and 1.
    EXPECT_EQ(password.find_first_not_of("abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789"), std::string::npos);
    EXPECT_EQ(reset.out.back(), '\n');
    {
        // The database is opened directly, between two runs of the program, and the inner scope
        // closes it again before the next command uses the same file.
        std::unique_ptr<Db> db = testing::openMigrated((dir.path() / "data" / "pelmora.db").string());
        ASSERT_TRUE(db);
        EXPECT_EQ(testing::queryInt(*db, "SELECT COUNT(*) FROM sessions s JOIN accounts a ON a.id = s.account_id "
                                         "WHERE a.username = 'Ivy'"),
                  0);
        EXPECT_EQ(testing::queryInt(*db, "SELECT failed_logins FROM accounts WHERE username = 'Ivy'"), 0);
    }
    // A name that does not exist and the name of a guest account get the same answer, and nothing
    // appears on standard output, where a new password would be printed.
    for (const std::string& name : {std::string("nobody"), guestIn->profile.username}) {
        testing::ProgramRun refused = withConfig({"--reset-password", name});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("ERROR compte introuvable : " + name + "\n"), std::string::npos) << refused.err;
    }

    ASSERT_TRUE(server->start());
    ProtocolClient after = ProtocolClient::connect(port);
    ASSERT_TRUE(after.hello());
    after.send(msg::ResumeSession{session->token});
    EXPECT_EQ(after.expectError().code, std::uint8_t(net::ServerError::SessionExpired));
    after.send(msg::Login{"ivy", "ivy password"});
    EXPECT_EQ(after.expectError().code, std::uint8_t(net::ServerError::BadCredentials));
    after.send(msg::Login{"ivy", password});
    EXPECT_TRUE(after.expect<msg::SignedIn>());
}

TEST_F(RunningServer, PeriodicBackupComesOneIntervalAfterTheStart) {
    const auto beforeStart = std::chrono::steady_clock::now();
    // 0.0006 hours are 0.0006 * 3600 = 2.16 seconds. The clock was read before the start, so the
    // time measured below is never shorter than the server's own running time, and under 2 seconds
    // no backup can be due yet.
    startServer("[database]\nbackup_interval_hours = 0.0006\n");  // about 2.2 s
    // Nothing at the start; only checked while less than an interval can have passed since it, so
    // that a slow start on a loaded machine does not make the check wrong.
    if (std::chrono::steady_clock::now() - beforeStart < std::chrono::seconds(2)) {
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "backups"));
    }
    ASSERT_TRUE(server->waitForLog("INFO  sauvegarde : " + (dir.path() / "backups").string() + "/pelmora-", 15))
        << server->log();
    EXPECT_FALSE(std::filesystem::is_empty(dir.path() / "backups"));
    EXPECT_EQ(server->stop(), 0);
}

TEST_F(RunningServer, ReaderThatNeverReadsIsClosed) {
    // The message limits are raised far above the defaults of the test so that the rate limit does
    // not end this connection first; the subject here is the output that piles up.
    startServer("[limits]\nmessages_per_second = 10000\nmessage_burst = 100000\n");
    // Raw bytes, never read: Hello, a guest sign-in, then many requests for the own profile.
    std::vector<std::uint8_t> bytes;
    auto frame = [&](const net::srv::Message& message) {
        std::vector<std::uint8_t> body = net::srv::encode(message);
        const std::uint32_t size = std::uint32_t(body.size());
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(size >> shift));
        bytes.insert(bytes.end(), body.begin(), body.end());
    };
    frame(msg::Hello{});
    frame(msg::GuestLogin{"lent"});
    // The test never reads, so the replies fill the socket buffers and then the server's own
    // queue, until flushClient() finds the unsent output over its limit and closes the client.
    for (int i = 0; i < 100000; ++i) frame(msg::GetProfile{""});
    platform::TcpSocket raw = *platform::connectTcp(platform::Address{"127.0.0.1", port});
    std::size_t offset = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        if (offset < bytes.size()) {
            std::size_t sent = 0;
            // A call may take only part of the data, so offset moves on by what was accepted.
            // WouldBlock just means that the buffers are full for now; any other result is taken
            // as the server having closed the connection.
            platform::IoResult io = platform::sendSome(raw, std::span(bytes).subspan(offset), sent);
            if (io == platform::IoResult::Ok) offset += sent;
            else if (io != platform::IoResult::WouldBlock) closed = true;
        }
        if (server->log().find("connexion fermée (client trop lent)") != std::string::npos) break;
        // With no sockets to watch, this is a pause of 1 ms between attempts.
        platform::pollSockets({}, 1);
    }
    EXPECT_TRUE(server->waitForLog("WARN  connexion fermée (client trop lent) depuis 127.0.0.1\n", 10)) << server->log();
    // The server goes on serving others.
    ProtocolClient other = ProtocolClient::connect(port);
    EXPECT_TRUE(other.hello());
}

TEST_F(RunningServer, StartUpFailures) {
    // The listening port is taken.
    std::optional<platform::TcpListenSocket> taken = platform::listenTcp(0, true);
    ASSERT_TRUE(taken);
    ServerProcess blocked(PELMORA_SERVER_BINARY, dir.path());
    blocked.writeConfig(testing::loopbackConfig(taken->port, dir.path()));
    EXPECT_FALSE(blocked.start());
    // start() usually sees the exit itself, stores the code and forgets the pid, and waitExit()
    // then returns the stored code without waiting. The listener must stay alive until here, or
    // the port would be free again.
    EXPECT_EQ(blocked.waitExit(5), 1);
    EXPECT_NE(blocked.log().find("ERROR écoute impossible sur le port " + std::to_string(taken->port) + "\n"),
              std::string::npos);

    // A database from a newer program is left untouched.
    std::filesystem::create_directories(dir.path() / "data");
    {
        std::unique_ptr<Db> db = testing::openMigrated((dir.path() / "data" / "pelmora.db").string());
        ASSERT_TRUE(db);
        // Marks the database with a schema version above the one this program knows. The inner
        // scope closes the file before the server process opens it.
        ASSERT_TRUE(db->setUserVersion(99));
    }
    ServerProcess newer(PELMORA_SERVER_BINARY, dir.path());
    newer.writeConfig(testing::loopbackConfig(testing::freeLoopbackPort(), dir.path()));
    EXPECT_FALSE(newer.start());
    EXPECT_EQ(newer.waitExit(5), 1);
    EXPECT_NE(newer.log().find("ERROR "), std::string::npos);
}

// A self-signed certificate for localhost and its key, made with the openssl tool.
bool makeCertificate(const std::filesystem::path& folder, const std::string& name) {
    // -nodes leaves the key without a passphrase, so the server can load it unattended. A second
    // call with the same name overwrites both files, which is how the reload test obtains a new
    // certificate at the same paths.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
                                "-subj /CN=localhost -keyout '" + (folder / (name + ".key")).string() + "' -out '" +
                                (folder / (name + ".pem")).string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string tlsSettings(const std::filesystem::path& folder) {
    // A second [server] section whose tls = on overrides the tls = off before it. The file names
    // are fixed, so the certificate must be made under the name "cert".
    return "[server]\ntls = on\ncert = " + (folder / "cert.pem").string() + "\nkey = " + (folder / "cert.key").string() +
           "\n";
}

ProtocolClient tlsClient(std::uint16_t port) {
    std::shared_ptr<net::TlsContext> context = net::makeClientTlsContext(net::TlsClientOptions::localProbe());
    // The layers stack as plain socket, TLS, then framing, so everything above the stream works as
    // it does for a plain client. The name "localhost" matches the subject of the test
    // certificate.
    std::unique_ptr<net::ByteStream> stream =
        net::makeTlsStream(context, net::openPlainStream("127.0.0.1", port), "localhost");
    return ProtocolClient(std::make_unique<net::TcpConnection>(std::move(stream), "server", net::ConnectTimeout(5),
                                                               net::kServerMaxFrame));
}

TEST_F(RunningServer, ServesTlsAndReloadsTheCertificate) {
    // The pair must exist before the start, because a server with TLS on and no certificate to
    // load exits.
    ASSERT_TRUE(makeCertificate(dir.path(), "cert"));
    startServer(tlsSettings(dir.path()) + "[proxy]\nenabled = on\n");
    EXPECT_NE(server->log().find("INFO  écoute sur le port " + std::to_string(port) + " (TLS)\n"), std::string::npos);
    EXPECT_EQ(server->log().find("TLS désactivé"), std::string::npos);

    // The probe goes through the PROXY header and the TLS handshake, and accepts a self-signed certificate.
    testing::ProgramRun probe =
        testing::runProgram(PELMORA_SERVER_BINARY, {"--config", server->configPath(), "--healthcheck"}, dir.path());
    EXPECT_EQ(probe.out, "ok\n");
    EXPECT_EQ(probe.exitCode, 0);

    // Without the PROXY phase, a TLS client speaks first.
    ASSERT_EQ(server->stop(), 0);
    // The first client must outlive two reloads and a new certificate however slow the machine.
    server->writeConfig(testing::loopbackConfig(port, dir.path(), tlsSettings(dir.path()) + "[server]\nidle_timeout = 120\n"));
    ASSERT_TRUE(server->start());
    ProtocolClient client = tlsClient(port);
    ASSERT_TRUE(client.hello());

    // A broken certificate file on SIGHUP: one ERROR line, the old certificate keeps serving.
    std::filesystem::rename(dir.path() / "cert.pem", dir.path() / "good.pem");
    std::ofstream(dir.path() / "cert.pem") << "not a certificate\n";
    server->signal(SIGHUP);
    // Waiting for the ERROR line makes sure that the reload has been tried and has failed before
    // the next client connects, so its handshake really tests the certificate kept from before.
    ASSERT_TRUE(server->waitForLog("ERROR TLS : ", 10));
    ProtocolClient second = tlsClient(port);
    EXPECT_TRUE(second.hello());
    EXPECT_EQ(server->log().find("certificat TLS rechargé"), std::string::npos);

    // Writes a new key and certificate over the broken file, so that the next SIGHUP finds a
    // matching pair.
    ASSERT_TRUE(makeCertificate(dir.path(), "cert"));
    server->signal(SIGHUP);
    EXPECT_TRUE(server->waitForLog("INFO  certificat TLS rechargé\n", 10));
    ProtocolClient third = tlsClient(port);
    EXPECT_TRUE(third.hello());
    // Connections made before the reload live on.
    client.send(msg::Ping{5});
    EXPECT_TRUE(client.expect<msg::Pong>());

    // A plain client gets nothing and is closed once the handshake time-out passes.
    ProtocolClient plain = ProtocolClient::connect(port);
    plain.send(msg::Hello{});
    EXPECT_TRUE(plain.waitClosed(10));
    EXPECT_EQ(plain.queued(), 0u);
    // So does a plain probe.
    std::ofstream(dir.file("plain.ini")) << testing::loopbackConfig(port, dir.path());
    testing::ProgramRun mismatch =
        testing::runProgram(PELMORA_SERVER_BINARY, {"--config", dir.file("plain.ini"), "--healthcheck"}, dir.path());
    EXPECT_EQ(mismatch.out, "pas de réponse\n");
    EXPECT_EQ(server->stop(), 0);
}

TEST_F(RunningServer, TlsWithoutCertificateDoesNotStart) {
    ServerProcess broken(PELMORA_SERVER_BINARY, dir.path());
    // The settings name certificate files that this test never creates. ServerProcess is used
    // directly because startServer() would retry on other ports and then fail the test.
    broken.writeConfig(testing::loopbackConfig(testing::freeLoopbackPort(), dir.path(), tlsSettings(dir.path())));
    EXPECT_FALSE(broken.start());
    EXPECT_EQ(broken.waitExit(5), 1);
    EXPECT_NE(broken.log().find("ERROR TLS : "), std::string::npos) << broken.log();
}

// A plain protocol client whose socket is bound to `source` (another loopback address) before it
// connects to 127.0.0.1:port.
ProtocolClient clientFrom(const std::string& source, std::uint16_t port) {
    // The socket does not block, so connect() returns while the attempt is still under way, and
    // TcpConnection completes it within its 5-second limit.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
    auto stream = std::make_unique<net::PlainStream>(platform::TcpSocket(fd));
    return ProtocolClient(
        std::make_unique<net::TcpConnection>(std::move(stream), "relay", net::ConnectTimeout(5), net::kServerMaxFrame));
}

// HAProxy in front of the server: one front end that sends PROXY version 1 headers, one that sends
// version 2, both to the server's port; started and stopped by the test.
class BehindHaproxy : public RunningServer {
protected:
    void startRelay() {
        const char* candidates[] = {"/usr/sbin/haproxy", "/usr/bin/haproxy", "/usr/local/sbin/haproxy"};
        std::string binary;
        for (const char* candidate : candidates) {
            if (access(candidate, X_OK) == 0) binary = candidate;
        }
        ASSERT_FALSE(binary.empty()) << "haproxy is not installed (scripts/setup.sh installs it)";
        // The server has to be running before this is called, because its port is written into the
        // relay's configuration below.
        v1Port = testing::freeLoopbackPort();
        v2Port = testing::freeLoopbackPort();
        std::ofstream(dir.file("haproxy.cfg"))
            << "global\n  maxconn 200\n"
               "defaults\n  mode tcp\n  timeout connect 2s\n  timeout client 20s\n  timeout server 20s\n"
               "frontend v1\n  bind 127.0.0.1:" << v1Port << "\n  default_backend server_v1\n"
               "frontend v2\n  bind 127.0.0.1:" << v2Port << "\n  default_backend server_v2\n"
               "backend server_v1\n  server s1 127.0.0.1:" << port << " send-proxy\n"
               "backend server_v2\n  server s2 127.0.0.1:" << port << " send-proxy-v2\n";
        // -db keeps HAProxy in the foreground, so the pid returned here is the relay itself and
        // TearDown() can stop and reap it.
        relay = testing::spawn(binary, {"-f", dir.file("haproxy.cfg"), "-db"}, dir.file("haproxy.out"),
                               dir.file("haproxy.err"));
        // Ready once both front ends accept.
        const bool ready = net::testing::pumpUntil([&] {
            for (std::uint16_t p : {v1Port, v2Port}) {
                int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(p);
                inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
                const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                ::close(fd);
                if (!ok) return false;
            }
            return true;
        });
        ASSERT_TRUE(ready) << testing::readFile(dir.file("haproxy.err"));
    }
    void TearDown() override {
        // The check matters beyond skipping work: relay is -1 until a spawn has succeeded, and
        // kill() with -1 signals every process the user may signal.
        if (relay > 0) {
            kill(relay, SIGTERM);
            if (testing::waitChild(relay, 5) == -1) {
                kill(relay, SIGKILL);
                testing::waitChild(relay, 5);
            }
        }
    }

    std::uint16_t v1Port = 0;
    std::uint16_t v2Port = 0;
    pid_t relay = -1;
};

TEST_F(BehindHaproxy, TrustedRelayAnnouncesTheClientAddress) {
    // Per-IP limits key on the announced address: one connection per address.
    startServer("[proxy]\nenabled = on\ntrusted = 127.0.0.1/32\n[server]\nmax_connections_per_ip = 1\n");
    startRelay();
    ProtocolClient first = clientFrom("127.0.0.2", v1Port);
    ASSERT_TRUE(first.hello());
    // The same client address through the other front end: the relay's own address does not count.
    ProtocolClient again = clientFrom("127.0.0.2", v2Port);
    EXPECT_TRUE(again.waitClosed());
    EXPECT_EQ(again.queued(), 0u);
    EXPECT_TRUE(server->waitForLog("WARN  connexion refusée (limite atteinte) depuis 127.0.0.2\n", 10)) << server->log();
    // Other client addresses behind the same relay address are admitted: the key is the announced one.
    ProtocolClient otherV2 = clientFrom("127.0.0.3", v2Port);
    EXPECT_TRUE(otherV2.hello());
    ProtocolClient otherV1 = clientFrom("127.0.0.4", v1Port);
    EXPECT_TRUE(otherV1.hello());
    // Signing in works through the relay as directly.
    otherV1.send(msg::GuestLogin{"relayed"});
    EXPECT_TRUE(otherV1.expect<msg::SignedIn>());
}

TEST_F(BehindHaproxy, UntrustedRelayIsNotBelieved) {
    startServer("[proxy]\nenabled = on\ntrusted = 10.0.0.0/8\n");
    startRelay();
    // The relay at 127.0.0.1 is no trusted network: its header is not read as one, and the
    // connection fails on its first bytes.
    for (std::uint16_t front : {v1Port, v2Port}) {
        // Read as a frame length, the opening "PROX" of a version 1 header is 0x584F5250, about
        // 1.48 billion bytes. The client's own Hello comes after the header and is never answered.
        ProtocolClient relayed = clientFrom("127.0.0.2", front);
        relayed.send(msg::Hello{});
        EXPECT_TRUE(relayed.waitClosed());
        EXPECT_EQ(relayed.queued(), 0u);
    }
    // A direct client from the same address is served under its own address.
    ProtocolClient direct = ProtocolClient::connect(port);
    // With the PROXY protocol on, a peer outside the listed networks is not required to send a
    // header, so its first bytes are read as an ordinary frame.
    EXPECT_TRUE(direct.hello());
}

}  // namespace
}  // namespace pelmora::server
