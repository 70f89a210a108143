// The --healthcheck probe: one client connection to the local server through the layers a real
// client meets (PROXY header, TLS), a Hello, and the wait for the Welcome.
#pragma once

#include "server/config.hpp"

namespace pelmora::server {

// Prints "ok", "réponse inattendue" or "pas de réponse"; returns the exit code.
int runHealthcheck(const ServerConfig& config);

}  // namespace pelmora::server
