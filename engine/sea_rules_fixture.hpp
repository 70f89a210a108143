// Fixture of the sea and variant rule tests: a small custom sea board (a seven-hex main island in
// a ring of sea, and a three-hex island beyond it with two gold hexes), ships placed without the rules,
// and edges named by the hexes on their two sides.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "engine/rules_fixture.hpp"
#include "engine/state.hpp"

namespace pelmora::engine::seatest {

using namespace rulestest;

// Hex indices of the sea board, in the order of the board description below.
inline constexpr std::uint16_t kCentre = 0;  // desert (0, 0)
inline constexpr std::uint16_t kHills = 1;   // (1, -1), number 5
inline constexpr std::uint16_t kForest = 2;  // (1, 0), number 6
inline constexpr std::uint16_t kPasture = 3; // (0, 1), number 8
inline constexpr std::uint16_t kFields = 4;  // (-1, 1), number 9
inline constexpr std::uint16_t kMountains = 5;  // (-1, 0), number 10
inline constexpr std::uint16_t kHills2 = 6;  // (0, -1), number 4
inline constexpr std::uint16_t kFirstSea = 7;   // the twelve hexes of ring 2
inline constexpr std::uint16_t kGoldA = 19;  // (3, -2), number 11
inline constexpr std::uint16_t kGoldB = 20;  // (3, -1), number 3
inline constexpr std::uint16_t kFarForest = 21;  // (4, -2), number 12

inline BoardSpec seaBoard() {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Desert, 0},    {1, -1, Terrain::Hills, 5},  {1, 0, Terrain::Forest, 6},
                  {0, 1, Terrain::Pasture, 8},   {-1, 1, Terrain::Fields, 9}, {-1, 0, Terrain::Mountains, 10},
                  {0, -1, Terrain::Hills, 4}};
    for (int r = -2; r <= 2; ++r)
        for (int q = -2; q <= 2; ++q) {
            const int s = -q - r;
            if (std::max({std::abs(q), std::abs(r), std::abs(s)}) == 2) spec.hexes.push_back({q, r, Terrain::Sea, 0});
        }
    spec.hexes.push_back({3, -2, Terrain::Gold, 11});
    spec.hexes.push_back({3, -1, Terrain::Gold, 3});
    spec.hexes.push_back({4, -2, Terrain::Forest, 12});
    return spec;
}

// A custom sea game in phase Main of turn 3, seat 0 to act, the robber on the desert and no pirate.
inline GameState seaState(int players = 4) {
    BoardSpec spec = seaBoard();
    GameState state = mainState(players, spec);
    state.config.boardKind = BoardKind::Custom;
    state.config.hexes = spec.hexes;
    state.robberHex = kCentre;
    state.pirateHex = kNoIndex;
    return state;
}

inline std::uint16_t hexOf(const GameState& state, int q, int r) {
    auto hex = state.board->hexAt(q, r);
    EXPECT_TRUE(hex.has_value()) << q << "," << r;
    return hex.value_or(0);
}

// The edge between two adjacent hexes.
inline std::uint16_t edgeBetweenHexes(const GameState& state, std::uint16_t first, std::uint16_t second) {
    const HexSpec& a = state.board->hexes[first];
    const HexSpec& b = state.board->hexes[second];
    for (int side = 0; side < 6; ++side)
        if (a.q + kHexDirections[side][0] == b.q && a.r + kHexDirections[side][1] == b.r)
            return state.board->hexEdges[first][side];
    ADD_FAILURE() << "hexes " << first << " and " << second << " are not adjacent";
    return 0;
}

inline std::uint16_t sideOf(const GameState& state, int q, int r, int side) {
    return state.board->hexEdges[hexOf(state, q, r)][side];
}

// The edges of a vertex other than `except`.
inline std::vector<std::uint16_t> otherEdges(const GameState& state, std::uint16_t vertex, std::uint16_t except) {
    std::vector<std::uint16_t> edges;
    const auto& node = state.board->vertices[vertex];
    for (std::uint8_t slot = 0; slot < node.degree; ++slot)
        if (node.edges[slot] != except) edges.push_back(node.edges[slot]);
    return edges;
}

// The vertex of `edge` other than `vertex`.
inline std::uint16_t otherEnd(const GameState& state, std::uint16_t edge, std::uint16_t vertex) {
    const auto& side = state.board->edges[edge];
    return side.a == vertex ? side.b : side.a;
}

// The vertex that three hexes share.
inline std::uint16_t vertexOfHexes(const GameState& state, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    for (std::uint16_t vertex : state.board->hexVertices[a]) {
        const auto& hb = state.board->hexVertices[b];
        const auto& hc = state.board->hexVertices[c];
        if (std::find(hb.begin(), hb.end(), vertex) != hb.end() && std::find(hc.begin(), hc.end(), vertex) != hc.end())
            return vertex;
    }
    ADD_FAILURE() << "hexes " << a << ", " << b << " and " << c << " share no vertex";
    return 0;
}

inline void putShip(GameState& state, std::uint8_t seat, std::uint16_t edge) {
    StateInternals::roadsChanged(state);  // placed outside the rules
    state.edgeOwner[edge] = seat;
    state.edgeIsShip[edge] = 1;
    state.players[seat].shipsLeft -= 1;
}

inline ResourceCounts shipCost() { return counts(0, 1, 1, 0, 0); }

}  // namespace pelmora::engine::seatest
