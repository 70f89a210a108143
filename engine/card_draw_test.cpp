// The weighted card draw: one draw below the number of cards, the cards in Resource order, negative
// counts holding none, and no draw at all from an empty set.
#include "engine/card_draw.hpp"

#include <gtest/gtest.h>

namespace pelmora::engine {
namespace {

TEST(CardDraw, OneDrawPicksTheResourceWhoseCardsCoverIt) {
    // Two bricks, no lumber, a negative wool count, three grain: six cards, positions 0-1 brick, 2-4 grain.
    const ResourceCounts counts = makeCounts(2, 0, -4, 3, 0);
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        Pcg32 rng(seed, 7);
        Pcg32 probe = rng;
        const std::uint32_t position = probe.below(5);
        EXPECT_EQ(drawWeightedCard(rng, counts), position < 2 ? Resource::Brick : Resource::Grain) << seed;
        EXPECT_EQ(rng, probe) << "exactly one draw";
    }
}

TEST(CardDraw, NoCardMeansNoDraw) {
    for (const ResourceCounts& counts : {ResourceCounts{}, makeCounts(0, -1, 0, -3, 0)}) {
        Pcg32 rng(3, 1);
        const Pcg32 before = rng;
        EXPECT_EQ(drawWeightedCard(rng, counts), std::nullopt);
        EXPECT_EQ(rng, before);
    }
}

TEST(CardDraw, CommoditiesAreDrawnAfterTheResources) {
    ResourceCounts counts;
    counts[Resource::Coin] = 1;
    Pcg32 rng(9, 2);
    EXPECT_EQ(drawWeightedCard(rng, counts), Resource::Coin);
}

}  // namespace
}  // namespace pelmora::engine
