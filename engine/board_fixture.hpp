// Fixture of the board tests: a build that must succeed, the ports house rule applied to a
// board spec the way a new game applies it, and the terrain and harbour-type counts of a board spec.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/board.hpp"
#include "engine/pcg32.hpp"

namespace pelmora::engine::boardtest {

inline BoardPtr buildOk(BoardSpec spec) {
    auto result = Board::build(std::move(spec));
    EXPECT_TRUE(result.hasValue()) << (result ? "" : boardErrorName(result.error()));
    return result ? *result : nullptr;
}

// The ports house rule as a new game applies it: 1 shuffles the types on stream 3, 2 drops the ports.
inline BoardSpec withPortsMode(BoardSpec spec, int mode, std::uint64_t seed) {
    if (mode == 2) spec.ports.clear();
    if (mode == 1) {
        std::vector<PortType> types;
        for (const PortSpec& port : spec.ports) types.push_back(port.type);
        Pcg32 ports(seed, 3);
        ports.shuffle(types);
        for (std::size_t i = 0; i < types.size(); ++i) spec.ports[i].type = types[i];
    }
    return spec;
}

inline std::map<Terrain, int> terrainCounts(const BoardSpec& spec) {
    std::map<Terrain, int> counts;
    for (const HexSpec& hex : spec.hexes) ++counts[hex.terrain];
    return counts;
}

inline std::map<PortType, int> portTypeCounts(const std::vector<PortType>& types) {
    std::map<PortType, int> counts;
    for (PortType type : types) ++counts[type];
    return counts;
}

inline std::map<PortType, int> portTypeCounts(const BoardSpec& spec) {
    std::map<PortType, int> counts;
    for (const PortSpec& port : spec.ports) ++counts[port.type];
    return counts;
}

}  // namespace pelmora::engine::boardtest
