// The socket layer on loopback: owners, TCP connect and accept, listeners, UDP ports, polling and errors.
#include "platform/sockets.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace pp = pelmora::platform;
using pp::ConnectStatus;
using pp::IoResult;

namespace {

#if defined(_WIN32)
using RawLength = int;
bool descriptorOpen(pp::SocketHandle handle) {
    int type = 0;
    int length = sizeof type;
    return ::getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0;
}
// Windows cannot be asked whether a socket is non-blocking: a peek on an idle one tells.
bool nonBlocking(pp::SocketHandle handle) {
    char byte = 0;
    return ::recv(static_cast<SOCKET>(handle), &byte, 1, MSG_PEEK) < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK;
}
pp::SocketHandle rawTcpSocket() {
    pp::initNetworking();
    return static_cast<pp::SocketHandle>(::socket(AF_INET, SOCK_STREAM, 0));
}
#else
using RawLength = socklen_t;
bool descriptorOpen(pp::SocketHandle handle) { return ::fcntl(static_cast<int>(handle), F_GETFD) != -1; }
bool nonBlocking(pp::SocketHandle handle) { return ::fcntl(static_cast<int>(handle), F_GETFL) & O_NONBLOCK; }
pp::SocketHandle rawTcpSocket() { return ::socket(AF_INET, SOCK_STREAM, 0); }
#endif

// Polls until the condition holds or a few seconds have passed.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        pp::pollSockets({}, 2);
    }
    return condition();
}

// A connected pair over loopback: the connecting side and the accepted side.
struct Pair {
    pp::TcpSocket client;
    pp::TcpSocket server;
};

Pair connectedPair() {
    auto listener = pp::listenTcp(0, true);
    EXPECT_TRUE(listener);
    auto client = pp::connectTcp({"127.0.0.1", listener->port});
    EXPECT_TRUE(client);
    EXPECT_TRUE(eventually([&] { return pp::pollConnect(*client) == ConnectStatus::Connected; }));
    std::optional<pp::TcpSocket> server;
    EXPECT_TRUE(eventually([&] { return (server = pp::acceptTcp(*listener)).has_value(); }));
    return Pair{std::move(*client), std::move(*server)};
}

// A loopback port on which nothing listens.
std::uint16_t closedPort() {
    auto listener = pp::listenTcp(0, true);
    const std::uint16_t port = listener->port;
    listener->close();
    return port;
}

}  // namespace

TEST(SocketOwners, MoveCloseAndSelfAssignment) {
    auto a = pp::bindUdp(0, false);
    auto b = pp::bindUdp(0, false);
    ASSERT_TRUE(a && b);
    const pp::SocketHandle handleA = a->handle;
    const pp::SocketHandle handleB = b->handle;
    const std::uint16_t portA = a->port;

    pp::UdpSocket moved(std::move(*a));
    EXPECT_EQ(a->handle, pp::kNoSocket);
    EXPECT_EQ(moved.handle, handleA);
    EXPECT_EQ(moved.port, portA);

    *b = std::move(moved);  // closes b's own descriptor first
    EXPECT_FALSE(descriptorOpen(handleB));
    EXPECT_EQ(b->handle, handleA);
    EXPECT_EQ(moved.handle, pp::kNoSocket);

    pp::UdpSocket& same = *b;
    *b = std::move(same);
    EXPECT_EQ(b->handle, handleA);
    EXPECT_TRUE(descriptorOpen(handleA));

    auto listener = pp::listenTcp(0, true);
    ASSERT_TRUE(listener);
    const pp::SocketHandle listenHandle = listener->handle;
    listener->close();
    listener->close();
    EXPECT_EQ(listener->handle, pp::kNoSocket);
    EXPECT_FALSE(descriptorOpen(listenHandle));

    { pp::UdpSocket dropped(std::move(*b)); }
    EXPECT_FALSE(descriptorOpen(handleA));
}

TEST(TcpSockets, ConnectAcceptExchangeAndClose) {
    auto listener = pp::listenTcp(0, true);
    ASSERT_TRUE(listener);
    EXPECT_NE(listener->port, 0);
    EXPECT_FALSE(pp::acceptTcp(*listener));  // nobody waiting: nothing, at once

    Pair pair = connectedPair();
    EXPECT_EQ(pp::peerAddress(pair.server).host, "127.0.0.1");
    EXPECT_EQ(pp::peerAddress(pair.server), pp::localAddress(pair.client));
    EXPECT_EQ(pp::localAddress(pair.server), pp::peerAddress(pair.client));
    EXPECT_TRUE(nonBlocking(pair.server.handle));

    std::uint8_t buffer[16];
    std::size_t count = 99;
    EXPECT_EQ(pp::receiveSome(pair.server, buffer, count), IoResult::WouldBlock);
    EXPECT_EQ(count, 0u);

    const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(pp::sendSome(pair.client, hello, count), IoResult::Ok);
    EXPECT_EQ(count, 5u);
    std::size_t got = 0;
    ASSERT_TRUE(eventually([&] { return pp::receiveSome(pair.server, buffer, got) == IoResult::Ok; }));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + got), std::vector<std::uint8_t>(hello, hello + 5));

    EXPECT_EQ(pp::sendSome(pair.client, {}, count), IoResult::Ok);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pp::receiveSome(pair.server, {}, count), IoResult::Ok);  // not mistaken for a close
    EXPECT_EQ(count, 0u);

    pair.client.close();
    EXPECT_TRUE(eventually([&] { return pp::receiveSome(pair.server, buffer, got) == IoResult::Closed; }));
    EXPECT_EQ(pp::sendSome(pair.client, hello, count), IoResult::Closed);
    EXPECT_EQ(pp::receiveSome(pair.client, buffer, count), IoResult::Closed);
    EXPECT_EQ(pp::pollConnect(pair.client), ConnectStatus::Failed);
}

TEST(TcpSockets, RefusedConnectIsPendingThenFailed) {
    auto socket = pp::connectTcp({"127.0.0.1", closedPort()});
    ASSERT_TRUE(socket);  // the attempt starts; the refusal comes later
    EXPECT_TRUE(eventually([&] { return pp::pollConnect(*socket) == ConnectStatus::Failed; }));
}

TEST(TcpSockets, ListenerRefusesAHeldPortAndBindsLoopbackOnly) {
    auto first = pp::listenTcp(0, false);
    ASSERT_TRUE(first);
    EXPECT_FALSE(pp::listenTcp(first->port, false));
    EXPECT_FALSE(pp::listenTcp(first->port, true));

    auto loopback = pp::listenTcp(0, true);
    ASSERT_TRUE(loopback);
    sockaddr_in bound{};
    RawLength length = sizeof bound;
    ASSERT_EQ(::getsockname(loopback->handle, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
}

// A held listening port cannot be taken over by a socket that asks for address reuse (on Windows the
// listener is exclusive), while UDP discovery sockets share their port.
TEST(TcpSockets, HeldListenerIsNotTakenOverAndUdpPortsAreShared) {
    auto held = pp::listenTcp(0, true);
    ASSERT_TRUE(held);
    const pp::SocketHandle raw = rawTcpSocket();
    ASSERT_NE(raw, pp::kNoSocket);
    pp::TcpSocket intruder(raw);
#if defined(_WIN32)
    BOOL on = TRUE;
    ::setsockopt(static_cast<SOCKET>(raw), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
#else
    int on = 1;
    ::setsockopt(static_cast<int>(raw), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(held->port);
    EXPECT_NE(::bind(raw, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    auto first = pp::bindUdp(0, true);
    ASSERT_TRUE(first);
    auto second = pp::bindUdp(first->port, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->port, first->port);
}

TEST(TcpSockets, PeerAddressOfAnUnconnectedSocketIsEmpty) {
    pp::TcpSocket unconnected(rawTcpSocket());
    EXPECT_EQ(pp::peerAddress(unconnected), pp::Address{});
    EXPECT_EQ(pp::peerAddress(pp::TcpSocket{}), pp::Address{});
}

#if !defined(_WIN32)
// select() cannot watch descriptors at or above FD_SETSIZE; the connect poll must work for them.
TEST(TcpSockets, PollConnectWorksForDescriptorsAboveTheSelectLimit) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t wanted = FD_SETSIZE + 600;
    if (limit.rlim_cur < wanted) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) GTEST_SKIP() << "descriptor limit too low";
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    auto listener = pp::listenTcp(0, true);
    ASSERT_TRUE(listener);
    auto low = pp::connectTcp({"127.0.0.1", listener->port});
    ASSERT_TRUE(low);
    const int high = FD_SETSIZE + 500;
    ASSERT_EQ(::dup2(static_cast<int>(low->handle), high), high);
    low->close();
    pp::TcpSocket socket(high);
    EXPECT_TRUE(eventually([&] { return pp::pollConnect(socket) == ConnectStatus::Connected; }));
    pp::SocketHandle handles[] = {socket.handle};
    pp::pollSockets(handles, 0);  // must not touch memory beyond an fd_set either

    auto refused = pp::connectTcp({"127.0.0.1", closedPort()});
    ASSERT_TRUE(refused);
    ASSERT_EQ(::dup2(static_cast<int>(refused->handle), high + 1), high + 1);
    refused->close();
    pp::TcpSocket highRefused(high + 1);
    EXPECT_TRUE(eventually([&] { return pp::pollConnect(highRefused) == ConnectStatus::Failed; }));
}

TEST(TcpSockets, SendToAResetPeerIsAnErrorWithoutSigpipe) {
    auto previous = std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end the test program
    Pair pair = connectedPair();
    linger hardClose{1, 0};
    ::setsockopt(static_cast<int>(pair.server.handle), SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
    pair.server.close();  // sends a reset
    const std::vector<std::uint8_t> data(1000, 7);
    std::size_t sent = 0;
    EXPECT_TRUE(eventually([&] { return pp::sendSome(pair.client, data, sent) == IoResult::Error; }));
    EXPECT_EQ(sent, 0u);
    std::signal(SIGPIPE, previous);
}

#endif

TEST(PollSockets, SleepsOnAnEmptyListAndWakesForAReadableSocket) {
    auto start = std::chrono::steady_clock::now();
    pp::pollSockets({}, 60);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));

    Pair pair = connectedPair();
    const std::uint8_t one[] = {1};
    std::size_t sent = 0;
    ASSERT_EQ(pp::sendSome(pair.client, one, sent), IoResult::Ok);
    pp::SocketHandle handles[] = {pair.server.handle};
    start = std::chrono::steady_clock::now();
    pp::pollSockets(handles, 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(UdpSockets, DatagramsAreCutSkippedWhenEmptyAndCarryTheSender) {
    auto receiver = pp::bindUdp(0, true);
    auto sender = pp::bindUdp(0, true);
    ASSERT_TRUE(receiver && sender);
    EXPECT_FALSE(pp::receiveFrom(*receiver));  // nothing waiting: nothing, at once
    const pp::Address target{"127.0.0.1", receiver->port};

    const std::vector<std::uint8_t> small = {1, 2, 3};
    ASSERT_TRUE(pp::sendTo(*sender, target, small));
    auto datagram = std::optional<pp::Datagram>();
    ASSERT_TRUE(eventually([&] { return (datagram = pp::receiveFrom(*receiver)).has_value(); }));
    EXPECT_EQ(datagram->bytes, small);
    EXPECT_EQ(datagram->from, (pp::Address{"127.0.0.1", sender->port}));

    std::vector<std::uint8_t> large(3000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(pp::sendTo(*sender, target, large));
#if defined(_WIN32)
    // Windows drops an over-long datagram; the one behind it is read in the same call.
    ASSERT_TRUE(pp::sendTo(*sender, target, small));
    pp::SocketHandle waitOn[] = {receiver->handle};
    pp::pollSockets(waitOn, 2000);
    pp::pollSockets({}, 100);
    datagram = pp::receiveFrom(*receiver);
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->bytes, small);
#else
    ASSERT_TRUE(eventually([&] { return (datagram = pp::receiveFrom(*receiver)).has_value(); }));
    EXPECT_EQ(datagram->bytes, std::vector<std::uint8_t>(large.begin(), large.begin() + 2048));
#endif

    // An empty datagram alone gives nothing; empty ones in front of a real one do not hide it.
    ASSERT_TRUE(pp::sendTo(*sender, target, {}));
    pp::SocketHandle handles[] = {receiver->handle};
    pp::pollSockets(handles, 2000);
    EXPECT_FALSE(pp::receiveFrom(*receiver));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(pp::sendTo(*sender, target, {}));
    ASSERT_TRUE(pp::sendTo(*sender, target, small));
    pp::pollSockets(handles, 2000);
    pp::pollSockets({}, 100);  // let the whole burst arrive
    datagram = pp::receiveFrom(*receiver);
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->bytes, small);
}

// A burst of connects is queued by the system until the owner accepts: more than the 64 a short
// backlog holds, every one completes its handshake while nobody accepts yet.
TEST(Listening, ABurstOfConnectsWaitsInTheBacklog) {
    auto listener = pp::listenTcp(0, true);
    ASSERT_TRUE(listener);
    std::vector<pp::TcpSocket> clients;
    for (int i = 0; i < 300; ++i) {
        auto client = pp::connectTcp({"127.0.0.1", listener->port});
        ASSERT_TRUE(client);
        clients.push_back(std::move(*client));
    }
    std::size_t connected = 0;
    EXPECT_TRUE(eventually([&] {
        connected = 0;
        for (const pp::TcpSocket& client : clients) connected += pp::pollConnect(client) == ConnectStatus::Connected;
        return connected == clients.size();
    })) << connected << " of " << clients.size();
    std::size_t accepted = 0;
    while (pp::acceptTcp(*listener)) ++accepted;
    EXPECT_EQ(accepted, clients.size());
}

// The socket watch with each backend: readiness for reading and for writing, only the sockets that
// are ready, removal, and a socket number given out again after a close.
class SocketWatchTest : public ::testing::TestWithParam<pp::SocketWatch::Backend> {};

TEST_P(SocketWatchTest, ReportsOnlyReadySockets) {
    pp::SocketWatch watch(GetParam());
    ASSERT_EQ(watch.backend(), GetParam());
    Pair a = connectedPair();
    Pair b = connectedPair();
    ASSERT_TRUE(watch.add(a.server.handle));
    ASSERT_TRUE(watch.add(b.server.handle));
    EXPECT_EQ(watch.size(), 2u);
    EXPECT_TRUE(watch.wait(0).empty());

    const std::uint8_t byte = 7;
    std::size_t sent = 0;
    ASSERT_EQ(pp::sendSome(b.client, std::span(&byte, 1), sent), IoResult::Ok);
    std::span<const pp::SocketEvent> ready;
    ASSERT_TRUE(eventually([&] { return !(ready = watch.wait(1)).empty(); }));
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].handle, b.server.handle);
    EXPECT_TRUE(ready[0].readable);
    EXPECT_FALSE(ready[0].writable);
    EXPECT_EQ(watch.events().size(), 1u);
    // Level-triggered: still ready until it is read.
    EXPECT_EQ(watch.wait(0).size(), 1u);
    std::uint8_t buffer[8];
    std::size_t got = 0;
    ASSERT_EQ(pp::receiveSome(b.server, buffer, got), IoResult::Ok);
    EXPECT_TRUE(watch.wait(0).empty());

    // Writing interest: an idle connected socket is writable at once, and stops being reported when
    // the interest is withdrawn.
    watch.wantWrite(a.server.handle, true);
    ready = watch.wait(1000);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].handle, a.server.handle);
    EXPECT_TRUE(ready[0].writable);
    EXPECT_FALSE(ready[0].readable);
    watch.wantWrite(a.server.handle, false);
    EXPECT_TRUE(watch.wait(0).empty());

    // A hang-up reads as readable, so that the owner reads and sees the close.
    a.client.close();
    ASSERT_TRUE(eventually([&] { return !watch.wait(1).empty(); }));
    EXPECT_EQ(watch.events()[0].handle, a.server.handle);
    EXPECT_TRUE(watch.events()[0].readable);

    watch.remove(a.server.handle);
    watch.remove(a.server.handle);  // twice is harmless
    EXPECT_EQ(watch.size(), 1u);
    EXPECT_TRUE(watch.wait(0).empty());

    // The number of a closed socket comes back for a new one, which can be added again.
    const pp::SocketHandle old = b.server.handle;
    watch.remove(old);
    b.server.close();
    Pair c = connectedPair();
    ASSERT_TRUE(watch.add(c.server.handle));
    ASSERT_TRUE(watch.add(c.server.handle));  // a second add only resets the interest
    ASSERT_EQ(pp::sendSome(c.client, std::span(&byte, 1), sent), IoResult::Ok);
    ASSERT_TRUE(eventually([&] { return !watch.wait(1).empty(); }));
    EXPECT_EQ(watch.events().size(), 1u);
    EXPECT_EQ(watch.events()[0].handle, c.server.handle);
}

TEST_P(SocketWatchTest, ManySocketsOnlyTheBusyOnesReported) {
    pp::SocketWatch watch(GetParam());
    std::vector<Pair> pairs;
    for (int i = 0; i < 40; ++i) {
        pairs.push_back(connectedPair());
        ASSERT_TRUE(watch.add(pairs.back().server.handle));
    }
    // Remove a few from the middle and the end: the others keep their places.
    for (int i : {39, 3, 17}) watch.remove(pairs[std::size_t(i)].server.handle);
    const std::uint8_t byte = 1;
    std::size_t sent = 0;
    for (int i : {0, 3, 20, 38}) {
        ASSERT_EQ(pp::sendSome(pairs[std::size_t(i)].client, std::span(&byte, 1), sent), IoResult::Ok);
    }
    std::set<pp::SocketHandle> seen;
    ASSERT_TRUE(eventually([&] {
        for (const pp::SocketEvent& event : watch.wait(1)) seen.insert(event.handle);
        return seen.size() >= 3;
    }));
    EXPECT_EQ(seen, (std::set<pp::SocketHandle>{pairs[0].server.handle, pairs[20].server.handle,
                                                pairs[38].server.handle}));
}

#if defined(_WIN32)
#define PELMORA_WATCH_BACKENDS pp::SocketWatch::Backend::Poll
#else
#define PELMORA_WATCH_BACKENDS pp::SocketWatch::Backend::Epoll, pp::SocketWatch::Backend::Poll
#endif
INSTANTIATE_TEST_SUITE_P(Backends, SocketWatchTest, ::testing::Values(PELMORA_WATCH_BACKENDS),
                         [](const auto& info) {
                             return info.param == pp::SocketWatch::Backend::Epoll ? "Epoll" : "Poll";
                         });

#if !defined(_WIN32)
// The default backend: epoll on Linux, poll when the environment asks for it (as the test command
// does for the second run of the socket tests).
TEST(SocketWatchChoice, EnvironmentForcesPoll) {
    const char* before = std::getenv("PELMORA_SOCKET_WAIT");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("PELMORA_SOCKET_WAIT", "poll", 1);
    EXPECT_EQ(pp::SocketWatch().backend(), pp::SocketWatch::Backend::Poll);
    ::unsetenv("PELMORA_SOCKET_WAIT");
#if defined(__linux__)
    EXPECT_EQ(pp::SocketWatch().backend(), pp::SocketWatch::Backend::Epoll);
#endif
    if (before != nullptr) ::setenv("PELMORA_SOCKET_WAIT", saved.c_str(), 1);
}
#endif
