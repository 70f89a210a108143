// The benchmark of pelmora-load (--bench): round-trip latency of one client, messages a second of 16
// and 64 busy clients with and without 1000 idle connections held, and the time to admit a burst of
// connections, against one server on loopback.
#pragma once

#include <cstdint>

namespace pelmora::loopback {

struct BenchOptions {
    std::uint16_t port = 0;
    int admitted = 4000;         // connections of the admission burst
    int idle = 1000;             // idle connections held for the second round
    double phaseSeconds = 2.0;   // length of each throughput phase
    int window = 1;              // pings each busy client keeps in flight (1: a closed loop)
};

// Prints the figures; returns false when the server could not be reached.
bool runBench(const BenchOptions& options);

}  // namespace pelmora::loopback
