// Dice of a roll: drawn from the game stream, or dealt from the balanced deck of the 36 combinations,
// with the no-early-seven house rule.
#include "engine/state.hpp"

namespace pelmora::engine {

namespace {
constexpr std::size_t kRefillBelow = 6;  // the last five combinations of a deck are never dealt
}  // namespace

void GameState::refillDiceDeck() {
    eventDeck.resize(kDiceCombinations);
    for (std::size_t combination = 0; combination < kDiceCombinations; ++combination)
        eventDeck[combination] = static_cast<std::uint8_t>(combination);
    rng.shuffle(eventDeck);
    eventDrawn.clear();
}

std::array<std::int32_t, 2> GameState::rollDice() {
    const bool early = config.noEarlySeven && turn <= 2u * static_cast<std::uint32_t>(std::max(config.players, 0));
    // Put-back sevens keep the deck's size; a deck left with nothing but sevens (only possible in a state
    // read from outside) would never deal, so it is rebuilt once every card has been turned back.
    std::size_t putBack = 0;
    for (;;) {
        std::array<std::int32_t, 2> dice{};
        std::uint8_t combination = 0;
        if (config.balancedDice) {
            if (eventDeck.size() < kRefillBelow || putBack > eventDeck.size()) {
                refillDiceDeck();
                putBack = 0;
            }
            combination = eventDeck.back();
            eventDeck.pop_back();
            eventDrawn.push_back(combination);
            dice = {combination / 6 + 1, combination % 6 + 1};
        } else {
            dice[0] = rng.die();
            dice[1] = rng.die();
        }
        if (!(early && dice[0] + dice[1] == 7)) return dice;
        if (config.balancedDice) {
            eventDrawn.pop_back();
            eventDeck.insert(eventDeck.begin(), combination);
            ++putBack;
        }
    }
}

}  // namespace pelmora::engine
