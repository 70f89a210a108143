// The network controller on a scripted server, in-memory game clients and loopback sockets: the code
// search on summed frame time, the online fallback and its token, the room join refused, hosting with
// its port and beacon, publication and the server's events, a promoted online keeper, the CA file of
// the data folder; and the network game session over the controller's client and host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ai/bot_factory.hpp"

#include "client/netplay/host_fixture.hpp"
#include "client/netplay/network_controller.hpp"
#include "client/netplay/network_controller_fixture.hpp"
#include "client/netplay/online_rooms.hpp"
#include "engine/snapshot.hpp"
#include "net/fake_server_fixture.hpp"
#include "net/memory_transport.hpp"
#include "net/room_code.hpp"
#include "net/tcp_listener.hpp"
#include "platform/services.hpp"
#include "pelmora_version.hpp"

namespace pelmora::client {
namespace {

namespace msg = protocol::msg;
namespace smsg = net::srv::msg;
using net::testing::FakeServer;
using net::testing::profileOf;
using testing::playHostSeat;

// The tests put this tag in the first field of a server Error to mark the request that the error
// answers: here a publication, below a join by code.
constexpr std::uint16_t kCreateRoomTag = 11;
constexpr std::uint16_t kJoinRoomTag = 14;

// Fills every byte with one value, so two different values give different tokens, and a value
// other than 0 cannot be mistaken for the empty SeatToken{} that the tests read as "no token
// offered".
SeatToken tokenOf(std::uint8_t value) {
    SeatToken token{};
    token.fill(value);
    return token;
}

// A UDP port of this test's own for the discovery traffic.
std::uint16_t freeUdpPort() {
    // Opening on port 0 lets the system choose a free port. The probe is closed when the function
    // returns, which frees the number for the browsers and controllers of the test.
    std::unique_ptr<net::LanBrowser> probe = net::LanBrowser::open(0);
    return probe ? probe->socket.port : 0;
}

// The host end of an in-memory game client, as in the game client's own tests.
struct MemoryHost {
    // The connector reads accepting at each call, so a test can cut a client off after it has been
    // started. It keeps a pointer to this MemoryHost and must not be called once that is gone.
    GameClient::Connector connector() {
        return [this]() -> std::unique_ptr<net::Connection> {
            // A null connection stands for a host that cannot be reached. Tests clear accepting
            // before they close the current end, or the client could simply connect again.
            if (!accepting) return nullptr;
            auto [client, host] = net::makeMemoryConnectionPair("host", "client");
            // Each successful connect appends a host end, so after a reconnect the newest one is
            // at the back, and that is the one send() uses.
            ends.push_back(std::move(host));
            return std::move(client);
        };
    }
    // Needs a client that has already called the connector, since ends is empty until then. The
    // host end is updated here because nothing else in the fixture drives it.
    void send(const protocol::Message& message) {
        ends.back()->send(protocol::encodeGameMessage(message));
        ends.back()->update();
    }
    bool accepting = true;
    std::vector<std::unique_ptr<net::MemoryConnection>> ends;
};

// Builds a lobby whose four seats each show a different case: a connected human, an open seat, a
// bot, and a human who is away. backupSeat names the keeper; a client welcomed on that same seat
// is the one that can take the room over.
msg::LobbyState lobbyOf(bool started, std::uint8_t backupSeat = 255, std::uint8_t departure = 0) {
    msg::LobbyState lobby;
    lobby.roomCode = "K7M2QX";
    lobby.settings.config.players = 3;
    lobby.settings.hostDeparture = departure;
    LobbySeat human;
    human.kind = LobbySeat::kHuman;
    human.name = "Ann";
    human.connected = true;
    LobbySeat open;
    LobbySeat bot;
    bot.kind = LobbySeat::kBot;
    bot.name = "Bot 3";
    bot.botLevel = 2;
    // Copied from the human seat, so its kind stays kHuman although a bot plays it. The session
    // must therefore look at botControlled as well as at the kind to answer isBotSeat.
    LobbySeat away = human;
    away.name = "Ben";
    away.connected = false;
    away.botControlled = true;
    // The order gives the seat numbers that the session test checks by index: 0 Ann, 1 open, 2 the
    // bot, 3 Ben.
    lobby.seats = {human, open, bot, away};
    lobby.started = started;
    lobby.backupSeat = backupSeat;
    return lobby;
}

// Joins a controller to a scripted server and to an in-memory host. A test picks how far the link
// goes, with connect() for a link not signed in or signIn() for the whole exchange, and may hand
// over a ready game client with adoptWelcomedClient(). Nothing moves until the controller is
// updated, and an update of 0 delivers messages without advancing any timer.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A discovery port of its own keeps beacons of other tests out of this one, and a game
        // port of 0 lets the system pick the listening port, so tests do not compete for a fixed
        // one.
        controller.lanPort = freeUdpPort();
        inside(controller).gamePort = 0;
        // Beacons go to loopback only, so that a browser on this machine hears them and the local
        // network does not.
        controller.beaconDestinations = [] { return std::vector<std::string>{"127.0.0.1"}; };
    }
    void connect() {
        // The link is shared with the controller, so a test can read its state and clock while the
        // controller drives it.
        link = std::make_shared<net::ServerClient>(server.config());
        inside(controller).adoptServer(link);
        controller.update(0);
    }
    // Walks the link through the sign-in: the Hello is taken off the server's list, then Welcome
    // and SignedIn are sent, each followed by an update so that the client handles one before the
    // next arrives. A link made earlier by connect() is reused, which lets a test host a room
    // first and sign in afterwards.
    void signIn() {
        if (!link) connect();
        server.messages();  // the Hello
        smsg::Welcome welcome;
        welcome.serverVersion = "test";
        welcome.clientId = 5;
        server.send(welcome);
        controller.update(0);
        server.send(smsg::SignedIn{profileOf("ann"), net::testing::tokenOf(1)});
        controller.update(0);
        ASSERT_EQ(link->state, net::ServerClient::kSignedIn);
    }
    template <class T>
    std::vector<T> sentOf() {
        // Two updates of 0 let requests that are still queued reach the server without moving a
        // retry or search timer. take() then removes what it returns, so a second call reports
        // only newer messages; some tests call this just to discard the earlier ones.
        controller.update(0);
        controller.update(0);
        return server.take<T>();
    }
    // A client in-memory, welcomed on seat 0 of a started room (keeper when `keeper`).
    void adoptWelcomedClient(bool keeper, std::uint8_t departure = 1) {
        // Starts from the controller's own default options and replaces the connector, so the
        // client behaves as in a real join but talks to the in-memory host.
        GameClient::Options options = NetworkControllerTestAccess::defaultClientOptions("Ann", "K7M2QX");
        options.connector = memory.connector();
        options.hostOptions.botDelay = 0;
        inside(controller).adoptClient(GameClient::start(std::move(options)));
        // The Welcome below gives seat 0. With backupSeat 0 this client is the keeper; with 2 the
        // keeper is somebody else.
        memory.send(lobbyOf(true, keeper ? 0 : 2, departure));
        memory.send(msg::Welcome{0, tokenOf(0x42)});
        // Only the keeper is sent the resume data. It is what fills the client's backup, from
        // which a new host can be made when the old one disappears.
        if (keeper) {
            engine::GameConfig config;
            config.players = 3;
            memory.send(testing::resumeOfHumans(config, 21));
        }
        // One update is enough for all the messages queued above.
        controller.update(0);
    }

    // Declared first and so destroyed last: the link and the controller, which talk to this
    // server, are gone before it is.
    FakeServer server;
    std::shared_ptr<net::ServerClient> link;
    NetworkController controller;
    MemoryHost memory;
};

TEST_F(ControllerTest, ACodeSearchWithoutSignInEndsNotFoundAfterFiveSeconds) {
    controller.joinByCode("Ann", "abc-234", "");
    EXPECT_EQ(controller.status, NetworkController::Status::Searching);
    EXPECT_EQ(inside(controller).pendingCode, "ABC234");
    // 20 frames of 0.25 s are exactly 5.0 s, since 0.25 has no rounding error as a float. The
    // limit is strict, so the search still runs here and ends with the 21st frame, at 5.25 s.
    for (int frame = 0; frame < 20; ++frame) controller.update(0.25f);
    EXPECT_EQ(controller.status, NetworkController::Status::Searching) << "5.0 s is not more than 5 s";
    controller.update(0.25f);
    EXPECT_EQ(controller.status, NetworkController::Status::NotFound);
    EXPECT_FALSE(controller.gameClient());
}

TEST_F(ControllerTest, SignedInTheCodeSearchGoesOnlineAfterOneAndAHalfSeconds) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    signIn();
    server.messages();
    controller.joinByCode("Ann", "ABC234", "");
    // 6 frames make exactly 1.5 s, which is not yet past the limit. The seventh, at 1.75 s,
    // switches the search to the server.
    for (int frame = 0; frame < 6; ++frame) controller.update(0.25f);
    EXPECT_EQ(controller.status, NetworkController::Status::Searching);
    controller.update(0.25f);
    EXPECT_EQ(controller.status, NetworkController::Status::Connecting);
    EXPECT_TRUE(controller.online);
    EXPECT_TRUE(inside(controller).onlineTried);
    EXPECT_EQ(controller.hostAddress, onlineAddressMarker);
    ASSERT_TRUE(controller.gameClient());
    const std::vector<smsg::JoinRoom> joins = sentOf<smsg::JoinRoom>();
    ASSERT_FALSE(joins.empty());
    EXPECT_EQ(joins[0].code, "ABC234");
    // 16 more frames bring the total to 5.75 s, past the 5 s at which a plain search gives up.
    // This shows that the search timer no longer counts once the join has gone online.
    for (int frame = 0; frame < 16; ++frame) controller.update(0.25f);
    EXPECT_EQ(controller.status, NetworkController::Status::Connecting) << "the timer never ends an online attempt";
}

TEST_F(ControllerTest, ARoomTheServerDoesNotKnowEndsTheOnlineJoinNotFound) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    signIn();
    ASSERT_TRUE(controller.joinOnline("Ann", "abc234"));
    EXPECT_EQ(controller.status, NetworkController::Status::Connecting);
    // Lets the join request go out before the refusal is sent, as a real server would answer only
    // after it.
    sentOf<smsg::JoinRoom>();
    // The tag ties the refusal to the join. The controller then drops the game client, clears
    // online and reports NotFound rather than Failed.
    server.send(smsg::Error{kJoinRoomTag, std::uint8_t(net::ServerError::RoomNotFound)});
    controller.update(0);
    controller.update(0);
    EXPECT_EQ(controller.status, NetworkController::Status::NotFound);
    EXPECT_FALSE(controller.gameClient());
    EXPECT_FALSE(controller.online);
}

// A build without the WebRTC backend keeps the server link for accounts but has no online rooms: a
// hosted game is never published, a join by the server fails at once, and a code search that finds
// nothing on the LAN ends not found instead of going online.
TEST_F(ControllerTest, WithoutOnlineRoomsAHostedGameStaysOnTheLanAndServerJoinsFail) {
    // The skip is the reverse of the other online tests: this one runs only where
    // onlineRoomsAvailable() is false.
    if (onlineRoomsAvailable()) GTEST_SKIP() << "this build has online rooms";
    signIn();
    server.messages();
    RoomSettings settings;
    settings.config.players = 3;
    ASSERT_TRUE(controller.host("Ann", settings, false));
    // One second of frames while signed in, the state in which a build with online rooms would
    // have published the room.
    for (int frame = 0; frame < 4; ++frame) controller.update(0.25f);
    EXPECT_FALSE(controller.published);
    EXPECT_TRUE(sentOf<smsg::CreateRoom>().empty());
    EXPECT_NE(inside(controller).listenPort, 0) << "the LAN room is open";

    EXPECT_FALSE(controller.joinOnline("Ann", "ABC234"));
    EXPECT_EQ(controller.status, NetworkController::Status::Failed);
    EXPECT_FALSE(controller.online);

    controller.joinByCode("Ann", "ABC234", "");
    // 21 frames are 5.25 s. That passes the 1.5 s mark, where a signed-in search would otherwise
    // go online, and then the 5 s limit that ends it.
    for (int frame = 0; frame < 21; ++frame) controller.update(0.25f);
    EXPECT_EQ(controller.status, NetworkController::Status::NotFound);
    EXPECT_FALSE(controller.online);
    EXPECT_FALSE(controller.gameClient());
    EXPECT_TRUE(sentOf<smsg::JoinRoom>().empty());
}

TEST_F(ControllerTest, JoinsThatCannotBeMadeFailAndLeaveTheGameAsItWas) {
    // Each call fails for one reason: here a code that is too short, then an invalid code on the
    // online path, then no server link, and last an address that does not resolve. In each case
    // join returns false at once and sets Failed, without a Connecting state in between.
    EXPECT_FALSE(controller.join("Ann", "127.0.0.1:4244", "ABC1"));
    EXPECT_EQ(controller.status, NetworkController::Status::Failed);
    EXPECT_FALSE(controller.join("Ann", "@online", "not a code"));
    EXPECT_EQ(controller.status, NetworkController::Status::Failed);
    EXPECT_FALSE(controller.joinOnline("Ann", "ABC234")) << "no server link";
    EXPECT_EQ(controller.status, NetworkController::Status::Failed);
    EXPECT_FALSE(controller.join("Ann", "[::1]:4244", "ABC234"));
    EXPECT_EQ(controller.status, NetworkController::Status::Failed);
    // An address that does not resolve falls back to the search.
    controller.joinByCode("Ann", "ABC234", "[::1]:4244");
    EXPECT_EQ(controller.status, NetworkController::Status::Searching);
}

TEST_F(ControllerTest, ADirectJoinGoesToTheAddress) {
    // A listener of the test's own, so that nothing reaches a game another test hosts.
    std::unique_ptr<net::TcpListenerTransport> listener = net::TcpListenerTransport::open(0, true);
    ASSERT_TRUE(listener);
    const std::string address = "127.0.0.1:" + std::to_string(listener->port());
    // The code is normalized on the way in, so "abc-234" is stored as "ABC234", while the address
    // is kept as typed.
    ASSERT_TRUE(controller.join("Ann", address, "abc-234"));
    EXPECT_EQ(controller.status, NetworkController::Status::Connecting);
    EXPECT_EQ(controller.hostAddress, address);
    EXPECT_EQ(inside(controller).joinCode, "ABC234");
    ASSERT_TRUE(controller.gameClient());
    EXPECT_NE(inside(controller).listenPort, 0) << "the stand-by listener is open";
    // The client is told the port of the stand-by listener, so both numbers must agree; a
    // different port would point at a listener that does not exist.
    EXPECT_EQ(controller.gameClient()->listenPort, inside(controller).listenPort);
    EXPECT_EQ(controller.roomCode(), nullptr) << "no seat yet";
    EXPECT_EQ(controller.inviteLink(), "");
    // Stopping closes the listener and drops the client, but the address, code and name of the
    // last join stay readable, as the checks below show.
    controller.stop();
    EXPECT_EQ(inside(controller).listenPort, 0);
    EXPECT_FALSE(controller.gameClient());
    EXPECT_EQ(controller.hostAddress, address) << "stop keeps the host address";
    EXPECT_EQ(inside(controller).joinCode, "ABC234");
    EXPECT_EQ(inside(controller).playerName, "Ann");
    EXPECT_EQ(controller.status, NetworkController::Status::Idle);
}

// A stored token is offered when the code matches rejoinCode and the path is the one in
// rejoinHost, port included, or when resumeSeat says that the player chose to resume. In every
// other case the result is an empty token, so a seat's secret does not reach a host that did not
// issue it.
TEST_F(ControllerTest, SeatTokensGoBackOnlyAlongThePathThatIssuedThem) {
    const SeatToken stored = tokenOf(0x77);
    controller.rejoinCode = "ABC234";
    controller.rejoinToken = stored;
    struct Case {
        // issuer is written to rejoinHost, path is where the new join goes, resume becomes
        // resumeSeat, and offered is the expected answer.
        std::string issuer;
        std::string code;
        std::string path;
        bool resume;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"192.168.1.20:4244", "ABC234", "192.168.1.20:4244", false, true},
        {"192.168.1.20:4244", "ABC234", "192.168.1.20:4245", false, false},  // a second host on that machine
        {"192.168.1.20:4245", "ABC234", "192.168.1.20:4244", false, false},
        {"192.168.1.20", "ABC234", "192.168.1.20:4244", false, true},        // no port stored: the default
        {"192.168.1.20", "ABC234", "192.168.1.20:4245", false, false},
        {"192.168.1.20:4244", "ABC234", "192.168.1.21:4244", false, false},  // another host, a beacon or typed
        {"192.168.1.20:4244", "XYZ789", "192.168.1.20:4244", false, false},  // another room
        {"192.168.1.20:4244", "ABC234", "@online", false, false},            // a LAN seat through the server
        {"@online", "ABC234", "@online", false, true},
        {"@online", "ABC234", "192.168.1.20:4244", false, false},
        {"192.168.1.20:4244", "ABC234", "10.0.0.1:4244", true, true},        // resumed explicitly
        {"", "ABC234", "10.0.0.1:4244", false, false},
        {"192.168.1.20:x", "ABC234", "192.168.1.20:4244", false, false},     // a damaged stored address
    };
    for (const Case& c : cases) {
        controller.rejoinHost = c.issuer;
        controller.resumeSeat = c.resume;
        EXPECT_EQ(inside(controller).tokenFor(c.code, c.path), c.offered ? stored : SeatToken{})
            << c.issuer << " " << c.code << " " << c.path;
    }
    // Keeps the explicit resume out of the joins below, whose result must depend on the address
    // alone.
    controller.resumeSeat = false;
    std::unique_ptr<net::TcpListenerTransport> listener = net::TcpListenerTransport::open(0, true);
    ASSERT_TRUE(listener);
    // The rows below use the port of a real listener. Their "second host" takes the next port
    // number, or 65534 when the listener has 65535, because adding 1 there would leave the range
    // of ports.
    const std::string port = std::to_string(listener->port());
    // What a join hands its game client: the listener's own address and port, resolved from a name too.
    const struct {
        std::string issuer;
        std::string joined;
        bool offered;
    } joins[] = {
        {"127.0.0.1:" + port, "127.0.0.1:" + port, true},
        {"127.0.0.1:" + port, "localhost:" + port, true},
        {"127.0.0.1:" + std::to_string(listener->port() == 65535 ? 65534 : listener->port() + 1),
         "127.0.0.1:" + port, false},  // a second host on this machine
        {"127.0.0.2:" + port, "127.0.0.1:" + port, false},
    };
    for (const auto& j : joins) {
        controller.rejoinHost = j.issuer;
        ASSERT_TRUE(controller.join("Ann", j.joined, "ABC234"));
        // Read straight after the join, with no update in between: the token is fixed when the
        // client is made.
        EXPECT_EQ(controller.gameClient()->token, j.offered ? stored : SeatToken{}) << j.issuer << " " << j.joined;
    }
}

TEST_F(ControllerTest, ALanJoinNeverWelcomedSwitchesOnceToTheServerWithoutTheStoredToken) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    signIn();
    controller.rejoinCode = "K7M2QX";
    // The stored seat is an online one with the same code, so by path alone the token would be
    // offered when the join moves to the server. The fallback has to withhold it all the same.
    controller.rejoinHost = "@online";
    controller.rejoinToken = tokenOf(0x31);
    // The connector returns null from the first attempt, so the client is never welcomed, which is
    // the condition for the fallback.
    memory.accepting = false;
    GameClient::Options options = NetworkControllerTestAccess::defaultClientOptions("Ann", "K7M2QX");
    options.connector = memory.connector();
    inside(controller).adoptClient(GameClient::start(std::move(options)));
    // adoptClient does not go through join(), which would have stored the code and name. The
    // fallback needs both to ask the server for the same room.
    inside(controller).joinCode = "K7M2QX";
    inside(controller).playerName = "Ann";
    // Bounds the wait to 200 frames of 0.1 s, that is 20 s of game time, so a missing fallback
    // fails the test instead of hanging it.
    int frames = 0;
    while (!controller.online && frames++ < 200) controller.update(0.1f);
    ASSERT_TRUE(controller.online);
    EXPECT_TRUE(inside(controller).onlineTried);
    EXPECT_EQ(controller.hostAddress, onlineAddressMarker);
    ASSERT_TRUE(controller.gameClient());
    EXPECT_EQ(controller.gameClient()->token, SeatToken{}) << "a fallback the player did not choose";
    EXPECT_EQ(controller.gameClient()->roomCode, "K7M2QX");
}

TEST_F(ControllerTest, TheBackupConnectorTakesDottedAddressesOnly) {
    EXPECT_FALSE(tcpEndpointConnector("17:1")) << "an online keeper's peer id is no address";
    // A host name is turned down even when it would resolve: the connector accepts only an address
    // written out in numbers, together with a port.
    EXPECT_FALSE(tcpEndpointConnector("localhost:4244"));
    EXPECT_FALSE(tcpEndpointConnector(""));
    std::unique_ptr<net::TcpListenerTransport> listener = net::TcpListenerTransport::open(0, true);
    ASSERT_TRUE(listener);
    EXPECT_TRUE(tcpEndpointConnector("127.0.0.1:" + std::to_string(listener->port())));
}

TEST_F(ControllerTest, HostingTakesTheGamePortOrAnotherAndAnnouncesIt) {
    // Holds a port for the first half of the test, so that hosting on that same number must move
    // to another one instead of failing.
    std::unique_ptr<net::TcpListenerTransport> taken = net::TcpListenerTransport::open(0, false);
    ASSERT_TRUE(taken);
    inside(controller).gamePort = taken->port();
    // Opened before the room is hosted, because a beacon sent while nobody listens is lost.
    std::unique_ptr<net::LanBrowser> browser = net::LanBrowser::open(controller.lanPort);
    ASSERT_TRUE(browser);
    RoomSettings settings;
    settings.config.players = 3;
    ASSERT_TRUE(controller.host("Ann", settings, true));
    EXPECT_NE(inside(controller).listenPort, 0);
    EXPECT_NE(inside(controller).listenPort, taken->port());
    ASSERT_TRUE(controller.gameHost());
    ASSERT_NE(controller.roomCode(), nullptr);
    const std::string code = controller.roomCode();
    EXPECT_TRUE(net::normalizeRoomCode(code));
    controller.update(0.01f);
    std::optional<net::LanGame> game;
    // Only the browser is updated here, so the beacon sent by the single controller update above
    // has to be enough to find the room.
    for (int i = 0; i < 200 && !game; ++i) {
        browser->update(0.01f);
        game = browser->find(code);
    }
    ASSERT_TRUE(game);
    EXPECT_EQ(game->port, inside(controller).listenPort);
    EXPECT_EQ(game->hostName, "Ann");
    EXPECT_EQ(game->seats, 3);
    EXPECT_EQ(game->players, 1);
    // Searches for the prefix instead of comparing the whole link, because the link of an
    // unpublished room also carries a LAN address.
    EXPECT_NE(controller.inviteLink().find("tarvo://join/" + code), std::string::npos);

    // The game port free: it is the one taken.
    const std::uint16_t freePort = taken->port();
    // The listener must be closed before the second controller hosts, or the port would still be
    // taken and the fallback would run again.
    taken.reset();
    NetworkController other;
    inside(other).gamePort = freePort;
    // Both hosts announce on the same discovery port, which works because hosting sends beacons
    // and does not need the port for itself.
    other.lanPort = controller.lanPort;
    other.beaconDestinations = controller.beaconDestinations;
    ASSERT_TRUE(other.host("Ben", settings, true));
    EXPECT_EQ(inside(other).listenPort, freePort);
}

TEST_F(ControllerTest, AHostedRoomIsPublishedOnceTheLinkSignsIn) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    // The link exists but is not signed in, so hosting must succeed on the LAN and leave the
    // publication pending.
    connect();
    RoomSettings settings;
    settings.config.players = 3;
    ASSERT_TRUE(controller.host("Ann", settings, false));
    EXPECT_FALSE(controller.published);
    EXPECT_TRUE(sentOf<smsg::CreateRoom>().empty());
    // No new call to host is made: the controller publishes the waiting room during the updates of
    // the sign-in.
    signIn();
    EXPECT_TRUE(controller.published);
    const std::vector<smsg::CreateRoom> created = sentOf<smsg::CreateRoom>();
    ASSERT_EQ(created.size(), 1u);
    // The fields are the code, the listed flag, the host's name, one player present and three
    // seats.
    EXPECT_EQ(created[0], (smsg::CreateRoom{controller.roomCode(), false, "Ann", 1, 3}));
    EXPECT_EQ(controller.inviteLink(), "tarvo://join/" + std::string(controller.roomCode())) << "no LAN address once published";

    // The code is someone else's: the error shows and the server link asks again 5 s later.
    server.send(smsg::Error{kCreateRoomTag, std::uint8_t(net::ServerError::RoomTaken)});
    controller.update(0);
    ASSERT_TRUE(controller.lastError);
    // 13 is the numeric value of RoomTaken, as the controller keeps the raw code next to the
    // request's tag.
    EXPECT_EQ(*controller.lastError, (NetworkController::ServerErrorNote{kCreateRoomTag, 13}));
    // 21 frames are 5.25 s, just past the 5 s wait. The earlier CreateRoom has already been taken
    // from the server's list, so the single one counted below is the retry.
    for (int i = 0; i < 21; ++i) controller.update(0.25f);
    EXPECT_EQ(sentOf<smsg::CreateRoom>().size(), 1u);

    // The room was published with the flag false, so this changes nothing. Setting it to true
    // sends CreateRoom again, which is how a change of the flag reaches the server.
    controller.setRoomListed(false);
    EXPECT_TRUE(sentOf<smsg::CreateRoom>().empty()) << "the same flag sends nothing";
    controller.setRoomListed(true);
    EXPECT_EQ(sentOf<smsg::CreateRoom>().size(), 1u);
    controller.stop();
    // The link outlives the room, so the updates in sentOf can still carry the CloseRoom that
    // stop() queued.
    EXPECT_EQ(sentOf<smsg::CloseRoom>().size(), 1u);
    EXPECT_FALSE(controller.published);
}

TEST_F(ControllerTest, ServerEventsFillTheCopies) {
    signIn();
    server.send(smsg::Error{3, 7});
    server.send(smsg::Error{4, 9});
    server.send(smsg::Ok{12});
    server.send(smsg::ResultRecorded{0, {"a"}});
    server.send(smsg::ResultRecorded{2, {"b"}});
    // All five events are handled in one update. The later error replaces the first one, and a
    // ResultRecorded whose first field is 0 or 2 is ignored together with its achievements; only 1
    // counts as recorded.
    controller.update(0);
    ASSERT_TRUE(controller.lastError);
    EXPECT_EQ(*controller.lastError, (NetworkController::ServerErrorNote{4, 9}));
    EXPECT_EQ(controller.lastOk, 12);
    EXPECT_FALSE(controller.resultRecorded);
    EXPECT_TRUE(controller.newAchievements.empty());
    server.send(smsg::ResultRecorded{1, {"first_game", "first_win"}});
    controller.update(0);
    EXPECT_TRUE(controller.resultRecorded);
    EXPECT_EQ(controller.newAchievements, (std::vector<std::string>{"first_game", "first_win"}));
    // Dropping the link also clears what it had reported, so an old error or achievement is not
    // shown against the next connection.
    inside(controller).disconnectServer();
    EXPECT_FALSE(controller.serverClient());
    EXPECT_FALSE(controller.lastError);
    EXPECT_TRUE(controller.newAchievements.empty());
}

TEST_F(ControllerTest, APromotedOnlineKeeperListensOnTcpAndPublishesTheRoom) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    signIn();
    adoptWelcomedClient(true);
    // Set by hand because an adopted client does not tell the controller which path it came by.
    // With it set, the promotion is the online one.
    controller.online = true;
    inside(controller).playerName = "Ann";
    ASSERT_TRUE(controller.gameClient());
    ASSERT_TRUE(controller.gameClient()->backup);
    std::unique_ptr<net::LanBrowser> browser = net::LanBrowser::open(controller.lanPort);
    ASSERT_TRUE(browser);
    server.messages();
    // Refuse first, then close: the client must find no way back before it gives up on the host
    // and turns its backup into one.
    memory.accepting = false;
    memory.ends.back()->close();
    for (int i = 0; i < 200 && !controller.gameHost(); ++i) controller.update(0.1f);
    ASSERT_TRUE(controller.gameHost());
    // The promotion replaces the client with a host inside the controller, so a pointer to the
    // client taken earlier is no longer valid.
    EXPECT_FALSE(controller.gameClient());
    EXPECT_TRUE(controller.published);
    EXPECT_NE(inside(controller).listenPort, 0) << "reachable on the LAN like every hosted room";
    const std::vector<smsg::CreateRoom> created = sentOf<smsg::CreateRoom>();
    ASSERT_EQ(created.size(), 1u);
    // The new host keeps the code from the lobby, so players who hold the old code or link still
    // find the room.
    EXPECT_EQ(created[0].code, "K7M2QX");
    std::optional<net::LanGame> game;
    // The controller is updated as well, so that it goes on sending beacons while the browser
    // listens.
    for (int i = 0; i < 200 && !game; ++i) {
        controller.update(0.01f);
        browser->update(0.01f);
        game = browser->find("K7M2QX");
    }
    ASSERT_TRUE(game);
    EXPECT_EQ(game->port, inside(controller).listenPort);
}

TEST_F(ControllerTest, TheDataFolderCaFileIsAddedWhenItExists) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-ca-XXXXXX").string();
#ifdef _WIN32
    // _mktemp_s only fills in an unused name, so the folder has to be created separately; mkdtemp
    // in the other branch does both.
    ASSERT_EQ(_mktemp_s(pattern.data(), pattern.size() + 1), 0);
    ASSERT_TRUE(std::filesystem::create_directory(pattern));
#else
    ASSERT_TRUE(mkdtemp(pattern.data()));
#endif
    const std::filesystem::path folder = pattern;
    platform::setDataDirOverride(folder.string());
    ServerSettings settings;
    settings.host = "127.0.0.1";
    // No server is needed: the test only reads the configuration of the link and never updates it.
    settings.port = 1;
    settings.caFile = "named.pem";
    // The folder has no CA file yet, so only the file named in the settings is in the list.
    controller.connectServer(settings, net::srv::Token{});
    EXPECT_EQ(controller.serverClient()->config.tlsOptions.caFiles, (std::vector<std::string>{"named.pem"}));
    std::ofstream(folder / "server-ca.pem") << "-----BEGIN CERTIFICATE-----\n";
    // The file is looked for each time a link is made, so a new connectServer is needed to pick it
    // up. The named file stays first and the one from the data folder follows.
    controller.connectServer(settings, net::srv::Token{});
    EXPECT_EQ(controller.serverClient()->config.tlsOptions.caFiles,
              (std::vector<std::string>{"named.pem", (folder / "server-ca.pem").string()}));
    EXPECT_EQ(controller.serverClient()->config.clientVersion, PELMORA_VERSION);
    inside(controller).disconnectServer();
    // The override would otherwise outlast this test and leave later ones pointing at the folder
    // removed below.
    platform::setDataDirOverride("");
    std::filesystem::remove_all(folder);
}

TEST_F(ControllerTest, AFinishedGameIsReportedOncePerGame) {
    signIn();
    controller.botDelay = 0;
    RoomSettings settings;
    settings.config.players = 3;
    std::unique_ptr<ai::Bot> bot = ai::makeBot(0, 4);
    int reports = 0;
    // The second round hosts again on the same controller, which shows that the mark for a
    // submitted result is cleared for a new game.
    for (int game = 0; game < 2; ++game) {
        ASSERT_TRUE(controller.host("Ann", settings, true));
        // Valid only for this round, since the next call to host replaces the object; that is why
        // it is fetched inside the loop.
        GameHost& host = *controller.gameHost();
        host.setSeatKind(1, kSeatBot);
        host.setSeatKind(2, kSeatBot);
        // Fixed seeds, 100 and 101, make the two games repeatable and different from each other.
        ASSERT_TRUE(host.start(100 + static_cast<std::uint64_t>(game)));
        // The frame limit turns a game that never ends into a failure at the check below instead
        // of an endless loop.
        for (int frame = 0; frame < 200000 && host.hostView().phase != engine::Phase::GameOver; ++frame) {
            controller.update(0.01f);
            playHostSeat(host, *bot);
            // Reports are also counted while the game runs, so one sent too early would push the
            // total over the expected number.
            if (frame % 64 == 0) reports += static_cast<int>(server.take<smsg::SubmitResult>().size());
        }
        ASSERT_EQ(host.hostView().phase, engine::Phase::GameOver);
        // Further frames after the end give a repeated report the chance to appear. The count runs
        // over both games: 1 after the first, 2 after the second.
        for (int frame = 0; frame < 20; ++frame) controller.update(0.01f);
        reports += static_cast<int>(sentOf<smsg::SubmitResult>().size());
        EXPECT_EQ(reports, game + 1) << "one report per game";
        EXPECT_TRUE(inside(controller).resultSubmitted);
        // Submitting and being recorded are separate: the scripted server never answers with
        // ResultRecorded, so this flag stays false.
        EXPECT_FALSE(controller.resultRecorded);
    }
}

TEST_F(ControllerTest, ABeaconFoundInTheFirstFrameStartsTheJoinAndNothingElseInThatFrame) {
    // A second controller plays the host. It shares the discovery port and the loopback
    // destination, so its beacon reaches the search of the first.
    NetworkController hosting;
    inside(hosting).gamePort = 0;
    hosting.lanPort = controller.lanPort;
    hosting.beaconDestinations = controller.beaconDestinations;
    RoomSettings settings;
    settings.config.players = 3;
    ASSERT_TRUE(hosting.host("Bob", settings, true));
    const std::string code = hosting.roomCode();
    // The link is there only so that its clock can show whether the controller drove it in a given
    // frame.
    connect();
    controller.rejoinCode = code;
    controller.rejoinHost = "10.9.9.9:4244";  // the seat was another host's
    controller.rejoinToken = tokenOf(0x12);
    // The search has to be listening before the first beacon is sent, hence this order.
    controller.joinByCode("Ann", code, "");
    hosting.update(0.01f);  // the first beacon
    double linkClock = link->clock;
    for (int i = 0; i < 500 && controller.status == NetworkController::Status::Searching; ++i) {
        // Read before every update, so when the loop ends it holds the link's clock from just
        // before the frame that found the beacon.
        linkClock = link->clock;
        // At most 500 steps of 1 ms make 0.5 s of search time, well below the 1.5 s and 5 s
        // limits, so only the beacon can end the search. The real sleep gives the packet time to
        // arrive.
        controller.update(0.001f);
        if (controller.status == NetworkController::Status::Searching) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(controller.status, NetworkController::Status::Connecting);
    ASSERT_TRUE(controller.gameClient());
    EXPECT_EQ(link->clock, linkClock) << "the server link was not driven in the frame of the find";
    EXPECT_EQ(controller.gameClient()->clock, 0.0) << "the client step did not run in the frame of the find";
    EXPECT_EQ(controller.hostAddress, "127.0.0.1:" + std::to_string(inside(hosting).listenPort));
    EXPECT_EQ(controller.gameClient()->token, SeatToken{}) << "a beacon is no proof of the issuing host";
    // The join goes through: the player gets a seat of the hosted room.
    for (int i = 0; i < 2000 && controller.gameClient()->seat == 255; ++i) {
        controller.update(0.01f);
        // Both sides have to be updated in turn, as the welcome needs messages in each direction.
        // The loop stops once the seat is no longer 255, the value before a welcome.
        hosting.update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The hosting player sits on seat 0, so the first guest gets seat 1.
    EXPECT_EQ(controller.gameClient()->seat, 1);
    ASSERT_NE(controller.roomCode(), nullptr);
    EXPECT_EQ(std::string(controller.roomCode()), code);
}

TEST_F(ControllerTest, APromotedLanKeeperIsPublishedOnlyOnceSignedIn) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    // A link that is not signed in: the promotion must open the room for the LAN and leave the
    // publication waiting.
    connect();
    adoptWelcomedClient(true);
    memory.accepting = false;
    memory.ends.back()->close();
    for (int i = 0; i < 200 && !controller.gameHost(); ++i) controller.update(0.1f);
    ASSERT_TRUE(controller.gameHost());
    EXPECT_FALSE(controller.published);
    // Taken directly, without the updates of sentOf, because the frames of the promotion have
    // already driven the link.
    EXPECT_TRUE(server.take<smsg::CreateRoom>().empty());
    signIn();
    EXPECT_TRUE(controller.published);
    const std::vector<smsg::CreateRoom> created = sentOf<smsg::CreateRoom>();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].code, "K7M2QX");
}

TEST_F(ControllerTest, ANewServerLinkPublishesTheRoomAgainWithoutClosingItOnTheOldOne) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    signIn();
    RoomSettings settings;
    settings.config.players = 3;
    ASSERT_TRUE(controller.host("Ann", settings, true));
    ASSERT_TRUE(controller.published);
    sentOf<smsg::CreateRoom>();
    // Keeps the first link alive after the controller has let go of it, so that the test can still
    // drive it and see whether it sends a CloseRoom.
    std::shared_ptr<net::ServerClient> old = link;
    FakeServer second;
    link = std::make_shared<net::ServerClient>(second.config());
    inside(controller).adoptServer(link);
    EXPECT_FALSE(controller.published);
    // The old link is updated by hand, since controller.update now drives the new one and would
    // leave an unsent message unnoticed.
    old->update(0);
    old->update(0);
    EXPECT_TRUE(server.take<smsg::CloseRoom>().empty());
    controller.update(0);
    // The sign-in is written out again because signIn() speaks to the fixture's own server, not to
    // the second one.
    second.messages();
    smsg::Welcome welcome;
    welcome.serverVersion = "test";
    second.send(welcome);
    controller.update(0);
    second.send(smsg::SignedIn{profileOf("ann"), net::testing::tokenOf(1)});
    controller.update(0);
    EXPECT_TRUE(controller.published);
    controller.update(0);
    controller.update(0);
    EXPECT_EQ(second.take<smsg::CreateRoom>().size(), 1u);
}

TEST_F(ControllerTest, ADirectJoinByCodeNeedsNoGameAtTheAddress) {
    if (!onlineRoomsAvailable()) GTEST_SKIP() << "no online rooms in this build";
    // With an address that can be read, the join starts at once and skips the search. Whether a
    // game answers there shows only later, so the status is Connecting even if nothing listens.
    controller.joinByCode("Ann", "abc234", "127.0.0.1:1");
    EXPECT_EQ(controller.status, NetworkController::Status::Connecting);
    EXPECT_EQ(controller.hostAddress, "127.0.0.1:1");
    connect();
    EXPECT_TRUE(controller.joinOnline("Ann", "ABC234")) << "a link not signed in yet is enough";
    EXPECT_EQ(controller.status, NetworkController::Status::Connecting);
}

// --- The network game session ---

TEST_F(ControllerTest, TheSessionFollowsTheClientBeforeAndAfterItsWelcome) {
    GameClient::Options options = NetworkControllerTestAccess::defaultClientOptions("Ann", "K7M2QX");
    options.connector = memory.connector();
    inside(controller).adoptClient(GameClient::start(std::move(options)));
    // Made before any welcome: the session must give usable answers with no lobby and no state,
    // with 255 as its local seat.
    std::unique_ptr<GameSession> session = makeNetworkGameSession(controller);
    EXPECT_TRUE(session->seats().empty());
    EXPECT_FALSE(session->isBotSeat(0));
    EXPECT_EQ(session->localSeats(), (std::vector<std::uint8_t>{255}));
    EXPECT_EQ(session->connectionStatus(), kConnecting);
    EXPECT_TRUE(session->isNetworked());

    memory.send(lobbyOf(true));
    memory.send(msg::Welcome{0, tokenOf(1)});
    engine::GameConfig config;
    config.players = 4;
    engine::GameState game = engine::GameState::newGame(config, 5).value();
    // The snapshot holds the view of seat 0, the seat given in the Welcome, not the full state of
    // the game.
    memory.send(msg::StateUpdate{{}, engine::writeSnapshot(game.viewFor(0))});
    // A third field of 255 marks typed text. Any other value is the number of a quick message, so
    // the next relay becomes a line with empty text and message 3.
    memory.send(msg::ChatRelay{3, "salut", 255, false});
    memory.send(msg::ChatRelay{2, "", 3, false});
    // The time is sent in tenths of a second: 67 for seat 1 comes out as 6.7 s.
    memory.send(msg::TurnTimers{{{1, 67}}});
    controller.update(0);
    EXPECT_EQ(session->connectionStatus(), kConnected);
    const std::vector<SeatInfo>& seats = session->seats();
    ASSERT_EQ(seats.size(), 4u);
    // After the kind and name come the connected flag, the bot-controlled flag and the bot level.
    // Ben therefore reads 0, 1 and Ann 1, 0, while seats that are not bots show level 1.
    EXPECT_EQ(seats[0], (SeatInfo{SeatInfo::kHuman, "Ann", 1, 0, 1}));
    EXPECT_EQ(seats[1], (SeatInfo{SeatInfo::kHuman, "", 1, 0, 1})) << "an open seat";
    EXPECT_EQ(seats[2], (SeatInfo{SeatInfo::kBot, "Bot 3", 1, 0, 2}));
    EXPECT_EQ(seats[3], (SeatInfo{SeatInfo::kHuman, "Ben", 0, 1, 1}));
    EXPECT_TRUE(session->isBotSeat(2));
    EXPECT_TRUE(session->isBotSeat(3)) << "taken over by a bot";
    EXPECT_FALSE(session->isBotSeat(0));
    // A seat number beyond the list is answered with false instead of being used as an index.
    EXPECT_FALSE(session->isBotSeat(9));
    EXPECT_EQ(session->localSeats(), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(session->currentPlayer(), game.seatToAct());
    EXPECT_EQ(session->takeChat(), (std::vector<ChatLine>{{3, "salut", ChatLine::kTyped}, {2, "", 3}}));
    const std::vector<TurnTimer> timers = session->turnTimers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_FLOAT_EQ(timers[0].secondsLeft, 6.7f);
    // The session of a client plays no bots; their moves arrive from the host.
    EXPECT_FALSE(session->stepBot());

    // A local refusal comes back from submit, once.
    const engine::Action roll(0, engine::action::RollDice{});
    ASSERT_TRUE(game.check(roll));
    // The roll is checked against the last view, so the refusal is returned directly. It must not
    // appear in takeRejections as well, or the player would see it twice.
    EXPECT_EQ(session->submit(roll), refusal(*game.check(roll)));
    EXPECT_TRUE(session->takeRejections().empty());

    // An outage: reconnecting, the last view still shown, and an action is reported as not sent.
    memory.accepting = false;
    memory.ends.back()->close();
    controller.update(0.05f);
    EXPECT_EQ(session->connectionStatus(), kConnecting);
    EXPECT_EQ(session->state(), game.viewFor(0));
    const std::uint8_t acting = game.seatToAct();
    // A legal action of the seat to act, so that the answer is about the lost connection and not
    // about the rules.
    std::vector<engine::Action> legal = game.viewFor(acting).legalActions(acting);
    ASSERT_FALSE(legal.empty());
    EXPECT_EQ(session->submit(legal.front()), kNotSent);
    EXPECT_TRUE(session->takeRejections().empty());
}

TEST_F(ControllerTest, AfterAPromotionTheSameSessionAnswersFromTheNewHost) {
    adoptWelcomedClient(true);
    controller.update(0);
    // The session is built on the controller, not on the client, so it survives the moment when
    // the promotion replaces one with the other.
    std::unique_ptr<GameSession> session = makeNetworkGameSession(controller);
    memory.accepting = false;
    memory.ends.back()->close();
    for (int i = 0; i < 200 && !controller.gameHost(); ++i) controller.update(0.1f);
    ASSERT_TRUE(controller.gameHost());
    EXPECT_EQ(session->connectionStatus(), kConnected);
    EXPECT_EQ(session->state(), controller.gameHost()->hostView());
    EXPECT_EQ(session->localSeats(), (std::vector<std::uint8_t>{controller.gameHost()->hostSeat()}));
    const engine::Action roll(0, engine::action::RollDice{});
    // Whether seat 0 may roll depends on the resumed game, so the expected answer is worked out
    // from the host's own check.
    EXPECT_EQ(session->submit(roll), controller.gameHost()->hostView().check(roll)
                                         ? refusal(*controller.gameHost()->hostView().check(roll))
                                         : kSubmitAccepted);
    // Three seats, from the resumed game of three players, where the old host's lobby had listed
    // four.
    EXPECT_EQ(session->seats().size(), 3u);
    EXPECT_TRUE(session->takeRejections().empty());
}

TEST_F(ControllerTest, TheHostingPlayersSessionAnswersFromTheHost) {
    RoomSettings settings;
    settings.config.players = 3;
    ASSERT_TRUE(controller.host("Ann", settings, true));
    GameHost& host = *controller.gameHost();
    // Both remaining seats are given to bots, so the game can start without a guest.
    ASSERT_TRUE(host.setSeatKind(1, kSeatBot));
    ASSERT_TRUE(host.setSeatKind(2, kSeatBot));
    ASSERT_TRUE(host.start(9));
    EXPECT_TRUE(controller.gameStarted());
    std::unique_ptr<GameSession> session = makeNetworkGameSession(controller);
    EXPECT_EQ(session->connectionStatus(), kConnected);
    EXPECT_EQ(session->localSeats(), (std::vector<std::uint8_t>{0}));
    EXPECT_TRUE(session->isBotSeat(1));
    const engine::Action roll(0, engine::action::RollDice{});
    // The host's own player gets the same form of refusal from submit as a remote client does,
    // here taken from the host's view.
    EXPECT_EQ(session->submit(roll), refusal(*host.hostView().check(roll)));
    session->sendQuickMessage(2);
    // The hosting player's message comes back in the local chat with seat 0, no text and the
    // number 2, without a client in between.
    EXPECT_EQ(session->takeChat(), (std::vector<ChatLine>{{0, "", 2}}));
}

}  // namespace
}  // namespace pelmora::client
