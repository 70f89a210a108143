// The bounded fill of a buffer from a random source, for every platform build.
#include "platform/random_fill.hpp"

namespace pelmora::platform {

bool fillRandom(std::span<std::uint8_t> bytes, RandomSource source) {
    std::size_t filled = 0;
    int failures = 0;
    while (filled < bytes.size()) {
        const long count = source(bytes.data() + filled, bytes.size() - filled);
        if (count > 0) {
            filled += static_cast<std::size_t>(count) > bytes.size() - filled ? bytes.size() - filled
                                                                               : static_cast<std::size_t>(count);
            failures = 0;
        } else if (++failures >= kRandomRetryLimit) {
            return false;
        }
    }
    return true;
}

}  // namespace pelmora::platform
