// The hidden-state sampler of the planner: it works out the cards a view does not account for from the
// game's card totals and deals them out, so that the sample keeps every total of the real game.
#include "ai/sampler.hpp"

#include <algorithm>
#include <vector>

namespace pelmora::ai {

using engine::GameState;
using engine::ProgressCard;

// Basic resources fill the first slots and commodities the ones up to kResourceSlots. Commodities
// exist only with keldar, and any other slot has a total of 0.
std::int32_t resourceTotal(const engine::GameConfig& config, std::size_t resource) {
    const bool large = config.players >= 5;
    if (resource < engine::kBasicResources) return engine::resourceCardCopies(large);
    if (resource < engine::kResourceSlots && config.keldar) return engine::commodityCardCopies(large);
    return 0;
}

// Keldar games have no development cards, so the total of 0 leaves dealDevCards with an empty pool
// and an empty deck.
std::int32_t devCardTotal(const engine::GameConfig& config, std::size_t card) {
    if (config.keldar || card >= engine::kDevCardKinds) return 0;
    return config.players >= 5 ? engine::kDevCardCopiesLarge[card] : engine::kDevCardCopies[card];
}

namespace {

// Face-up progress cards can never be held: their points stand in the open.
bool neverHeld(std::uint8_t card) {
    return card == static_cast<std::uint8_t>(ProgressCard::Printing) ||
           card == static_cast<std::uint8_t>(ProgressCard::Constitution);
}

void dealResources(GameState& s, engine::Pcg32& sampler) {
    std::vector<std::uint8_t> pool;
    for (std::size_t r = 0; r < engine::kResourceSlots; ++r) {
        // What neither the bank nor a visible hand shows must sit in hidden hands. A total of 19
        // with 12 in the bank and 4 in view puts 3 cards in the pool. A negative result adds none.
        std::int64_t unseen = static_cast<std::int64_t>(resourceTotal(s.config, r)) - s.bank[r];
        for (const auto& player : s.players) unseen -= player.hand[r];
        for (std::int64_t i = 0; i < unseen; ++i) pool.push_back(static_cast<std::uint8_t>(r));
    }
    sampler.shuffle(pool);
    std::size_t next = 0;
    for (auto& player : s.players) {
        // next runs on across the players, so each pool card is dealt once. The size test ends the
        // deal early if the view hides more cards than the totals leave over.
        for (std::int32_t i = 0; i < player.hiddenHand && next < pool.size(); ++i) player.hand[pool[next++]] += 1;
        player.hiddenHand = 0;
    }
}

void dealDevCards(GameState& s, engine::Pcg32& sampler) {
    std::vector<std::uint8_t> pool;
    for (std::size_t k = 0; k < engine::kDevCardKinds; ++k) {
        // Cards in hand, newly bought and already played all count as seen. The rest is split
        // between hidden hands and the deck.
        std::int64_t unseen = devCardTotal(s.config, k);
        for (const auto& player : s.players)
            unseen -= static_cast<std::int64_t>(player.devCards[k]) + player.newDevCards[k] + player.playedDevCards[k];
        for (std::int64_t i = 0; i < unseen; ++i) pool.push_back(static_cast<std::uint8_t>(k));
    }
    sampler.shuffle(pool);
    std::size_t next = 0;
    for (auto& player : s.players) {
        // Every dealt card goes to devCards; newDevCards keeps what the view showed.
        for (std::int32_t i = 0; i < player.hiddenDevCards && next < pool.size(); ++i) player.devCards[pool[next++]] += 1;
        player.hiddenDevCards = 0;
    }
    // The undealt rest of the pool becomes the deck. It is in random order already, so no second
    // shuffle is needed, but the hands must be served first.
    s.devDeck.assign(pool.begin() + static_cast<std::ptrdiff_t>(next), pool.end());
    s.devDeckHidden = 0;
}

void dealProgressCards(GameState& s, engine::Pcg32& sampler) {
    std::array<std::int64_t, engine::kProgressCardKinds> unseen{};
    for (std::size_t c = 0; c < unseen.size(); ++c) {
        unseen[c] = engine::kProgressCardInfo[c].copies;
        for (const auto& player : s.players) unseen[c] -= player.progressCards[c];
    }
    // Points tell how many cards lie face up but not which ones, so they are charged to Printing
    // first and then to Constitution. With one unseen copy of each and one point, Printing drops
    // to 0 and Constitution stays at 1.
    std::int64_t faceUp = 0;
    for (const auto& player : s.players) faceUp += player.progressPoints;
    for (ProgressCard card : {ProgressCard::Printing, ProgressCard::Constitution}) {
        auto& count = unseen[static_cast<std::size_t>(card)];
        // The inner max keeps the upper bound at 0 or more, because std::clamp is undefined when
        // the upper bound is below the lower.
        std::int64_t taken = std::clamp<std::int64_t>(faceUp, 0, std::max<std::int64_t>(count, 0));
        count -= taken;
        faceUp -= taken;
    }
    std::vector<std::uint8_t> pool;
    for (std::size_t c = 0; c < unseen.size(); ++c)
        for (std::int64_t i = 0; i < unseen[c]; ++i) pool.push_back(static_cast<std::uint8_t>(c));
    sampler.shuffle(pool);
    for (auto& player : s.players) {
        for (std::int32_t i = 0; i < player.hiddenProgressCards; ++i) {
            // Cards that cannot be held are passed over, not removed, so they remain in the pool
            // and end up in the decks.
            auto found = std::find_if(pool.begin(), pool.end(), [](std::uint8_t card) { return !neverHeld(card); });
            if (found == pool.end()) break;
            // Count the card before the erase, which invalidates the iterator. Erasing keeps the
            // order of the others, so the pool stays shuffled.
            player.progressCards[*found] += 1;
            pool.erase(found);
        }
        player.hiddenProgressCards = 0;
    }
    // The pool holds every card not in a hand or face up. Cards left in a deck would therefore
    // appear twice.
    for (auto& deck : s.progressDecks) deck.clear();
    for (std::uint8_t card : pool)
        s.progressDecks[static_cast<std::size_t>(engine::kProgressCardInfo[card].deck)].push_back(card);
    s.progressDecksHidden = {0, 0, 0};
}

void dealEventDeck(GameState& s, engine::Pcg32& sampler) {
    s.eventDeckHidden = 0;
    // A deck that the view still shows is kept as it is. Only an empty one is rebuilt, from the
    // cards not yet drawn.
    if (!(s.config.eventCards || s.config.balancedDice) || !s.eventDeck.empty()) return;
    for (std::uint8_t card = 0; card < engine::kEventCards; ++card)
        if (std::find(s.eventDrawn.begin(), s.eventDrawn.end(), card) == s.eventDrawn.end()) s.eventDeck.push_back(card);
    sampler.shuffle(s.eventDeck);
    if (s.config.eventCards) {
        // The marker goes in after the shuffle so that its place is fixed, or at the end when the
        // deck is shorter than that.
        std::size_t at = std::min<std::size_t>(s.eventDeck.size(), engine::kNewYearPosition);
        s.eventDeck.insert(s.eventDeck.begin() + static_cast<std::ptrdiff_t>(at), engine::kNewYearCard);
    }
}

}  // namespace

// The order of the steps is part of the result: each one draws from the same sampler, so swapping
// two of them changes the sample that a given seed produces.
GameState sampleHiddenState(const GameState& view, engine::Pcg32& sampler) {
    GameState s = view;
    s.isView = 0;
    s.viewer = engine::kNoSeat;
    dealResources(s, sampler);
    dealDevCards(s, sampler);
    if (s.config.keldar) dealProgressCards(s, sampler);
    dealEventDeck(s, sampler);
    // Separate statements fix the order of the draws: the first is the stream, the second the low
    // half of the seed, the third the high half. The 64-bit type is needed for the shift by 32.
    std::uint64_t x1 = sampler.next();
    std::uint64_t x2 = sampler.next();
    std::uint64_t x3 = sampler.next();
    s.rng.seed((x3 << 32) + x2, x1);
    return s;
}

}  // namespace pelmora::ai
