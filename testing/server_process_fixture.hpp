// Test support for every test that needs a real server: the pelmora-server binary as a child process
// on a free loopback port (ServerProcess, spawn, waitChild, runProgram, freeLoopbackPort, the
// loopback configuration), a protocol client to it, and the GoogleTest fixture ServerOnLoopback.
// A test target gets it with pelmora_needs_server(TARGET), which also names the binary as
// PELMORA_SERVER_BINARY.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/child_server.hpp"
#include "server/protocol_client.hpp"
#include "testing/temp_dir_fixture.hpp"

namespace pelmora::testing {

using loopback::freeLoopbackPort;
using loopback::loopbackConfig;
using loopback::ProgramRun;
using loopback::ProtocolClient;
using loopback::readFile;
using loopback::runProgram;
using loopback::ServerProcess;
using loopback::spawn;
using loopback::waitChild;

#ifdef PELMORA_SERVER_BINARY
// One server per test, with the loopback configuration and a data folder of the test's own.
class ServerOnLoopback : public ::testing::Test {
protected:
    // Starts the server with the loopback configuration and `extra`; tries another port when the one
    // picked was taken in between.
    void startServer(const std::string& extra = "", const std::vector<std::string>& environment = {}) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = freeLoopbackPort();
            server = std::make_unique<ServerProcess>(PELMORA_SERVER_BINARY, dir.path());
            server->writeConfig(loopbackConfig(port, dir.path(), extra));
            if (server->start(0, environment)) return;
        }
        FAIL() << "server did not start:\n" << server->log();
    }

    TempDir dir;
    std::uint16_t port = 0;
    std::unique_ptr<ServerProcess> server;
};
#endif

}  // namespace pelmora::testing
