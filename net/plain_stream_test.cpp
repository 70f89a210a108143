// The plain TCP stream: connecting, carrying bytes, its last error, pre-read bytes and name resolution.
#include "net/plain_stream.hpp"
#include "net/plain_stream_internal.hpp"
#include "net/wait_fixture.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pn = pelmora::net;
namespace pp = pelmora::platform;
using pn::testing::pumpUntil;

namespace {

std::uint16_t closedPort() {
    auto listener = pp::listenTcp(0, true);
    return listener->port;  // closed when the owner goes
}

// A resolver that holds every lookup until released, to show that nothing waits for it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int finished = 0;
};
Gate* gGate = nullptr;

std::optional<pp::Address> gatedResolver(std::string_view text, std::uint16_t port) {
    Gate* gate = gGate;
    {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->open; });
    }
    auto result = pp::resolveHostPort(text, port);
    std::lock_guard lock(gate->mutex);  // notified under the lock: the gate may go once it is released
    ++gate->finished;
    gate->changed.notify_all();
    return result;
}

}  // namespace

TEST(PlainStream, ConnectsAndCarriesBytes) {
    auto listener = pp::listenTcp(0, true);
    ASSERT_TRUE(listener);
    auto stream = pn::openPlainStream("localhost", listener->port);
    ASSERT_TRUE(pumpUntil([&] { return stream->pollConnect() != pn::ConnectStatus::Pending; }));
    ASSERT_EQ(stream->pollConnect(), pn::ConnectStatus::Connected);
    EXPECT_EQ(stream->lastError(), 0);

    std::optional<pp::TcpSocket> accepted;
    ASSERT_TRUE(pumpUntil([&] { return (accepted = pp::acceptTcp(*listener)).has_value(); }));
    const std::uint8_t ping[] = {'p', 'i', 'n', 'g'};
    std::size_t count = 0;
    ASSERT_EQ(stream->write(ping, count), pn::IoResult::Ok);
    EXPECT_EQ(count, 4u);
    std::uint8_t buffer[8];
    ASSERT_TRUE(pumpUntil([&] { return pp::receiveSome(*accepted, buffer, count) == pn::IoResult::Ok; }));
    EXPECT_EQ(count, 4u);

    stream->close();
    stream->close();
    EXPECT_EQ(stream->pollConnect(), pn::ConnectStatus::Failed);
    EXPECT_EQ(stream->lastError(), 0);  // a plain close is no failure
    EXPECT_EQ(stream->write(ping, count), pn::IoResult::Closed);
    EXPECT_EQ(stream->read(buffer, count), pn::IoResult::Closed);
}

TEST(PlainStream, FailuresKeepTheirLastError) {
    const struct {
        const char* host;
        std::uint16_t port;
        std::int32_t lastError;
    } cases[] = {
        {"bad..name", 4242, 1},           // does not resolve
        {"127.0.0.1", 0, 1},              // port 0 is no port
        {"::1", 4242, 1},                 // split at the last colon, IPv4 only
        {"", 4242, 1},                    // empty host
        {"127.0.0.1", closedPort(), 2},   // refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.port));
        auto stream = pn::openPlainStream(c.host, c.port);
        // The answer comes from the resolver's worker; on a loaded machine (or under wine) it may take
        // longer than the usual wait.
        ASSERT_TRUE(pumpUntil([&] { return stream->pollConnect() != pn::ConnectStatus::Pending; }, 30));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stream->pollConnect(), pn::ConnectStatus::Failed);
        EXPECT_EQ(stream->lastError(), c.lastError);
        std::uint8_t buffer[4];
        std::size_t count = 9;
        EXPECT_EQ(stream->read(buffer, count), pn::IoResult::Closed);
        EXPECT_EQ(count, 0u);
    }
}

TEST(PlainStream, PreReadBytesComeFirstWithoutTouchingTheSocket) {
    auto listener = pp::listenTcp(0, true);
    auto client = pp::connectTcp({"127.0.0.1", listener->port});
    std::optional<pp::TcpSocket> accepted;
    ASSERT_TRUE(pumpUntil([&] { return (accepted = pp::acceptTcp(*listener)).has_value(); }));
    ASSERT_TRUE(pumpUntil([&] { return pp::pollConnect(*client) == pn::ConnectStatus::Connected; }));
    const std::uint8_t later[] = {100, 101};
    std::size_t sent = 0;
    ASSERT_EQ(pp::sendSome(*client, later, sent), pn::IoResult::Ok);

    auto stream = pn::plainStreamFromSocket(std::move(*accepted), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(stream->pollConnect(), pn::ConnectStatus::Connected);
    std::uint8_t buffer[4];
    std::vector<std::size_t> sizes;
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 3; ++i) {
        std::size_t got = 0;
        ASSERT_EQ(stream->read(buffer, got), pn::IoResult::Ok);
        sizes.push_back(got);
        all.insert(all.end(), buffer, buffer + got);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 2}));
    EXPECT_EQ(all, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::size_t got = 0;
    ASSERT_TRUE(pumpUntil([&] { return stream->read(buffer, got) == pn::IoResult::Ok; }));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + got), (std::vector<std::uint8_t>{100, 101}));
}

TEST(PlainStream, NameResolutionNeverHoldsTheOwner) {
    Gate gate;
    gGate = &gate;
    pn::setHostResolverForTesting(gatedResolver);
    auto listener = pp::listenTcp(0, true);
    auto stream = pn::openPlainStream("localhost", listener->port);
    auto abandoned = pn::openPlainStream("localhost", listener->port);
    pn::setHostResolverForTesting(nullptr);

    // The lookups are held, yet construction returned and polling answers at once.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(stream->pollConnect(), pn::ConnectStatus::Pending);
    abandoned.reset();  // destroyed while its thread still runs

    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    EXPECT_TRUE(pumpUntil([&] { return stream->pollConnect() == pn::ConnectStatus::Connected; }));
    std::unique_lock lock(gate.mutex);
    EXPECT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate.finished == 2; }));
}
