// The real pelmora-server binary on a free loopback port with a data folder of its own: start-up
// lines, Hello and Welcome, signals and the stop, and the protocol over real sockets.
#include <gtest/gtest.h>

#include "server/database_test_fixture.hpp"
#include "server/server_process.hpp"
#include "server/test_client.hpp"

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;
using testing::ProtocolClient;
using testing::ServerProcess;

class RunningServer : public ::testing::Test {
protected:
    // Starts the server with the test configuration and `extra`; retries once on a taken port.
    void startServer(const std::string& extra = "") {
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = testing::freeLoopbackPort();
            server = std::make_unique<ServerProcess>(PELMORA_SERVER_BINARY, dir.path());
            server->writeConfig(testing::testConfig(port, dir.path(), extra));
            if (server->start()) return;
        }
        FAIL() << "server did not start:\n" << server->log();
    }

    testing::TempDir dir;
    std::uint16_t port = 0;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(RunningServer, StartsGreetsAndStopsOnSigterm) {
    startServer("[server]\nmotd = Bienvenue\n");
    const std::string startLog = server->log();
    EXPECT_NE(startLog.find("INFO  Pelmora serveur 0.11.12 : 0 comptes\n"), std::string::npos) << startLog;
    EXPECT_NE(startLog.find("WARN  TLS désactivé : à réserver à un relais qui chiffre lui-même (mode a).\n"),
              std::string::npos);
    EXPECT_NE(startLog.find("WARN  PROXY protocol désactivé : limites par adresse IP désactivées"), std::string::npos);
    EXPECT_NE(startLog.find("INFO  écoute sur le port " + std::to_string(port) + " (sans TLS)\n"), std::string::npos);
    // The embedded database is created under the configured path.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "pelmora.db"));

    ProtocolClient client = ProtocolClient::connect(port);
    std::optional<msg::Welcome> welcome = client.hello();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->serverVersion, "0.11.12");
    EXPECT_NE(welcome->clientId, 0u);
    EXPECT_EQ(welcome->motd, "Bienvenue");
    EXPECT_TRUE(welcome->registrationOpen);
    EXPECT_FALSE(welcome->inviteRequired);
    client.send(msg::Ping{0xA1B2C3D4});
    std::optional<msg::Pong> pong = client.expect<msg::Pong>();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->value, 0xA1B2C3D4u);

    EXPECT_EQ(server->stop(SIGTERM), 0);
    EXPECT_NE(server->log().find("INFO  arrêt du serveur\n"), std::string::npos);
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(RunningServer, SigintStopsAndSighupWithoutTlsChangesNothing) {
    startServer();
    server->signal(SIGHUP);
    ProtocolClient client = ProtocolClient::connect(port);
    ASSERT_TRUE(client.hello());
    const std::string before = server->log();
    EXPECT_EQ(before.find("certificat"), std::string::npos);
    EXPECT_EQ(before.find("TLS :"), std::string::npos);
    EXPECT_EQ(server->stop(SIGINT), 0);
}

TEST_F(RunningServer, FirstMessageMustBeAVersionOneHello) {
    startServer();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    msg::Hello versionTwo;
    versionTwo.protocolVersion = 2;
    // Tag 0, magic "PMSX", version 1, revision 0, empty client version.
    std::vector<std::uint8_t> wrongMagic{0x00, 0x00, 'P', 'M', 'S', 'X', 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"ping first", net::srv::encode(msg::Ping{7})},
        {"version 2", net::srv::encode(versionTwo)},
        {"wrong magic", wrongMagic},
        {"undecodable", {0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolClient client = ProtocolClient::connect(port);
        client.sendRaw(c.bytes);
        msg::Error error = client.expectError();
        EXPECT_EQ(error.requestTag, 0);
        EXPECT_EQ(error.code, std::uint8_t(net::ServerError::BadProtocol));
        EXPECT_TRUE(client.waitClosed());
    }
}

}  // namespace
}  // namespace pelmora::server
