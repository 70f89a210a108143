// Small pieces that several rule files share: the building and card costs, paying into the bank, and the
// resource that a terrain yields. Internal to the engine's rule files.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>

#include <vector>

#include "engine/state.hpp"

namespace pelmora::engine {

inline constexpr ResourceCounts kSettlementCost = makeCounts(1, 1, 1, 1, 0);
inline constexpr ResourceCounts kRoadCost = makeCounts(1, 1, 0, 0, 0);
inline constexpr ResourceCounts kCityCost = makeCounts(0, 0, 0, 2, 3);
inline constexpr ResourceCounts kDevCardCost = makeCounts(0, 0, 1, 1, 1);

// Costs are paid into the bank.
inline void payToBank(GameState& state, std::uint8_t seat, const ResourceCounts& cost) {
    state.players[seat].hand -= cost;
    state.bank += cost;
}

// Calls visit(index) for every index below `count` whose byte in `table` is `value`, in increasing order.
// A seat's pieces are few among the board's vertices and edges: the search skips the others in blocks.
template <class Visit>
void forEachIndexOf(const std::vector<std::uint8_t>& table, std::size_t count, std::uint8_t value, Visit visit) {
    const std::uint8_t* begin = table.data();
    const std::uint8_t* end = begin + std::min(count, table.size());
    for (const std::uint8_t* at = begin; at < end; ++at) {
        at = static_cast<const std::uint8_t*>(std::memchr(at, value, static_cast<std::size_t>(end - at)));
        if (!at) return;
        visit(static_cast<std::size_t>(at - begin));
    }
}

// A trade shape: all counts non-negative, neither side empty, no resource on both sides, each side at
// most 40 cards.
bool isValidTradeShape(const ResourceCounts& give, const ResourceCounts& get);

// Hills brick, Forest lumber, Pasture wool, Fields grain, Mountains ore; nothing for the others.
constexpr std::optional<Resource> terrainResource(Terrain terrain) {
    switch (terrain) {
        case Terrain::Hills: return Resource::Brick;
        case Terrain::Forest: return Resource::Lumber;
        case Terrain::Pasture: return Resource::Wool;
        case Terrain::Fields: return Resource::Grain;
        case Terrain::Mountains: return Resource::Ore;
        default: return std::nullopt;
    }
}

}  // namespace pelmora::engine
