// Fuzz target of the server object: one or two clients over in-memory links send frames cut from the
// input, with server ticks in between, then close. Every run builds a fresh server (clients, rate
// limits, rooms, results); only the database, made once per process, carries over between runs.
// Whatever the server sends back must decode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/memory_transport.hpp"
#include "net/server_protocol.hpp"
#include "server/database.hpp"
#include "server/password.hpp"
#include "server/schema.hpp"
#include "server/server.hpp"
#include "pelmora_version.hpp"

namespace {

using namespace pelmora;

// Input: a flags byte (bit 0: a second client; bits 1 and 2: a valid Hello goes first from client 0
// and 1), then records of a u8 head (bit 0: the sending client; bits 1..7: ticks of 0.5 s before the
// frame), a u16 little-endian length and that many bytes.
constexpr std::size_t kMaxFrames = 64;
constexpr int kMaxTicksPerFrame = 8;
constexpr int kDrainTicks = 4;

server::Db& database() {
    static std::unique_ptr<server::Db> db = [] {
        if (!server::initCrypto()) std::abort();
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        server::DbResult opened = server::Db::open(pattern + "/fuzz.db");
        if (!opened) std::abort();
        server::DbResult migrated = server::openDatabase(std::move(opened.db));
        if (!migrated) std::abort();
        return std::move(migrated.db);
    }();
    return *db;
}

struct FakeClient {
    std::unique_ptr<net::MemoryConnection> end;
    bool admitted = false;
};

// Takes what the server sent; a frame that does not decode is a server fault.
void drain(FakeClient& client) {
    client.end->update();
    while (std::optional<std::vector<std::uint8_t>> bytes = client.end->receive()) {
        if (!net::srv::decode(*bytes)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    server::Db& db = database();
    const std::uint8_t flags = data[0];
    std::size_t pos = 1;

    server::ServerConfig config;
    config.passwordProfile = server::PasswordMin;
    std::int64_t wallNow = 1'900'000'000;
    server::WorkerPool workers(2);
    auto srv = std::make_unique<server::Server>(config, db, workers, [&wallNow] { return wallNow; }, PELMORA_VERSION);

    std::vector<FakeClient> clients((flags & 1) ? 2 : 1);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        auto [clientEnd, serverEnd] = net::makeMemoryConnectionPair("memory:client", "memory:server");
        std::unique_ptr<net::Connection> connection = std::move(serverEnd);
        clients[i].end = std::move(clientEnd);
        clients[i].admitted = srv->addClient(connection, i == 0 ? "198.51.100.7" : "198.51.100.8", -1);
        if (clients[i].admitted && (flags & (2 << i))) {
            net::srv::msg::Hello hello;
            hello.clientVersion = PELMORA_VERSION;
            clients[i].end->send(net::srv::encode(hello));
        }
    }

    for (std::size_t frames = 0; frames < kMaxFrames && size - pos >= 3; ++frames) {
        const std::uint8_t head = data[pos];
        const std::size_t length = std::size_t(data[pos + 1]) | (std::size_t(data[pos + 2]) << 8);
        pos += 3;
        if (length > size - pos) break;
        FakeClient& client = clients[(head & 1) % clients.size()];
        for (int t = 0; t < std::min<int>(head >> 1, kMaxTicksPerFrame); ++t) {
            wallNow += 1;
            srv->tick(0.5);
            for (FakeClient& c : clients) drain(c);
        }
        client.end->send(std::vector<std::uint8_t>(data + pos, data + pos + length));
        pos += length;
        client.end->update();
        srv->tick(0);
        for (FakeClient& c : clients) drain(c);
    }

    for (int t = 0; t < kDrainTicks; ++t) {
        srv->tick(0);
        for (FakeClient& c : clients) drain(c);
    }
    // Password jobs still running end before the server goes, as the server's own shutdown does.
    workers.waitIdle();
    srv->tick(0);
    for (FakeClient& c : clients) {
        drain(c);
        c.end->close();
    }
    srv->tick(0);
    srv->tick(0);
    srv->closeAll();
    workers.waitIdle();
    srv.reset();
    return 0;
}
