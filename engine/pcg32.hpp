// Pcg32, the game's only source of randomness: the PCG32 XSH-RR generator (64-bit state, 32-bit output),
// with the unbiased bounded draw and the in-place shuffle that every random decision of a game uses.
#pragma once

#include <cstdint>
#include <utility>

namespace pelmora::engine {

class Pcg32 {
public:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ull;  // 0x5851F42D4C957F2D

    std::uint64_t state = 0x5851F42D4C957F2Eull;  // seed 0, stream 0
    std::uint64_t inc = 1;                        // always odd

    Pcg32() = default;
    Pcg32(std::uint64_t seedValue, std::uint64_t stream) { seed(seedValue, stream); }

    // inc = 2 * stream + 1; state = 0; step; state += seed; step.
    void seed(std::uint64_t seedValue, std::uint64_t stream);

    // The next 32-bit output, computed from the state before the step.
    std::uint32_t next();

    // An unbiased draw in 0 .. n - 1 (n >= 1): outputs below (2^32 - n) mod n are drawn again.
    // n = 0 is treated as 1, so that a caller's empty range cannot divide by zero.
    std::uint32_t below(std::uint32_t n);

    // One die: a bounded draw below 6, plus 1.
    int die() { return static_cast<int>(below(6)) + 1; }

    // For i from n down to 2: swap elements i - 1 and below(i). Fewer than two elements draw nothing.
    template <class Sequence>
    void shuffle(Sequence& sequence) {
        auto size = static_cast<std::uint32_t>(sequence.size());
        for (std::uint32_t i = size; i >= 2; --i) {
            std::uint32_t j = below(i);
            using std::swap;
            swap(sequence[i - 1], sequence[j]);
        }
    }

    friend bool operator==(const Pcg32&, const Pcg32&) = default;

private:
    void step() { state = state * kMultiplier + inc; }
};

}  // namespace pelmora::engine
