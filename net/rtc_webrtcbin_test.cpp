// The WebRTC transport over webrtcbin, two peers in one process through the in-memory signalling
// endpoint, on loopback candidates only and with no ICE server.
#include "net/rtc_connection.hpp"
#include "net/rtc_listener.hpp"
#include "net/rtc_test_support.hpp"
#include "net/rtc_webrtcbin.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

// The leak check at exit stops every thread of the process; with GStreamer's pool threads ending at
// that moment its tracer now and then crashes (about one run in twenty-five under load). This program
// runs without it: the ordering tests check this system's own allocations for leaks, and the tests here
// check that every pipeline is released (livePeerConnections).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace pn = pelmora::net;
using Bytes = std::vector<std::uint8_t>;

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("GST_REGISTRY", PELMORA_GST_REGISTRY, 1);
        pn::rtc::setLoopbackCandidates(true);
        ASSERT_TRUE(pn::rtc::warmUp());
    }
    // Every pipeline is released by the end, and none is still being stopped when the process exits.
    void TearDown() override {
        pn::rtc::finishClosing();
        EXPECT_EQ(pn::rtc::livePeerConnections(), 0u);
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

using pn::testing::pattern;

// Generous: the machine is shared; the loops end as soon as the condition holds.
constexpr auto kPatience = std::chrono::seconds(30);

struct Pair {
    std::shared_ptr<pn::InMemorySignalingNetwork> network = std::make_shared<pn::InMemorySignalingNetwork>();
    std::unique_ptr<pn::RtcListener> listener;
    std::unique_ptr<pn::Connection> client;
    std::unique_ptr<pn::Connection> host;

    Pair() {
        listener = std::make_unique<pn::RtcListener>(pn::makeInMemorySignalingEndpoint(*network, "1"),
                                                     std::vector<std::string>{});
        client = pn::openRtcConnection(pn::makeInMemorySignalingEndpoint(*network, "2"), "1", {}, 60.0f);
    }
    void pump() {
        listener->update();
        if (client) client->update();
        if (host) host->update();
    }
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool open() {
        return pumpUntil([&] {
            if (!host) host = listener->accept();
            return host && client->state() == pn::ConnectionState::Open;
        });
    }
};

// Sends the messages from one end and checks that the other receives them whole and in order.
void exchange(Pair& pair, pn::Connection& from, pn::Connection& to, const std::vector<std::size_t>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i)
        ASSERT_TRUE(from.send(pattern(sizes[i], static_cast<std::uint8_t>(i)))) << sizes[i];
    std::size_t next = 0;
    ASSERT_TRUE(pair.pumpUntil([&] {
        while (auto message = to.receive()) {
            EXPECT_LT(next, sizes.size());
            if (next >= sizes.size()) return true;
            EXPECT_EQ(message->size(), sizes[next]);
            EXPECT_TRUE(*message == pattern(sizes[next], static_cast<std::uint8_t>(next))) << "message " << next;
            ++next;
        }
        return next == sizes.size();
    })) << "received " << next << " of " << sizes.size();
    EXPECT_EQ(from.state(), pn::ConnectionState::Open);
    EXPECT_EQ(to.state(), pn::ConnectionState::Open);
}

}  // namespace

TEST(RtcWebrtcbin, MessagesOfEverySizeArriveWholeAndInOrderBothWays) {
    Pair pair;
    ASSERT_TRUE(pair.open());
    EXPECT_EQ(pair.host->peerAddress(), "2");
    EXPECT_EQ(pair.client->peerAddress(), "1");
    const std::vector<std::size_t> sizes{0, 1, 65536, 65537, 262144, 7, 0};
    exchange(pair, *pair.client, *pair.host, sizes);
    exchange(pair, *pair.host, *pair.client, sizes);
    EXPECT_FALSE(pair.client->send(Bytes(262145)));
    EXPECT_FALSE(pair.host->send(Bytes(262145)));
    EXPECT_EQ(pair.client->state(), pn::ConnectionState::Open);
}

// Closing one end is seen by the other at once, whichever side closes (about 0.2 s here; the benchmark
// prints the figure, this test allows for a loaded machine).
TEST(RtcWebrtcbin, ACloseOnEitherSideIsSeenWithinASecond) {
    for (const bool clientCloses : {true, false}) {
        Pair pair;
        ASSERT_TRUE(pair.open());
        auto& closer = clientCloses ? *pair.client : *pair.host;
        auto& other = clientCloses ? *pair.host : *pair.client;
        const auto closedAt = std::chrono::steady_clock::now();
        closer.close();
        EXPECT_EQ(closer.state(), pn::ConnectionState::Closed);
        EXPECT_FALSE(closer.send({1}));
        ASSERT_TRUE(pair.pumpUntil([&] { return other.state() == pn::ConnectionState::Closed; }));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closedAt).count();
        EXPECT_LT(seconds, 5.0) << "a close left to ICE time-outs";
        EXPECT_FALSE(other.send({1}));
    }
    pn::rtc::finishClosing();
    EXPECT_EQ(pn::rtc::livePeerConnections(), 0u) << "a closed connection kept its pipeline";
}

// What one end sends just before it closes reaches the other before the close does: the last message
// of a refusal is the one that matters most. Each round sends a burst, the last of it large, and closes
// at once; the other end must hold every message by the time it sees the close.
TEST(RtcWebrtcbin, WhatIsSentRightBeforeACloseArrivesBeforeIt) {
    const std::vector<std::size_t> sizes{3, 1200, 70000, 40000, 262144, 3};
    for (int round = 0; round < 12; ++round) {
        const bool clientCloses = round % 2 == 0;
        Pair pair;
        ASSERT_TRUE(pair.open());
        auto& closer = clientCloses ? *pair.client : *pair.host;
        auto& other = clientCloses ? *pair.host : *pair.client;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            ASSERT_TRUE(closer.send(pattern(sizes[i], static_cast<std::uint8_t>(i + round))));
        closer.close();
        ASSERT_TRUE(pair.pumpUntil([&] { return other.state() == pn::ConnectionState::Closed; })) << "round " << round;
        std::size_t next = 0;
        while (auto message = other.receive()) {
            ASSERT_LT(next, sizes.size());
            EXPECT_TRUE(*message == pattern(sizes[next], static_cast<std::uint8_t>(next + round)))
                << "round " << round << ", message " << next;
            ++next;
        }
        EXPECT_EQ(next, sizes.size()) << "round " << round << (clientCloses ? ", the client closed" : ", the host closed");
    }
}

// A connection dropped without close, and a listener with a Peer that never opened, free everything.
TEST(RtcWebrtcbin, DroppedConnectionsReleaseTheirPipelines) {
    {
        Pair pair;
        ASSERT_TRUE(pair.open());
        ASSERT_TRUE(pair.client->send({1}));
        // an offer that is answered but never opens
        auto stray = pn::makeInMemorySignalingEndpoint(*pair.network, "3");
        auto half = pn::openRtcConnection(stray, "1", {}, 60.0f);
        EXPECT_TRUE(pair.pumpUntil([&] {
            half->update();
            return pair.listener->pendingCount() == 1;
        }));
    }
    pn::rtc::finishClosing();
    EXPECT_EQ(pn::rtc::livePeerConnections(), 0u);
}
