// Fixture of the rule tests: a state on a small hand-made standard board in a chosen phase, piece
// placement without the rules, and the check that a refused action changes nothing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine::rulestest {

// The 19 hexes of the standard shape in row order; hex i has terrain Hills..Mountains by i mod 5, the
// centre hex (index 9) is the desert. Numbers run 2..12 without 7.
inline BoardSpec mixedBoard() {
    BoardSpec spec;
    const int numbers[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    int next = 0;
    int index = 0;
    for (int r = -2; r <= 2; ++r) {
        for (int q = std::max(-2, -r - 2); q <= std::min(2, 2 - r); ++q, ++index) {
            if (index == 9) {
                spec.hexes.push_back({q, r, Terrain::Desert, 0});
                continue;
            }
            auto terrain = static_cast<Terrain>(1 + index % 5);
            spec.hexes.push_back({q, r, terrain, numbers[next++ % 10]});
        }
    }
    return spec;
}

inline constexpr std::uint16_t kDesertHex = 9;

// A state in phase Main of turn 3 with seat 0 to act, a full bank and a 25-card deck, nothing built.
inline GameState mainState(int players = 4, BoardSpec spec = mixedBoard()) {
    GameState state;
    state.config.players = players;
    auto board = Board::build(std::move(spec));
    EXPECT_TRUE(board.hasValue());
    state.board = *board;
    state.players.assign(static_cast<std::size_t>(players), PlayerState{});
    state.vertexOwner.assign(state.board->vertices.size(), kNoSeat);
    state.vertexBuilding.assign(state.board->vertices.size(), 0);
    state.edgeOwner.assign(state.board->edges.size(), kNoSeat);
    state.edgeIsShip.assign(state.board->edges.size(), 0);
    std::int32_t stock = players > 4 ? 24 : 19;
    for (int slot = 0; slot < kBasicResources; ++slot) state.bank[static_cast<std::size_t>(slot)] = stock;
    const int copies[] = {14, 5, 2, 2, 2};
    for (std::uint8_t card = 0; card < kDevCardKinds; ++card)
        for (int i = 0; i < copies[card]; ++i) state.devDeck.push_back(card);
    state.robberHex = kDesertHex;
    state.phase = Phase::Main;
    state.turn = 3;
    return state;
}

inline constexpr ResourceCounts counts(std::int32_t brick, std::int32_t lumber, std::int32_t wool, std::int32_t grain,
                                       std::int32_t ore) {
    return makeCounts(brick, lumber, wool, grain, ore);
}

// Moves cards from the bank into a hand, as if they had been produced.
inline void give(GameState& state, std::uint8_t seat, const ResourceCounts& cards) {
    state.players[seat].hand += cards;
    state.bank -= cards;
}

// The pieces below are placed outside the rules, so each tells the state that the trails it measured may
// have changed.
inline void putBuilding(GameState& state, std::uint8_t seat, std::uint16_t vertex, std::uint8_t building = 1) {
    StateInternals::roadsChanged(state);
    state.vertexOwner[vertex] = seat;
    state.vertexBuilding[vertex] = building;
    if (building == 1) state.players[seat].settlementsLeft -= 1;
    else state.players[seat].citiesLeft -= 1;
}

inline void putRoad(GameState& state, std::uint8_t seat, std::uint16_t edge) {
    StateInternals::roadsChanged(state);
    state.edgeOwner[edge] = seat;
    state.players[seat].roadsLeft -= 1;
}

inline std::uint16_t edgeOf(const GameState& state, std::uint16_t a, std::uint16_t b) {
    auto edge = state.board->edgeBetween(a, b);
    EXPECT_TRUE(edge.has_value()) << a << "-" << b;
    return edge.value_or(0);
}

// The first `length` sides of the rim of a row of hexes, in walking order: consecutive edges share a
// vertex, so they form one trail. Rows -2, 0 and 2 of the standard shape share no vertex.
inline std::vector<std::uint16_t> rowRim(const GameState& state, int row, int length) {
    std::vector<HexCoord> coords;
    for (int q = std::max(-2, -row - 2); q <= std::min(2, 2 - row); ++q) coords.push_back({q, row});
    std::vector<std::uint16_t> edges;
    for (const auto& side : perimeterSides(coords)) {
        if (static_cast<int>(edges.size()) == length) break;
        edges.push_back(state.board->hexEdge(side.q, side.r, side.side).value_or(0));
    }
    EXPECT_EQ(static_cast<int>(edges.size()), length);
    return edges;
}

// The vertex that two consecutive trail edges share.
inline std::uint16_t sharedVertex(const GameState& state, std::uint16_t first, std::uint16_t second) {
    const auto& a = state.board->edges[first];
    const auto& b = state.board->edges[second];
    return (a.a == b.a || a.a == b.b) ? a.a : a.b;
}

inline void roads(GameState& state, std::uint8_t seat, const std::vector<std::uint16_t>& edges, std::size_t count) {
    for (std::size_t i = 0; i < count && i < edges.size(); ++i) putRoad(state, seat, edges[i]);
}

// The action is refused with `error` by check and by apply, and the refused apply changes nothing.
inline void expectRefused(const GameState& state, const Action& action, RuleError error) {
    EXPECT_EQ(state.check(action), std::optional<RuleError>(error))
        << "got " << (state.check(action) ? ruleErrorName(*state.check(action)) : "accepted") << ", wanted "
        << ruleErrorName(error);
    GameState copy = state;
    auto result = copy.apply(action);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), error);
    EXPECT_TRUE(copy == state);
}

// Applies an action that must be accepted and returns its events.
inline EventList applyOk(GameState& state, const Action& action) {
    auto result = state.apply(action);
    EXPECT_TRUE(result.hasValue()) << "refused: " << ruleErrorName(result.hasValue() ? RuleError::GameOver : result.error());
    return result.hasValue() ? *result : EventList{};
}

template <class E>
std::vector<E> eventsOf(const EventList& events) {
    std::vector<E> found;
    for (const auto& e : events)
        if (auto* typed = std::get_if<E>(&e)) found.push_back(*typed);
    return found;
}

}  // namespace pelmora::engine::rulestest
