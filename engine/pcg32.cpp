// PCG32 stepping, output permutation and bounded draws.
#include "engine/pcg32.hpp"

namespace pelmora::engine {

void Pcg32::seed(std::uint64_t seedValue, std::uint64_t stream) {
    inc = (stream << 1) | 1u;
    state = 0;
    step();
    state += seedValue;
    step();
}

std::uint32_t Pcg32::next() {
    std::uint64_t old = state;
    step();
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    auto rotation = static_cast<std::uint32_t>(old >> 59);
    // Masking the left shift keeps a rotation of 0 defined (a shift by 32 would not be).
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

std::uint32_t Pcg32::below(std::uint32_t n) {
    if (n == 0) n = 1;
    std::uint32_t threshold = (0u - n) % n;  // (2^32 - n) mod n in 32-bit arithmetic
    for (;;) {
        std::uint32_t output = next();
        if (output >= threshold) return output % n;
    }
}

}  // namespace pelmora::engine
