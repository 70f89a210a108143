// The server object with in-memory connections and a server clock driven by the test: the drop of
// a hostless room after its delay, and result notices to every connection of an account.
#include <gtest/gtest.h>

#include "net/memory_transport.hpp"
#include "server/database_test_fixture.hpp"
#include "server/password.hpp"
#include "server/server.hpp"
#include "server/storage_stats.hpp"

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;
using net::srv::Message;

class ServerRooms : public ::testing::Test {
protected:
    struct Peer {
        std::unique_ptr<net::MemoryConnection> end;
        std::uint32_t id = 0;
        net::srv::Token token{};
    };

    void SetUp() override {
        ASSERT_TRUE(initCrypto());
        db = testing::openMigrated(dir.file("live.db"));
        ASSERT_TRUE(db);
        config.passwordProfile = PasswordMin;
        // The clock jumps by minutes here: no client may time out meanwhile.
        config.handshakeTimeout = 1e9;
        config.idleTimeout = 1e9;
        server = std::make_unique<Server>(config, *db, pool, [] { return std::int64_t{1000}; }, "test");
    }

    Peer connect() {
        auto [mine, theirs] = net::makeMemoryConnectionPair();
        std::unique_ptr<net::Connection> serverEnd = std::move(theirs);
        EXPECT_TRUE(server->addClient(serverEnd, "127.0.0.1", -1));
        Peer peer{std::move(mine), 0, {}};
        std::optional<msg::Welcome> welcome = request<msg::Welcome>(peer, msg::Hello{});
        EXPECT_TRUE(welcome);
        if (welcome) peer.id = welcome->clientId;
        return peer;
    }
    Peer guest(const std::string& name) {
        Peer peer = connect();
        std::optional<msg::SignedIn> signedIn = request<msg::SignedIn>(peer, msg::GuestLogin{name});
        EXPECT_TRUE(signedIn) << name;
        if (signedIn) peer.token = signedIn->token;
        return peer;
    }

    // A second tick of no time moves the replies of the first out of the server's end.
    void step(double dt = 0) {
        server->tick(dt);
        server->tick(0);
    }
    std::vector<Message> read(Peer& peer) {
        peer.end->update();
        std::vector<Message> messages;
        while (std::optional<std::vector<std::uint8_t>> frame = peer.end->receive()) {
            std::optional<Message> message = net::srv::decode(*frame);
            EXPECT_TRUE(message);
            if (message) messages.push_back(std::move(*message));
        }
        return messages;
    }
    // Sends, runs one tick of no time, and gives what came back.
    std::vector<Message> post(Peer& peer, const Message& message) {
        peer.end->send(net::srv::encode(message));
        peer.end->update();
        step();
        return read(peer);
    }
    // The same when exactly one reply of type T is expected.
    template <typename T>
    std::optional<T> request(Peer& peer, const Message& message) {
        std::vector<Message> replies = post(peer, message);
        if (replies.size() != 1 || !std::holds_alternative<T>(replies[0])) return std::nullopt;
        return std::get<T>(replies[0]);
    }

    testing::TempDir dir;
    std::unique_ptr<Db> db;
    WorkerPool pool{1};
    ServerConfig config;
    std::unique_ptr<Server> server;
};

TEST_F(ServerRooms, AHostlessRoomIsDroppedByTheFirstMaintenanceAfterTenMinutes) {
    Peer host = guest("Host");
    Peer other = guest("Other");
    ASSERT_EQ(request<msg::RoomCreated>(host, msg::CreateRoom{"HQST23", true, "", 1, 4}),
              (msg::RoomCreated{"HQST23"}));
    host.end->close();
    step(1);  // the server removes the host at clock 1
    const msg::CreateRoom takeOver{"HQST23", true, "", 1, 4};
    const msg::Error taken{11, std::uint8_t(net::ServerError::RoomTaken)};
    EXPECT_EQ(request<msg::Error>(other, takeOver), taken);

    step(599);  // clock 600: a maintenance finds it 599 s without a host
    EXPECT_EQ(request<msg::Error>(other, takeOver), taken);
    step(59);  // clock 659: no maintenance yet
    EXPECT_EQ(request<msg::Error>(other, takeOver), taken);
    step(2);  // clock 661: dropped
    EXPECT_EQ(request<msg::RoomCreated>(other, takeOver), (msg::RoomCreated{"HQST23"}));
}

TEST_F(ServerRooms, LogoutEndsHostingAndTheJoinsOfTheConnection) {
    Peer host = guest("Host");
    Peer player = guest("Player");
    ASSERT_TRUE(request<msg::RoomCreated>(host, msg::CreateRoom{"HQST23", true, "", 2, 4}));
    EXPECT_EQ(request<msg::RoomJoined>(player, msg::JoinRoom{"hqst-23"}), (msg::RoomJoined{"HQST23", host.id, "Host"}));
    const msg::Signal offer{host.id, false, 3, 0, "offer", "d"};
    const std::vector<Message> relayed{msg::Signal{player.id, false, 3, 0, "offer", "d"}};
    EXPECT_TRUE(post(player, offer).empty());
    EXPECT_EQ(read(host), relayed);

    // Signed out and in again on the same connection: the old join no longer links it to the host.
    EXPECT_EQ(request<msg::Ok>(player, msg::Logout{}), (msg::Ok{5}));
    ASSERT_TRUE(request<msg::SignedIn>(player, msg::GuestLogin{"Player"}));
    EXPECT_TRUE(post(player, offer).empty());
    EXPECT_TRUE(read(host).empty());
    ASSERT_TRUE(request<msg::RoomJoined>(player, msg::JoinRoom{"HQST23"}));
    EXPECT_TRUE(post(player, offer).empty());
    EXPECT_EQ(read(host), relayed);

    // The host signs out: its room is left without a host, neither listed nor joinable.
    EXPECT_EQ(request<msg::Ok>(host, msg::Logout{}), (msg::Ok{5}));
    EXPECT_EQ(request<msg::Error>(player, msg::JoinRoom{"HQST23"}),
              (msg::Error{14, std::uint8_t(net::ServerError::RoomNotFound)}));
    EXPECT_EQ(request<msg::RoomList>(player, msg::ListRooms{}), (msg::RoomList{}));
    EXPECT_EQ(request<msg::Error>(host, msg::ListRooms{}),
              (msg::Error{15, std::uint8_t(net::ServerError::NotAuthenticated)}));
    // A member of the room takes it over under the same code.
    EXPECT_EQ(request<msg::RoomCreated>(player, msg::CreateRoom{"HQST23", true, "", 2, 4}),
              (msg::RoomCreated{"HQST23"}));
}

TEST_F(ServerRooms, ResultNoticesReachEveryOpenConnectionOfTheAccount) {
    Peer ann = guest("Ann");
    Peer annAgain = connect();
    std::optional<msg::SignedIn> resumed = request<msg::SignedIn>(annAgain, msg::ResumeSession{ann.token});
    ASSERT_TRUE(resumed);
    Peer ben = guest("Ben");
    ASSERT_TRUE(request<msg::RoomCreated>(ann, msg::CreateRoom{"AAAAAA", false, "", 2, 2}));
    ASSERT_TRUE(request<msg::RoomJoined>(ben, msg::JoinRoom{"AAAAAA"}));

    msg::SubmitResult report;
    report.roomCode = "AAAAAA";
    report.fingerprint = 42;
    report.turns = 20;
    report.players = {{true, "Ann", 10, true, false, false}, {true, "Ben", 7, false, false, false}};
    EXPECT_EQ(request<msg::ResultRecorded>(ann, report), (msg::ResultRecorded{0, {}}));
    report.seat = 1;
    // Ben's report completes the game: the same tick that files it decides and records it.
    EXPECT_EQ(post(ben, report),
              (std::vector<Message>{msg::ResultRecorded{0, {}}, msg::ResultRecorded{1, {}}}));

    for (Peer* peer : {&ann, &annAgain}) {
        std::vector<Message> notices = read(*peer);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], Message(msg::ResultRecorded{1, {}}));  // guests are not rated
    }
    EXPECT_TRUE(storage::isGameRecorded(*db, "AAAAAA", 42));
}

}  // namespace
}  // namespace pelmora::server
