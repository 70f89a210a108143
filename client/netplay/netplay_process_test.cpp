// Network games between pelmora-netplay processes: on the LAN over TCP, found by room code through
// a beacon, online through the real server over WebRTC, with the host killed mid-game, with a joiner's
// link cut by a relay of the test's own, and resumed from a save. Every beacon goes to 127.0.0.1 on a
// discovery port of the test's own; every process started is stopped by its id.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "client/session/save_file.hpp"
#include "engine/game_log.hpp"
#include "net/lan_discovery.hpp"
#include "testing/own_network_namespace.hpp"
#include "testing/server_process_fixture.hpp"

namespace pelmora::client {
namespace {

using namespace std::chrono_literals;
using pelmora::testing::freeLoopbackPort;
using pelmora::testing::readFile;
using pelmora::testing::spawn;
using pelmora::testing::TempDir;
using pelmora::testing::waitChild;

// Every wait below is for an event (an output line, a beacon, an exit) and ends as soon as it comes; its
// budget only bounds a case that went wrong. A game takes seconds on an idle machine and many times that on
// one busy with builds and other tests, so the budgets are wide: a process has kStartBudget seconds to say
// what it was asked (its room, its seat, the start), and all the processes of a game kGameBudget seconds
// together to end it. The processes' own --timeout is the same.
constexpr double kStartBudget = 120;
constexpr double kGameBudget = 400;

using Clock = std::chrono::steady_clock;

// The moment a budget of `seconds` from now runs out.
Clock::time_point budgetEnd(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One pelmora-netplay process; killed and reaped at the end of the test if it still runs.
class Driver {
public:
    Driver(const std::filesystem::path& folder, const std::string& name, const std::vector<std::string>& args)
        : out_((folder / (name + ".out")).string()), err_((folder / (name + ".err")).string()) {
        pid_ = spawn(PELMORA_NETPLAY_BINARY, args, out_, err_);
    }
    ~Driver() {
        if (exit_ < 0 && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitChild(pid_, 10);
        }
    }
    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }
    // The text after "PREFIX " of the first output line that starts so, or none.
    std::optional<std::string> value(const std::string& prefix) const {
        std::istringstream lines(out());
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind(prefix + " ", 0) == 0) return line.substr(prefix.size() + 1);
            if (line == prefix) return std::string();
        }
        return std::nullopt;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream text(out());
        std::string line;
        while (std::getline(text, line)) all.push_back(line);
        return all;
    }
    std::optional<std::string> waitFor(const std::string& prefix, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (auto found = value(prefix)) return found;
            if (exit_ < 0) {
                const int code = waitChild(pid_, 0);
                if (code >= 0) {
                    exit_ = code;
                    return value(prefix);
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    int wait(double seconds) {
        if (exit_ < 0) exit_ = waitChild(pid_, seconds);
        return exit_;
    }
    // Its exit status, waited for until `end` (a budget shared with the other processes of the game).
    int waitUntil(Clock::time_point end) {
        return wait(std::max(0.0, std::chrono::duration<double>(end - Clock::now()).count()));
    }
    void kill(int signal) {
        ::kill(pid_, signal);
        exit_ = waitChild(pid_, 10);
    }
    std::string describe() const { return "stdout:\n" + out() + "stderr:\n" + err(); }

private:
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
    int exit_ = -1;
};

// The TCP port a host announces for its room, read from its beacon on the test's discovery port.
std::uint16_t announcedPort(std::uint16_t lanPort, const std::string& code, double seconds = kStartBudget) {
    std::unique_ptr<net::LanBrowser> browser = net::LanBrowser::open(lanPort);
    if (!browser) return 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        browser->update(0.02f);
        if (std::optional<net::LanGame> game = browser->find(code)) return game->port;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// The digest of a result line "DIGEST TURNS WINNER".
std::uint64_t digestOf(const std::string& result) { return std::stoull(result.substr(0, result.find(' ')), nullptr, 16); }

// The state a dumped log replays to.
std::optional<engine::GameState> replayed(const std::string& path, engine::GameLog* log = nullptr) {
    auto read = engine::readGameLog(readBytes(path));
    if (!read.hasValue()) return std::nullopt;
    if (log) *log = read.value();
    auto state = engine::replayGameLog(read.value());
    if (!state.hasValue()) return std::nullopt;
    return state.value();
}

std::vector<std::string> lanArgs(std::uint16_t lanPort) {
    return {"--lan-port", std::to_string(lanPort), "--beacon-to", "127.0.0.1", "--timeout",
            std::to_string(static_cast<int>(kGameBudget))};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both joiners in the game, the host is killed; one of them is promoted, the other reconnects to it, and
// both end the game with one result.
void killHostAndFinish(Driver& host, Driver& ann, Driver& ben) {
    ASSERT_TRUE(ann.waitFor("started", kStartBudget)) << ann.describe() << host.describe();
    ASSERT_TRUE(ben.waitFor("started", kStartBudget)) << ben.describe();
    // Long enough for the host to choose a keeper and send it the game. After the promotion the old
    // host's seat waits 30 s for its player before a bot takes it over.
    std::this_thread::sleep_for(1500ms);
    host.kill(SIGKILL);
    ASSERT_FALSE(host.value("result") || ann.value("result") || ben.value("result"))
        << "the game ended before the host was killed";

    const auto end = budgetEnd(kGameBudget);
    ASSERT_EQ(ann.waitUntil(end), 0) << ann.describe();
    ASSERT_EQ(ben.waitUntil(end), 0) << ben.describe();
    EXPECT_EQ(int(ann.value("promoted").has_value()) + int(ben.value("promoted").has_value()), 1)
        << ann.describe() << ben.describe();
    ASSERT_TRUE(ann.value("result"));
    EXPECT_EQ(ann.value("result"), ben.value("result"));
}

TEST(NetplayLan, AHostAndTwoJoinersPlayToTheEndWithOneDigestAndReplayableLogs) {
    TempDir dir;
    const std::uint16_t lanPort = freeLoopbackPort();
    const auto common = lanArgs(lanPort) + std::vector<std::string>{"--bot-delay", "0"};
    Driver host(dir.path(), "host",
                std::vector<std::string>{"host", "--seats", "h,h,h,b", "--dump-log", (dir.path() / "host.log").string()} + common);
    const std::optional<std::string> code = host.waitFor("room", kStartBudget);
    ASSERT_TRUE(code) << host.describe();
    const std::uint16_t port = announcedPort(lanPort, *code);
    ASSERT_NE(port, 0) << "no beacon";
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Driver ann(dir.path(), "ann",
               std::vector<std::string>{"join", address, *code, "--name", "Ann", "--dump-log", (dir.path() / "ann.log").string()} + common);
    Driver ben(dir.path(), "ben",
               std::vector<std::string>{"join", address, *code, "--name", "Ben", "--dump-log", (dir.path() / "ben.log").string()} + common);

    const auto end = budgetEnd(kGameBudget);
    ASSERT_EQ(host.waitUntil(end), 0) << host.describe();
    ASSERT_EQ(ann.waitUntil(end), 0) << ann.describe();
    ASSERT_EQ(ben.waitUntil(end), 0) << ben.describe();
    const std::string result = host.value("result").value_or("");
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(ann.value("result"), result);
    EXPECT_EQ(ben.value("result"), result);
    EXPECT_EQ(ann.value("room"), code);
    std::set<std::string> seats{*host.value("seat"), *ann.value("seat"), *ben.value("seat")};
    EXPECT_EQ(seats.size(), 3u) << "every player has a seat of its own";
    for (const char* name : {"host.log", "ann.log", "ben.log"}) {
        std::optional<engine::GameState> state = replayed((dir.path() / name).string());
        ASSERT_TRUE(state) << name;
        EXPECT_EQ(state->phase, engine::Phase::GameOver) << name;
        EXPECT_EQ(state->resultDigest(), digestOf(result)) << name;
        // Owner-only whatever the umask, like the save and the rejoin file.
        struct stat info {};
        ASSERT_EQ(::stat((dir.path() / name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

TEST(NetplayLan, AJoinByCodeFindsTheHostByItsBeacon) {
    TempDir dir;
    const std::uint16_t lanPort = freeLoopbackPort();
    const auto common = lanArgs(lanPort) + std::vector<std::string>{"--bot-delay", "0"};
    Driver host(dir.path(), "host", std::vector<std::string>{"host", "--seats", "h,h,b"} + common);
    const std::optional<std::string> code = host.waitFor("room", kStartBudget);
    ASSERT_TRUE(code) << host.describe();
    // Typed in lower case with a dash, as a player might.
    std::string typed = *code;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    typed.insert(3, "-");
    Driver player(dir.path(), "player", std::vector<std::string>{"join", "--code", typed} + common);
    const auto end = budgetEnd(kGameBudget);
    ASSERT_EQ(player.waitUntil(end), 0) << player.describe();
    ASSERT_EQ(host.waitUntil(end), 0) << host.describe();
    EXPECT_EQ(player.value("room"), code);
    EXPECT_EQ(player.value("result"), host.value("result"));
}

TEST(NetplayLan, AJoinByAnUnknownCodeEndsNotFound) {
    TempDir dir;
    Driver player(dir.path(), "player", std::vector<std::string>{"join", "--code", "ABC234"} + lanArgs(freeLoopbackPort()));
    EXPECT_EQ(player.wait(kStartBudget), 1) << player.describe();
    EXPECT_NE(player.err().find("not found"), std::string::npos) << player.describe();
}

TEST(NetplayLan, UsageErrorsExitWithTwo) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"serve"},
        {"join"},
        {"join", "--code"},
        {"host", "--seats", "b,h"},
        {"host", "--level", "3"},
        {"host", "--rtc-local-address", "10.0.0.1"},
        {"join", "--online", "ABC234"},
        {"host", "--server", "127.0.0.1:1"},
        {"host", "--bogus"},
    };
    int index = 0;
    for (const auto& args : cases) {
        Driver driver(dir.path(), "usage" + std::to_string(index++), args);
        EXPECT_EQ(driver.wait(kStartBudget), 2) << ::testing::PrintToString(args) << driver.describe();
        EXPECT_NE(driver.err().find("usage:"), std::string::npos);
    }
}

// The host listens on the default game port when it is free, and its joiners keep trying that address
// for a while after it is killed: another run's host that took the port in between would refuse them.
// So the test runs in a network namespace of its own.
TEST(NetplayLan, TheHostKilledMidGameIsReplacedByItsBackupKeeper) {
    if (!pelmora::testing::insideOwnNetworkNamespace()) {
        if (!pelmora::testing::networkNamespacesAvailable()) GTEST_SKIP() << "no network namespaces here";
        pelmora::testing::rerunInOwnNetworkNamespace();
        return;
    }
    TempDir dir;
    const std::uint16_t lanPort = freeLoopbackPort();
    const auto common = lanArgs(lanPort) + std::vector<std::string>{"--bot-delay", "0.01"};
    Driver host(dir.path(), "host", std::vector<std::string>{"host", "--seats", "h,h,h,b", "--migrate"} + common);
    const std::optional<std::string> code = host.waitFor("room", kStartBudget);
    ASSERT_TRUE(code) << host.describe();
    const std::uint16_t port = announcedPort(lanPort, *code);
    ASSERT_NE(port, 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Driver ann(dir.path(), "ann", std::vector<std::string>{"join", address, *code, "--name", "Ann"} + common);
    Driver ben(dir.path(), "ben", std::vector<std::string>{"join", address, *code, "--name", "Ben"} + common);
    killHostAndFinish(host, ann, ben);
}

// A TCP relay between a joiner and its host that the test can cut and close to new connections.
class Relay {
public:
    explicit Relay(std::uint16_t target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Relay() {
        running_ = false;
        thread_.join();
        for (auto& pair : pairs_) {
            ::close(pair.first);
            ::close(pair.second);
        }
        ::close(listener_);
    }
    void cut() { cut_ = true; }
    std::uint16_t port = 0;
    std::atomic<bool> refusing{false};
    std::atomic<int> accepted{0};
    std::atomic<int> refused{0};

private:
    void run() {
        while (running_) {
            if (cut_.exchange(false)) {
                for (auto& pair : pairs_) {
                    ::close(pair.first);
                    ::close(pair.second);
                }
                pairs_.clear();
            }
            std::vector<pollfd> polls{{listener_, POLLIN, 0}};
            for (auto& pair : pairs_) {
                polls.push_back({pair.first, POLLIN, 0});
                polls.push_back({pair.second, POLLIN, 0});
            }
            ::poll(polls.data(), polls.size(), 10);
            if (polls[0].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client >= 0) {
                    accepted++;
                    if (refusing) {
                        refused++;
                        ::close(client);
                    } else {
                        const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
                        sockaddr_in address{};
                        address.sin_family = AF_INET;
                        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                        address.sin_port = htons(target_);
                        if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                            pairs_.emplace_back(client, upstream);
                        } else {
                            ::close(client);
                            ::close(upstream);
                        }
                    }
                }
            }
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                bool closed = false;
                for (int side = 0; side < 2 && !closed; ++side) {
                    const pollfd& entry = polls[1 + 2 * i + side];
                    if (!(entry.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const int from = side == 0 ? pairs_[i].first : pairs_[i].second;
                    const int to = side == 0 ? pairs_[i].second : pairs_[i].first;
                    char buffer[65536];
                    const ssize_t got = ::read(from, buffer, sizeof buffer);
                    if (got <= 0) {
                        closed = true;
                        break;
                    }
                    ssize_t sent = 0;
                    while (sent < got) {
                        const ssize_t now = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
                        if (now <= 0) {
                            closed = true;
                            break;
                        }
                        sent += now;
                    }
                }
                if (closed) {
                    ::close(pairs_[i].first);
                    ::close(pairs_[i].second);
                    pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(i));
                    break;  // the poll entries no longer line up; poll again
                }
            }
        }
    }

    std::uint16_t target_;
    int listener_ = -1;
    std::atomic<bool> running_{true};
    std::atomic<bool> cut_{false};
    std::vector<std::pair<int, int>> pairs_;
    std::thread thread_;
};

TEST(NetplayLan, AJoinerWhoseLinkIsCutRetriesAndTakesItsSeatBack) {
    TempDir dir;
    const std::uint16_t lanPort = freeLoopbackPort();
    const auto common = lanArgs(lanPort) + std::vector<std::string>{"--bot-delay", "0.02"};
    Driver host(dir.path(), "host", std::vector<std::string>{"host", "--seats", "h,h,b"} + common);
    const std::optional<std::string> code = host.waitFor("room", kStartBudget);
    ASSERT_TRUE(code) << host.describe();
    const std::uint16_t port = announcedPort(lanPort, *code);
    ASSERT_NE(port, 0);
    Relay relay(port);
    Driver player(dir.path(), "player",
                  std::vector<std::string>{"join", "127.0.0.1:" + std::to_string(relay.port), *code} + common);
    const std::optional<std::string> seat = player.waitFor("seat", kStartBudget);
    ASSERT_TRUE(seat) << player.describe();
    ASSERT_TRUE(player.waitFor("started", kStartBudget)) << player.describe();
    std::this_thread::sleep_for(1s);
    ASSERT_FALSE(player.value("result")) << "the game ended before the link could be cut";

    relay.refusing = true;
    relay.cut();
    // Each attempt is made and fails, so the next comes a second later.
    const auto retried = budgetEnd(kStartBudget);
    while (relay.refused < 3 && Clock::now() < retried) std::this_thread::sleep_for(20ms);
    EXPECT_GE(relay.refused, 3) << player.describe();
    relay.refusing = false;

    const auto end = budgetEnd(kGameBudget);
    ASSERT_EQ(player.waitUntil(end), 0) << player.describe();
    ASSERT_EQ(host.waitUntil(end), 0) << host.describe();
    EXPECT_EQ(player.value("result"), host.value("result"));
    int seatLines = 0;
    for (const std::string& line : player.lines()) {
        if (line.rfind("seat ", 0) == 0) {
            ++seatLines;
            EXPECT_EQ(line, "seat " + *seat) << "the player came back to another seat";
        }
    }
    EXPECT_EQ(seatLines, 1);
}

// The stored seat goes back only to the address and port that issued it: the resumed host must find the
// default game port free again, as it does on a player's machine. In a network namespace of its own no
// other run holds that port.
TEST(NetplayLan, AHostedGameSavedAndResumedIsFinishedWithTheSameSeats) {
    if (!pelmora::testing::insideOwnNetworkNamespace()) {
        if (!pelmora::testing::networkNamespacesAvailable()) GTEST_SKIP() << "no network namespaces here";
        pelmora::testing::rerunInOwnNetworkNamespace();
        return;
    }
    TempDir dir;
    const std::string save = (dir.path() / "room.pmsg").string();
    const std::string rejoin = (dir.path() / "rejoin").string();
    const std::string finalLog = (dir.path() / "final.log").string();
    const auto first = lanArgs(freeLoopbackPort()) + std::vector<std::string>{"--bot-delay", "0.01"};
    Driver host(dir.path(), "host", std::vector<std::string>{"host", "--seats", "h,h,b", "--save-after", "60", save} + first);
    const std::optional<std::string> code = host.waitFor("room", kStartBudget);
    ASSERT_TRUE(code) << host.describe();
    const std::uint16_t port = announcedPort(std::stoi(first[1]), *code);
    ASSERT_NE(port, 0);
    Driver player(dir.path(), "player",
                  std::vector<std::string>{"join", "127.0.0.1:" + std::to_string(port), *code, "--rejoin-file", rejoin} + first);
    ASSERT_EQ(host.wait(kGameBudget), 0) << host.describe();
    const std::optional<std::string> seat = player.value("seat");
    ASSERT_TRUE(seat) << player.describe();
    player.kill(SIGKILL);

    struct stat info {};
    ASSERT_EQ(::stat(rejoin.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(rejoin).substr(0, 7), *code + "\n");
    auto record = readSaveFile(readBytes(save));
    ASSERT_TRUE(record.hasValue());
    EXPECT_EQ(record.value().kind, SaveKind::Hosted);
    EXPECT_EQ(record.value().resume.roomCode, *code);
    ASSERT_GE(record.value().actions.size(), 60u);

    const auto second = lanArgs(freeLoopbackPort()) + std::vector<std::string>{"--bot-delay", "0"};
    Driver resumed(dir.path(), "resumed", std::vector<std::string>{"host", "--from-save", save} + second);
    ASSERT_EQ(resumed.waitFor("room", kStartBudget), code) << resumed.describe();
    const std::uint16_t resumedPort = announcedPort(std::stoi(second[1]), *code);
    ASSERT_EQ(resumedPort, port) << "the resumed host did not get its game port back";
    Driver back(dir.path(), "back",
                std::vector<std::string>{"join", "127.0.0.1:" + std::to_string(resumedPort), *code, "--rejoin-file", rejoin,
                                         "--dump-log", finalLog} + second);
    const auto end = budgetEnd(kGameBudget);
    ASSERT_EQ(back.waitUntil(end), 0) << back.describe();
    ASSERT_EQ(resumed.waitUntil(end), 0) << resumed.describe();
    EXPECT_EQ(back.value("seat"), seat) << "the player came back to its own seat";
    const std::string result = back.value("result").value_or("");
    EXPECT_EQ(resumed.value("result"), result);
    engine::GameLog log;
    std::optional<engine::GameState> state = replayed(finalLog, &log);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->resultDigest(), digestOf(result));
    ASSERT_GE(log.actions.size(), record.value().actions.size());
    EXPECT_TRUE(std::equal(record.value().actions.begin(), record.value().actions.end(), log.actions.begin()))
        << "the final log begins with the saved actions";
}

// Online: the real server on loopback, WebRTC on loopback candidates, no ICE server.
class NetplayOnline : public pelmora::testing::ServerOnLoopback {
protected:
    // No STUN or TURN server in what the server hands out, and links kept while a game runs.
    void startOnlineServer() { startServer("[server]\nidle_timeout = 120\n[webrtc]\nice_servers =\n"); }
    std::vector<std::string> online(const std::string& who) const {
        return {"--server", "127.0.0.1:" + std::to_string(port), "--no-tls", who.find(':') == std::string::npos ? "--guest" : "--login",
                who, "--ice", "none", "--rtc-local-address", "127.0.0.1"};
    }
    void registerAccount(const std::string& username) {
        pelmora::testing::ProtocolClient link = pelmora::testing::ProtocolClient::connect(port);
        ASSERT_TRUE(link.hello());
        link.send(net::srv::msg::Register{username, "secret-password", username, ""});
        ASSERT_TRUE(link.expect<net::srv::msg::SignedIn>()) << username;
    }
    std::uint32_t gamesOf(const std::string& username) {
        pelmora::testing::ProtocolClient link = pelmora::testing::ProtocolClient::connect(port);
        if (!link.hello()) return 0;
        link.send(net::srv::msg::Login{username, "secret-password"});
        if (!link.expect<net::srv::msg::SignedIn>()) return 0;
        link.send(net::srv::msg::GetProfile{username});
        std::optional<net::srv::msg::Profile> profile = link.expect<net::srv::msg::Profile>();
        return profile ? profile->profile.games : 0;
    }
};

TEST_F(NetplayOnline, TwoRegisteredPlayersPlayOverWebRtcAndReportOneResultEach) {
    startOnlineServer();
    registerAccount("ann");
    registerAccount("ben");
    const auto common = lanArgs(freeLoopbackPort()) + std::vector<std::string>{"--bot-delay", "0"};
    Driver host(dir.path(), "host", std::vector<std::string>{"host", "--seats", "h,h,b"} + online("ann:secret-password") + common);
    const std::optional<std::string> code = host.waitFor("room", kStartBudget);
    ASSERT_TRUE(code) << host.describe();
    Driver player(dir.path(), "player", std::vector<std::string>{"join", "--online", *code} + online("ben:secret-password") + common);
    const auto end = budgetEnd(kGameBudget);
    ASSERT_EQ(player.waitUntil(end), 0) << player.describe();
    ASSERT_EQ(host.waitUntil(end), 0) << host.describe();
    ASSERT_TRUE(host.value("result"));
    EXPECT_EQ(player.value("result"), host.value("result"));
    EXPECT_NE(host.err().find("result recorded"), std::string::npos) << host.describe();
    EXPECT_NE(player.err().find("result recorded"), std::string::npos) << player.describe();
    EXPECT_EQ(host.err().find("STUN"), std::string::npos) << "a STUN server was contacted";
    EXPECT_EQ(player.err().find("STUN"), std::string::npos) << "a STUN server was contacted";
    EXPECT_EQ(gamesOf("ann"), 1u);
    EXPECT_EQ(gamesOf("ben"), 1u);
}

TEST_F(NetplayOnline, TheHostKilledMidGameIsReplacedAndTheRoomReclaimed) {
    startOnlineServer();
    const auto common = lanArgs(freeLoopbackPort()) + std::vector<std::string>{"--bot-delay", "0.01"};
    Driver host(dir.path(), "host", std::vector<std::string>{"host", "--seats", "h,h,h,b", "--migrate"} + online("Hosta") + common);
    const std::optional<std::string> code = host.waitFor("room", kStartBudget);
    ASSERT_TRUE(code) << host.describe();
    Driver ann(dir.path(), "ann", std::vector<std::string>{"join", "--online", *code} + online("Ann") + common);
    Driver ben(dir.path(), "ben", std::vector<std::string>{"join", "--online", *code} + online("Ben") + common);
    killHostAndFinish(host, ann, ben);
}

}  // namespace
}  // namespace pelmora::client
