// The load benchmark: closed-loop Ping -> Pong for one client, pipelined pings for 16 and 64 clients,
// a burst of connections waiting for their Welcome, and the same figures again with idle connections held.
#include "server/load_bench.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "net/clock.hpp"
#include "net/server_protocol.hpp"
#include "platform/sockets.hpp"
#include "server/protocol_client.hpp"

namespace pelmora::loopback {

namespace {

namespace msg = net::srv::msg;

double now() { return net::nowSeconds(); }

// Waits up to `milliseconds` for any of the clients' sockets.
void waitForAny(const std::vector<ProtocolClient>& clients, int milliseconds) {
    std::vector<platform::SocketHandle> handles;
    handles.reserve(clients.size());
    for (const ProtocolClient& client : clients) {
        if (client.socket() != platform::kNoSocket) handles.push_back(client.socket());
    }
    platform::pollSockets(handles, milliseconds);
}

// Opens `count` connections, each sending Hello at once; returns those welcomed within `seconds`,
// and the time until the last Welcome.
std::vector<ProtocolClient> admit(std::uint16_t port, int count, double seconds, double& elapsed) {
    std::vector<ProtocolClient> clients;
    clients.reserve(std::size_t(count));
    const double start = now();
    for (int i = 0; i < count; ++i) {
        clients.push_back(ProtocolClient::connect(port));
        clients.back().send(msg::Hello{});
    }
    std::vector<char> welcomed(clients.size(), 0);
    std::size_t done = 0;
    const double deadline = start + seconds;
    while (done < clients.size() && now() < deadline) {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (welcomed[i]) continue;
            clients[i].pump();
            while (clients[i].queued() > 0) {
                std::optional<net::srv::Message> message = clients[i].next(0);
                if (message && std::holds_alternative<msg::Welcome>(*message) && !welcomed[i]) {
                    welcomed[i] = 1;
                    ++done;
                }
            }
            if (!welcomed[i] && !clients[i].open()) {
                welcomed[i] = 2;  // refused or lost: no longer waited for
                ++done;
            }
        }
        waitForAny(clients, 1);
    }
    elapsed = now() - start;
    std::vector<ProtocolClient> held;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (welcomed[i] == 1 && clients[i].open()) held.push_back(std::move(clients[i]));
    }
    return held;
}

struct Latency {
    std::size_t count = 0;
    double p50 = 0, p99 = 0;
};

// Ping, wait for its Pong, again, for `seconds`.
Latency roundTrips(ProtocolClient& client, double seconds) {
    std::vector<double> samples;
    std::uint32_t value = 0;
    const double end = now() + seconds;
    while (now() < end) {
        const double sent = now();
        client.send(msg::Ping{++value});
        std::optional<msg::Pong> pong = client.expect<msg::Pong>(2.0);
        if (!pong || pong->value != value) break;
        samples.push_back(now() - sent);
    }
    Latency result;
    result.count = samples.size();
    if (samples.empty()) return result;
    std::sort(samples.begin(), samples.end());
    result.p50 = samples[samples.size() / 2];
    result.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return result;
}

// Every client keeps `window` pings in flight for `seconds`; the Pongs received a second.
double throughput(std::vector<ProtocolClient>& clients, int window, double seconds) {
    std::vector<int> inFlight(clients.size(), 0);
    std::uint64_t pongs = 0;
    const double start = now();
    const double end = start + seconds;
    while (now() < end) {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            ProtocolClient& client = clients[i];
            client.pump();
            while (client.queued() > 0) {
                std::optional<net::srv::Message> message = client.next(0);
                if (message && std::holds_alternative<msg::Pong>(*message)) {
                    ++pongs;
                    --inFlight[i];
                }
            }
            if (inFlight[i] < window) {
                while (inFlight[i] < window) {
                    client.connection().send(net::srv::encode(msg::Ping{std::uint32_t(inFlight[i])}));
                    ++inFlight[i];
                }
                client.connection().update();
            }
        }
        waitForAny(clients, 1);
    }
    return double(pongs) / (now() - start);
}

// The busy clients, welcomed and signed in as guests so that they look like players.
std::vector<ProtocolClient> busyClients(std::uint16_t port, int count) {
    double unused = 0;
    std::vector<ProtocolClient> clients = admit(port, count, 10.0, unused);
    for (ProtocolClient& client : clients) {
        client.send(msg::GuestLogin{"banc"});
        client.expect<msg::SignedIn>(10.0);
    }
    return clients;
}

void printRound(std::uint16_t port, const BenchOptions& options, const char* label) {
    std::vector<ProtocolClient> one = busyClients(port, 1);
    if (one.empty()) {
        std::printf("%s : aucun client accepté\n", label);
        return;
    }
    const Latency latency = roundTrips(one.front(), options.phaseSeconds);
    std::printf("%s : un client, Ping -> Pong : p50 %.3f ms, p99 %.3f ms (%zu allers-retours)\n", label,
                latency.p50 * 1e3, latency.p99 * 1e3, latency.count);
    one.clear();
    for (int count : {16, 64}) {
        std::vector<ProtocolClient> clients = busyClients(port, count);
        const double rate = throughput(clients, options.window, options.phaseSeconds);
        std::printf("%s : %d clients : %.0f messages/s (%zu clients servis)\n", label, count, rate, clients.size());
    }
}

}  // namespace

bool runBench(const BenchOptions& options) {
    {
        std::vector<ProtocolClient> probe = busyClients(options.port, 1);
        if (probe.empty()) return false;
    }
    printRound(options.port, options, "sans connexion inactive");

    double elapsed = 0;
    std::vector<ProtocolClient> held = admit(options.port, options.admitted, 60.0, elapsed);
    std::printf("admission de %d connexions : %zu Welcome en %.2f s\n", options.admitted, held.size(), elapsed);
    // Keep the idle ones; let the others go and give the server a moment to see them close.
    if (held.size() > std::size_t(options.idle)) held.erase(held.begin() + options.idle, held.end());
    platform::pollSockets({}, 500);

    char label[64];
    std::snprintf(label, sizeof label, "avec %zu connexions inactives", held.size());
    printRound(options.port, options, label);
    std::size_t open = 0;
    for (ProtocolClient& client : held) {
        client.pump();
        open += client.open() ? 1 : 0;
    }
    std::printf("connexions inactives encore ouvertes : %zu sur %zu\n", open, held.size());
    return true;
}

}  // namespace pelmora::loopback
