// Hidden-information views of a state and redaction of events for one viewer.
#include "engine/state.hpp"

#include <numeric>
#include <type_traits>

namespace pelmora::engine {

namespace {

template <class Counts>
std::int64_t sumOf(const Counts& counts) {
    // The 64-bit start value makes accumulate add in 64 bits, so large i32 counts cannot overflow
    // on the way.
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

// Hidden totals are i32 in the record; a state read from outside must not make the sum overflow.
std::int32_t addClamped(std::int32_t total, std::int64_t more) {
    // Widening before the addition keeps it exact: INT32_MAX plus 3 is clamped to INT32_MAX
    // instead of overflowing.
    std::int64_t sum = static_cast<std::int64_t>(total) + more;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(sum);
}

}  // namespace

GameState GameState::viewFor(std::uint8_t viewerSeat) const {
    GameState view = *this;
    view.isView = 1;
    view.viewer = viewerSeat;
    // The generator state is overwritten, since a viewer holding it could predict later draws. A
    // PCG increment has to be odd, hence 1.
    view.rng.state = 0;
    view.rng.inc = 1;

    // The size must be added before the deck is cleared. Adding to the old total, not replacing
    // it, lets a view be viewed again: 3 hidden plus 0 visible stays 3.
    view.devDeckHidden = addClamped(view.devDeckHidden, static_cast<std::int64_t>(view.devDeck.size()));
    view.devDeck.clear();
    for (std::size_t track = 0; track < view.progressDecks.size(); ++track) {
        view.progressDecksHidden[track] =
            addClamped(view.progressDecksHidden[track], static_cast<std::int64_t>(view.progressDecks[track].size()));
        view.progressDecks[track].clear();
    }
    view.eventDeckHidden = addClamped(view.eventDeckHidden, static_cast<std::int64_t>(view.eventDeck.size()));
    view.eventDeck.clear();

    // Returning only here leaves the hands open at game over while the decks and the generator
    // stay hidden.
    if (phase == Phase::GameOver) return view;

    const bool peeking = phase == Phase::Peek && viewerSeat == currentPlayer;
    for (std::size_t seat = 0; seat < view.players.size(); ++seat) {
        // A viewer number outside the player range matches no seat, so every player is hidden from
        // it.
        if (seat == viewerSeat) continue;
        PlayerState& player = view.players[seat];
        const bool peeked = peeking && seat == pendingSeat;
        if (!(peeked && pendingCard == ProgressCard::MasterMerchant)) {
            player.hiddenHand = addClamped(player.hiddenHand, sumOf(player.hand.counts));
            player.hand = {};
        }
        // Both piles go into one total, so the viewer learns how many cards there are but not how
        // many are new. No peek opens them.
        player.hiddenDevCards =
            addClamped(player.hiddenDevCards, sumOf(player.devCards) + sumOf(player.newDevCards));
        player.devCards = {};
        player.newDevCards = {};
        if (!(peeked && pendingCard == ProgressCard::Spy)) {
            player.hiddenProgressCards = addClamped(player.hiddenProgressCards, sumOf(player.progressCards));
            player.progressCards = {};
        }
    }
    return view;
}

// Changes at most the known flag, on a copy; event kinds without a branch below come back as they
// were.
Event redactEvent(const Event& source, std::uint8_t viewer) {
    Event redacted = source;
    std::visit(
        [viewer](auto& e) {
            using E = std::decay_t<decltype(e)>;
            // The compile-time test is needed because the fields read in each branch exist only in
            // some event types.
            if constexpr (std::is_same_v<E, event::DevelopmentCardBought>) {
                if (viewer != e.seat) e.known = 0;
            } else if constexpr (std::is_same_v<E, event::CardStolen> || std::is_same_v<E, event::ProgressCardStolen>) {
                if (viewer != e.thief && viewer != e.victim) e.known = 0;
            } else if constexpr (std::is_same_v<E, event::ProgressCardDrawn>) {
                // A victory-point card is shown face up: everybody learns it.
                bool victoryPoint = e.card == ProgressCard::Printing || e.card == ProgressCard::Constitution;
                if (viewer != e.seat && !victoryPoint) e.known = 0;
            } else if constexpr (std::is_same_v<E, event::CardsGiven>) {
                if (viewer != e.giver && viewer != e.receiver) e.known = 0;
            }
        },
        redacted);
    return redacted;
}

}  // namespace pelmora::engine
