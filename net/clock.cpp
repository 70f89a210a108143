// Steady clock of the network layer.
#include "net/clock.hpp"

#include <chrono>

namespace pelmora::net {

double nowSeconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) / 1e9;
}

}  // namespace pelmora::net
