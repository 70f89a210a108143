// Small pieces that several rule files share: the building and card costs, paying into the bank, and the
// resource that a terrain yields. Internal to the engine's rule files.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// A seat's pieces are few among the board's vertices and edges: where SSE2 is there the search compares
// sixteen bytes at once, and the rest it reads eight at a time, looking closer only at a block that may
// hold the value. The visit must not change the table.
template <class Visit>
void forEachIndexOf(std::span<const std::uint8_t> table, std::size_t count, std::uint8_t value, Visit visit) {
    const std::uint8_t* begin = table.data();
    const std::size_t size = std::min(count, table.size());
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t pattern = kOnes * value;
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: one compare gives a bit per byte that holds the value, exactly.
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    for (; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
        auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        while (hits != 0) {
            visit(at + static_cast<std::size_t>(std::countr_zero(hits)));
            hits &= hits - 1;
        }
    }
#endif
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin + at, sizeof word);
        const std::uint64_t x = word ^ pattern;
        // A high bit set in every byte that is zero (and, after a borrow, possibly in a byte above one):
        // the candidates are checked byte by byte.
        std::uint64_t candidates = (x - kOnes) & ~x & kHighs;
        while (candidates != 0) {
            const std::size_t index = at + static_cast<std::size_t>(std::countr_zero(candidates) / 8);
            candidates &= candidates - 1;
            if (begin[index] == value) visit(index);
        }
    }
    for (; at < size; ++at)
        if (begin[at] == value) visit(at);
}

// A set of seats (any byte but kNoSeat), read back in increasing order: what a query collects in place of
// a list when it runs once per hex of a step.
struct SeatSet {
    std::array<std::uint64_t, 4> words{};
    void insert(std::uint8_t seat) { words[seat >> 6] |= std::uint64_t{1} << (seat & 63); }
    bool contains(std::uint8_t seat) const { return (words[seat >> 6] >> (seat & 63)) & 1u; }
    bool empty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    template <class Visit>
    void forEach(Visit visit) const {
        for (std::size_t word = 0; word < words.size(); ++word)
            for (std::uint64_t rest = words[word]; rest != 0; rest &= rest - 1)
                visit(static_cast<std::uint8_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(rest))));
    }
};

// The seats that moving the robber (or, on a sea hex, the pirate) to `hex` may rob: those other than the
// mover with a building there (ships beside a sea hex) and at least one card. Empty for a hex off the
// board. GameState::robberVictims is the same set as a sorted list.
SeatSet robberVictimSet(const GameState& state, std::uint16_t hex, std::uint8_t mover);

// The port types 0..5 that the seat's buildings stand at, bit `type` for each (generic ports are type 0,
// a resource's port its slot plus one).
std::uint32_t portTypesHeld(const GameState& state, std::uint8_t seat);

// GameState::tradeRatio with the seat's port types already read by portTypesHeld, for asking about
// several resources in a row.
std::int32_t tradeRatioWithPorts(const GameState& state, std::uint8_t seat, Resource resource, std::uint32_t ports);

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
