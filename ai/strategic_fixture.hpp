// Test support for the bots: a state on a hand-made board with every table a new game sizes, and
// lookups of vertices and edges by the hexes they touch.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "engine/state.hpp"

namespace pelmora::ai::testing {

using engine::BoardSpec;
using engine::GameState;
using engine::Terrain;

inline GameState stateOn(BoardSpec spec, int players, bool keldar = false) {
    GameState state;
    auto board = engine::Board::build(std::move(spec));
    EXPECT_TRUE(board.hasValue());
    if (!board) return state;
    state.board = *board;
    state.config.players = players;
    state.config.keldar = keldar ? 1 : 0;
    state.players.assign(static_cast<std::size_t>(players), engine::PlayerState{});
    const std::size_t vertices = state.board->vertexCount();
    const std::size_t edges = state.board->edgeCount();
    state.vertexOwner.assign(vertices, engine::kNoSeat);
    state.vertexBuilding.assign(vertices, 0);
    state.edgeOwner.assign(edges, engine::kNoSeat);
    state.edgeIsShip.assign(edges, 0);
    state.knightOwner.assign(vertices, engine::kNoSeat);
    state.knightLevel.assign(vertices, 0);
    state.knightFlags.assign(vertices, 0);
    state.cityWall.assign(vertices, 0);
    state.robberHex = engine::kNoIndex;
    state.phase = engine::Phase::Main;
    return state;
}

// Counts from (resource, count) pairs; a resource named twice adds up.
inline engine::ResourceCounts counts(std::initializer_list<std::pair<engine::Resource, int>> entries) {
    engine::ResourceCounts result;
    for (auto [resource, count] : entries) result[resource] += count;
    return result;
}

// One hex of each resource, all on a 6: every scarcity weight is 1. Hex 0 (Hills) is in the middle,
// hex 3 is the Fields hex.
inline BoardSpec fiveKinds() {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 6},   {1, 0, Terrain::Forest, 6},   {0, 1, Terrain::Pasture, 6},
                  {-1, 1, Terrain::Fields, 6}, {-1, 0, Terrain::Mountains, 6}};
    return spec;
}

// The 19 hexes of the standard shape, all of one terrain and number.
inline BoardSpec uniformBoard(Terrain terrain, int number) {
    BoardSpec spec;
    for (int r = -2; r <= 2; ++r)
        for (int q = std::max(-2, -r - 2); q <= std::min(2, 2 - r); ++q) spec.hexes.push_back({q, r, terrain, number});
    return spec;
}

// A row of eight hexes: Hills 2, Mountains 4, Desert, Hills 4, Mountains 2, Fields 3, Forest 4, Pasture 6.
// Brick and Ore are produced alike (4 pips each), so they share one scarcity weight, and that weight
// (sqrt(0.9)) is not exact in binary: sums of weighted pips round differently in different orders.
inline BoardSpec unevenRow() {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 2},     {1, 0, Terrain::Mountains, 4}, {2, 0, Terrain::Desert, 0},
                  {3, 0, Terrain::Hills, 4},     {4, 0, Terrain::Mountains, 2}, {5, 0, Terrain::Fields, 3},
                  {6, 0, Terrain::Forest, 4},    {7, 0, Terrain::Pasture, 6}};
    return spec;
}

// The vertex touching exactly the given hexes (by index), or kNoIndex.
inline std::uint16_t vertexTouching(const engine::Board& board, std::initializer_list<std::uint16_t> hexes) {
    for (std::size_t v = 0; v < board.vertexCount(); ++v) {
        const auto& record = board.vertices[v];
        if (record.hexCount != hexes.size()) continue;
        bool all = true;
        for (std::uint16_t hex : hexes)
            all = all && std::find(record.hexes.begin(), record.hexes.begin() + record.hexCount, hex) !=
                             record.hexes.begin() + record.hexCount;
        if (all) return static_cast<std::uint16_t>(v);
    }
    return engine::kNoIndex;
}

inline std::uint16_t edgeBetween(const engine::Board& board, std::uint16_t a, std::uint16_t b) {
    auto edge = board.edgeBetween(a, b);
    return edge ? *edge : engine::kNoIndex;
}

inline void build(GameState& state, std::uint8_t seat, std::uint16_t vertex, std::uint8_t building = 1) {
    state.vertexOwner[vertex] = seat;
    state.vertexBuilding[vertex] = building;
}

}  // namespace pelmora::ai::testing
