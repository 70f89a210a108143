// Steady clock of the network layer, with the test clock's override.
#include "net/clock.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace pelmora::net {

namespace {
std::atomic<bool> overridden{false};
std::atomic<double> overrideTime{0.0};
}  // namespace

double nowSeconds() {
    if (overridden.load(std::memory_order_acquire)) return overrideTime.load(std::memory_order_acquire);
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) / 1e9;
}

TestClock::TestClock(double start) {
    // Two live test clocks would fight over one time: a test bug worth stopping at once.
    if (overridden.load(std::memory_order_acquire)) std::abort();
    overrideTime.store(start, std::memory_order_release);
    overridden.store(true, std::memory_order_release);
}

TestClock::~TestClock() { overridden.store(false, std::memory_order_release); }

void TestClock::set(double seconds) { overrideTime.store(seconds, std::memory_order_release); }

void TestClock::advance(double seconds) {
    double current = overrideTime.load(std::memory_order_acquire);
    while (!overrideTime.compare_exchange_weak(current, current + seconds, std::memory_order_acq_rel)) {
    }
}

double TestClock::now() const { return overrideTime.load(std::memory_order_acquire); }

}  // namespace pelmora::net
