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

// Whether another seat's building or knight stands on the vertex: the seat's trails and its knights' ways
// go no further there.
inline bool closedFor(const GameState& state, std::uint8_t seat, std::size_t vertex) {
    const std::uint8_t owner = ownerAt(state, vertex);
    const std::uint8_t knight = knightAt(state, vertex);
    return (owner != kNoSeat && owner != seat) || (knight != kNoSeat && knight != seat);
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

// What the validators ask of the seat itself, whatever the vertex: for BuildKnight a basic knight in stock
// and its cost, for ActivateKnight and PromoteKnight their costs, for BuildCityWall a wall in stock and its
// cost, for ImproveCity on the track a level below the last and the commodities it costs. A seat without
// them has none of those actions on any vertex.
bool mayBuildKnight(const PlayerState& player);
bool mayActivateKnight(const PlayerState& player);
bool mayPromoteKnight(const PlayerState& player);
bool mayBuildWall(const PlayerState& player);
bool mayImproveCity(const GameState& state, std::uint8_t seat, Track track);

// A card's deck follows from its value: 0-9 Science, 10-18 Politics, 19-24 Trade.
Track deckOf(ProgressCard card);

// Puts a played or discarded card under its deck.
void returnToDeck(GameState& state, ProgressCard card);

// Whether a knight of the seat standing on start can reach target along the seat's roads, by the rule of
// GameState::knightReach. The search visits only the vertices that the seat's roads join, without a mark
// per board vertex, so that one check costs in the size of the seat's road network, not of the board.
bool knightReaches(const GameState& state, std::uint8_t seat, std::uint16_t start, std::uint16_t target);

// The vertices other than start that a knight of the seat standing on start reaches, by the rule of
// GameState::knightReach, in increasing order. The marks are kept per thread and left cleared.
void knightReachList(const GameState& state, std::uint8_t seat, std::uint16_t start,
                     std::vector<std::uint16_t>& reached);

// Appends to out, in the enumeration's order, the progress-card plays of the seat that the validator
// accepts: the Alchemist alone before the roll (preRoll), every other held card in Main. Called for the
// current player of a keldar game in that phase, the tests of the validator's opening already passed.
void listProgressPlays(const GameState& state, std::uint8_t seat, bool preRoll, std::vector<Action>& out);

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
