// Tests of the hidden-state sampler: card totals kept, the viewer's cards untouched, impossible cards
// never dealt, and equal samplers giving equal samples.
#include "ai/sampler.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora::ai {
namespace {

using engine::GameConfig;
using engine::GameState;
using engine::ProgressCard;

GameState newGame(GameConfig config, std::uint64_t seed) {
    auto game = GameState::newGame(config, seed);
    EXPECT_TRUE(game.hasValue());
    // EXPECT_TRUE records a failure but does not stop, so a refused game must not be dereferenced
    // here.
    return game ? *game : GameState{};
}

// Moves cards from the bank and the development deck into hands, as play would.
void dealFromBank(GameState& state) {
    for (std::size_t seat = 0; seat < state.players.size(); ++seat) {
        for (std::size_t r = 0; r < engine::kBasicResources; ++r) {
            // The pattern gives seat 1 the counts 1, 2, 0, 1, 2 and varies from seat to seat. Each
            // card added to a hand is taken from the bank, so the totals hold.
            std::int32_t n = static_cast<std::int32_t>((seat + r) % 3);
            state.players[seat].hand[r] += n;
            state.bank[r] -= n;
        }
        // The first card goes to the playable pile and the second to the new one, so both piles
        // are in use. Four seats take eight cards, which leaves 17 of 25 in the deck.
        for (int i = 0; i < 2 && !state.devDeck.empty(); ++i) {
            auto card = state.devDeck.back();
            state.devDeck.pop_back();
            (i == 0 ? state.players[seat].devCards : state.players[seat].newDevCards)[card] += 1;
        }
    }
}

TEST(Sampler, KeepsTotalsAndTheViewersCards) {
    GameState game = newGame(GameConfig{}, 7);
    dealFromBank(game);
    game.players[2].playedDevCards[0] = 1;  // a knight in the open, taken from nobody's hand
    // Seen from seat 1, the cards of the other seats are hidden and have to be dealt again.
    const GameState view = game.viewFor(1);
    engine::Pcg32 sampler(99, 3);
    const GameState s = sampleHiddenState(view, sampler);

    EXPECT_EQ(s.isView, 0);
    EXPECT_EQ(s.viewer, engine::kNoSeat);
    // The whole player record is compared: the viewer has no hidden cards, so the deal must add
    // nothing to it.
    EXPECT_EQ(s.players[1], view.players[1]);
    for (std::size_t seat = 0; seat < s.players.size(); ++seat) {
        EXPECT_EQ(s.players[seat].hiddenHand, 0);
        EXPECT_EQ(s.players[seat].hiddenDevCards, 0);
        // Which cards a hidden hand receives is random, so only its size can be compared with the
        // real game.
        EXPECT_EQ(s.players[seat].hand.total(), game.players[seat].hand.total()) << seat;
        std::int32_t cards = 0, real = 0;
        for (std::size_t k = 0; k < engine::kDevCardKinds; ++k) {
            // The two piles are compared as a sum, because the sampler puts all hidden cards into
            // devCards while the real game split them between both.
            cards += s.players[seat].devCards[k] + s.players[seat].newDevCards[k];
            real += game.players[seat].devCards[k] + game.players[seat].newDevCards[k];
        }
        EXPECT_EQ(cards, real) << seat;
    }
    for (std::size_t r = 0; r < engine::kBasicResources; ++r) {
        std::int64_t total = s.bank[r];
        for (const auto& player : s.players) total += player.hand[r];
        // Base games with up to four seats have 19 cards of each resource, wherever they lie.
        EXPECT_EQ(total, 19) << r;
    }
    // The deck holds exactly the cards that no hand and no played pile accounts for.
    EXPECT_EQ(s.devDeckHidden, 0);
    for (std::size_t k = 0; k < engine::kDevCardKinds; ++k) {
        std::int64_t total = std::count(s.devDeck.begin(), s.devDeck.end(), static_cast<std::uint8_t>(k));
        for (const auto& player : s.players)
            total += player.devCards[k] + player.newDevCards[k] + player.playedDevCards[k];
        EXPECT_EQ(total, devCardTotal(s.config, k)) << k;
    }
    // The open knight was added above without being taken from the deck. The sampler counts it as
    // seen and so has one card fewer to place: 16 against the 17 in the real deck.
    EXPECT_EQ(s.devDeck.size(), game.devDeck.size() - 1);
    // The dice stream is a fresh one, not the blanked stream of the view.
    EXPECT_NE(s.rng, view.rng);
}

TEST(Sampler, NoHiddenCardsChangesNoHand) {
    GameState game = newGame(GameConfig{}, 11);
    // The game has just begun and nobody holds a card, so the resource pool is empty and all 25
    // development cards go back to the deck.
    const GameState view = game.viewFor(0);
    engine::Pcg32 sampler(5, 0);
    const GameState s = sampleHiddenState(view, sampler);
    for (std::size_t seat = 0; seat < s.players.size(); ++seat) EXPECT_EQ(s.players[seat].hand, view.players[seat].hand);
    EXPECT_EQ(s.devDeck.size(), 25u);
}

TEST(Sampler, EqualSamplersGiveEqualSamples) {
    GameState game = newGame(GameConfig{}, 3);
    dealFromBank(game);
    const GameState view = game.viewFor(0);
    engine::Pcg32 first(1234, 9);
    engine::Pcg32 second(1234, 9);
    EXPECT_EQ(sampleHiddenState(view, first), sampleHiddenState(view, second));
    // Equal states are not enough: both generators must also stop at the same point, or the next
    // samples drawn from them would differ.
    EXPECT_EQ(first, second);
    engine::Pcg32 other(1235, 9);
    // first has moved on by one sample by now. A generator with another seed is expected to give a
    // different state.
    EXPECT_FALSE(sampleHiddenState(view, other) == sampleHiddenState(view, first));
}

TEST(Sampler, NewDiceStreamFromThreeOutputs) {
    GameState game = newGame(GameConfig{}, 3);
    const GameState view = game.viewFor(0);
    engine::Pcg32 sampler(42, 1);
    // The copy is taken before the sample, so that it can repeat the sampler's draws by hand.
    engine::Pcg32 copy = sampler;
    const GameState s = sampleHiddenState(view, sampler);
    // Nothing is hidden and the deck of 25 cards is shuffled: 24 bounded draws, then three outputs.
    for (std::uint32_t n = 25; n >= 2; --n) copy.below(n);
    // Declarators in one declaration are evaluated from left to right, so x1 is the first output,
    // as in the sampler.
    const std::uint64_t x1 = copy.next(), x2 = copy.next(), x3 = copy.next();
    EXPECT_EQ(s.rng, engine::Pcg32((x3 << 32) + x2, x1));
    // Equal generators at the end show that the sampler made no further draw, neither for the
    // empty resource pool nor for an event deck, which this game does not use.
    EXPECT_EQ(sampler, copy);
}

TEST(Sampler, ProgressCardsKeepToTheirDecks) {
    GameConfig config;
    config.keldar = 1;
    GameState game = newGame(config, 21);
    // Seat 2 holds four cards drawn from the decks; seat 3 has kept a Printing face up.
    for (int i = 0; i < 4; ++i) {
        // The index runs 0, 1, 2, 0, so the first deck gives two cards and the others one each.
        auto& deck = game.progressDecks[static_cast<std::size_t>(i % 3)];
        game.players[2].progressCards[deck.back()] += 1;
        deck.pop_back();
    }
    auto& science = game.progressDecks[static_cast<std::size_t>(engine::Track::Science)];
    auto printing = std::find(science.begin(), science.end(), static_cast<std::uint8_t>(ProgressCard::Printing));
    // The four draws above may already have taken the card. Then seat 3 gets no point, and the sum
    // further down still works out because it reads progressPoints.
    if (printing != science.end()) {
        science.erase(printing);
        game.players[3].progressPoints = 1;
    }
    const GameState view = game.viewFor(0);
    // The count of held cards below relies on this number, so the test stops here if the view
    // hides anything else.
    ASSERT_EQ(view.players[2].hiddenProgressCards, 4);

    // A single shuffle could miss a forbidden card by luck, hence the repeated samples from the
    // same view.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        engine::Pcg32 sampler(seed, 0);
        const GameState s = sampleHiddenState(view, sampler);
        std::int64_t held = 0;
        for (const auto& player : s.players) {
            EXPECT_EQ(player.hiddenProgressCards, 0);
            EXPECT_EQ(player.progressCards[static_cast<std::size_t>(ProgressCard::Printing)], 0);
            EXPECT_EQ(player.progressCards[static_cast<std::size_t>(ProgressCard::Constitution)], 0);
            // Held cards are summed over all seats. Only seat 2 had any, so the sum must be its
            // four.
            for (auto count : player.progressCards) held += count;
        }
        EXPECT_EQ(held, 4);
        std::int64_t inDecks = 0;
        for (std::size_t track = 0; track < engine::kTracks; ++track) {
            EXPECT_EQ(s.progressDecksHidden[track], 0);
            for (std::uint8_t card : s.progressDecks[track]) {
                EXPECT_EQ(static_cast<std::size_t>(engine::kProgressCardInfo[card].deck), track);
                ++inDecks;
            }
        }
        // With four cards held and one face up, 49 must be in the decks. A face-up card that was
        // also dealt would push the sum over 54.
        EXPECT_EQ(held + inDecks + game.players[3].progressPoints, 54);
        // Commodities come out of the keldar totals of 12.
        for (std::size_t r = 5; r < engine::kResourceSlots; ++r) {
            // Slots from 5 on are the commodities, whose bank and hands together must give the
            // fixed total.
            std::int64_t total = s.bank[r];
            for (const auto& player : s.players) total += player.hand[r];
            EXPECT_EQ(total, 12);
        }
    }
}

TEST(Sampler, EventDeckRefilledWithTheMarker) {
    GameConfig config;
    config.eventCards = 1;
    GameState game = newGame(config, 5);
    game.eventDrawn = {0, 1, 2};
    const GameState view = game.viewFor(0);
    // The sampler refills only an empty event deck, so the rest of the test depends on this.
    ASSERT_TRUE(view.eventDeck.empty());
    engine::Pcg32 sampler(8, 2);
    const GameState s = sampleHiddenState(view, sampler);
    // Of the 36 cards numbered 0 to 35, three are drawn; the remaining 33 and the marker make 34.
    ASSERT_EQ(s.eventDeck.size(), 34u);
    // The marker has number 36 and stands at index 5 whatever the shuffle did, since it is
    // inserted afterwards.
    EXPECT_EQ(s.eventDeck[5], 36);
    EXPECT_EQ(s.eventDeckHidden, 0);
    std::vector<std::uint8_t> sorted(s.eventDeck.begin(), s.eventDeck.end());
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the deck must read 3 to 35 without gap or repeat. The marker has the highest number
    // and comes last.
    for (std::size_t i = 0; i < 33; ++i) EXPECT_EQ(sorted[i], i + 3);
    EXPECT_EQ(sorted[33], 36);
}

}  // namespace
}  // namespace pelmora::ai
