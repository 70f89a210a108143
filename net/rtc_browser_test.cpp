// The WebRTC transport against a real browser: headless Chromium loads a page that this test serves on
// loopback and signals through HTTP long polls to the test. Chromium offers to the listener, then the
// outgoing connection offers to Chromium; messages go both ways and each side sees the other close.
// Only loopback candidates are exchanged and no ICE server is given.
#include "net/rtc_browser_page.hpp"
#include "net/rtc_connection.hpp"
#include "net/rtc_listener.hpp"
#include "net/rtc_test_support.hpp"
#include "net/rtc_webrtcbin.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

// Runs the transport and a real browser against each other, with a mailbox between them. The test
// thread pushes commands and signals into the mailbox, and a small HTTP server hands them to the
// page one per poll; the page's posts come back through the same server as signals and report
// lines. The listener and the outgoing connection see the mailbox as an ordinary signalling
// channel. The server's threads only move text, so the connections advance when the test thread
// pumps them, and one deadline bounds those waits.
extern char** environ;

namespace pn = pelmora::net;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

using pn::testing::pattern;

// Unsigned arithmetic wraps modulo 2^32, which equals the page's ">>> 0" at each step, so both
// sides get the same number. The bytes 1, 2 give 1 * 33 + 2 = 35.
std::uint32_t checksum(const Bytes& bytes) {
    std::uint32_t sum = 0;
    for (auto b : bytes) sum = sum * 33 + b;
    return sum;
}

// What the page and the test exchange, under one mutex: signals and commands for the page, signals and
// reports from it.
struct Mailbox {
    std::mutex mutex;
    // Signalled for toPage only, where a poll waits. The test thread finds new signals and reports
    // by pumping, so those need no wake-up.
    std::condition_variable changed;
    std::deque<std::string> toPage;
    std::deque<pn::Signal> fromPage;
    // Lines stay until the test clears them, so a report that came before the test asks for it
    // still counts.
    std::vector<std::string> reports;

    void push(std::string text) {
        std::lock_guard lock(mutex);
        toPage.push_back(std::move(text));
        changed.notify_all();
    }
    // Compares the whole line, so the numbers in a report are checked along with its first word.
    bool reported(const std::string& line) {
        std::lock_guard lock(mutex);
        for (const auto& r : reports)
            if (r == line) return true;
        return false;
    }
    std::string allReports() {
        std::lock_guard lock(mutex);
        std::string all;
        for (const auto& r : reports) all += r + "; ";
        return all;
    }
};

// The signalling channel of the test's side: the page is the peer "browser".
class PageChannel final : public pn::SignalingChannel {
public:
    explicit PageChannel(Mailbox& mailbox) : mailbox_(mailbox) {}
    std::string localId() const override { return "host"; }
    // The peer id is ignored because the page is the only peer. The four fields are in the order
    // in which the page splits them, with the text last since it may hold newlines.
    void send(const std::string&, const pn::Signal& signal) override {
        mailbox_.push(std::to_string(static_cast<int>(signal.kind)) + "\n" + std::to_string(signal.session) + "\n" +
                      signal.typeOrMid + "\n" + signal.text);
    }
    // Never blocks, and removes what it returns: with two users of one channel, a signal reaches
    // only the one that asks first.
    std::optional<std::pair<std::string, pn::Signal>> receive() override {
        std::lock_guard lock(mailbox_.mutex);
        if (mailbox_.fromPage.empty()) return std::nullopt;
        auto signal = std::move(mailbox_.fromPage.front());
        mailbox_.fromPage.pop_front();
        return std::make_pair(std::string("browser"), std::move(signal));
    }
    void update() override {}

private:
    // Not owned; the mailbox must outlive every holder of the channel.
    Mailbox& mailbox_;
};

// A minimal HTTP server on 127.0.0.1: the page, long polls for the page's mail, and its posts.
class PageServer {
public:
    explicit PageServer(Mailbox& mailbox) : mailbox_(mailbox) {
        socket_ = pn::testing::listenOnLoopback(port_);
        // Started in the body, when all members exist; run() uses the mutex and the vector that
        // are declared after the thread.
        acceptor_ = std::thread([this] { run(); });
    }
    ~PageServer() {
        // Shutting the socket down makes the blocked accept return an error, which ends run().
        stopping_ = true;
        ::shutdown(socket_, SHUT_RDWR);
        // The acceptor goes first: after it no worker can be added, so the loop below may walk the
        // vector without the lock.
        acceptor_.join();
        for (auto& worker : workers_) worker.join();
        ::close(socket_);
    }
    int port() const { return port_; }

private:
    void run() {
        while (!stopping_) {
            const int client = ::accept(socket_, nullptr, nullptr);
            if (client < 0) break;
            std::lock_guard lock(workersMutex_);
            // A thread for each connection lets a poll wait while the page's posts are served
            // beside it.
            workers_.emplace_back([this, client] { serve(client); });
        }
    }
    void serve(int client) {
        std::string request;
        char buffer[65536];
        std::size_t headerEnd = std::string::npos;
        std::size_t contentLength = 0;
        while (true) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
            // Searches all that has arrived, so a header end split over two reads is found. The
            // first test keeps the length from being parsed again once the end is known.
            if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                const auto at = request.find("Content-Length: ");
                // 16 is the length of "Content-Length: ". The position check ignores the same
                // words inside a body, and a request without the header keeps length 0.
                if (at != std::string::npos && at < headerEnd) contentLength = std::stoul(request.substr(at + 16));
            }
            // The 4 is the blank line's "\r\n\r\n": with the header end at 100 and a length of 20,
            // the request is whole at 124 bytes.
            if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + contentLength) break;
        }
        // The connection ended before a full header, as one that is opened and never used does;
        // there is nothing to answer.
        if (headerEnd == std::string::npos) {
            ::close(client);
            return;
        }
        const std::string line = request.substr(0, request.find("\r\n"));
        const std::string body = request.substr(headerEnd + 4, contentLength);
        int status = 200;
        std::string reply;
        std::string type = "text/plain";
        // The space after the slash limits this to the root path; a request for an icon, say,
        // falls through to 404.
        if (line.rfind("GET / ", 0) == 0) {
            reply = pn::testing::kBrowserPage;
            type = "text/html";
        } else if (line.rfind("GET /poll", 0) == 0) {
            std::unique_lock lock(mailbox_.mutex);
            // The wait releases the mutex, so pushes and posts go on meanwhile, and the predicate
            // catches mail queued before the wait began. The short limit also keeps a waiting poll
            // from holding up the destructor's join for long.
            mailbox_.changed.wait_for(lock, std::chrono::milliseconds(250), [&] { return !mailbox_.toPage.empty(); });
            if (mailbox_.toPage.empty()) {
                // The page handles only status 200, so this just makes it poll again.
                status = 204;
            } else {
                reply = std::move(mailbox_.toPage.front());
                mailbox_.toPage.pop_front();
            }
        } else if (line.rfind("POST /signal", 0) == 0) {
            // kind, session, type or mid, text
            const auto a = body.find('\n'), b = body.find('\n', a + 1), c = body.find('\n', b + 1);
            if (c != std::string::npos) {
                // For "0\n7\noffer\nv=0" the newlines are at 1, 3 and 9: session "7", type
                // "offer", and everything from 10 on is the text, newlines included.
                pn::Signal signal{body[0] == '1' ? pn::SignalKind::Candidate : pn::SignalKind::Description,
                                  body.substr(c + 1), body.substr(b + 1, c - b - 1),
                                  static_cast<std::uint32_t>(std::stoul(body.substr(a + 1, b - a - 1)))};
                std::lock_guard lock(mailbox_.mutex);
                mailbox_.fromPage.push_back(std::move(signal));
            }
        } else if (line.rfind("POST /report", 0) == 0) {
            std::lock_guard lock(mailbox_.mutex);
            mailbox_.reports.push_back(body);
        } else {
            status = 404;
        }
        // The page polls the same path over and over, so replies must not come from a cache. Each
        // connection serves one request and is then closed.
        std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Other") +
                           "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(reply.size()) +
                           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
        const std::string out = head + reply;
        std::size_t sent = 0;
        while (sent < out.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
            // closed by the browser into an error instead of a SIGPIPE that would end the test
            // process.
            const ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(client);
    }

    Mailbox& mailbox_;
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex workersMutex_;
    std::vector<std::thread> workers_;
};

// Headless Chromium on the page, with a fresh profile, no background traffic and every host name but
// the loopback address unresolvable.
class Browser {
public:
    explicit Browser(int port) {
        // The process id keeps test runs at the same time apart; a directory left by an earlier
        // process with that id is removed first.
        profile_ = std::filesystem::temp_directory_path() / ("pelmora-rtc-browser-" + std::to_string(::getpid()));
        std::filesystem::remove_all(profile_);
        std::filesystem::create_directories(profile_);
        std::vector<std::string> args{"chromium", "--headless"};
        // Chromium refuses to start as root with its sandbox on.
        if (::geteuid() == 0) args.push_back("--no-sandbox");
        for (const char* flag :
             {"--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--no-first-run", "--no-default-browser-check", "--disable-breakpad", "--disable-domain-reliability",
              "--allow-loopback-in-peer-connection", "--disable-features=WebRtcHideLocalIpsWithMdns,MediaRouter",
              "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--proxy-server=127.0.0.1:9"})
            args.emplace_back(flag);
        args.push_back("--user-data-dir=" + profile_.string());
        args.push_back("http://127.0.0.1:" + std::to_string(port) + "/");
        std::vector<char*> argv;
        // These pointers refer into the strings of args, which must not change from here until the
        // spawn. The list ends with a null pointer.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string logPath = (profile_ / "chromium.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Actions run in the order added: standard output is the log file by now, so standard
        // error joins it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // Returns an error number rather than setting errno. The -1 marks a browser that did not
        // start.
        if (posix_spawnp(&pid_, "chromium", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Browser() {
        // Besides skipping a browser that never started, this keeps kill from getting -1, which
        // would signal every process it may.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            // Waits up to 100 * 50 ms = 5 s for a normal exit. waitpid gives 0 while the child
            // runs, and reaps it once it has ended.
            for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // A child already reaped gives -1 here, so only one that is still running is killed.
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }
    bool started() const { return pid_ > 0; }

private:
    std::filesystem::path profile_;
    pid_t pid_ = -1;
};

// Pumps until done or the deadline; the test's whole budget is 60 s.
bool pumpUntil(Clock::time_point deadline, const std::function<void()>& pump, const std::function<bool()>& done) {
    while (Clock::now() < deadline) {
        pump();
        // Returns at the first success without asking again. The callers' conditions take a
        // message or a connection as they test for it, and a second call could overwrite it.
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more without pumping, so a condition met during the last sleep counts, even when
    // the deadline has already passed on entry.
    return done();
}

}  // namespace

TEST(RtcBrowser, ChromiumOffersToTheListenerThenAnswersAnOutgoingConnection) {
    // GStreamer reads this variable when it initializes, so it has to be set before the warm-up.
    setenv("GST_REGISTRY", PELMORA_GST_REGISTRY, 1);
    pn::rtc::setLoopbackCandidates(true);
    ASSERT_TRUE(pn::rtc::warmUp());
    // Locals are destroyed in reverse order: the browser ends before the server joins its workers,
    // and the mailbox goes after both.
    Mailbox mailbox;
    PageServer server(mailbox);
    Browser browser(server.port());
    ASSERT_TRUE(browser.started());
    // One absolute deadline for all waits below, so time spent in one is gone for the next. Up to
    // 5 s may follow it while the browser shuts down.
    const auto deadline = Clock::now() + std::chrono::seconds(50);
    const auto idle = [] {};
    ASSERT_TRUE(pumpUntil(deadline, idle, [&] { return mailbox.reported("ready"); })) << "the page did not load";

    auto channel = std::make_shared<PageChannel>(mailbox);

    // Chromium offers; the listener answers and hands out the connection.
    pn::RtcListener listener(channel, {});
    // For a command the page ignores the second line and takes the session from the argument.
    // 3000000001 is above 2^31 - 1 but fits in 32 unsigned bits, so a signed conversion on the way
    // would change it.
    mailbox.push("cmd\n0\noffer 3000000001\n");
    std::unique_ptr<pn::Connection> host;
    ASSERT_TRUE(pumpUntil(deadline, [&] { listener.update(); }, [&] {
        if (!host) host = listener.accept();
        return host != nullptr;
    })) << mailbox.allReports();
    EXPECT_EQ(host->peerAddress(), "browser");
    auto hostPump = [&] {
        listener.update();
        host->update();
    };
    // Both ways: 1 and 65,536 bytes; the page echoes what it gets, and sends what it is told.
    for (const std::size_t size : {std::size_t{1}, std::size_t{65536}}) {
        const Bytes sent = pattern(size, 9);
        ASSERT_TRUE(host->send(sent));
        std::optional<Bytes> echo;
        ASSERT_TRUE(pumpUntil(deadline, hostPump, [&] { return (echo = host->receive()).has_value(); }))
            << mailbox.allReports();
        EXPECT_EQ(*echo, sent);
        const std::string report = "got " + std::to_string(size) + " " + std::to_string(checksum(sent));
        // The report comes by HTTP and the echo over the data channel, so either may be first. The
        // checksum shows what the browser received, apart from what it sent back.
        EXPECT_TRUE(pumpUntil(deadline, hostPump, [&] { return mailbox.reported(report); })) << mailbox.allReports();
    }
    // The browser sends up to what the description advertised (65,536: webrtcbin would hand a larger
    // message on in parts), and the listener gets it whole; the browser refuses more.
    EXPECT_TRUE(pumpUntil(deadline, hostPump, [&] { return mailbox.reported("open pelmora 65536"); }))
        << mailbox.allReports();
    mailbox.push("cmd\n0\nsend 65536\n");
    std::optional<Bytes> got;
    ASSERT_TRUE(pumpUntil(deadline, hostPump, [&] { return (got = host->receive()).has_value(); }))
        << mailbox.allReports();
    EXPECT_EQ(*got, pattern(65536, 5));
    mailbox.push("cmd\n0\nsend 262144\n");
    // The page catches the exception of its own send and reports it, so the refusal leaves the
    // channel open for the checks that follow.
    ASSERT_TRUE(pumpUntil(deadline, hostPump, [&] { return mailbox.reported("send failed 262144"); }))
        << mailbox.allReports();
    // Toward a browser, what the path cannot carry whole is refused, not lost.
    EXPECT_FALSE(host->send(pattern(65537, 1)));
    EXPECT_EQ(host->state(), pn::ConnectionState::Open);
    host->close();
    // Pumping goes on after close, until the page's channel has seen it.
    ASSERT_TRUE(pumpUntil(deadline, hostPump, [&] { return mailbox.reported("closed"); })) << mailbox.allReports();

    // The outgoing connection offers; Chromium answers.
    {
        // Server threads may still add reports, hence the lock. Failure messages from here on no
        // longer list those of the first connection.
        std::lock_guard lock(mailbox.mutex);
        mailbox.reports.clear();
    }
    auto client = pn::openRtcConnection(channel, "browser", {}, 30.0f);
    // Leaving Connecting in either direction ends the wait, so a failed attempt shows at once and
    // not at the deadline; the next check tells which it was.
    ASSERT_TRUE(pumpUntil(deadline, [&] { client->update(); },
                          [&] { return client->state() != pn::ConnectionState::Connecting; }))
        << mailbox.allReports();
    ASSERT_EQ(client->state(), pn::ConnectionState::Open) << mailbox.allReports();
    for (const std::size_t size : {std::size_t{1}, std::size_t{65536}}) {
        const Bytes sent = pattern(size, 3);
        ASSERT_TRUE(client->send(sent));
        std::optional<Bytes> echo;
        ASSERT_TRUE(pumpUntil(deadline, [&] { client->update(); }, [&] { return (echo = client->receive()).has_value(); }))
            << mailbox.allReports();
        EXPECT_EQ(*echo, sent);
    }
    mailbox.push("cmd\n0\nsend 65536\n");
    std::optional<Bytes> fromPage;
    ASSERT_TRUE(pumpUntil(deadline, [&] { client->update(); }, [&] { return (fromPage = client->receive()).has_value(); }))
        << mailbox.allReports();
    // The page uses seed 5 for what it is told to send, while this side's messages use 3, so a
    // late echo would not match.
    EXPECT_EQ(*fromPage, pattern(65536, 5));
    EXPECT_FALSE(client->send(pattern(262144, 1)));
    EXPECT_EQ(client->state(), pn::ConnectionState::Open);
    // The browser closes; the connection sees it.
    mailbox.push("cmd\n0\nclose\n");
    // Nothing on this side calls close; the state has to change through the pumped updates alone.
    ASSERT_TRUE(pumpUntil(deadline, [&] { client->update(); },
                          [&] { return client->state() == pn::ConnectionState::Closed; }))
        << mailbox.allReports();
}
