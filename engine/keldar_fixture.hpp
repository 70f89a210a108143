// Test fixture for the keldar rules: a keldar position in the main phase on the all-land test board,
// with a full bank and decks, and helpers to lay roads along a walk of the board's vertices.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/state.hpp"
#include "engine/state_internals.hpp"
#include "engine/state_fixture.hpp"

namespace pelmora::engine::testing {

// The test board with some variety: hex 9 (the middle) Mountains, hex 10 Hills, hex 18 a desert.
inline BoardSpec keldarBoard() {
    BoardSpec spec = landBoard();
    spec.hexes[9].terrain = Terrain::Mountains;
    spec.hexes[10].terrain = Terrain::Hills;
    spec.hexes[18].terrain = Terrain::Desert;
    spec.hexes[18].number = 0;
    return spec;
}

inline GameState keldarState(int players = 3, BoardSpec spec = landBoard()) {
    GameState state = stateOn(std::move(spec), players, true);
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) state.bank[slot] = 19;
    state.progressDecks = newProgressDecks();
    state.phase = Phase::Main;
    state.currentPlayer = 0;
    state.robberHex = 0;
    return state;
}

inline std::uint16_t edgeBetween(const GameState& state, std::uint16_t a, std::uint16_t b) {
    const auto& node = state.board->vertices[a];
    for (std::uint8_t slot = 0; slot < node.degree; ++slot)
        if (node.neighbours[slot] == b) return node.edges[slot];
    ADD_FAILURE() << "vertices " << a << " and " << b << " are not adjacent";
    return kNoIndex;
}

// A walk of distinct vertices from start, each adjacent to the one before, none adjacent to an earlier
// one but its predecessor (so that the walk is a simple path without shortcuts).
inline std::vector<std::uint16_t> walk(const GameState& state, std::uint16_t start, std::size_t length) {
    std::vector<std::uint16_t> path{start};
    while (path.size() < length) {
        const auto& node = state.board->vertices[path.back()];
        bool extended = false;
        for (std::uint8_t slot = 0; slot < node.degree && !extended; ++slot) {
            std::uint16_t next = node.neighbours[slot];
            bool clear = std::find(path.begin(), path.end(), next) == path.end();
            const auto& far = state.board->vertices[next];
            for (std::uint8_t s = 0; s < far.degree && clear; ++s)
                if (far.neighbours[s] != path.back() &&
                    std::find(path.begin(), path.end(), far.neighbours[s]) != path.end())
                    clear = false;
            if (clear) {
                path.push_back(next);
                extended = true;
            }
        }
        if (!extended) {
            ADD_FAILURE() << "no simple walk of length " << length << " from " << start;
            break;
        }
    }
    return path;
}

// Roads of the seat on every step of the walk.
inline void roadAlong(GameState& state, std::uint8_t seat, const std::vector<std::uint16_t>& path) {
    StateInternals::roadsChanged(state);
    for (std::size_t i = 1; i < path.size(); ++i) {
        state.edgeOwner[edgeBetween(state, path[i - 1], path[i])] = seat;
        state.players[seat].roadsLeft -= 1;
    }
}

// Placed outside the rules: the trails the state measured may have changed.
inline void putKnight(GameState& state, std::uint8_t seat, std::uint16_t vertex, std::uint8_t level, std::uint8_t flags) {
    StateInternals::roadsChanged(state);
    state.knightOwner[vertex] = seat;
    state.knightLevel[vertex] = level;
    state.knightFlags[vertex] = flags;
    state.players[seat].knightsLeft[level - 1] -= 1;
}

inline void putBuilding(GameState& state, std::uint8_t seat, std::uint16_t vertex, std::uint8_t building) {
    StateInternals::roadsChanged(state);
    state.vertexOwner[vertex] = seat;
    state.vertexBuilding[vertex] = building;
    if (building == 1) state.players[seat].settlementsLeft -= 1;
    else state.players[seat].citiesLeft -= 1;
}

template <class Alternative>
std::optional<RuleError> checkOf(const GameState& state, std::uint8_t seat, Alternative alternative) {
    return state.check(Action(seat, std::move(alternative)));
}

template <class Alternative>
EventList applyOk(GameState& state, std::uint8_t seat, Alternative alternative) {
    auto events = state.apply(Action(seat, std::move(alternative)));
    EXPECT_TRUE(events.hasValue()) << "refused with " << (events ? 0 : static_cast<int>(events.error()));
    return events ? *events : EventList{};
}

template <class E>
const E* findEvent(const EventList& events) {
    for (const auto& e : events)
        if (const auto* found = std::get_if<E>(&e)) return found;
    return nullptr;
}

}  // namespace pelmora::engine::testing
