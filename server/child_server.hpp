// The pelmora-server binary run as a child process on loopback: starting it with a configuration and
// data folder of its own, waiting for its listening line, signals and the exit code, its log read back.
// Used by the load program and by the tests that drive the server from outside.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::loopback {

// The whole file, or empty when it cannot be read.
std::string readFile(const std::string& path);

// A port that was free a moment ago on 127.0.0.1.
std::uint16_t freeLoopbackPort();

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts `binary` with `args`; standard output and error go to the two files. Returns the pid.
// `limitFiles` > 0 lowers the child's descriptor limit; `environment` entries (NAME=value) are set in
// the child, whose PELMORA_CONFIG is removed first.
pid_t spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& outPath,
            const std::string& errPath, long limitFiles = 0, const std::vector<std::string>& environment = {});

// Waits up to `seconds` for the child; its exit code, 128 + signal, or -1 when still running.
int waitChild(pid_t pid, double seconds);

// Runs the binary to its end (at most 20 s), its output in files of `folder`.
ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& folder);

// One serving server. The configuration is written from `ini` (whole sections) into the folder.
class ServerProcess {
public:
    ServerProcess(std::string binary, std::filesystem::path folder);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::string configPath() const { return (folder_ / "server.ini").string(); }
    std::string logPath() const { return (folder_ / "server.log").string(); }
    std::string log() const { return readFile(logPath()); }

    void writeConfig(const std::string& ini);
    // Starts the server through a launcher: `command` (an absolute path first) runs with the server's
    // binary and arguments appended, and execs it in the end.
    void launchThrough(std::vector<std::string> command) { launcher_ = std::move(command); }

    // Starts the server and waits for its listening line; false when it ended or did not listen.
    // `environment` entries (NAME=value) are added to the child's environment.
    bool start(long limitFiles = 0, const std::vector<std::string>& environment = {});

    bool waitForLog(const std::string& text, double seconds) const;

    void signal(int number) const;
    // Sends `number` and waits for the exit; the exit code or -1.
    int stop(int number = SIGTERM);
    // The exit code once it ended by itself (within `seconds`), or -1.
    int waitExit(double seconds);
    pid_t pid() const { return pid_; }

private:
    std::string binary_;
    std::filesystem::path folder_;
    std::vector<std::string> launcher_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// The configuration of a server on `port` with its data under `folder`: plain TCP on loopback, the
// cheapest password hashing, and short time-outs. `extra` is appended (later keys win).
std::string loopbackConfig(std::uint16_t port, const std::filesystem::path& folder, const std::string& extra = "");

}  // namespace pelmora::loopback
