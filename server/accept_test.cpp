// The accept path in this process over real loopback sockets: the PROXY phase's cap on waiting
// relay connections, its byte limit, and the hand-over under the announced address.
#include <gtest/gtest.h>

#include <thread>

#include "net/wait_fixture.hpp"
#include "server/accept.hpp"
#include "server/database_test_fixture.hpp"
#include "server/password.hpp"
#include "server/server.hpp"
#include "testing/server_process_fixture.hpp"
#include "pelmora_version.hpp"

namespace pelmora::server {
namespace {

// Runs a real Acceptor and Server with neither a socket watch nor a loop: nothing is accepted or
// read until a test calls acceptor.update, and the server gets its turn through server->tick.
class AcceptorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initCrypto());
        config.bindLoopback = true;
        config.tls = false;
        config.proxyEnabled = true;  // no trusted relay: loopback peers are taken for relays
        config.passwordProfile = PasswordMin;
        db = testing::openMigrated(dir.file("accept.db"));
        ASSERT_TRUE(db);
        workers = std::make_unique<WorkerPool>(1);
        server = std::make_unique<Server>(config, *db, *workers, [] { return std::int64_t(1'900'000'000); },
                                          PELMORA_VERSION);
        std::string error;
        // A port found free can be taken before listen binds it, hence three tries. configure runs
        // again each time because the acceptor keeps its own copy of the config, port included.
        for (int attempt = 0; attempt < 3; ++attempt) {
            config.port = testing::freeLoopbackPort();
            acceptor.configure(config, server.get());
            if (acceptor.listen(error)) return;
        }
        FAIL() << error;
    }
    void TearDown() override {
        server->closeAll();
        workers->waitIdle();
    }

    // Returns once the connection is established, which needs no accept on the other side: it may
    // still be waiting in the backlog.
    platform::TcpSocket connectClient() {
        std::optional<platform::TcpSocket> socket = platform::connectTcp(platform::Address{"127.0.0.1", config.port});
        EXPECT_TRUE(socket);
        EXPECT_TRUE(net::testing::pumpUntil(
            [&] { return platform::pollConnect(*socket) == platform::ConnectStatus::Connected; }));
        return std::move(*socket);
    }
    // Whether the server closed this socket (end of stream or reset); reads away anything else.
    static bool closedByServer(const platform::TcpSocket& socket) {
        std::uint8_t buffer[256];
        std::size_t got = 0;
        platform::IoResult io = platform::receiveSome(socket, buffer, got);
        return io == platform::IoResult::Closed || io == platform::IoResult::Error;
    }
    static void sendAll(const platform::TcpSocket& socket, const std::vector<std::uint8_t>& bytes) {
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            std::size_t sent = 0;
            platform::IoResult io = platform::sendSome(socket, std::span(bytes).subspan(offset), sent);
            if (io == platform::IoResult::Ok) offset += sent;
            else if (io != platform::IoResult::WouldBlock) return;
        }
    }

    // Members are destroyed in reverse order, so the acceptor and the server go before the pool
    // and the database they use, and the database before the directory holding its file.
    testing::TempDir dir;
    ServerConfig config;
    std::unique_ptr<Db> db;
    std::unique_ptr<WorkerPool> workers;
    std::unique_ptr<Server> server;
    Acceptor acceptor;
};

TEST_F(AcceptorTest, AtMostSixtyFourConnectionsWaitForTheirHeader) {
    std::vector<platform::TcpSocket> sockets;
    for (int i = 0; i < 65; ++i) sockets.push_back(connectClient());
    std::size_t closed = 0;
    // `closed` adds up over the passes, so a closed socket would count again in the next one. It
    // stays at 1 because the extra connection is closed only while 64 are waiting: the pass that
    // first sees it closed also ends the wait.
    ASSERT_TRUE(net::testing::pumpUntil([&] {
        acceptor.update();
        for (const platform::TcpSocket& socket : sockets) closed += closedByServer(socket) ? 1 : 0;
        return closed >= 1 && acceptor.pendingCount() == 64;
    }));
    EXPECT_EQ(closed, 1u);
    EXPECT_EQ(server->clientCount(), 0u);
}

TEST_F(AcceptorTest, HeaderThatNeverEndsIsRefusedPastTheByteLimit) {
    platform::TcpSocket socket = connectClient();
    // A version 2 header announcing a 65535-byte address block: never complete within 4096 bytes.
    std::vector<std::uint8_t> bytes(std::begin(kProxyV2Signature), std::end(kProxyV2Signature));
    bytes.insert(bytes.end(), {0x21, 0x11, 0xFF, 0xFF});
    // An entry can grow to 4096 + 512 = 4608 bytes before a further read refuses it; 6000 bytes
    // leave enough for that read.
    bytes.resize(6000, 0x41);
    sendAll(socket, bytes);
    ASSERT_TRUE(net::testing::pumpUntil([&] {
        acceptor.update();
        return closedByServer(socket);
    }));
    EXPECT_EQ(acceptor.pendingCount(), 0u);
    EXPECT_EQ(server->clientCount(), 0u);
}

TEST_F(AcceptorTest, ClientIsHandedOverUnderTheAnnouncedAddress) {
    platform::TcpSocket socket = connectClient();
    const std::string header = "PROXY TCP4 198.51.100.9 127.0.0.1 40000 4242\r\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    std::vector<std::uint8_t> hello = net::srv::encode(net::srv::msg::Hello{});
    // A frame is its length in four bytes, low byte first, then the message. Only the first length
    // byte is filled, which holds for a hello of less than 256 bytes.
    bytes.insert(bytes.end(), {std::uint8_t(hello.size()), 0, 0, 0});
    bytes.insert(bytes.end(), hello.begin(), hello.end());
    // Header and frame go out together, so the acceptor can read both at once; helloDone then
    // shows that the bytes past the header reached the connection.
    sendAll(socket, bytes);
    ASSERT_TRUE(net::testing::pumpUntil([&] {
        acceptor.update();
        server->tick(0);
        // The count is tested first, because begin() of an empty table must not be dereferenced.
        return server->clientCount() == 1 && server->clientTable().begin()->second->helloDone;
    }));
    EXPECT_EQ(server->clientTable().begin()->second->ip, "198.51.100.9");
    EXPECT_EQ(acceptor.pendingCount(), 0u);
}

}  // namespace
}  // namespace pelmora::server
