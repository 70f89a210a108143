// The server binary as a child process: fork and exec with the output in files, waits with a bound,
// and the start-up that waits for the listening line.
#include "server/child_server.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/sockets.hpp"

namespace pelmora::loopback {

// Starts programs as child processes, collects their output through files and follows them by
// polling. spawn forks and execs, and waitChild reaps with a time limit; runProgram joins the two
// for a program that ends by itself. ServerProcess keeps one long-lived child: writeConfig comes
// before start, which polls the log for the listening line, and then stop or waitExit reaps the
// child. A pid_ above zero means a child not yet reaped, and the destructor kills such a child.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uint16_t freeLoopbackPort() {
    // Port 0 lets the system pick a free port. A result of 0 means that no socket could be opened.
    std::optional<platform::TcpListenSocket> socket = platform::listenTcp(0, true);
    return socket ? socket->port : 0;
}

pid_t spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& outPath,
            const std::string& errPath, long limitFiles, const std::vector<std::string>& environment) {
    // Everything the child needs is built before the fork: only async-signal-safe calls follow it.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> names;
    // An entry without an equals sign is a name as a whole and is set to an empty value below.
    // Only the first sign splits, so A=b=c gives A the value b=c.
    for (const std::string& entry : environment) names.push_back(entry.substr(0, entry.find('=')));
    pid_t pid = fork();
    // The parent leaves here, also with -1 when the fork failed; the rest of the function runs in
    // the child alone.
    if (pid != 0) return pid;
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (limitFiles > 0) {
        // Soft and hard limit are both lowered, so an unprivileged child cannot raise its limit
        // again.
        struct rlimit limit {rlim_t(limitFiles), rlim_t(limitFiles)};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Drops the originals of the three duplicated descriptors and whatever the parent had open
    // below 1024, such as sockets that would otherwise stay open in the child.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // Comes before the loop so that a caller can still pass a PELMORA_CONFIG of its own.
    unsetenv("PELMORA_CONFIG");
    for (std::size_t i = 0; i < environment.size(); ++i) {
        const std::size_t equals = environment[i].find('=');
        setenv(names[i].c_str(), equals == std::string::npos ? "" : environment[i].c_str() + equals + 1, 1);
    }
    // execv does not search PATH, so the binary needs a usable path. It returns only on failure,
    // which the parent then sees as exit code 127.
    execv(binary.c_str(), argv.data());
    _exit(127);
}

int waitChild(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        int status = 0;
        // Polled before the deadline is tested, so a wait of 0 seconds still looks once; start
        // relies on that. A child ended by SIGKILL gives 128 + 9 = 137.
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

ProgramRun runProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& folder) {
    const std::string out = (folder / "run.out").string();
    const std::string err = (folder / "run.err").string();
    pid_t pid = spawn(binary, args, out, err);
    ProgramRun run;
    run.exitCode = waitChild(pid, 20);
    if (run.exitCode == -1) {
        kill(pid, SIGKILL);
        // Reaps the killed child, so that it does not remain as a zombie. exitCode keeps its -1,
        // which marks the time-out.
        waitChild(pid, 5);
    }
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

ServerProcess::ServerProcess(std::string binary, std::filesystem::path folder)
    : binary_(std::move(binary)), folder_(std::move(folder)) {}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitChild(pid_, 5);
    }
}

void ServerProcess::writeConfig(const std::string& ini) { std::ofstream(configPath(), std::ios::binary) << ini; }

bool ServerProcess::start(long limitFiles, const std::vector<std::string>& environment) {
    // The child truncates the log too, but only after the fork: a stale line must not count.
    std::filesystem::remove(logPath());
    std::vector<std::string> args{"--config", configPath()};
    std::string program = binary_;
    // With a launcher of {"/x/tool", "-q"} the child runs /x/tool with -q, the server binary,
    // --config and the configuration path, in that order.
    if (!launcher_.empty()) {
        program = launcher_.front();
        std::vector<std::string> through(launcher_.begin() + 1, launcher_.end());
        through.push_back(binary_);
        through.insert(through.end(), args.begin(), args.end());
        args = std::move(through);
    }
    pid_ = spawn(program, args, (folder_ / "server.out").string(), logPath(), limitFiles, environment);
    exitCode_ = -1;
    // The listening line comes in a moment on an idle machine; the budget is for a busy one (the wait
    // ends on the line or on the end of the process).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // The log is read before the child's state, so a server that wrote the line and then ended
        // still counts as started.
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
    // On this time-out the child still runs and pid_ is kept, so stop or the destructor can end
    // it.
    return false;
}

bool ServerProcess::waitForLog(const std::string& text, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for text that arrived during the final sleep or when seconds is 0.
    return log().find(text) != std::string::npos;
}

void ServerProcess::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

int ServerProcess::stop(int number) {
    if (pid_ <= 0) return -1;
    kill(pid_, number);
    int code = waitChild(pid_, 10);
    // pid_ is cleared only once the child is reaped. After a time-out it stays, so a further stop
    // with a harder signal remains possible.
    if (code != -1) pid_ = -1;
    return code;
}

int ServerProcess::waitExit(double seconds) {
    // After a start that saw the server end, this returns the code kept from then without waiting.
    if (pid_ <= 0) return exitCode_;
    int code = waitChild(pid_, seconds);
    if (code != -1) pid_ = -1;
    return code;
}

std::string loopbackConfig(std::uint16_t port, const std::filesystem::path& folder, const std::string& extra) {
    std::string ini = "[server]\nbind = 127.0.0.1\nport = " + std::to_string(port) + "\ntls = off\n" +
                      "handshake_timeout = 2\nidle_timeout = 5\n" +
                      "[accounts]\nargon2 = min\n" + "[database]\npath = " + (folder / "data" / "pelmora.db").string() +
                      "\nbackup_dir = " + (folder / "backups").string() + "\n" + "[limits]\nhash_threads = 2\n";
    // extra follows the [limits] section, so keys meant for another section need their own section
    // header in it.
    return ini + extra;
}

}  // namespace pelmora::loopback
