// Test support: a fixture that runs the real pelmora-server binary on a free loopback port with a
// data folder of its own, for the tests that drive the server process from outside.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/database_test_fixture.hpp"
#include "server/server_process.hpp"

namespace pelmora::server::testing {

class ServerOnLoopback : public ::testing::Test {
protected:
    // Starts the server with the test configuration and `extra`; tries another port when the one
    // picked was taken in between.
    void startServer(const std::string& extra = "") {
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = freeLoopbackPort();
            server = std::make_unique<ServerProcess>(PELMORA_SERVER_BINARY, dir.path());
            server->writeConfig(testConfig(port, dir.path(), extra));
            if (server->start()) return;
        }
        FAIL() << "server did not start:\n" << server->log();
    }

    TempDir dir;
    std::uint16_t port = 0;
    std::unique_ptr<ServerProcess> server;
};

}  // namespace pelmora::server::testing
