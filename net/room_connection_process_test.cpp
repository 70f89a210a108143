// Two clients of the real server open WebRTC data channels through its signalling relay: the host
// with a listener over its Hub channel, the joiner with room connections. Loopback candidates only,
// no ICE server (the server is started with an empty list).
#include "net/hub_channel.hpp"

#include "net/rtc_listener.hpp"
#include "net/rtc_webrtcbin.hpp"
#include "net/server_client_process_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelmora::net::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // GStreamer reads the path of its plugin registry cache from this variable when it
        // initialises, so it is set ahead of the rtc calls.
        setenv("GST_REGISTRY", PELMORA_GST_REGISTRY, 1);
        rtc::setLoopbackCandidates(true);
        // GoogleTest runs no test after a fatal failure in a global set-up, so a missing WebRTC
        // installation shows up once, here.
        ASSERT_TRUE(rtc::warmUp());
    }
};
// GoogleTest owns the object and deletes it. The variable exists so that the registration runs
// during static initialisation, before the tests are started.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// i * 7 alone repeats every 256 bytes. Adding i >> 8 shifts each block by one, so lost or swapped
// blocks show: with seed 1, byte 0 is 1 and byte 256 is 2. A message of 65536 bytes has 256
// blocks, all different.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

class RoomOverServer : public ClientsOnServer {
protected:
    void SetUp() override {
        start(false);
        // Both references are kept for the whole test, so the fixture must not move a player when
        // another one joins.
        Player& h = join();
        Player& j = join();
        host = &h;
        joiner = &j;
        h->guestLogin("Host");
        j->guestLogin("Joiner");
        // listen() and connect() read the ICE server list from the welcome, and the tests read the
        // client ids there, so both clients must have got this far first.
        ASSERT_TRUE(pump([&] { return h->state == 3 && j->state == 3; }));
        ASSERT_TRUE(h->welcome.iceServers.empty()) << "no ICE server may be contacted";
        h->createRoom("ABC234", true, "Salon", 1, 4);
        // The room has to exist before a test lets the joiner ask for it by its code.
        ASSERT_TRUE(await<msg::RoomCreated>(h));
        // Run along with the pump, this hook is what moves the listeners and connections forward.
        // Accepted connections are stored in the order of acceptance and get their first update in
        // the same round.
        alongside = [this] {
            for (auto& listener : listeners) {
                listener->update();
                while (std::unique_ptr<Connection> accepted = listener->accept()) hosted.push_back(std::move(accepted));
            }
            for (auto& connection : hosted) connection->update();
            for (auto& room : rooms) room->update();
        };
    }

    // Earlier listeners stay in place beside the new one. The returned reference survives growth
    // of the vector, because the vector holds pointers; the same goes for connect().
    RtcListener& listen() {
        listeners.push_back(std::make_unique<RtcListener>(makeHubChannel(*host->client), host->client->welcome.iceServers));
        return *listeners.back();
    }
    Connection& connect() {
        rooms.push_back(connectRoom(*joiner->client, "ABC234", joiner->client->welcome.iceServers, 25));
        return *rooms.back();
    }

    // Sends from one end and waits until the other has every message, whole and in order.
    void exchange(Connection& from, Connection& to, const std::vector<std::size_t>& sizes, std::uint8_t seed) {
        // Everything is sent before the receiver is pumped, so the sender must hold the messages
        // itself. A fatal failure here leaves only this helper, not the calling test.
        for (std::size_t i = 0; i < sizes.size(); ++i) ASSERT_TRUE(from.send(pattern(sizes[i], seed + i)));
        std::size_t next = 0;
        ASSERT_TRUE(pump([&] {
            while (std::optional<Bytes> message = to.receive()) {
                // Checked before sizes[next] is read. Returning true ends the pump at once, so a
                // surplus message is reported as such and not as a time-out.
                if (next >= sizes.size()) {
                    ADD_FAILURE() << "one message too many";
                    return true;
                }
                EXPECT_EQ(message->size(), sizes[next]);
                EXPECT_TRUE(*message == pattern(sizes[next], std::uint8_t(seed + next))) << "message " << next;
                ++next;
            }
            return next == sizes.size();
        })) << "received " << next << " of " << sizes.size();
    }

    // Only errors with request tag 0 count, that is, those that answer no request. It is called
    // last, when all the traffic of the test has passed.
    void expectNoRateNotice() {
        for (Player* player : {host, joiner}) {
            EXPECT_FALSE(player->take<msg::Error>([](const msg::Error& e) { return e.requestTag == 0; }))
                << "the server warned of the rate limit";
        }
    }

    // The hook goes first because it walks the three vectors. The connections go before the
    // listeners, and all of them while the clients behind their channels still exist.
    void TearDown() override {
        alongside = nullptr;
        hosted.clear();
        rooms.clear();
        listeners.clear();
    }

    // Not owned; both point at players of the base fixture.
    Player* host = nullptr;
    Player* joiner = nullptr;
    std::vector<std::unique_ptr<RtcListener>> listeners;
    std::vector<std::unique_ptr<Connection>> hosted;
    std::vector<std::unique_ptr<Connection>> rooms;
};

TEST_F(RoomOverServer, DataChannelCarriesMessagesBothWays) {
    listen();
    Connection& room = connect();
    EXPECT_EQ(room.peerAddress(), "room:ABC234");
    // No update has run yet, so the message has to wait inside the room connection.
    ASSERT_TRUE(room.send(pattern(1, 200))) << "queued before the host is known";
    ASSERT_TRUE(pump([&] { return !hosted.empty() && room.state() == ConnectionState::Open; }))
        << "room state " << int(room.state()) << ", reason " << int(room.closeReason());
    // Once the host is known, the address changes from the room code to the client id of the other
    // side, in decimal.
    EXPECT_EQ(room.peerAddress(), std::to_string(host->client->welcome.clientId));
    EXPECT_EQ(hosted[0]->peerAddress(), std::to_string(joiner->client->welcome.clientId));

    Connection& served = *hosted[0];
    std::optional<Bytes> early;
    // The early message is taken out here because exchange() compares the first message it
    // receives with its own first pattern.
    ASSERT_TRUE(pump([&] { return (early = served.receive()).has_value(); }));
    EXPECT_EQ(*early, pattern(1, 200));
    exchange(room, served, {1, 65536}, 1);
    exchange(served, room, {1, 65536}, 2);
    EXPECT_EQ(room.state(), ConnectionState::Open);
    EXPECT_EQ(served.state(), ConnectionState::Open);
    expectNoRateNotice();
}

// Two connections of one client and two listeners of the other, side by side: every attempt keeps its
// own signals, and new offers go to the newest listener.
TEST_F(RoomOverServer, ConnectionsAndListenersSideBySide) {
    RtcListener& older = listen();
    listen();
    Connection& first = connect();
    Connection& second = connect();
    ASSERT_TRUE(pump([&] {
        return hosted.size() == 2 && first.state() == ConnectionState::Open && second.state() == ConnectionState::Open;
    })) << "first " << int(first.state()) << ", second " << int(second.state()) << ", accepted " << hosted.size();
    EXPECT_EQ(older.pendingCount(), 0u);

    // Each joiner connection reaches one host-side connection, and the answer comes back to it.
    ASSERT_TRUE(first.send(pattern(3, 10)));
    ASSERT_TRUE(second.send(pattern(3, 20)));
    // Which hosted connection belongs to which joiner connection depends on the order of
    // acceptance. The test therefore assumes no pairing and only requires the two messages heard
    // to differ.
    std::vector<std::optional<Bytes>> heard(2);
    ASSERT_TRUE(pump([&] {
        for (std::size_t i = 0; i < 2; ++i) {
            // Without the check, a later round would overwrite a message already heard with an
            // empty result.
            if (!heard[i]) heard[i] = hosted[i]->receive();
        }
        return heard[0] && heard[1];
    }));
    EXPECT_NE(*heard[0], *heard[1]);
    // Each reply repeats what that connection heard and adds one byte. The first joiner connection
    // must therefore get 10, 17, 24, 0xEE; a reply on the wrong path would start with 20.
    for (std::size_t i = 0; i < 2; ++i) {
        Bytes reply = *heard[i];
        reply.push_back(0xEE);
        ASSERT_TRUE(hosted[i]->send(reply));
    }
    std::optional<Bytes> toFirst, toSecond;
    ASSERT_TRUE(pump([&] {
        if (!toFirst) toFirst = first.receive();
        if (!toSecond) toSecond = second.receive();
        return toFirst && toSecond;
    }));
    Bytes firstReply = pattern(3, 10), secondReply = pattern(3, 20);
    firstReply.push_back(0xEE);
    secondReply.push_back(0xEE);
    EXPECT_EQ(*toFirst, firstReply);
    EXPECT_EQ(*toSecond, secondReply);
    expectNoRateNotice();
}

// The joiner as a client process of its own, which echoes what it receives.
TEST_F(RoomOverServer, JoinerInAnotherProcess) {
    listen();
    const std::string out = dir.file("peer.out");
    const std::string err = dir.file("peer.err");
    // The peer gets the port, the room code and its own limit of 60 seconds, which runs from its
    // start and covers the whole exchange. It uses the same plugin registry as this process.
    const pid_t peer = pelmora::testing::spawn(PELMORA_ROOM_PEER, {std::to_string(port), "ABC234", "60"}, out, err, 0,
                                               {std::string("GST_REGISTRY=") + PELMORA_GST_REGISTRY});
    ASSERT_GT(peer, 0);
    ASSERT_TRUE(pump([&] { return !hosted.empty() && hosted[0]->state() == ConnectionState::Open; }, 60))
        << pelmora::testing::readFile(err);
    Connection& served = *hosted[0];
    const std::vector<std::size_t> sizes{1, 65536};
    for (std::size_t i = 0; i < sizes.size(); ++i) ASSERT_TRUE(served.send(pattern(sizes[i], std::uint8_t(90 + i))));
    std::size_t next = 0;
    ASSERT_TRUE(pump([&] {
        while (std::optional<Bytes> echo = served.receive()) {
            // The bound is tested first, so a surplus echo fails the expectation without reading
            // past the end of sizes.
            EXPECT_TRUE(next < sizes.size() && *echo == pattern(sizes[next], std::uint8_t(90 + next))) << "echo " << next;
            ++next;
        }
        return next >= sizes.size();
    }));
    // The close is what lets the peer finish: it exits with 0 when a connection that was open
    // closes. Waiting for it first would last until its time ran out, and it would then exit with
    // 1.
    served.close();
    EXPECT_EQ(pelmora::testing::waitChild(peer, 30), 0) << pelmora::testing::readFile(err);
    expectNoRateNotice();
}

}  // namespace
}  // namespace pelmora::net::testing
