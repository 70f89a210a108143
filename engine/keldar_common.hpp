// Small pieces that the keldar rule files share: checked reads of the per-vertex tables, the count of
// progress cards a seat holds, the deck a card belongs to, and a reach test that needs no per-vertex
// marks. Internal to the keldar rule files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/state.hpp"

namespace pelmora::engine::keldar {

inline std::uint8_t byteAt(std::span<const std::uint8_t> table, std::size_t index, std::uint8_t missing) {
    return index < table.size() ? table[index] : missing;
}

// The owner of the knight on a vertex, kNoSeat when there is none (or the tables do not reach it).
inline std::uint8_t knightAt(const GameState& state, std::size_t vertex) {
    return byteAt(state.knightOwner, vertex, kNoSeat);
}

inline std::uint8_t knightLevelAt(const GameState& state, std::size_t vertex) {
    return byteAt(state.knightLevel, vertex, 0);
}

inline std::uint8_t knightFlagsAt(const GameState& state, std::size_t vertex) {
    return byteAt(state.knightFlags, vertex, 0);
}

inline std::uint8_t ownerAt(const GameState& state, std::size_t vertex) {
    return byteAt(state.vertexOwner, vertex, kNoSeat);
}

inline std::uint8_t buildingAt(const GameState& state, std::size_t vertex) {
    return byteAt(state.vertexBuilding, vertex, 0);
}

inline std::uint8_t edgeOwnerAt(const GameState& state, std::size_t edge) {
    return byteAt(state.edgeOwner, edge, kNoSeat);
}

// The numbers the Inventor may swap: neither the 2 and 12 nor the 6 and 8.
inline bool swappableNumber(std::int32_t number) {
    return (number >= 3 && number <= 5) || (number >= 9 && number <= 11);
}

inline bool isShipAt(const GameState& state, std::size_t edge) {
    return byteAt(state.edgeIsShip, edge, 0) != 0;
}

// The seat's stock of knights of a level 1..3; 0 for any other level.
inline std::int32_t knightStock(const PlayerState& player, std::int32_t level) {
    return level >= 1 && level <= 3 ? player.knightsLeft[static_cast<std::size_t>(level - 1)] : 0;
}

// Progress cards held, the cards folded away in a view included.
std::int64_t progressCardsHeld(const PlayerState& player);

// A card's deck follows from its value: 0-9 Science, 10-18 Politics, 19-24 Trade.
Track deckOf(ProgressCard card);

// Puts a played or discarded card under its deck.
void returnToDeck(GameState& state, ProgressCard card);

// Whether a knight of the seat standing on start can reach target along the seat's roads, by the rule of
// GameState::knightReach. The search visits only the vertices that the seat's roads join, without a mark
// per board vertex, so that listing knight moves stays linear in the board size.
bool knightReaches(const GameState& state, std::uint8_t seat, std::uint16_t start, std::uint16_t target);

// Whether some edge of the vertex carries a road or ship of the seat (ships included when withShips).
bool touchesOwnPiece(const GameState& state, std::uint8_t seat, std::uint16_t vertex, bool withShips);

// The Smith card's rule: the promotion rules without cost for the knight at first and, unless second is
// 0xFFFF, for the knight at second with the stocks that the first promotion leaves.
std::optional<RuleError> checkSmith(const GameState& state, std::uint8_t seat, std::uint16_t first,
                                    std::uint16_t second);

// Moves cards from one hand to another. On a view a seat's cards may sit in its hidden total, which
// canPay counted as able to pay: what the known counts lack comes out of the hidden total.
void moveCards(GameState& state, std::uint8_t from, std::uint8_t to, const ResourceCounts& cards);

}  // namespace pelmora::engine::keldar
