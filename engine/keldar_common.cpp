// The shared pieces of the keldar rule files declared in keldar_common.hpp.
#include "engine/keldar_common.hpp"
#include "engine/state_internals.hpp"

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelmora::engine::keldar {

std::int64_t progressCardsHeld(const PlayerState& player) {
    const auto& cards = player.progressCards;
    std::size_t at = 0;
    std::int64_t held = player.hiddenProgressCards;
#if defined(__SSE2__)
    // Four counts at a time in 32 bits: exact while every count lies in 0 .. 2^26 - 1, which the bits of
    // their union show (a negative count sets the top bit); any other hand is summed one by one in 64 bits.
    __m128i sum = _mm_setzero_si128();
    __m128i any = _mm_setzero_si128();
    for (; at + 4 <= cards.size(); at += 4) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cards.data() + at));
        sum = _mm_add_epi32(sum, block);
        any = _mm_or_si128(any, block);
    }
    any = _mm_or_si128(any, _mm_shuffle_epi32(any, 0x4E));
    any = _mm_or_si128(any, _mm_shuffle_epi32(any, 0xB1));
    if ((static_cast<std::uint32_t>(_mm_cvtsi128_si32(any)) >> 26) == 0) {
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
        held += _mm_cvtsi128_si32(sum);
    } else {
        at = 0;
    }
#endif
    for (; at < cards.size(); ++at) held += cards[at];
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

namespace {

// The vertex across the seat's road in `slot` of the vertex's edges, or kNoIndex where that slot holds
// none (no road of the seat, a ship, an index off the board).
std::uint16_t acrossOwnRoad(const GameState& state, std::uint8_t seat, std::uint16_t vertex, std::uint8_t slot) {
    const Board& board = *state.board;
    const std::uint16_t edge = board.vertices[vertex].edges[slot];
    if (edge >= board.edges.size() || edgeOwnerAt(state, edge) != seat || isShipAt(state, edge)) return kNoIndex;
    const auto& side = board.edges[edge];
    return side.a == vertex ? side.b : side.a;
}

}  // namespace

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
        if (vertex != start && closedFor(state, seat, vertex)) continue;
        const auto& node = board.vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree && slot < node.edges.size(); ++slot) {
            const std::uint16_t other = acrossOwnRoad(state, seat, vertex, slot);
            if (other == kNoIndex) continue;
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

void knightReachList(const GameState& state, std::uint8_t seat, std::uint16_t start,
                     std::vector<std::uint16_t>& reached) {
    thread_local std::vector<std::uint8_t> marks;
    reached.clear();
    const auto& board = *state.board;
    const std::size_t count = board.vertices.size();
    if (start >= count) return;
    if (marks.size() < count) marks.resize(count, 0);
    // The list doubles as the work list: entries from `next` on are still to be expanded.
    marks[start] = 1;
    auto expand = [&](std::uint16_t vertex) {
        const auto& node = board.vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree && slot < node.edges.size(); ++slot) {
            const std::uint16_t other = acrossOwnRoad(state, seat, vertex, slot);
            if (other >= count || marks[other]) continue;
            marks[other] = 1;
            reached.push_back(other);
        }
    };
    expand(start);
    for (std::size_t next = 0; next < reached.size(); ++next) {
        const std::uint16_t vertex = reached[next];
        if (!closedFor(state, seat, vertex)) expand(vertex);
    }
    marks[start] = 0;
    for (std::uint16_t vertex : reached) marks[vertex] = 0;
    std::sort(reached.begin(), reached.end());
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
