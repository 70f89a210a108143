// The card decks a new game starts with (development, progress) and the event-card deck with its
// new-year card. Card effects belong to the rule files.
#include "engine/state.hpp"

namespace pelmora::engine {

DevDeck newDevelopmentDeck(std::int32_t players) {
    const auto& copies = players >= 5 ? kDevCardCopiesLarge : kDevCardCopies;
    DevDeck deck;
    for (std::size_t card = 0; card < copies.size(); ++card)
        deck.insert(deck.end(), static_cast<std::size_t>(copies[card]), static_cast<std::uint8_t>(card));
    return deck;
}

std::array<ProgressDeck, kTracks> newProgressDecks() {
    std::array<ProgressDeck, kTracks> decks;
    for (std::size_t card = 0; card < kProgressCardInfo.size(); ++card) {
        const ProgressCardInfo& info = kProgressCardInfo[card];
        decks[static_cast<std::size_t>(info.deck)].insert(decks[static_cast<std::size_t>(info.deck)].end(),
                                                          info.copies, static_cast<std::uint8_t>(card));
    }
    return decks;
}

void GameState::rebuildEventDeck() {
    eventDeck.resize(kEventCards);
    for (std::size_t card = 0; card < kEventCards; ++card) eventDeck[card] = static_cast<std::uint8_t>(card);
    rng.shuffle(eventDeck);
    eventDeck.insert(eventDeck.begin() + kNewYearPosition, kNewYearCard);
    eventDrawn.clear();
}

void GameState::buildEventDeck() { rebuildEventDeck(); }

}  // namespace pelmora::engine
