// Test helper: polling loops with a deadline, so that loopback tests stop by themselves.
#pragma once

#include "platform/sockets.hpp"

#include <chrono>
#include <functional>

namespace pelmora::net::testing {

// Calls step until it returns true or `seconds` have passed; sleeps 1 ms between calls. Waits on another
// process (which may take long to start on a loaded machine) give a longer time than the default.
inline bool pumpUntil(const std::function<bool()>& step, int seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (step()) return true;
        platform::pollSockets({}, 1);
    }
    return step();
}

}  // namespace pelmora::net::testing
