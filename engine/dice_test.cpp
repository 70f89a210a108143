// Dice rolls (plain and balanced, with the no-early-seven rule) and the decks a new game shuffles.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine/state.hpp"
#include "engine/state_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

// Tests rollDice(), refillDiceDeck() and the deck builders, reaching the members of GameState
// through StateInternals. The helper here makes a bare state with just a configuration, seats and
// a generator. Several tests copy that generator as a probe before the call and repeat the
// expected draws on it, which pins the number and order of draws as well as the result. The
// balanced dice and the event cards share eventDeck and eventDrawn, and the back of eventDeck is
// its top.
GameState diceState(int players, bool balanced, bool noEarlySeven, std::uint64_t seed = 5) {
    GameState state;
    state.config.players = players;
    state.config.balancedDice = balanced ? 1 : 0;
    state.config.noEarlySeven = noEarlySeven ? 1 : 0;
    state.players.resize(static_cast<std::size_t>(players));
    state.rng = Pcg32(seed, 2);
    return state;
}

// Takes its argument by value, so sorting never disturbs the deck under test.
std::vector<std::uint8_t> sorted(std::vector<std::uint8_t> cards) {
    std::sort(cards.begin(), cards.end());
    return cards;
}

// Gives 0 to count - 1 in rising order, the order the decks have just before their shuffle.
// Shuffling it with a copied generator therefore reproduces the deck exactly.
std::vector<std::uint8_t> range(int count) {
    std::vector<std::uint8_t> cards(static_cast<std::size_t>(count));
    std::iota(cards.begin(), cards.end(), std::uint8_t{0});
    return cards;
}

TEST(Dice, PlainRollsDrawTwoDiceFromTheGameStream) {
    GameState state = diceState(4, false, false);
    Pcg32 probe = state.rng;
    for (int roll = 0; roll < 2; ++roll) {
        auto dice = StateInternals::rollDice(state);
        EXPECT_EQ(dice[0], static_cast<std::int32_t>(probe.below(6)) + 1);
        EXPECT_EQ(dice[1], static_cast<std::int32_t>(probe.below(6)) + 1);
    }
    // Equal generators show that a plain roll takes exactly two draws; an extra draw would shift
    // every later random result.
    EXPECT_EQ(state.rng, probe);
    EXPECT_TRUE(state.eventDeck.empty());
    EXPECT_TRUE(state.eventDrawn.empty());
}

TEST(Dice, RefillDealsEveryCombinationOnce) {
    GameState state = diceState(4, true, false);
    // Leftover cards, one of them outside 0 to 35, show that a refill replaces the old contents
    // instead of adding to them.
    state.eventDeck = {200, 3};
    state.eventDrawn = {1, 2};
    Pcg32 probe = state.rng;
    StateInternals::refillDiceDeck(state);
    std::vector<std::uint8_t> expected = range(36);
    probe.shuffle(expected);
    EXPECT_EQ(state.eventDeck, expected);
    EXPECT_TRUE(state.eventDrawn.empty());
    EXPECT_EQ(state.rng, probe);
}

TEST(Dice, BalancedDiceDealFromTheTopAndRefillBelowSix) {
    GameState state = diceState(4, true, false);
    StateInternals::refillDiceDeck(state);
    // The size is tested before the deal, and only a deck below six is rebuilt. From 36 cards, the
    // 31st roll still finds six and leaves five.
    for (int roll = 0; roll < 31; ++roll) {
        std::uint8_t top = state.eventDeck.back();
        auto dice = StateInternals::rollDice(state);
        // A combination codes both dice in base 6: 15 gives 15 / 6 + 1 = 3 and 15 % 6 + 1 = 4.
        EXPECT_EQ(dice[0], top / 6 + 1);
        EXPECT_EQ(dice[1], top % 6 + 1);
        EXPECT_EQ(state.eventDrawn.back(), top);
        // Pools the undealt and dealt cards, which must stay the 36 combinations after each roll,
        // with none lost or doubled.
        EXPECT_EQ(sorted([&] {
                      std::vector<std::uint8_t> all(state.eventDeck.begin(), state.eventDeck.end());
                      all.insert(all.end(), state.eventDrawn.begin(), state.eventDrawn.end());
                      return all;
                  }()),
                  range(36));
    }
    EXPECT_EQ(state.eventDeck.size(), 5u);
    StateInternals::rollDice(state);  // five left: the deck is rebuilt before the deal
    EXPECT_EQ(state.eventDeck.size(), 35u);
    EXPECT_EQ(state.eventDrawn.size(), 1u);
}

TEST(Dice, EarlySevenIsPutBackUnderTheBalancedDeck) {
    GameState state = diceState(3, true, true);
    // With three players the rule covers turns up to 2 * 3 = 6, so this is the last early turn.
    state.turn = 6;
    // Combination 15 is (3, 4); it lies on top, then (1, 1).
    state.eventDeck = {20, 11, 12, 13, 14, 0, 15};
    auto dice = StateInternals::rollDice(state);
    EXPECT_EQ(dice, (std::array<std::int32_t, 2>{1, 1}));
    // The seven went to the bottom, at the front of the vector, and left eventDrawn again. The
    // deal then took 0, so the deck shrinks by one card although two were turned.
    EXPECT_EQ(state.eventDeck, (std::vector<std::uint8_t>{15, 20, 11, 12, 13, 14}));
    EXPECT_EQ(state.eventDrawn, (std::vector<std::uint8_t>{0}));

    state.turn = 7;  // from turn 2n + 1 a seven counts
    state.eventDeck = {20, 11, 12, 13, 14, 0, 15};
    state.eventDrawn.clear();
    EXPECT_EQ(StateInternals::rollDice(state), (std::array<std::int32_t, 2>{3, 4}));
}

TEST(Dice, DeckOfSevensOnlyIsRebuiltInsteadOfLoopingForever) {
    GameState state = diceState(4, true, true);
    state.turn = 1;
    // These are the six combinations that sum to seven. Six cards are enough to avoid the size
    // refill, so only the putBack count ends the loop: after the seventh put-back, 7 > 6 forces a
    // rebuild.
    state.eventDeck = {5, 10, 15, 20, 25, 30};
    auto dice = StateInternals::rollDice(state);
    EXPECT_NE(dice[0] + dice[1], 7);
}

TEST(Dice, EarlySevenWithPlainDiceIsRolledAgain) {
    // Find a seed whose first plain roll is a seven.
    std::uint64_t seed = 0;
    for (;; ++seed) {
        // Stream 2 matches diceState(), so the seed found here gives the same first roll there.
        Pcg32 probe(seed, 2);
        int first = probe.die();
        if (first + probe.die() == 7) break;
    }
    GameState early = diceState(3, false, true, seed);
    early.turn = 6;
    Pcg32 probe = early.rng;
    // Skips the two draws of the rejected seven. The accepted roll then starts at the third draw,
    // provided that the second pair is not a seven too.
    probe.below(6);
    probe.below(6);
    auto dice = StateInternals::rollDice(early);
    EXPECT_NE(dice[0] + dice[1], 7);
    EXPECT_EQ(dice[0], static_cast<std::int32_t>(probe.below(6)) + 1);

    GameState later = diceState(3, false, true, seed);
    later.turn = 7;
    auto counted = StateInternals::rollDice(later);
    EXPECT_EQ(counted[0] + counted[1], 7);
}

TEST(Decks, EventDeckHasTheNewYearCardFiveFromTheBottom) {
    GameState state = diceState(4, false, false);
    state.eventDrawn = {3, 4};
    Pcg32 probe = state.rng;
    StateInternals::buildEventDeck(state);
    std::vector<std::uint8_t> expected = range(36);
    probe.shuffle(expected);
    // The card goes in after the shuffle, so its place is fixed. Of 37 cards, five lie below it
    // and 31 above.
    expected.insert(expected.begin() + 5, 36);
    EXPECT_EQ(state.eventDeck, expected);
    EXPECT_TRUE(state.eventDrawn.empty());
    // Drawn from the back, the new-year card comes 32nd.
    EXPECT_EQ(state.eventDeck[state.eventDeck.size() - 32], 36);
}

TEST(Decks, EventCardTable) {
    const int counts[13] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
    int seen[13] = {};
    for (std::size_t card = 0; card < 36; ++card) {
        ++seen[eventCardInfo[card].number];
        // The table must rise by number, since a card is known only by its position. The numbers 2
        // to 7 fill the first 21 rows, so row 21 is the first 8.
        if (card > 0) {
            EXPECT_LE(eventCardInfo[card - 1].number, eventCardInfo[card].number);
        }
    }
    for (int number = 0; number <= 12; ++number) EXPECT_EQ(seen[number], counts[number]) << number;
    EXPECT_EQ(eventCardInfo[36].number, 0);
    EXPECT_EQ(eventCardInfo[11].card, EventCard::Earthquake);
    EXPECT_EQ(eventCardInfo[21].number, 8);
    EXPECT_EQ(eventCardInfo[21].card, EventCard::Epidemic);
    EXPECT_EQ(eventCardInfo[33].card, EventCard::PlentifulYear);
    EXPECT_EQ(eventCardInfo[15].card, EventCard::None);
}

TEST(Decks, DevelopmentAndProgressDecks) {
    auto small = newDevelopmentDeck(4);
    ASSERT_EQ(small.size(), 25u);
    EXPECT_EQ(std::count(small.begin(), small.end(), 0), 14);
    // The builder returns the deck unshuffled, in blocks by card index: 14 copies of card 0 fill
    // positions 0 to 13.
    EXPECT_EQ(small[14], 1);  // DevCard order: knights first
    EXPECT_EQ(small.back(), 4);
    auto large = newDevelopmentDeck(5);
    ASSERT_EQ(large.size(), 34u);
    EXPECT_EQ(std::count(large.begin(), large.end(), 0), 20);
    EXPECT_EQ(std::count(large.begin(), large.end(), 2), 3);

    auto progress = newProgressDecks();
    for (const auto& deck : progress) EXPECT_EQ(deck.size(), 18u);
    const auto& science = progress[static_cast<std::size_t>(Track::Science)];
    const auto& politics = progress[static_cast<std::size_t>(Track::Politics)];
    const auto& trade = progress[static_cast<std::size_t>(Track::Trade)];
    // Sorted because newProgressDecks() walks the card table once and appends each card's copies
    // to its own deck.
    EXPECT_TRUE(std::is_sorted(science.begin(), science.end()));
    EXPECT_EQ(science.front(), 0);
    EXPECT_EQ(science.back(), 9);
    EXPECT_EQ(std::count(science.begin(), science.end(), 7), 1);  // Printing
    EXPECT_EQ(std::count(politics.begin(), politics.end(), 16), 3);  // Spy
    EXPECT_EQ(std::count(trade.begin(), trade.end(), 21), 6);  // Merchant
    EXPECT_EQ(trade.front(), 19);
}

}  // namespace
}  // namespace pelmora::engine
