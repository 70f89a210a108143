// The shared pieces of the keldar rule files declared in keldar_common.hpp.
#include "engine/keldar_common.hpp"
#include "engine/state_internals.hpp"

#include <algorithm>
#include <array>

namespace pelmora::engine::keldar {

std::int64_t progressCardsHeld(const PlayerState& player) {
    std::int64_t held = player.hiddenProgressCards;
    for (auto count : player.progressCards) held += count;
    return held;
}

Track deckOf(ProgressCard card) {
    auto value = static_cast<std::uint8_t>(card);
    if (value <= 9) return Track::Science;
    if (value <= 18) return Track::Politics;
    return Track::Trade;
}

void returnToDeck(GameState& state, ProgressCard card) {
    auto& deck = state.progressDecks[static_cast<std::size_t>(deckOf(card))];
    deck.insert(deck.begin(), static_cast<std::uint8_t>(card));
}

bool knightReaches(const GameState& state, std::uint8_t seat, std::uint16_t start, std::uint16_t target) {
    const auto& board = *state.board;
    if (start >= board.vertices.size() || target >= board.vertices.size()) return false;
    if (start == target) return true;
    // Every vertex found after the start was reached over a distinct road of the seat, so the list stays
    // as short as the seat's road network; a state with an unusually large one takes the full search.
    std::array<std::uint16_t, 64> found{};
    std::size_t count = 0;
    found[count++] = start;
    for (std::size_t next = 0; next < count; ++next) {
        std::uint16_t vertex = found[next];
        if (vertex != start) {
            std::uint8_t owner = ownerAt(state, vertex);
            std::uint8_t knight = knightAt(state, vertex);
            if ((owner != kNoSeat && owner != seat) || (knight != kNoSeat && knight != seat)) continue;
        }
        const auto& node = board.vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree && slot < node.edges.size(); ++slot) {
            std::uint16_t edge = node.edges[slot];
            if (edge >= board.edges.size() || edgeOwnerAt(state, edge) != seat || isShipAt(state, edge)) continue;
            const auto& side = board.edges[edge];
            std::uint16_t other = side.a == vertex ? side.b : side.a;
            if (other == target) return true;
            if (std::find(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), other) !=
                found.begin() + static_cast<std::ptrdiff_t>(count))
                continue;
            if (count == found.size()) return StateInternals::knightReach(state, seat, start)[target] != 0;
            found[count++] = other;
        }
    }
    return false;
}

bool touchesOwnPiece(const GameState& state, std::uint8_t seat, std::uint16_t vertex, bool withShips) {
    const auto& board = *state.board;
    if (vertex >= board.vertices.size()) return false;
    const auto& node = board.vertices[vertex];
    for (std::uint8_t slot = 0; slot < node.degree && slot < node.edges.size(); ++slot) {
        std::uint16_t edge = node.edges[slot];
        if (edgeOwnerAt(state, edge) != seat) continue;
        if (withShips || !isShipAt(state, edge)) return true;
    }
    return false;
}

void moveCards(GameState& state, std::uint8_t from, std::uint8_t to, const ResourceCounts& cards) {
    auto& giver = state.players[from];
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) {
        std::int32_t known = std::min(giver.hand[slot], cards[slot]);
        giver.hand[slot] -= known;
        giver.hiddenHand = std::max(0, giver.hiddenHand - (cards[slot] - known));
    }
    state.players[to].hand += cards;
}

}  // namespace pelmora::engine::keldar
