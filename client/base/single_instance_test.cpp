// The single-instance port on its real port, inside a network namespace of the test process's own (so
// no running client and no other test meets it): the hand-over, the limits of what the port takes, and
// the forwarder's success only once its bytes are written.
#include "client/base/single_instance.hpp"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "net/tcp_connection.hpp"
#include "net/tcp_listener.hpp"
#include <chrono>
#include <functional>
#include <thread>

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

    // Polls at a fixed time until `count` links came; any link polled otherwise is kept in `stray`.
    std::vector<std::string> pollFor(std::size_t count, double now = 0.0) {
        std::vector<std::string> links;
        waitUntil([&] {
            for (std::string& link : pollInstanceMessages(*instance, now)) links.push_back(std::move(link));
            return links.size() >= count;
        });
        return links;
    }

    // Polls until every connection that was waiting has been dealt with; the links that came.
    std::vector<std::string> drain(double now = 0.0) {
        std::vector<std::string> links;
        waitUntil([&] {
            for (std::string& link : pollInstanceMessages(*instance, now)) links.push_back(std::move(link));
            return instance->connections.empty();
        });
        return links;
    }

    // True once the port closed the sender's connection; the port is polled meanwhile.
    bool closedByPeer(net::Connection& connection, double now = 0.0) {
        return waitUntil([&] {
            for (std::string& link : pollInstanceMessages(*instance, now)) stray.push_back(std::move(link));
            connection.update();
            return connection.state() == net::ConnectionState::Closed;
        });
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
    EXPECT_TRUE(instance->connections.empty());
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
    auto sender = send({bytesOf("tarvo://join/ABC123")});
    EXPECT_TRUE(drain().empty());
}

TEST_F(SingleInstance, MessagesOfUpTo512BytesAreTaken) {
    const std::string taken = linkOfSize(512);
    auto first = send({bytesOf(taken)});
    EXPECT_EQ(pollFor(1), std::vector<std::string>{taken});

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

TEST_F(SingleInstance, OnlyJoinLinksAndOnlyOneMessagePerConnection) {
    auto empty = send({{}});
    auto words = send({bytesOf("hello there")});
    auto twice = send({bytesOf("tarvo://join/CCC444"), bytesOf("tarvo://join/DDD555")});
    auto bare = send({bytesOf("EEE666")});  // a bare code is a join link too
    EXPECT_EQ(pollFor(2), (std::vector<std::string>{"tarvo://join/CCC444", "EEE666"}));
    for (auto* connection : {empty.get(), words.get(), twice.get(), bare.get()}) EXPECT_TRUE(closedByPeer(*connection));
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(stray.empty()) << "the second message of a connection is never read";
}

TEST_F(SingleInstance, AnIdleConnectionIsClosedAfterTwoSeconds) {
    auto idle = net::openTcpConnection(platform::Address{"127.0.0.1", port}, 5.0f);
    ASSERT_TRUE(waitUntil([&] {
        idle->update();
        pollInstanceMessages(*instance, 100.0);
        return !instance->connections.empty();
    }));
    pollInstanceMessages(*instance, 101.9);
    EXPECT_EQ(instance->connections.size(), 1u);
    pollInstanceMessages(*instance, 102.0);
    EXPECT_TRUE(instance->connections.empty());
    EXPECT_TRUE(closedByPeer(*idle, 102.0));
    EXPECT_TRUE(stray.empty());
}

TEST_F(SingleInstance, AtMostEightConnectionsAreHeldAndTheNextLinkWaits) {
    std::vector<std::unique_ptr<net::TcpConnection>> idle;
    for (int i = 0; i < 8; ++i) idle.push_back(send({}));
    ASSERT_TRUE(waitUntil([&] {
        pollInstanceMessages(*instance, 0.0);
        return instance->connections.size() == kMaxInstanceConnections;
    }));
    // The ninth sender's link is written to the system's queue and waits there.
    auto waiting = send({bytesOf("tarvo://join/FFF777")});
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(pollInstanceMessages(*instance, 1.0).empty());
    EXPECT_EQ(instance->connections.size(), kMaxInstanceConnections);
    // Once the idle ones time out, it is taken.
    EXPECT_TRUE(pollInstanceMessages(*instance, 2.5).empty());
    EXPECT_EQ(pollFor(1, 2.5), std::vector<std::string>{"tarvo://join/FFF777"});
}

TEST_F(SingleInstance, ForwardingFailsWithoutAListener) {
    instance.reset();
    EXPECT_FALSE(forwardLinkToRunningInstance(port, "tarvo://join/ABC234"));
}

}  // namespace
}  // namespace pelmora::client
