// pelmora-load: a load benchmark for pelmora-server on loopback. It starts the server binary with a
// configuration of its own (or uses one already listening), opens many client connections, and drives
// Hello, guest sign-in, rooms with signals between host and guests, pings, and password sign-ins;
// it prints connections held and refused, messages per second, latency percentiles and server memory.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/clock.hpp"
#include "platform/sockets.hpp"
#include "server/child_server.hpp"
#include "server/load_bench.hpp"
#include "server/protocol_client.hpp"

namespace {

namespace msg = pelmora::net::srv::msg;
using pelmora::loopback::ProtocolClient;

// The defaults ask for 300 connections of a server limited to 256, so an ordinary run goes 44 past
// the limit. A server started here replaces port and serverPid with its own. The values of
// maxConnections, argon2 and hashThreads reach only such a server, through its configuration file;
// for one already listening they merely label the output.
struct Options {
    std::string serverBinary;  // empty: use a server already listening on port
    std::uint16_t port = 0;
    // Zero means unknown: memoryKiB then gives zeros and the ordinary run leaves its memory lines
    // out.
    pid_t serverPid = 0;
    int connections = 300;
    int maxConnections = 256;
    double seconds = 10;
    // The host is included, so 1 opens no rooms at all.
    int roomSize = 4;
    // This is per client: 256 held connections at 5 make 1280 pings a second in all.
    double pingsPerSecond = 5;
    int logins = 40;
    std::string argon2 = "min";
    int hashThreads = 2;
    bool bench = false;
    int idle = 1000;
    int window = 1;
};

void usage() {
    std::printf(
        "Utilisation : pelmora-load [--server BINAIRE | --port PORT [--pid PID]] [--connections N]\n"
        "  [--max-connections N] [--seconds S] [--room-size N] [--pings-per-second R] [--logins N]\n"
        "  [--argon2 min|interactive|moderate] [--hash-threads N]\n"
        "       pelmora-load --bench --server BINAIRE [--connections N] [--idle N] [--seconds S] [--window N]\n"
        "Avec --server, le serveur est lancé sur un port libre de 127.0.0.1 avec une base temporaire.\n"
        "--bench mesure la latence d'un client, le débit de 16 et 64 clients sans puis avec N connexions\n"
        "inactives (--idle, 1000) et le temps d'admission de --connections connexions (4000) ; chaque\n"
        "client actif garde --window Ping en vol (1 : boucle fermée).\n");
}

// Returns nothing for an unknown option, a missing value or no server to aim at, and main then
// prints the usage and exits with 2. Numbers go through atoi and atof, so text that is not a
// number counts as 0. The room size is raised to at least 1 because openRooms divides by it, and
// the window to at least 1 because a busy client with no ping in flight would measure nothing.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--bench") {
            options.bench = true;
            continue;
        }
        // Moves i onto the value, so that the loop's own increment then goes on to the next
        // option.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // Every option but --bench takes a value, and it is fetched before the name is looked at,
        // so a lone --help also ends at the usage text.
        std::optional<std::string> v = value();
        if (!v) return std::nullopt;
        if (arg == "--server") options.serverBinary = *v;
        else if (arg == "--port") options.port = std::uint16_t(std::atoi(v->c_str()));
        else if (arg == "--pid") options.serverPid = pid_t(std::atoi(v->c_str()));
        else if (arg == "--connections") options.connections = std::atoi(v->c_str());
        else if (arg == "--max-connections") options.maxConnections = std::atoi(v->c_str());
        else if (arg == "--seconds") options.seconds = std::atof(v->c_str());
        else if (arg == "--room-size") options.roomSize = std::max(1, std::atoi(v->c_str()));
        else if (arg == "--pings-per-second") options.pingsPerSecond = std::atof(v->c_str());
        else if (arg == "--logins") options.logins = std::atoi(v->c_str());
        else if (arg == "--argon2") options.argon2 = *v;
        else if (arg == "--hash-threads") options.hashThreads = std::atoi(v->c_str());
        else if (arg == "--idle") options.idle = std::max(0, std::atoi(v->c_str()));
        else if (arg == "--window") options.window = std::max(1, std::atoi(v->c_str()));
        else return std::nullopt;
    }
    if (options.serverBinary.empty() && options.port == 0) return std::nullopt;
    // The benchmark relies on limits that only a configuration written here sets, and runBenchMode
    // stops its process without checking that there is one.
    if (options.bench && options.serverBinary.empty()) return std::nullopt;
    return options;
}

double now() { return pelmora::net::nowSeconds(); }

// Tells an option given on the command line from one left at its default, which the parsed Options
// cannot show: 300 connections may be either.
bool seen(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == name) return true;
    }
    return false;
}

struct Percentiles {
    std::size_t count = 0;
    double p50 = 0, p90 = 0, p99 = 0, max = 0;
};

// Sorts its own copy and picks by index, without interpolating: with 10 samples p50 is index 5,
// the sixth smallest, while p90 and p99 are both index 9, the maximum. No samples give zeros
// throughout.
Percentiles percentiles(std::vector<double> samples) {
    Percentiles result;
    result.count = samples.size();
    if (samples.empty()) return result;
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size())))]; };
    result.p50 = at(0.50);
    result.p90 = at(0.90);
    result.p99 = at(0.99);
    result.max = samples.back();
    return result;
}

// Samples are in seconds and become milliseconds only here.
void printLatency(const char* name, const Percentiles& p) {
    std::printf("%-28s %zu mesures, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", name, p.count, p.p50 * 1e3,
                p.p90 * 1e3, p.p99 * 1e3, p.max * 1e3);
}

// VmRSS and VmHWM of a process in KiB (0 when unknown).
std::pair<long, long> memoryKiB(pid_t pid) {
    if (pid <= 0) return {0, 0};
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long rss = 0, peak = 0;
    while (std::getline(in, line)) {
        // Skips the six characters of the label; atol passes over the blanks before the number and
        // stops at the unit after it. A process that has gone leaves no file to read, and both
        // figures stay 0.
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
    }
    return {rss, peak};
}

// Serves every client until `done` says so or `seconds` pass; `onMessage` sees each message.
template <typename Done, typename OnMessage>
bool pumpAll(std::vector<ProtocolClient>& clients, double seconds, Done done, OnMessage onMessage) {
    // The end condition is asked after a full pass over the clients, so messages already queued
    // are handed over first, and an empty list with nothing to wait for returns after one pass.
    const double deadline = now() + seconds;
    while (now() < deadline) {
        bool any = false;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            clients[i].pump();
            while (clients[i].queued() > 0) {
                std::optional<pelmora::net::srv::Message> message = clients[i].next(0);
                any = true;
                if (message) onMessage(i, *message);
            }
        }
        if (done()) return true;
        // The pause comes only after a pass that brought nothing: it keeps an idle wait from
        // spinning and adds no delay while messages flow.
        if (!any) pelmora::platform::pollSockets({}, 1);
    }
    return done();
}

// The server this program starts itself, on loopback only, with a temporary data folder removed at the end.
struct OwnServer {
    std::filesystem::path folder;
    // Null when the user pointed at a server already listening; main then skips stopOwnServer.
    std::unique_ptr<pelmora::loopback::ServerProcess> process;
};

// Starts the server binary on a free port with a configuration of its own; sets the options' port and pid.
bool startOwnServer(Options& options, OwnServer& own) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-load-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so the pattern holds the real folder from
    // here on.
    if (mkdtemp(pattern.data()) == nullptr) return false;
    own.folder = pattern;
    options.port = pelmora::loopback::freeLoopbackPort();
    own.process = std::make_unique<pelmora::loopback::ServerProcess>(options.serverBinary, own.folder);
    // All clients share the loopback address, so the limits per address, on sign-ins and on
    // pending hashes are set high and max_connections stays the one that a run is meant to reach.
    // The message limits are raised for the benchmark only; an ordinary run keeps the server's
    // own.
    own.process->writeConfig(pelmora::loopback::loopbackConfig(options.port, own.folder,
                                                               "[server]\nmax_connections = " +
                                                                   std::to_string(options.maxConnections) +
                                                                   "\nmax_connections_per_ip = 100000\n"
                                                                   "handshake_timeout = 30\nidle_timeout = 600\n"
                                                                   "[accounts]\nargon2 = " + options.argon2 +
                                                                   "\n[limits]\nauth_per_minute = 100000\n"
                                                                   "hash_threads = " +
                                                                   std::to_string(options.hashThreads) +
                                                                   "\nmax_pending_hashes = 10000\n" +
                                                                   (options.bench ? "messages_per_second = 10000\n"
                                                                                    "message_burst = 100000\n"
                                                                                  : "")));
    if (!own.process->start()) {
        std::fprintf(stderr, "le serveur n'a pas démarré :\n%s", own.process->log().c_str());
        return false;
    }
    options.serverPid = own.process->pid();
    return true;
}

// --bench: the figures of runBench, then the server's memory, and the server stopped.
int runBenchMode(const Options& options, OwnServer& own) {
    pelmora::loopback::BenchOptions bench;
    bench.port = options.port;
    bench.admitted = options.connections;
    bench.idle = options.idle;
    bench.phaseSeconds = options.seconds;
    bench.window = options.window;
    const bool ran = pelmora::loopback::runBench(bench);
    if (!ran) std::fprintf(stderr, "serveur injoignable\n");
    // Read while the server still runs, since its /proc entry goes away with it.
    std::pair<long, long> memory = memoryKiB(options.serverPid);
    std::printf("mémoire du serveur : %ld KiB (pic %ld KiB)\n", memory.first, memory.second);
    std::printf("arrêt du serveur : code %d\n", own.process->stop());
    // The process object was built on this folder, so it goes before the folder does.
    own.process.reset();
    std::error_code ignored;
    std::filesystem::remove_all(own.folder, ignored);
    return ran ? 0 : 1;
}

// 1. Connections and Hello; the connections the server welcomed and kept open.
std::vector<ProtocolClient> connectAll(const Options& options) {
    std::vector<ProtocolClient> clients;
    clients.reserve(std::size_t(options.connections));
    const double start = now();
    // All connections are opened and their Hellos sent before any reply is awaited, so the server
    // meets them as one burst.
    for (int i = 0; i < options.connections; ++i) {
        clients.push_back(ProtocolClient::connect(options.port));
        clients.back().send(msg::Hello{});
    }
    std::vector<char> welcomed(clients.size(), 0);
    std::size_t welcomeCount = 0;
    // Settled once each client is either welcomed or closed: of 300 clients, 256 welcomed and 44
    // closed make the full count. One that stays open without a Welcome holds the wait to its 15 s
    // limit.
    auto settled = [&] {
        std::size_t closed = 0;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!welcomed[i] && !clients[i].open()) ++closed;
        }
        return welcomeCount + closed == clients.size();
    };
    pumpAll(clients, 15, settled, [&](std::size_t i, pelmora::net::srv::Message& m) {
        if (std::holds_alternative<msg::Welcome>(m)) {
            welcomed[i] = 1;
            ++welcomeCount;
        }
    });
    const double helloSeconds = now() - start;
    // Refused connections are dropped from here on.
    std::vector<ProtocolClient> held;
    // A client that was welcomed and then lost is counted as refused, and so is one that never got
    // an answer.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (welcomed[i] && clients[i].open()) held.push_back(std::move(clients[i]));
    }
    const std::size_t refused = clients.size() - held.size();
    clients.clear();
    std::printf("connexions tenues %zu, refusées %zu (Hello et Welcome en %.2f s)\n", held.size(), refused,
                helloSeconds);
    return held;
}

// 2. Guest sign-in for everyone.
void signInGuests(std::vector<ProtocolClient>& held) {
    const double start = now();
    std::size_t signedIn = 0, signInErrors = 0;
    // The requests all leave before a reply is awaited, so the rate printed is that of many
    // sign-ins at once. A client lost before its reply is in neither count, and the wait then
    // lasts its full 30 s.
    for (ProtocolClient& client : held) client.send(msg::GuestLogin{"charge"});
    pumpAll(held, 30, [&] { return signedIn + signInErrors == held.size(); },
            [&](std::size_t, pelmora::net::srv::Message& m) {
                if (std::holds_alternative<msg::SignedIn>(m)) ++signedIn;
                if (std::holds_alternative<msg::Error>(m)) ++signInErrors;
            });
    const double guestSeconds = now() - start;
    std::printf("connexions invitées %zu (%zu refus) en %.2f s : %.0f connexions/s\n", signedIn, signInErrors,
                guestSeconds, guestSeconds > 0 ? double(signedIn) / guestSeconds : 0.0);
}

// 3. Rooms: the first client of each group hosts, the others join. Each client's host peer, 0 for none.
std::vector<std::uint32_t> openRooms(std::vector<ProtocolClient>& held, const Options& options) {
    const std::size_t size = std::size_t(options.roomSize);
    // Indexed like `held`, which must keep its order until runLoad has used both. Hosts keep 0, so
    // only guests that joined a room send signals.
    std::vector<std::uint32_t> hostOf(held.size(), 0);
    std::size_t created = 0, joined = 0, roomErrors = 0;
    std::vector<std::string> codes(held.size());
    for (std::size_t i = 0; i < held.size(); i += size) {
        // The last argument is capped at 8: a room size of 4 sends 4, one of 12 sends 8.
        if (size > 1) held[i].send(msg::CreateRoom{"", false, "charge", 1, std::uint8_t(std::min<std::size_t>(size, 8))});
    }
    // Rounds up, as a last incomplete group has a host too: 10 clients in rooms of 4 give (10 + 3)
    // / 4 = 3 hosts, at indexes 0, 4 and 8.
    std::size_t hosts = size > 1 ? (held.size() + size - 1) / size : 0;
    pumpAll(held, 10, [&] { return created + roomErrors >= hosts; }, [&](std::size_t i, pelmora::net::srv::Message& m) {
        if (auto* r = std::get_if<msg::RoomCreated>(&m)) {
            codes[i] = r->code;
            ++created;
        } else if (std::holds_alternative<msg::Error>(m)) {
            ++roomErrors;
        }
    });
    std::size_t joiners = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        // Rounds down to the first client of the group: with rooms of 4, client 6 has host 4. When
        // that host got no room its code is empty, and the guests send no request.
        const std::size_t host = i - i % size;
        if (host == i || codes[host].empty()) continue;
        held[i].send(msg::JoinRoom{codes[host]});
        ++joiners;
    }
    pumpAll(held, 10, [&] { return joined + roomErrors >= joiners; }, [&](std::size_t i, pelmora::net::srv::Message& m) {
        if (auto* r = std::get_if<msg::RoomJoined>(&m)) {
            // The guest learns its host's peer number from this reply, and runLoad addresses its
            // signals to it.
            hostOf[i] = r->hostPeer;
            ++joined;
        } else if (std::holds_alternative<msg::Error>(m)) {
            ++roomErrors;
        }
    });
    std::printf("salons créés %zu, rejoints %zu, refus %zu\n", created, joined, roomErrors);
    return hostOf;
}

// 4. Pings from everyone, signals from each guest of a room to its host; then the latencies and the
// server's memory at rest and under load.
void runLoad(std::vector<ProtocolClient>& held, const std::vector<std::uint32_t>& hostOf, const Options& options,
             std::pair<long, long> idleMemory) {
    // One table per client, because each client numbers its pings from 1 and the same value can be
    // in flight on many connections. An entry goes when its Pong arrives; a ping never answered
    // stays here and does not enter the percentiles.
    std::vector<std::map<std::uint32_t, double>> pingSent(held.size());
    std::vector<double> pingLatency, signalLatency;
    std::vector<double> nextPing(held.size());
    std::vector<std::uint32_t> sequence(held.size(), 0);
    std::size_t replies = 0, requests = 0, otherErrors = 0;
    // A rate of zero or below becomes an interval of 1e9 s, which avoids the division and puts a
    // client's second ping far beyond an ordinary run.
    const double interval = options.pingsPerSecond > 0 ? 1.0 / options.pingsPerSecond : 1e9;
    const double start = now();
    // Spreads the first pings evenly over one interval, so that the load is steady and not a
    // volley: at 5 a second with 200 clients, one falls due every 0.2 s / 200 = 1 ms.
    for (std::size_t i = 0; i < held.size(); ++i) nextPing[i] = start + interval * double(i) / double(held.size());
    const double end = start + options.seconds;
    while (now() < end) {
        // Read once a pass and used as the send time of each ping and signal in it, so a latency
        // includes the time this loop spends on the clients that come earlier in the pass.
        const double t = now();
        bool any = false;
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (t >= nextPing[i]) {
                // Steps from the due time and not from the present, so that a client that fell
                // behind catches up, one ping a pass, and the average rate holds.
                nextPing[i] += interval;
                const std::uint32_t value = ++sequence[i];
                pingSent[i][value] = t;
                held[i].send(msg::Ping{value});
                ++requests;
                // Every second ping of a guest brings a signal with it: 5 pings a second make 2.5
                // signals.
                if (hostOf[i] != 0 && value % 2 == 0) {
                    msg::Signal signalMessage;
                    signalMessage.peer = hostOf[i];
                    signalMessage.kind = 1;
                    // The send time travels as the payload. The host that receives it is a client
                    // in this same process, so both ends read the same clock and the difference is
                    // the one-way time through the server.
                    char stamp[32];
                    std::snprintf(stamp, sizeof stamp, "%.9f", t);
                    signalMessage.payload = stamp;
                    held[i].send(signalMessage);
                    ++requests;
                }
            }
            held[i].pump();
            while (held[i].queued() > 0) {
                std::optional<pelmora::net::srv::Message> message = held[i].next(0);
                any = true;
                if (!message) continue;
                ++replies;
                if (auto* pong = std::get_if<msg::Pong>(&*message)) {
                    // A Pong whose value is not awaited still counts as a message received but
                    // gives no latency.
                    auto it = pingSent[i].find(pong->value);
                    if (it != pingSent[i].end()) {
                        pingLatency.push_back(now() - it->second);
                        pingSent[i].erase(it);
                    }
                } else if (auto* relayed = std::get_if<msg::Signal>(&*message)) {
                    signalLatency.push_back(now() - std::atof(relayed->payload.c_str()));
                } else if (std::holds_alternative<msg::Error>(*message)) {
                    ++otherErrors;
                }
            }
        }
        if (!any) pelmora::platform::pollSockets({}, 1);
    }
    // Measured again because the last pass may run past `end`; the rates divide by the real
    // length.
    const double runSeconds = now() - start;
    std::size_t stillOpen = 0;
    for (ProtocolClient& client : held) stillOpen += client.open() ? 1 : 0;
    std::printf("phase de charge %.1f s : %zu requêtes (%.0f/s), %zu messages reçus (%.0f/s), %zu erreurs\n",
                runSeconds, requests, double(requests) / runSeconds, replies, double(replies) / runSeconds,
                otherErrors);
    printLatency("latence Ping -> Pong", percentiles(pingLatency));
    printLatency("latence Signal relayé", percentiles(signalLatency));
    std::printf("connexions encore ouvertes %zu sur %zu\n", stillOpen, held.size());
    // Taken before main drops the clients, so it shows the server with its connections still held.
    std::pair<long, long> loadedMemory = memoryKiB(options.serverPid);
    if (options.serverPid > 0) {
        std::printf("mémoire du serveur : %ld KiB au repos, %ld KiB sous charge (pic %ld KiB)\n", idleMemory.first,
                    loadedMemory.first, loadedMemory.second);
    }
}

// One wave of password sign-ins, each on a connection of its own: registrations, or logins.
void signInWave(const Options& options, bool registering) {
    // The wave owns its connections and drops them on return, so the second wave does not add to
    // the first.
    std::vector<ProtocolClient> wave;
    for (int i = 0; i < options.logins; ++i) {
        wave.push_back(ProtocolClient::connect(options.port));
        wave.back().send(msg::Hello{});
    }
    std::size_t greeted = 0;
    pumpAll(wave, 10, [&] { return greeted == wave.size(); }, [&](std::size_t, pelmora::net::srv::Message& m) {
        if (std::holds_alternative<msg::Welcome>(m)) ++greeted;
    });
    // The clock starts after the greetings, so the rate covers the sign-ins alone.
    const double t0 = now();
    for (int i = 0; i < options.logins; ++i) {
        // The names depend only on the index, so the login wave finds the accounts that the
        // registration wave made; passwordSignIns must keep the two in that order.
        const std::string name = "charge" + std::to_string(i);
        if (registering) wave[std::size_t(i)].send(msg::Register{name, "mot de passe de charge", "", ""});
        else wave[std::size_t(i)].send(msg::Login{name, "mot de passe de charge"});
    }
    std::size_t ok = 0, failed = 0;
    pumpAll(wave, 120, [&] { return ok + failed == wave.size(); },
            [&](std::size_t, pelmora::net::srv::Message& m) {
                if (std::holds_alternative<msg::SignedIn>(m)) ++ok;
                else if (std::holds_alternative<msg::Error>(m)) ++failed;
            });
    const double elapsed = now() - t0;
    std::printf("%-14s %zu réussies, %zu refusées en %.2f s : %.1f/s (argon2 %s, %d fils)\n",
                registering ? "inscriptions" : "connexions", ok, failed, elapsed,
                elapsed > 0 ? double(ok) / elapsed : 0.0, options.argon2.c_str(), options.hashThreads);
}

// 5. Sign-ins with a password: registrations, then logins.
void passwordSignIns(const Options& options) {
    signInWave(options, true);
    signInWave(options, false);
    // Only the peak is printed, as it still shows the cost of the hashing when the memory has
    // since been given back.
    std::pair<long, long> hashMemory = memoryKiB(options.serverPid);
    if (options.serverPid > 0)
        std::printf("mémoire du serveur après les hachages : pic %ld KiB\n", hashMemory.second);
}

// Stops the server, counts the connections its log says it refused, and removes its folder.
void stopOwnServer(OwnServer& own) {
    const int code = own.process->stop();
    std::printf("arrêt du serveur : code %d\n", code);
    // Read after the stop, so that lines written during the shutdown can be counted too.
    const std::string log = own.process->log();
    std::size_t refusedLines = 0;
    // The text must match the server's message byte for byte, or the count is 0. Each search
    // starts one byte past the last hit, so no line is found twice.
    for (std::size_t at = log.find("connexion refusée (limite atteinte)"); at != std::string::npos;
         at = log.find("connexion refusée (limite atteinte)", at + 1)) {
        ++refusedLines;
    }
    std::printf("lignes « connexion refusée (limite atteinte) » dans le journal : %zu\n", refusedLines);
    own.process.reset();
    std::error_code ignored;
    std::filesystem::remove_all(own.folder, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        usage();
        return 2;
    }
    Options options = *parsed;
    // A write to a connection that the server has closed then fails with an error instead of
    // ending the program.
    signal(SIGPIPE, SIG_IGN);
    if (options.bench) {
        // The connections of the burst, the idle ones and the busy ones, with room to spare; message
        // limits high enough that the busy clients measure the server, not its rate limit.
        if (!seen(argc, argv, "--connections")) options.connections = 4000;
        if (!seen(argc, argv, "--seconds")) options.seconds = 2;
        // With the defaults this is 4000 + 1000 + 200 = 5200; the 200 more than cover the 64 busy
        // clients that join the idle ones.
        options.maxConnections = options.connections + options.idle + 200;
        options.logins = 0;
    }
    // Each connection takes a descriptor, and thousands of them can exceed the soft limit, so it
    // is raised to the hard one. This comes before the server is started because a child process
    // inherits the limit.
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    OwnServer own;
    if (!options.serverBinary.empty() && !startOwnServer(options, own)) return 1;
    std::printf("serveur 127.0.0.1:%u, %d connexions demandées (maximum du serveur %d)\n", options.port,
                options.connections, options.maxConnections);
    // This branch stops the server and removes its folder itself, so it does not reach
    // stopOwnServer.
    if (options.bench) return runBenchMode(options, own);
    // Taken before the first client connects: this is the figure at rest that runLoad prints
    // beside the one under load.
    std::pair<long, long> idleMemory = memoryKiB(options.serverPid);

    std::vector<ProtocolClient> held = connectAll(options);
    signInGuests(held);
    const std::vector<std::uint32_t> hostOf = openRooms(held, options);
    runLoad(held, hostOf, options, idleMemory);
    // Frees the server's connection slots: the load may have filled them all, and each password
    // wave needs as many as --logins says.
    held.clear();
    if (options.logins > 0) passwordSignIns(options);

    if (own.process) stopOwnServer(own);
    return 0;
}
