// Two processes open a WebRTC connection to each other through a signalling relay that this test runs
// on loopback; the connecting one sends messages of several sizes and checks the echoes.
#include "net/rtc_relay_channel.hpp"
#include "net/rtc_test_support.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// Accepts clients, learns each one's name from its first line and forwards every other line to the
// client it names, with the sender's name in its place; lines for a name that has not said hello yet
// wait for it.
class Relay {
public:
    Relay() {
        socket_ = pelmora::net::testing::listenOnLoopback(port_);
        thread_ = std::thread([this] { run(); });
    }
    ~Relay() {
        stopping_ = true;
        thread_.join();
        for (auto& client : clients_)
            if (client.fd >= 0) ::close(client.fd);
        ::close(socket_);
    }
    int port() const { return port_; }
    int forwarded() const { return forwarded_; }

private:
    struct Client {
        int fd;
        std::string name;
        std::string input;
    };
    void run() {
        while (!stopping_) {
            std::vector<pollfd> fds{{socket_, POLLIN, 0}};
            for (auto& client : clients_) fds.push_back({client.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) clients_.push_back({::accept(socket_, nullptr, nullptr), "", ""});
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buffer[65536];
                auto& client = clients_[i - 1];
                const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ::close(client.fd);
                    client.fd = -1;  // poll skips it from now on
                    continue;
                }
                client.input.append(buffer, static_cast<std::size_t>(got));
                for (std::size_t end; (end = client.input.find('\n')) != std::string::npos;) {
                    const std::string line = client.input.substr(0, end + 1);
                    client.input.erase(0, end + 1);
                    const auto tab = line.find('\t');
                    if (line.rfind("hello\t", 0) == 0) {
                        client.name = line.substr(6, line.size() - 7);
                        for (const auto& out : waiting_[client.name]) ::send(client.fd, out.data(), out.size(), MSG_NOSIGNAL);
                        forwarded_ += static_cast<int>(waiting_[client.name].size());
                        waiting_.erase(client.name);
                        continue;
                    }
                    const std::string target = line.substr(0, tab);
                    const std::string out = client.name + line.substr(tab);
                    bool sent = false;
                    for (auto& other : clients_) {
                        if (other.fd < 0 || other.name != target) continue;
                        ::send(other.fd, out.data(), out.size(), MSG_NOSIGNAL);
                        ++forwarded_;
                        sent = true;
                    }
                    if (!sent) waiting_[target].push_back(out);
                }
            }
        }
    }
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> forwarded_{0};
    std::vector<Client> clients_;
    std::map<std::string, std::vector<std::string>> waiting_;
    std::thread thread_;
};

pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(RtcProcesses, TwoProcessesConnectThroughALoopbackRelay) {
    setenv("GST_REGISTRY", PELMORA_GST_REGISTRY, 1);
    Relay relay;
    const std::string port = std::to_string(relay.port());
    const pid_t host = spawn({PELMORA_RTC_PEER, "listen", port, "7"});
    ASSERT_GT(host, 0);
    const pid_t guest = spawn({PELMORA_RTC_PEER, "connect", port, "8", "7"});
    ASSERT_GT(guest, 0);
    // Each process gives up by itself after 40 s.
    EXPECT_EQ(exitStatus(guest), 0);
    EXPECT_EQ(exitStatus(host), 0);
    EXPECT_GT(relay.forwarded(), 2);  // at least the offer, the answer and a candidate went through it
}
