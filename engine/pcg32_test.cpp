// Pcg32 against the reference generator: seeding, outputs, bounded draws and the shuffle.
#include "engine/pcg32.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::engine {
namespace {

TEST(Pcg32, SeedingValues) {
    Pcg32 fresh;
    EXPECT_EQ(fresh.state, 0x5851F42D4C957F2Eull);
    EXPECT_EQ(fresh.inc, 1u);

    Pcg32 board(0, 1);
    EXPECT_EQ(board.state, 0x08F5DC87E5C07D8Aull);
    EXPECT_EQ(board.inc, 3u);
    Pcg32 ports(0, 3);
    EXPECT_EQ(ports.state, 0x6A3DAD3D18167A42ull);
    EXPECT_EQ(ports.inc, 7u);

    // state = S * M + inc * (M + 1)
    const std::uint64_t seed = 0x0123456789ABCDEFull;
    Pcg32 any(seed, 77);
    EXPECT_EQ(any.inc, 155u);
    EXPECT_EQ(any.state, seed * Pcg32::kMultiplier + 155u * (Pcg32::kMultiplier + 1));

    Pcg32 reseeded(9, 9);
    reseeded.seed(seed, 77);
    EXPECT_EQ(reseeded, any);
}

TEST(Pcg32, ReferenceOutputs) {
    Pcg32 rng(42, 54);
    const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (std::uint32_t value : expected) EXPECT_EQ(rng.next(), value);
}

TEST(Pcg32, RotationByZero) {
    // The top five bits of the state are the rotation: here 0, so the output is the xorshift itself.
    Pcg32 rng;
    rng.state = 0x0000123456789ABCull;
    EXPECT_EQ(rng.next(), 0x2468Au);
}

TEST(Pcg32, BoundedDrawRejectsLowOutputs) {
    // From state 0 with increment 1 the first outputs are 0 (state 0, then state 1), which lie
    // below the threshold (2^32 - 6) mod 6 = 4, so a die draws on until an output of 4 or more.
    Pcg32 probe;
    probe.state = 0;
    probe.inc = 1;
    Pcg32 rng = probe;
    std::vector<std::uint32_t> outputs;
    do outputs.push_back(probe.next());
    while (outputs.back() < 4);
    ASSERT_GE(outputs.size(), 3u);
    EXPECT_EQ(outputs[0], 0u);
    EXPECT_EQ(outputs[1], 0u);
    EXPECT_EQ(rng.below(6), outputs.back() % 6);
    EXPECT_EQ(rng, probe);

    Pcg32 one(5, 5);
    Pcg32 stepped = one;
    stepped.next();
    EXPECT_EQ(one.below(1), 0u);
    EXPECT_EQ(one, stepped);  // exactly one output drawn
    EXPECT_EQ(Pcg32(5, 5).below(0), 0u);
}

TEST(Pcg32, DiceAndShuffleMatchTheReference) {
    Pcg32 dice(7, 2);
    const int faces[] = {3, 2, 3, 4, 6, 6, 3, 6, 6, 1};
    for (int face : faces) EXPECT_EQ(dice.die(), face);

    Pcg32 rng(7, 2);
    std::vector<int> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    rng.shuffle(values);
    EXPECT_EQ(values, (std::vector<int>{0, 4, 3, 9, 8, 5, 1, 6, 7, 2}));

    Pcg32 untouched(7, 2);
    Pcg32 before = untouched;
    std::vector<int> single{1};
    std::vector<int> none;
    untouched.shuffle(single);
    untouched.shuffle(none);
    EXPECT_EQ(untouched, before);
}

}  // namespace
}  // namespace pelmora::engine
