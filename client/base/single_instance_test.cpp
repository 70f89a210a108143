// The single-instance port on its real port, inside a network namespace of the test process's own (so
// no running client and no other test meets it): the hand-over, the limits of what the port takes, and
// the forwarder's success once its bytes are written whatever the listener does next, and the bound on
// held connections that never delays a new link.
#include "client/base/single_instance.hpp"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "net/tcp_connection.hpp"
#include "net/tcp_listener.hpp"
#include "testing/loopback_listener.hpp"

namespace pelmora::client {
namespace {

// Moves this process into a network namespace of its own with the loopback interface up; false where
// none can be made.
bool enterOwnNetwork(std::string& why) {
    static int state = 0;  // 0 not tried, 1 inside, 2 impossible
    if (state == 0) {
        state = 2;
        if (::unshare(CLONE_NEWNET) != 0) {
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
                why = std::string("no network namespace: ") + std::strerror(errno);
                return false;
            }
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << uid << ' ' << uid << " 1";
            std::ofstream("/proc/self/gid_map") << gid << ' ' << gid << " 1";
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                        (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
        if (fd >= 0) ::close(fd);
        if (!up) {
            why = "the namespace's loopback interface cannot be brought up";
            return false;
        }
        state = 1;
    }
    if (state == 2 && why.empty()) why = "no network namespace can be made here";
    return state == 1;
}

// Calls step until it returns true, for at most 20 seconds (loopback work takes milliseconds; the
// margin is for a loaded machine).
bool waitUntil(const std::function<bool()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (step()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return step();
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// A valid join link of exactly `size` bytes: a room code and a query piece that the parser ignores.
std::string linkOfSize(std::size_t size) {
    std::string link = "tarvo://join/ABC234?pad=";
    link.resize(size, 'x');
    return link;
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!enterOwnNetwork(why)) GTEST_SKIP() << why;
        port = instancePort(kInstanceWord);
        instance = openInstanceListener(port);
        ASSERT_NE(instance, nullptr);
    }

    // A raw sender: connects and queues the messages, then writes them out.
    std::unique_ptr<net::TcpConnection> send(const std::vector<std::vector<std::uint8_t>>& messages) {
        auto connection = net::openTcpConnection(platform::Address{"127.0.0.1", port}, 5.0f);
        for (const auto& message : messages) EXPECT_TRUE(connection->send(message));
        EXPECT_TRUE(waitUntil([&] {
            connection->update();
            return connection->state() == net::ConnectionState::Open && connection->pendingOutBytes() == 0;
        }));
        return connection;
    }

    // Polls until `count` links came.
    std::vector<std::string> pollFor(std::size_t count) {
        std::vector<std::string> links;
        waitUntil([&] {
            for (std::string& link : pollInstanceMessages(*instance)) links.push_back(std::move(link));
            return links.size() >= count;
        });
        return links;
    }

    // Polls until every connection that was waiting has been dealt with; the links that came.
    std::vector<std::string> drain() {
        std::vector<std::string> links;
        waitUntil([&] {
            for (std::string& link : pollInstanceMessages(*instance)) links.push_back(std::move(link));
            return instance->connections.empty();
        });
        return links;
    }

    // True once the port closed the sender's connection; the port is polled meanwhile, and any link it
    // gives is kept in `stray`.
    bool closedByPeer(net::Connection& connection) {
        return waitUntil([&] {
            pollIntoStray();
            connection.update();
            return connection.state() == net::ConnectionState::Closed;
        });
    }
    void pollIntoStray() {
        for (std::string& link : pollInstanceMessages(*instance)) stray.push_back(std::move(link));
    }
    // Polls `times` times, a millisecond apart: long enough for a close by the port to reach a sender.
    void pollSome(int times = 50) {
        for (int i = 0; i < times; ++i) {
            pollIntoStray();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool stillOpen(net::Connection& connection) {
        connection.update();
        return connection.state() == net::ConnectionState::Open;
    }

    std::vector<std::string> stray;
    std::uint16_t port = 0;
    std::unique_ptr<InstanceListener> instance;
};

TEST(SingleInstancePort, FnvHashOfTheProductWord) {
    EXPECT_EQ(instancePort("pelmora"), 47979);
    EXPECT_EQ(instancePort(""), 47000 + 2166136261u % 1000);
    EXPECT_EQ(instancePort("a"), 47000 + 0xe40c292cu % 1000);
}

TEST_F(SingleInstance, ASecondListenerCannotOpenThePort) { EXPECT_EQ(openInstanceListener(port), nullptr); }

TEST_F(SingleInstance, AForwardedLinkArrivesAsOneFrameOfTheLinkText) {
    ASSERT_TRUE(forwardLinkToRunningInstance(port, "tarvo://join/ABC234"));
    EXPECT_EQ(pollFor(1), (std::vector<std::string>{"tarvo://join/ABC234"}));
    // The forwarder closed its end once it had written, which lets the port drop the connection.
    EXPECT_TRUE(drain().empty());
}

// What a fake listener sees: one frame, the length then the link's bytes, whatever the link says.
TEST_F(SingleInstance, TheForwarderSendsTheLinkAsGiven) {
    instance.reset();
    auto listener = net::TcpListenerTransport::open(port, true);
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(forwardLinkToRunningInstance(port, "tarvo://join/ABC123"));
    std::unique_ptr<net::Connection> accepted;
    ASSERT_TRUE(waitUntil([&] { return (accepted = listener->accept()) != nullptr; }));
    std::optional<std::vector<std::uint8_t>> message;
    ASSERT_TRUE(waitUntil([&] {
        accepted->update();
        return (message = accepted->receive()).has_value();
    }));
    EXPECT_EQ(*message, bytesOf("tarvo://join/ABC123"));
    // The running client ignores it: no room code can be read from ABC123 (there is no 1 in a code).
    instance = openInstanceListener(port + 1);
    ASSERT_NE(instance, nullptr);
    port = static_cast<std::uint16_t>(port + 1);
    send({bytesOf("tarvo://join/ABC123")}).reset();
    EXPECT_TRUE(drain().empty());
}

TEST_F(SingleInstance, MessagesOfUpTo512BytesAreTaken) {
    const std::string taken = linkOfSize(512);
    auto first = send({bytesOf(taken)});
    EXPECT_EQ(pollFor(1), std::vector<std::string>{taken});

    first.reset();
    auto second = send({bytesOf(linkOfSize(513))});
    EXPECT_TRUE(closedByPeer(*second)) << "a frame past 512 bytes closes its connection";
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(stray.empty());

    // The forwarder does not send what the running client would drop.
    EXPECT_FALSE(forwardLinkToRunningInstance(port, linkOfSize(513)));
    EXPECT_TRUE(forwardLinkToRunningInstance(port, linkOfSize(512)));
    EXPECT_EQ(pollFor(1), std::vector<std::string>{linkOfSize(512)});
}

TEST_F(SingleInstance, TwoLinksComeInTheOrderOfTheirConnections) {
    auto first = send({bytesOf("tarvo://join/AAA222")});
    auto second = send({bytesOf("tarvo://join/BBB333?lan=10.0.0.2:4244")});
    EXPECT_EQ(pollFor(2), (std::vector<std::string>{"tarvo://join/AAA222", "tarvo://join/BBB333?lan=10.0.0.2:4244"}));
}

TEST_F(SingleInstance, OnlyJoinLinksAreTakenAndEveryMessageOfAConnection) {
    auto empty = send({{}});
    auto words = send({bytesOf("hello there")});
    auto twice = send({bytesOf("tarvo://join/CCC444"), bytesOf("tarvo://join/DDD555")});
    auto bare = send({bytesOf("EEE666")});  // a bare code is a join link too
    EXPECT_EQ(pollFor(3), (std::vector<std::string>{"tarvo://join/CCC444", "tarvo://join/DDD555", "EEE666"}));
    // The port sends nothing and closes nothing: each connection stays until its peer closes it.
    pollSome();
    for (auto* connection : {empty.get(), words.get(), twice.get(), bare.get()}) EXPECT_TRUE(stillOpen(*connection));
    EXPECT_EQ(instance->connections.size(), 4u);
    EXPECT_TRUE(stray.empty());
    empty.reset();
    words.reset();
    twice.reset();
    bare.reset();
    EXPECT_TRUE(drain().empty());
}

// The port's side closes as soon as it has read the link, or keeps the connection open: the forwarder
// has handed the link over in both cases (a fake listener on the instance port plays the running client).
TEST_F(SingleInstance, TheForwarderSucceedsWhetherTheListenerClosesAtOnceOrNot) {
    instance.reset();
    for (const bool closesAtOnce : {true, false}) {
        SCOPED_TRACE(closesAtOnce ? "closes at once" : "stays open");
        const int listener = pelmora::testing::listenOnLoopback(port);
        ASSERT_GE(listener, 0);
        std::string received;
        int accepted = -1;
        // Reads the frame as it comes and, when asked, closes without waiting for the forwarder.
        std::thread reader([&] {
            accepted = ::accept(listener, nullptr, nullptr);
            char buffer[256];
            while (accepted >= 0 && received.size() < 4 + 19) {
                const ssize_t n = ::read(accepted, buffer, sizeof buffer);
                if (n <= 0) break;
                received.append(buffer, static_cast<std::size_t>(n));
            }
            if (closesAtOnce && accepted >= 0) ::close(accepted), accepted = -1;
        });
        EXPECT_TRUE(forwardLinkToRunningInstance(port, "tarvo://join/ABC234"));
        reader.join();
        EXPECT_EQ(received, std::string("\x13\0\0\0tarvo://join/ABC234", 23));
        if (accepted >= 0) ::close(accepted);
        ::close(listener);
    }
}

TEST_F(SingleInstance, ConnectionsStayUntilTheirPeersCloseThem) {
    auto idle = net::openTcpConnection(platform::Address{"127.0.0.1", port}, 5.0f);
    auto delivered = send({bytesOf("tarvo://join/ABC234")});
    EXPECT_EQ(pollFor(1), std::vector<std::string>{"tarvo://join/ABC234"});
    // No time limit: both are still held after two and a half seconds of polling.
    for (int i = 0; i < 50; ++i) {
        pollSome(50);
        idle->update();
    }
    EXPECT_EQ(instance->connections.size(), 2u);
    EXPECT_TRUE(stillOpen(*idle));
    EXPECT_TRUE(stillOpen(*delivered));
    idle.reset();
    delivered.reset();
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(stray.empty());
}

// Many idle connections held by another local program: the bound holds, the oldest idle ones go, and a
// new link is taken in the first polls after it arrives.
TEST_F(SingleInstance, PastEightConnectionsTheOldestIdleGoAndANewLinkIsTakenAtOnce) {
    std::vector<std::unique_ptr<net::TcpConnection>> idle;
    for (int i = 0; i < 300; ++i) idle.push_back(send({}));
    // The last eight are held; the port closed the others.
    const std::size_t dropped = idle.size() - kMaxInstanceConnections;
    for (std::size_t i = 0; i < dropped; ++i) ASSERT_TRUE(closedByPeer(*idle[i])) << i;
    pollSome();
    EXPECT_EQ(instance->connections.size(), kMaxInstanceConnections);
    for (std::size_t i = dropped; i < idle.size(); ++i) EXPECT_TRUE(stillOpen(*idle[i])) << i;
    // A link now: a handful of polls take it, not the release of the held ones.
    ASSERT_TRUE(forwardLinkToRunningInstance(port, "tarvo://join/FFF777"));
    std::vector<std::string> links;
    for (int i = 0; i < 200 && links.empty(); ++i) {
        links = pollInstanceMessages(*instance);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(links, std::vector<std::string>{"tarvo://join/FFF777"});
    EXPECT_LE(instance->connections.size(), kMaxInstanceConnections);
    EXPECT_TRUE(stray.empty());
}

// Past the bound, a connection whose link was already taken goes before any idle one.
TEST_F(SingleInstance, AConnectionThatDeliveredGoesBeforeTheIdleOnes) {
    std::vector<std::unique_ptr<net::TcpConnection>> idle;
    for (std::size_t i = 0; i + 1 < kMaxInstanceConnections; ++i) idle.push_back(send({}));
    auto delivered = send({bytesOf("tarvo://join/GGG888")});
    EXPECT_EQ(pollFor(1), std::vector<std::string>{"tarvo://join/GGG888"});
    ASSERT_TRUE(waitUntil([&] {
        pollIntoStray();
        return instance->connections.size() == kMaxInstanceConnections;
    }));
    auto late = send({});
    EXPECT_TRUE(closedByPeer(*delivered));
    for (auto& connection : idle) EXPECT_TRUE(stillOpen(*connection));
    EXPECT_TRUE(stillOpen(*late));
    EXPECT_EQ(instance->connections.size(), kMaxInstanceConnections);
}

TEST_F(SingleInstance, ForwardingFailsWithoutAListener) {
    instance.reset();
    EXPECT_FALSE(forwardLinkToRunningInstance(port, "tarvo://join/ABC234"));
}

}  // namespace
}  // namespace pelmora::client
