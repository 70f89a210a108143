// The room connection over a scripted server, with a recording link in place of WebRTC: the waiting
// phases, its close reasons, queued messages and the time-out handed on.
#include "net/hub_channel.hpp"

#include "net/clock.hpp"
#include "net/fake_server_fixture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelmora::net::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stands in for the WebRTC connection: keeps what it is sent, its state set by the test.
class RecordingLink final : public Connection {
public:
    void update() override { ++updates; }
    ConnectionState state() const override { return state_; }
    bool send(const Bytes& message) override {
        // Messages are accepted while still connecting, which lets the room connection hand over
        // its queue as soon as the link is made.
        if (state_ == ConnectionState::Closed) return false;
        sent.push_back(message);
        return true;
    }
    std::optional<Bytes> receive() override {
        if (inbox.empty()) return std::nullopt;
        Bytes next = inbox.front();
        inbox.erase(inbox.begin());
        return next;
    }
    void close() override { state_ = ConnectionState::Closed; }
    // The prefix differs from "room:", so a test can tell whether the address came from the link
    // or from the waiting room connection.
    std::string peerAddress() const override { return "peer:" + hostPeerId; }

    ConnectionState state_ = ConnectionState::Connecting;
    std::vector<Bytes> sent;
    std::vector<Bytes> inbox;
    std::string hostPeerId;
    std::shared_ptr<SignalingChannel> channel;  // held as the WebRTC connection holds its own
    int updates = 0;
};

// What the opener was called with, one entry per link made.
struct Opened {
    std::string hostPeerId;
    std::vector<std::string> iceServers;
    float timeout = 0;
    // Not owned: it is valid only while the room connection that received the link exists.
    RecordingLink* link = nullptr;
};

class RoomConnectionTest : public ScriptedClient {
protected:
    std::unique_ptr<Connection> connect(const std::string& code, float timeout = 25) {
        // The server name is only passed through to the opener. Nothing here resolves it or reads
        // it as a URL.
        return connectRoom(*client, code, {"turn:relay.invalid"}, timeout,
                           [this](std::shared_ptr<SignalingChannel> channel, const std::string& hostPeerId,
                                  const std::vector<std::string>& iceServers, float seconds) {
                               // Thrown before anything is recorded, so a failed opening leaves no
                               // entry in opened.
                               if (openerThrows) throw std::invalid_argument("bad ICE server");
                               auto link = std::make_unique<RecordingLink>();
                               link->hostPeerId = hostPeerId;
                               link->channel = std::move(channel);
                               // The plain pointer is noted before ownership goes to the room
                               // connection, so the test can still steer the link afterwards.
                               opened.push_back({hostPeerId, iceServers, seconds, link.get()});
                               return link;
                           });
    }
    // Holds the code of every join request the server got, so comparing the whole list also proves
    // that none was sent twice.
    std::vector<std::string> codesOf() {
        std::vector<std::string> codes;
        for (const auto& join : sentOf<msg::JoinRoom>()) codes.push_back(join.code);
        return codes;
    }
    // Both sides step: the client first, then the room connection, as the frame loop does.
    void frame(Connection& room, float dt = 0) {
        // In this order an answer from the server reaches the client and then the room connection
        // within the same frame.
        step(dt);
        room.update();
    }

    // The room connection's deadline follows this clock, while the client's own waits follow the
    // dt given to step(). Tests move the two separately to tell which one ended a wait.
    TestClock time{1000};
    std::vector<Opened> opened;
    bool openerThrows = false;
};

TEST_F(RoomConnectionTest, WaitsForTheSignInThenForTheHostAndDeliversWhatWaited) {
    welcome();
    auto room = connect("abc234");
    EXPECT_EQ(room->peerAddress(), "room:ABC234");
    EXPECT_TRUE(room->send(Bytes{1}));
    EXPECT_TRUE(room->send(Bytes{2, 2}));
    // Three frames before the sign-in show that waiting alone neither sends a join nor closes the
    // connection.
    for (int i = 0; i < 3; ++i) frame(*room, 1);
    EXPECT_EQ(room->state(), ConnectionState::Connecting);
    EXPECT_TRUE(client->hub->rooms.empty()) << "no join before the sign-in";

    signIn();
    room->update();
    EXPECT_EQ(codesOf(), (std::vector<std::string>{"ABC234"}));
    // A further update without an answer must not open a link.
    room->update();
    EXPECT_TRUE(opened.empty());
    server.send(msg::RoomJoined{"ABC234", 31, "Salon"});
    // 5 of the 25 seconds are gone when the answer is handled, so the link gets the remaining 20.
    time.advance(5);
    frame(*room);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].hostPeerId, "31");
    EXPECT_EQ(opened[0].iceServers, (std::vector<std::string>{"turn:relay.invalid"}));
    EXPECT_FLOAT_EQ(opened[0].timeout, 20);
    EXPECT_EQ(opened[0].link->channel->localId(), "77");
    RecordingLink& link = *opened[0].link;
    EXPECT_EQ(link.sent, (std::vector<Bytes>{{1}, {2, 2}})) << "in order, in the update that made the link";
    EXPECT_EQ(link.updates, 1);
    EXPECT_EQ(room->peerAddress(), "peer:31");

    link.state_ = ConnectionState::Open;
    link.inbox.push_back({9});
    // State and messages set on the link show through the room connection, which from now on
    // passes calls to it.
    room->update();
    EXPECT_EQ(room->state(), ConnectionState::Open);
    EXPECT_EQ(room->receive(), (std::optional<Bytes>{{9}}));
    EXPECT_TRUE(room->send(Bytes{3}));
    EXPECT_EQ(link.sent.back(), Bytes{3});

    // The link closing gives reason 6, since it reports none of its own; sending is refused.
    link.state_ = ConnectionState::Closed;
    room->update();
    EXPECT_EQ(room->state(), ConnectionState::Closed);
    EXPECT_EQ(room->closeReason(), CloseReason::Lost);
    EXPECT_FALSE(room->send(Bytes{4}));
}

TEST_F(RoomConnectionTest, DeadlineBoundsOnlyTheWaiting) {
    struct Case {
        const char* name;
        bool signedIn;
    };
    // The deadline runs from connect(), so it falls at the same moment whether the wait is for the
    // sign-in or for the server's answer.
    for (const Case& c : {Case{"never signed in", false}, Case{"no answer", true}}) {
        SCOPED_TRACE(c.name);
        makeClient();
        welcome();
        if (c.signedIn) signIn();
        auto room = connect("ABC234");
        frame(*room);
        // With the clock at 1000 in the first pass, the deadline is 1025. At exactly 1025 the
        // connection still waits; at 1025.01 it closes. The clock is not set back for the second
        // pass, which counts from its own start.
        time.advance(25);
        frame(*room);
        EXPECT_EQ(room->state(), ConnectionState::Connecting) << "25 s is not later than the deadline";
        time.advance(0.01);
        frame(*room);
        EXPECT_EQ(room->state(), ConnectionState::Closed);
        EXPECT_EQ(room->closeReason(), CloseReason::Timeout);
        EXPECT_FALSE(room->send(Bytes{1}));
    }
}

TEST_F(RoomConnectionTest, ClosesWithTheReasonOfWhatEndedTheWait) {
    struct Case {
        const char* name;
        std::function<void()> happen;
        CloseReason reason;
    };
    // The actions reach the server and client through the fixture, so each acts on the pair that
    // makeClient() set up for its pass.
    const Case cases[] = {
        {"join refused", [this] { server.send(msg::Error{14, 12}); }, CloseReason::Connect},
        {"link dropped before the answer", [this] { server.hangUp(); }, CloseReason::Connect},
        {"logout", [this] { client->logout(); }, CloseReason::Lost},
        {"the client's own wait for the answer ended",
         [this] { client->update(10.5f); }, CloseReason::Connect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeClient();
        online();
        auto room = connect("ABC234");
        // Two frames, yet exactly one join request: an unanswered one is not repeated.
        frame(*room);
        frame(*room);
        ASSERT_EQ(codesOf(), (std::vector<std::string>{"ABC234"}));
        c.happen();
        frame(*room);
        EXPECT_EQ(room->state(), ConnectionState::Closed);
        EXPECT_EQ(room->closeReason(), c.reason);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(RoomConnectionTest, TimeLeftBelowOneSecondStillGivesTheLinkOne) {
    online();
    auto room = connect("ABC234", 10);
    frame(*room);
    // 10 - 9.6 leaves 0.4 seconds, which is raised to the minimum of 1.
    time.advance(9.6);
    server.send(msg::RoomJoined{"ABC234", 31, "Salon"});
    frame(*room);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FLOAT_EQ(opened[0].timeout, 1);
    // From now on only the link's own time-out counts.
    time.advance(60);
    room->update();
    EXPECT_EQ(room->state(), ConnectionState::Connecting);
}

TEST_F(RoomConnectionTest, OwnerCloseKeepsReasonZeroAndAFailedOpenIsReasonTwo) {
    online();
    auto room = connect("ABC234");
    // Closed before its first update, so no join has been queued yet. The update below must
    // neither ask for one nor replace the reason.
    room->close();
    EXPECT_EQ(room->state(), ConnectionState::Closed);
    EXPECT_EQ(room->closeReason(), CloseReason::None);
    room->update();
    EXPECT_EQ(room->closeReason(), CloseReason::None);
    EXPECT_TRUE(client->hub->joinQueue.empty()) << "a closed connection asks nothing";

    // Read when the link is opened, not at connect(): the first frame sends the join and the
    // second, with the answer in, runs into the exception. update() has to turn it into a close
    // reason and not let it through.
    openerThrows = true;
    auto failing = connect("ABC234");
    frame(*failing);
    server.send(msg::RoomJoined{"ABC234", 31, "Salon"});
    frame(*failing);
    EXPECT_EQ(failing->state(), ConnectionState::Closed);
    EXPECT_EQ(failing->closeReason(), CloseReason::Connect);
}

TEST_F(RoomConnectionTest, DestroyingTheConnectionReleasesItsChannel) {
    online();
    auto room = connect("ABC234");
    frame(*room);
    server.send(msg::RoomJoined{"ABC234", 31, "Salon"});
    frame(*room);
    ASSERT_EQ(opened.size(), 1u);
    // A weak pointer watches the channel without keeping it alive. The link holds a strong one and
    // dies with the room connection, so expiry proves that nobody else has kept one.
    std::weak_ptr<SignalingChannel> channel = opened[0].link->channel;
    EXPECT_FALSE(channel.expired());
    room.reset();
    EXPECT_TRUE(channel.expired());
}

}  // namespace
}  // namespace pelmora::net::testing
