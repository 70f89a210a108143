// The pelmora-server command line: argument reading, the choice of the configuration file, the
// modes that need only the configuration (--version, --print-config) and the hand-over to the others.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/config.hpp"
#include "pelmora_version.hpp"

namespace pelmora::server {

// The build's version text and protocol number, the same as the client's.
inline constexpr const char* kProductWord = "pelmora";
inline constexpr const char* kVersionText = PELMORA_VERSION;
inline constexpr int kProtocolNumber = 1;

// Process exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Used when neither --config nor PELMORA_CONFIG names a file and this entry exists.
inline constexpr const char* kDefaultConfigPath = "/data/server.ini";

struct CommandLine {
    std::string configPath;
    std::string action;       // the action option as typed; empty = serve
    std::string accountName;  // argument of --reset-password
};

// The outcome of reading the arguments: either a command line, or the usage text with its exit code.
struct CommandLineParse {
    CommandLine line;
    bool usage = false;
    int usageExitCode = kExitSuccess;
};

// What the program reads of its surroundings, replaceable in tests.
struct ProgramEnvironment {
    EnvLookup env;
    // Whether a file system entry of any kind exists under the name.
    std::function<bool(const std::string&)> pathExists;
};

// The modes beyond the configuration, each given the loaded configuration and returning the exit
// code: the health check probe, and the common start-up followed by an administrative action or
// by serving. An empty one means that this build does not have the mode.
struct ServerModes {
    std::function<int(const ServerConfig&)> healthcheck;
    std::function<int(const CommandLine&, ServerConfig)> startUp;
};

// The eight lines of the usage text, each ending in a line feed.
std::string usageText();

CommandLineParse parseCommandLine(const std::vector<std::string>& args, const ProgramEnvironment& environment);

// The whole program over `args` (without the program name): results on standard output, log lines
// on standard error; returns the exit code.
int runServerProgram(const std::vector<std::string>& args, const ProgramEnvironment& environment,
                     const ServerModes& modes);

// The process environment: getenv and lstat.
ProgramEnvironment processEnvironment();

// The process entry: runServerProgram over the real arguments and environment, with every mode.
// Defined with the program (server/main.cpp), which links the modes beyond the configuration.
int serverMain(int argc, char** argv);

}  // namespace pelmora::server
