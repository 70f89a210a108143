// The pelmora-server process: the command line decides, with the health check, the administrative
// actions and serving as its modes.
#include "server/cli.hpp"
#include "server/event_loop.hpp"
#include "server/healthcheck.hpp"

namespace pelmora::server {

int serverMain(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    ServerModes modes;
    modes.healthcheck = runHealthcheck;
    modes.startUp = startUp;
    return runServerProgram(args, processEnvironment(), modes);
}

}  // namespace pelmora::server

int main(int argc, char** argv) { return pelmora::server::serverMain(argc, argv); }
