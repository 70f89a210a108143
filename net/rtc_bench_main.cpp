// Benchmark of the WebRTC transport over webrtcbin, two peers in this process through the in-memory
// signalling endpoint on loopback candidates: the time to open a connection once warm, the close seen
// by the other side, throughput at 65,536 and 262,144 bytes a message, and the resident memory over
// open and close cycles.
//   pelmora_rtc_bench [CYCLES]   (default 100)
#include "net/rtc_connection.hpp"
#include "net/rtc_listener.hpp"
#include "net/rtc_webrtcbin.hpp"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace pn = pelmora::net;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// After handing freed heap back to the system, so that what stays is what is still held.
long residentKiB() {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Pair {
    std::shared_ptr<pn::InMemorySignalingNetwork> network = std::make_shared<pn::InMemorySignalingNetwork>();
    std::unique_ptr<pn::RtcListener> listener;
    std::unique_ptr<pn::Connection> client;
    std::unique_ptr<pn::Connection> host;

    void pump() {
        listener->update();
        client->update();
        if (host) host->update();
    }
    bool until(const std::function<bool()>& done, double seconds = 30) {
        const auto start = Clock::now();
        while (since(start) < seconds) {
            pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    bool open() {
        listener = std::make_unique<pn::RtcListener>(pn::makeInMemorySignalingEndpoint(*network, "1"),
                                                     std::vector<std::string>{});
        client = pn::openRtcConnection(pn::makeInMemorySignalingEndpoint(*network, "2"), "1", {}, 30.0f);
        return until([&] {
            if (!host) host = listener->accept();
            return host && client->state() == pn::ConnectionState::Open;
        });
    }
};

// Messages of the size from client to host, with at most 4 MiB on the way; MB/s of payload.
double throughput(Pair& pair, std::size_t size, std::size_t total) {
    const std::vector<std::uint8_t> message(size, 0x5a);
    const std::size_t count = total / size;
    std::size_t sent = 0, received = 0;
    const auto start = Clock::now();
    pair.until([&] {
        while (sent < count && (sent - received) * size < (4u << 20) && pair.client->send(message)) ++sent;
        while (auto got = pair.host->receive()) received += got->size() == size ? 1 : 0;
        return received == count;
    }, 120);
    return received == count ? static_cast<double>(count * size) / since(start) / 1e6 : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
    pn::rtc::setLoopbackCandidates(true);
    auto start = Clock::now();
    if (!pn::rtc::warmUp()) return 1;
    std::printf("warm-up (plugins, first certificate): %.3f s\n", since(start));

    {
        Pair pair;
        start = Clock::now();
        if (!pair.open()) return 1;
        std::printf("open, warm: %.3f s\n", since(start));
        std::printf("throughput at 65536 bytes: %.1f MB/s\n", throughput(pair, 65536, 64u << 20));
        std::printf("throughput at 262144 bytes: %.1f MB/s\n", throughput(pair, 262144, 64u << 20));
        start = Clock::now();
        pair.client->close();
        pair.until([&] { return pair.host->state() == pn::ConnectionState::Closed; });
        std::printf("close seen by the other side: %.3f s\n", since(start));
    }

    // Cycles: open, one message each way, close; memory after the first ten as the base.
    long base = 0;
    double openTotal = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        Pair pair;
        start = Clock::now();
        if (!pair.open()) {
            std::printf("cycle %d did not open\n", cycle);
            return 1;
        }
        openTotal += since(start);
        pair.client->send({1});
        pair.until([&] { return pair.host->receive().has_value(); });
        pair.client->close();
        pair.host->close();
        pair.client.reset();
        pair.host.reset();
        pair.listener.reset();
        pn::rtc::finishClosing();
        if (cycle == 9) base = residentKiB();
    }
    const long end = residentKiB();
    std::printf("open over %d cycles: %.3f s on average\n", cycles, openTotal / cycles);
    if (cycles > 10)
        std::printf("resident memory: %ld KiB after 10 cycles, %ld KiB after %d: %.1f KiB a cycle\n", base, end,
                    cycles, static_cast<double>(end - base) / (cycles - 10));
    return 0;
}
