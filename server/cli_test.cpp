// Tests of the command line: argument reading, the configuration path, exit codes and outputs,
// in process with a replaced environment, and through the pelmora-server program itself.
#include "server/cli.hpp"
#include "pelmora_version.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

using namespace pelmora::server;

namespace {

// Reads in binary mode so the bytes are compared exactly as written. A file that cannot be opened
// gives an empty text rather than a test failure here, so the mismatch shows up in the caller's
// comparison.
std::string readFile(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// The path is joined at compile time, so PELMORA_SERVER_TESTDATA has to be a string literal.
std::string goldenDefaultPrint() { return readFile(PELMORA_SERVER_TESTDATA "/print-config-default.ini"); }

// Stands in for the process environment and the file system. A test fills vars and existing, and
// reads from looked which paths were asked about and in what order.
struct FakeWorld {
    std::map<std::string, std::string> vars;
    std::vector<std::string> existing;
    std::vector<std::string> looked;

    // Both functions capture this, so the world must outlive the environment made from it. They
    // read the maps at call time: a variable changed between two runs is seen by the next one.
    ProgramEnvironment environment() {
        ProgramEnvironment e;
        e.env = [this](const std::string& name) -> std::optional<std::string> {
            auto found = vars.find(name);
            if (found == vars.end()) return std::nullopt;
            return found->second;
        };
        e.pathExists = [this](const std::string& path) {
            looked.push_back(path);
            for (const std::string& p : existing) {
                if (p == path) return true;
            }
            return false;
        };
        return e;
    }
};

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the whole program inside the test process with both streams captured. With the default
// empty modes, only argument lists that end before a mode is called are suitable. The braces
// evaluate left to right, and both captures are ended before the outcome is returned, so a later
// run can start new ones.
Outcome runInProcess(const std::vector<std::string>& args, FakeWorld& world, const ServerModes& modes = {}) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int code = runServerProgram(args, world.environment(), modes);
    Outcome run{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
    return run;
}

// Runs the real program with exactly the given environment; stdout and stderr go to files.
Outcome runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    // The name is built before the fork, so parent and child agree on it, and it carries the
    // test's process id so that test processes running at the same time do not share files.
    std::string base = (std::filesystem::temp_directory_path() /
                        ("pelmora-cli-test-" + std::to_string(::getpid()) + "-"))
                           .string();
    std::string outPath = base + "out", errPath = base + "err";
    pid_t child = ::fork();
    if (child == 0) {
        std::FILE* out = std::freopen(outPath.c_str(), "wb", stdout);
        std::FILE* err = std::freopen(errPath.c_str(), "wb", stderr);
        // _exit leaves the child without running the exit handlers and stream flushing inherited
        // from the test process. 127 stands for a child that never became the server program, a
        // code that no case expects.
        if (out == nullptr || err == nullptr) _exit(127);
        std::vector<char*> argv{const_cast<char*>(PELMORA_SERVER_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // This list becomes the complete environment of the new program: nothing is inherited from
        // the shell running the tests. The pointers refer to the strings in env, which stay alive
        // until execve.
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        ::execve(PELMORA_SERVER_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A program ended by a signal has no exit status and is reported as -1, which matches no
    // expected code. The files are read here, after waitpid, when the child has finished writing,
    // and removed only afterwards.
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath), readFile(errPath)};
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

// The protocol number is written out here rather than taken from kProtocolNumber, so changing the
// constant alone makes the version tests fail.
const char* const kVersionLine = "pelmora-server " PELMORA_VERSION " (protocole 1)\n";

}  // namespace

TEST(CommandLine, UsageTextHasItsEightLines) {
    std::string text = usageText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Utilisation : pelmora-server [--config FICHIER] [ACTION]");
    EXPECT_NE(text.find("\n  --config FICHIER     configuration INI (défaut : $PELMORA_CONFIG, sinon "
                        "/data/server.ini s'il existe)\n"),
              std::string::npos);
    // The search text runs on into the next line, so it also fixes the order: --version directly
    // follows --reset-password.
    EXPECT_NE(text.find("\n  --reset-password PSEUDO  nouveau mot de passe aléatoire (affiché), sessions "
                        "fermées\n  --version\n"),
              std::string::npos);
}

TEST(CommandLine, ArgumentsAndUsageExitCodes) {
    struct Case {
        std::vector<std::string> args;
        bool usage;
        int exitCode;
        const char* action;
    };
    // Arguments are read left to right and the first one that calls for the usage text decides the
    // code: --bogus before --help gives 2, --help before --bogus gives 0. Options are case
    // sensitive, so --HELP is an error even after a valid --version. Among several valid actions
    // the last one wins.
    const Case cases[] = {
        {{}, false, 0, ""},
        {{"--help"}, true, 0, ""},
        {{"-h"}, true, 0, ""},
        {{"--bogus", "--help"}, true, 2, ""},
        {{"--help", "--bogus"}, true, 0, ""},
        {{"--version", "--HELP"}, true, 2, ""},
        {{"--config"}, true, 2, ""},
        {{"--reset-password"}, true, 2, ""},
        {{"--print-config", "--config"}, true, 2, ""},
        {{"--backup-now", "--print-config"}, false, 0, "--print-config"},
        {{"--print-config", "--healthcheck"}, false, 0, "--healthcheck"},
        {{"--version"}, false, 0, "--version"},
        {{"--reset-password", "alice", "--backup-now"}, false, 0, "--backup-now"},
        {{"--config", "--version"}, false, 0, ""},  // the option's argument is never an action
        {{"version"}, true, 2, ""},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        CommandLineParse parse = parseCommandLine(c.args, world.environment());
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(parse.usage, c.usage) << joined;
        // The action is compared only when a command line came out of the parse; with usage set,
        // the exit code is what counts.
        if (c.usage) EXPECT_EQ(parse.usageExitCode, c.exitCode) << joined;
        else EXPECT_EQ(parse.line.action, c.action) << joined;
    }
    // The account name keeps its capital letter: the parser passes it on as typed.
    FakeWorld world;
    CommandLineParse reset = parseCommandLine({"--reset-password", "Alice"}, world.environment());
    EXPECT_EQ(reset.line.action, "--reset-password");
    EXPECT_EQ(reset.line.accountName, "Alice");
}

TEST(CommandLine, ConfigurationPathChoice) {
    {
        // PELMORA_CONFIG set to an empty text: the default file is not even looked at.
        FakeWorld world;
        world.vars["PELMORA_CONFIG"] = "";
        // The default file exists here, so an empty result can only come from the variable being
        // set, not from a missing file.
        world.existing = {"/data/server.ini"};
        EXPECT_EQ(parseCommandLine({}, world.environment()).line.configPath, "");
        EXPECT_TRUE(world.looked.empty());
    }
    {
        FakeWorld world;
        world.vars["PELMORA_CONFIG"] = "/etc/a.ini";
        EXPECT_EQ(parseCommandLine({}, world.environment()).line.configPath, "/etc/a.ini");
        // The option beats the variable, and the last --config beats the earlier one.
        EXPECT_EQ(parseCommandLine({"--config", "b.ini", "--config", "c.ini"}, world.environment()).line.configPath,
                  "c.ini");
    }
    {
        FakeWorld world;
        world.existing = {"/data/server.ini"};
        EXPECT_EQ(parseCommandLine({}, world.environment()).line.configPath, "/data/server.ini");
        // An explicit empty path also counts as a choice: it means no file, although the default
        // one exists.
        EXPECT_EQ(parseCommandLine({"--config", ""}, world.environment()).line.configPath, "");
    }
    {
        FakeWorld world;
        EXPECT_EQ(parseCommandLine({}, world.environment()).line.configPath, "");
        // With nothing chosen, the default path is looked up exactly once and nothing else is.
        EXPECT_EQ(world.looked, std::vector<std::string>{"/data/server.ini"});
    }
}

TEST(CommandLine, VersionNeedsNoConfiguration) {
    FakeWorld world;
    // Both settings would stop a run that loads the configuration: the file is missing and port 0
    // is refused. Exit code 0 therefore shows that --version ends before loading.
    world.vars["PELMORA_CONFIG"] = "/nonexistent/broken.ini";
    world.vars["PELMORA_SERVER_PORT"] = "0";
    Outcome run = runInProcess({"--version"}, world);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, kVersionLine);
    EXPECT_EQ(run.err, "");
}

TEST(CommandLine, PrintConfigAndConfigurationErrors) {
    FakeWorld world;
    world.vars["PELMORA_CONFIG"] = "";
    Outcome run = runInProcess({"--backup-now", "--print-config"}, world);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, goldenDefaultPrint());
    EXPECT_EQ(run.err, "");

    world.vars["PELMORA_ACCOUNTS_INVITE_CODE"] = "code-secret";
    // The spaces check that an override is trimmed before it is parsed: " 4300 " has to be
    // accepted and printed as 4300.
    world.vars["PELMORA_SERVER_PORT"] = " 4300 ";
    run = runInProcess({"--print-config"}, world);
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("port = 4300\n"), std::string::npos);
    EXPECT_NE(run.out.find("invite_code = (défini)\n"), std::string::npos);
    // The code must not appear anywhere in the output, not just be absent from its own line.
    EXPECT_EQ(run.out.find("code-secret"), std::string::npos);

    // Every mode that loads the configuration stops on an error with one ERROR line and code 2.
    world.vars["PELMORA_SERVER_PORT"] = "65536";
    bool modeRan = false;
    ServerModes modes;
    // The comma expression sets the flag and then returns 0, so a mode called by mistake changes
    // both the flag and the exit code.
    modes.healthcheck = [&](const ServerConfig&) { return modeRan = true, 0; };
    modes.startUp = [&](const CommandLine&, ServerConfig) { return modeRan = true, 0; };
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--print-config"}, {"--healthcheck"}, {"--backup-now"}, {}, {"--reset-password", "bob"}}) {
        run = runInProcess(args, world, modes);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        // 27 is the 20 characters in front of the level plus the 7 of " ERROR ". The exact length
        // rules out a second log line, and ASSERT stops before substr(20) could throw on a shorter
        // text.
        ASSERT_EQ(run.err.size(), 27u + std::string("configuration : variable PELMORA_SERVER_PORT : valeur invalide\n").size())
            << run.err;
        EXPECT_EQ(run.err.substr(20), " ERROR configuration : variable PELMORA_SERVER_PORT : valeur invalide\n");
    }
    EXPECT_FALSE(modeRan);

    // With the port valid again, the missing file is the only error left to report.
    world.vars.erase("PELMORA_SERVER_PORT");
    world.vars["PELMORA_CONFIG"] = "/nonexistent/server.ini";
    run = runInProcess({"--print-config"}, world);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err.substr(20),
              " ERROR configuration : fichier de configuration illisible : /nonexistent/server.ini\n");
}

TEST(CommandLine, OtherModesGetTheLoadedConfiguration) {
    FakeWorld world;
    world.vars["PELMORA_CONFIG"] = "";
    world.vars["PELMORA_SERVER_PORT"] = "4310";
    CommandLine seen;
    int seenPort = 0;
    ServerModes modes;
    // Returns 1 so that the test can tell a code handed through from the mode apart from a plain
    // success.
    modes.healthcheck = [&](const ServerConfig& c) { return seenPort = c.port, 1; };
    modes.startUp = [&](const CommandLine& line, ServerConfig c) {
        seen = line;
        seenPort = c.port;
        return 0;
    };
    EXPECT_EQ(runInProcess({"--healthcheck"}, world, modes).code, 1);
    EXPECT_EQ(seenPort, 4310);
    // Cleared so that the next port check proves startUp received the configuration, instead of
    // passing on the value left by healthcheck.
    seenPort = 0;
    EXPECT_EQ(runInProcess({"--reset-password", "alice"}, world, modes).code, 0);
    EXPECT_EQ(seen.action, "--reset-password");
    EXPECT_EQ(seen.accountName, "alice");
    EXPECT_EQ(seenPort, 4310);
    // No arguments also lead to startUp; the empty action has to replace the --reset-password seen
    // before.
    EXPECT_EQ(runInProcess({}, world, modes).code, 0);
    EXPECT_EQ(seen.action, "");
}

TEST(ServerProgram, RealProcessOutputsAndExitCodes) {
    // The empty variable keeps the real program from reading a /data/server.ini that happens to
    // exist on the test machine.
    const std::vector<std::string> noConfig{"PELMORA_CONFIG="};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int code;
        std::string out;
    };
    const std::string usage = usageText();
    const Case cases[] = {
        {{"--version"}, {"PELMORA_CONFIG=/nonexistent.ini"}, 0, kVersionLine},
        {{"--help"}, noConfig, 0, usage},
        {{"-h"}, noConfig, 0, usage},
        {{"--bogus", "--help"}, noConfig, 2, usage},
        {{"--config"}, noConfig, 2, usage},
        {{"--reset-password"}, noConfig, 2, usage},
        {{"--print-config"}, noConfig, 0, goldenDefaultPrint()},
        {{"--backup-now", "--print-config"}, noConfig, 0, goldenDefaultPrint()},
    };
    for (const Case& c : cases) {
        Outcome run = runProgram(c.args, c.env);
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(run.code, c.code) << joined;
        EXPECT_EQ(run.out, c.out) << joined;
        // Standard error stays empty for the usage cases with code 2 as well: their text goes to
        // standard output.
        EXPECT_EQ(run.err, "") << joined;
    }

    // 0 is just below the smallest accepted thread count of 1.
    Outcome bad = runProgram({"--print-config"}, {"PELMORA_CONFIG=", "PELMORA_LIMITS_HASH_THREADS=0"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.substr(20), " ERROR configuration : variable PELMORA_LIMITS_HASH_THREADS : valeur invalide\n");

    Outcome env = runProgram({"--print-config"}, {"PELMORA_CONFIG=", "PELMORA_WEBRTC_ICE_SERVERS=stun:a:1, turn:b:2"});
    EXPECT_EQ(env.code, 0);
    // The leading line feed makes sure the key begins a line. The value is split at the comma and
    // joined again with ", ", so it comes back unchanged.
    EXPECT_NE(env.out.find("\nice_servers = stun:a:1, turn:b:2\n"), std::string::npos);
}
