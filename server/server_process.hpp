// Test support: the real pelmora-server binary as a child process with a configuration and data
// folder of its own, on a free loopback port; its log and output captured in files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets.hpp"

namespace pelmora::server::testing {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A port that was free a moment ago on 127.0.0.1.
inline std::uint16_t freeLoopbackPort() {
    std::optional<platform::TcpListenSocket> socket = platform::listenTcp(0, true);
    return socket ? socket->port : 0;
}

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts `binary` with `args`; standard output and error go to the two files. Returns the pid.
// `limitFiles` > 0 lowers the child's descriptor limit.
inline pid_t spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& outPath,
                   const std::string& errPath, long limitFiles = 0) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (limitFiles > 0) {
        struct rlimit limit {rlim_t(limitFiles), rlim_t(limitFiles)};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    unsetenv("PELMORA_CONFIG");
    execv(binary.c_str(), argv.data());
    _exit(127);
}

// Waits up to `seconds` for the child; its exit code, 128 + signal, or -1 when still running.
inline int waitChild(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs the binary to its end (at most 20 s).
inline ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                             const std::filesystem::path& folder) {
    const std::string out = (folder / "run.out").string();
    const std::string err = (folder / "run.err").string();
    pid_t pid = spawn(binary, args, out, err);
    ProgramRun run;
    run.exitCode = waitChild(pid, 20);
    if (run.exitCode == -1) {
        kill(pid, SIGKILL);
        waitChild(pid, 5);
    }
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

// One serving server. The configuration is written from `ini` (whole sections) into the folder.
class ServerProcess {
public:
    ServerProcess(std::string binary, std::filesystem::path folder) : binary_(std::move(binary)), folder_(folder) {}
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitChild(pid_, 5);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::string configPath() const { return (folder_ / "server.ini").string(); }
    std::string logPath() const { return (folder_ / "server.log").string(); }
    std::string log() const { return readFile(logPath()); }

    void writeConfig(const std::string& ini) {
        std::ofstream(configPath(), std::ios::binary) << ini;
    }

    // Starts the server and waits for its listening line; false when it ended or did not listen.
    bool start(long limitFiles = 0) {
        // The child truncates the log too, but only after the fork: a stale line must not count.
        std::filesystem::remove(logPath());
        pid_ = spawn(binary_, {"--config", configPath()}, (folder_ / "server.out").string(), logPath(), limitFiles);
        exitCode_ = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find("écoute sur le port") != std::string::npos) return true;
            const int code = waitChild(pid_, 0);
            if (code != -1) {
                // Ended during its start-up.
                exitCode_ = code;
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool waitForLog(const std::string& text, double seconds) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return log().find(text) != std::string::npos;
    }

    void signal(int number) const {
        if (pid_ > 0) kill(pid_, number);
    }
    // Sends `number` and waits for the exit; the exit code or -1.
    int stop(int number = SIGTERM) {
        if (pid_ <= 0) return -1;
        kill(pid_, number);
        int code = waitChild(pid_, 10);
        if (code != -1) pid_ = -1;
        return code;
    }
    // The exit code once it ended by itself (within `seconds`), or -1.
    int waitExit(double seconds) {
        if (pid_ <= 0) return exitCode_;
        int code = waitChild(pid_, seconds);
        if (code != -1) pid_ = -1;
        return code;
    }
    pid_t pid() const { return pid_; }

private:
    std::string binary_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// The configuration of a test server on `port` with its data under `folder`: plain TCP on loopback,
// the cheapest password hashing, and short time-outs. `extra` is appended (later keys win).
inline std::string testConfig(std::uint16_t port, const std::filesystem::path& folder, const std::string& extra = "") {
    std::string ini = "[server]\nbind = 127.0.0.1\nport = " + std::to_string(port) + "\ntls = off\n" +
                      "handshake_timeout = 2\nidle_timeout = 5\n" +
                      "[accounts]\nargon2 = min\n" + "[database]\npath = " + (folder / "data" / "pelmora.db").string() +
                      "\nbackup_dir = " + (folder / "backups").string() + "\n" + "[limits]\nhash_threads = 2\n";
    return ini + extra;
}

}  // namespace pelmora::server::testing
