// The host behind an RtcListener: players on WebRTC data channels set up through in-memory signalling,
// on loopback candidates only and with no ICE server, join, are refused and come back like any other.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "client/netplay/host_fixture.hpp"
#include "net/rtc_connection.hpp"
#include "net/rtc_listener.hpp"
#include "net/rtc_webrtcbin.hpp"

namespace pelmora::client {
namespace {

using namespace testing;
namespace msg = protocol::msg;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("GST_REGISTRY", PELMORA_GST_REGISTRY, 1);
        net::rtc::setLoopbackCandidates(true);
        ASSERT_TRUE(net::rtc::warmUp());
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Generous: the machine is shared; the loops end as soon as the condition holds.
constexpr auto kPatience = std::chrono::seconds(30);

struct RtcRoom {
    std::shared_ptr<net::InMemorySignalingNetwork> network = std::make_shared<net::InMemorySignalingNetwork>();
    GameHost host;
    std::vector<std::unique_ptr<TestPlayer>> players;
    int nextId = 2;

    explicit RtcRoom(GameHost::Options options) : host(std::move(options)) {
        host.listen(std::make_unique<net::RtcListener>(net::makeInMemorySignalingEndpoint(*network, "1"),
                                                       std::vector<std::string>{}));
    }
    TestPlayer& connect() {
        players.push_back(std::make_unique<TestPlayer>(net::openRtcConnection(
            net::makeInMemorySignalingEndpoint(*network, std::to_string(nextId++)), "1", {}, 60.0f)));
        TestPlayer& player = *players.back();
        EXPECT_TRUE(until([&] { return player.open(); }));
        return player;
    }
    // Host updates with dt 0 and player reads until done holds.
    bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            host.update(0);
            for (auto& player : players) player->pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

TEST(HostRtcTest, PlayersJoinAreRefusedAndComeBackOverDataChannels) {
    GameHost::Options options = hostOptions(2);
    options.settings.turnTimer = 60;
    RtcRoom room(std::move(options));

    TestPlayer& anna = room.connect();
    anna.send(joinFor("K7M2QX", "Anna"));
    ASSERT_TRUE(room.until([&] { return anna.count<msg::LobbyState>() > 0; }));
    ASSERT_GE(anna.received.size(), 2u);
    EXPECT_EQ(anna.tags()[0], 1u);
    EXPECT_EQ(anna.raw[0].size(), 19u);
    EXPECT_EQ(anna.tags()[1], 3u);
    const SeatToken token = anna.all<msg::Welcome>()[0].seatToken;
    EXPECT_EQ(anna.all<msg::Welcome>()[0].seat, 1);
    EXPECT_EQ(room.host.seats()[1].name, "Anna");

    TestPlayer& late = room.connect();
    late.send(joinFor("K7M2QX", "Late"));
    ASSERT_TRUE(room.until([&] { return late.closed(); }));
    // The close can be seen between a read and the check: what arrived before it is read after it.
    late.pump();
    ASSERT_NE(late.last<msg::Reject>(), nullptr);
    EXPECT_EQ(late.last<msg::Reject>()->reason, RejectReason::RoomFull);

    room.host.sendChat("salut");
    ASSERT_TRUE(room.host.start(17));
    ASSERT_TRUE(room.until([&] { return anna.count<msg::StateUpdate>() > 0 && anna.count<msg::TurnTimers>() > 0; }));
    anna.send(msg::Leave{});
    ASSERT_TRUE(room.until([&] { return !room.host.seats()[1].connected; }));

    TestPlayer& back = room.connect();
    back.send(joinFor("K7M2QX", "Anna", token));
    ASSERT_TRUE(room.until([&] { return back.count<msg::TurnTimers>() > 0; }));
    const std::vector<std::size_t> expected = {1, 3, 5, 14, 15};  // Welcome ... TurnTimers
    const std::vector<std::size_t> tags = back.tags();
    ASSERT_GE(tags.size(), expected.size());
    EXPECT_EQ(std::vector<std::size_t>(tags.begin(), tags.begin() + expected.size()), expected);
    EXPECT_EQ(back.all<msg::Welcome>()[0].seatToken, token);
    EXPECT_EQ(back.all<msg::StateUpdate>().at(0).snapshot, engine::writeSnapshot(room.host.gameState().viewFor(1)));
    EXPECT_TRUE(back.all<msg::ChatRelay>().at(0).history);
    EXPECT_TRUE(room.host.seats()[1].connected);
}

}  // namespace
}  // namespace pelmora::client
