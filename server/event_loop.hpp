// Start-up of the modes that use the database, the serving start-up, the one event loop of the
// main thread with its certificate watch, reload and periodic backup, and the orderly stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "server/cli.hpp"
#include "server/config.hpp"
#include "server/database.hpp"

namespace pelmora::net {
class TlsContext;
}

namespace pelmora::server {

// Set by the signal handler, read by the loop.
extern std::atomic<std::uint8_t> reloadRequested;
extern std::atomic<std::uint8_t> stopRequested;

void onSignal(int signal);
std::int64_t wallClock();
// Modification time of server.cert in nanoseconds; 0 when it cannot be read.
std::int64_t certificateTime(const ServerConfig& config);
// Logs "TLS : " and the reason and returns nothing when the context cannot be made.
std::shared_ptr<net::TlsContext> loadServerTls(const ServerConfig& config);

// Crypto library and database, then the administrative action or serving; returns the exit code.
int startUp(const CommandLine& line, ServerConfig config);
// Serving over an opened and migrated database until SIGINT or SIGTERM.
int serve(const ServerConfig& config, Db& db);

}  // namespace pelmora::server
