// Test fixture: a state on a hand-made board with the tables a new game would size, for tests that
// need a particular position rather than a generated game.
#pragma once

#include <gtest/gtest.h>

#include "engine/state.hpp"

namespace pelmora::engine::testing {

// The 19 coordinates of the standard shape in hex order.
inline std::vector<HexCoord> standardCoords() {
    std::vector<HexCoord> coords;
    for (int r = -2; r <= 2; ++r)
        for (int q = std::max(-2, -r - 2); q <= std::min(2, 2 - r); ++q) coords.push_back({q, r});
    return coords;
}

inline BoardSpec landBoard() {
    BoardSpec spec;
    for (const HexCoord& c : standardCoords()) spec.hexes.push_back({c.q, c.r, Terrain::Fields, 6});
    return spec;
}

inline GameState stateOn(BoardSpec spec, int players, bool keldar = false) {
    GameState state;
    auto board = Board::build(std::move(spec));
    EXPECT_TRUE(board.hasValue());
    if (!board) return state;
    state.board = *board;
    state.config.players = players;
    state.config.keldar = keldar ? 1 : 0;
    state.players.assign(static_cast<std::size_t>(players), PlayerState{});
    const std::size_t vertices = state.board->vertexCount();
    const std::size_t edges = state.board->edgeCount();
    state.vertexOwner.assign(vertices, kNoSeat);
    state.vertexBuilding.assign(vertices, 0);
    state.edgeOwner.assign(edges, kNoSeat);
    state.edgeIsShip.assign(edges, 0);
    if (keldar) {
        state.knightOwner.assign(vertices, kNoSeat);
        state.knightLevel.assign(vertices, 0);
        state.knightFlags.assign(vertices, 0);
        state.cityWall.assign(vertices, 0);
    }
    return state;
}

}  // namespace pelmora::engine::testing
