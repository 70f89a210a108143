// drawWeightedCard: one card drawn at random out of a set of resource counts, the one weighted draw of the
// rules (a robber's or a card's steal), which the random players use too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/pcg32.hpp"
#include "engine/types.hpp"

namespace pelmora::engine {

// Each card of `counts` equally likely, the cards laid out in Resource order, so that the one draw
// below(total) picks the resource whose cards cover it. A negative count holds no card. No card: no
// draw and none.
inline std::optional<Resource> drawWeightedCard(Pcg32& rng, const ResourceCounts& counts) {
    std::int64_t total = 0;
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) total += std::max(counts[slot], 0);
    if (total <= 0) return std::nullopt;
    const auto draw = static_cast<std::int64_t>(rng.below(static_cast<std::uint32_t>(total)));
    std::int64_t running = 0;
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) {
        running += std::max(counts[slot], 0);
        if (draw < running) return static_cast<Resource>(slot);
    }
    return std::nullopt;
}

}  // namespace pelmora::engine
