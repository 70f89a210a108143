// PlayerState counter addressing and GameState equality. The rest of GameState lives with its subsystem.
#include "engine/state.hpp"

#include <tuple>

namespace pelmora::engine {

namespace {

// Resolves a counter index to its field; nullptr outside 0..71.
template <class Player>
auto counterSlot(Player& player, int index) -> decltype(&player.hiddenHand) {
    // The template serves both callers: for a const player the return type becomes a pointer to
    // const, so counterAt cannot write through it.
    if (index < 0 || index >= PlayerState::kCounterCount) return nullptr;
    // The tests run in ascending order, and each relies on the earlier ones having taken the lower
    // indices. The subtracted number is the first index of the array: 16 gives newDevCards[2], 24
    // gives playedDevCards[4].
    if (index < 8) return &player.hand.counts[static_cast<std::size_t>(index)];
    if (index == 8) return &player.hiddenHand;
    if (index < 14) return &player.devCards[static_cast<std::size_t>(index - 9)];
    if (index < 19) return &player.newDevCards[static_cast<std::size_t>(index - 14)];
    if (index == 19) return &player.hiddenDevCards;
    if (index < 25) return &player.playedDevCards[static_cast<std::size_t>(index - 20)];
    switch (index) {
        case 25: return &player.roadsLeft;
        case 26: return &player.settlementsLeft;
        case 27: return &player.citiesLeft;
        case 28: return &player.discardOwed;
        case 29: return &player.shipsLeft;
        case 30: return &player.goldOwed;
        case 31: return &player.homeIslands;
        case 32: return &player.bonusIslands;
        case 33: return &player.islandPoints;
        default: break;
    }
    // Indices from 34 up fall through the switch above. 36 gives improvements[2], and 61 gives
    // progressCards[24].
    if (index < 37) return &player.improvements[static_cast<std::size_t>(index - 34)];
    if (index < 62) return &player.progressCards[static_cast<std::size_t>(index - 37)];
    switch (index) {
        case 62: return &player.hiddenProgressCards;
        case 63: return &player.progressPoints;
        case 64: return &player.defenderPoints;
        case 65: return &player.wallsLeft;
        default: break;
    }
    if (index < 69) return &player.knightsLeft[static_cast<std::size_t>(index - 66)];
    switch (index) {
        case 69: return &player.progressDiscardOwed;
        case 70: return &player.giveCardsOwed;
        // Reached by 71 alone, as 0 to 70 are handled before and 72 is refused at the top. If
        // kCounterCount grows, the new index needs its own case, or it would silently address
        // citiesToLose.
        default: return &player.citiesToLose;
    }
}

bool sameBoard(const BoardPtr& left, const BoardPtr& right) {
    // Copies of a state share their board, so this usually settles it without comparing lists; two
    // null pointers also count as equal.
    if (left == right) return true;
    if (!left || !right) return false;
    // A board is derived from its hex and port lists alone.
    return left->hexes == right->hexes && left->ports == right->ports;
}

auto members(const GameState& s) {
    // Ties references, so nothing is copied and the result must not outlive s. The board is left
    // out because it needs sameBoard. A new member of GameState must be added here, or states that
    // differ in it compare equal.
    return std::tie(s.config, s.rng, s.isView, s.viewer, s.phase, s.currentPlayer, s.firstPlayer, s.turn,
                    s.setupVertex, s.players, s.bank, s.devDeck, s.devDeckHidden, s.vertexOwner, s.vertexBuilding,
                    s.edgeOwner, s.edgeIsShip, s.robberHex, s.pirateHex, s.shipMovedThisTurn, s.shipsBuiltThisTurn,
                    s.knightOwner, s.knightLevel, s.knightFlags, s.cityWall, s.metropolis, s.numberOverride,
                    s.barbarianPosition, s.robberActive, s.eventDie, s.progressDecks, s.progressDecksHidden,
                    s.merchantHex, s.merchantOwner, s.improvementDiscount, s.fleetResource, s.robberPending,
                    s.pendingSeat, s.pendingCard, s.giveCommoditiesOnly, s.harborDoneMask, s.displacedKnightOwner,
                    s.displacedKnightLevel, s.displacedKnightFlags, s.displacedKnightVertex, s.harborMasterHolder,
                    s.eventDeck, s.eventDeckHidden, s.eventDrawn, s.longestRoadHolder, s.largestArmyHolder,
                    s.specialBuildSeat, s.devCardPlayed, s.freeRoads, s.returnPhase, s.dice, s.offers,
                    s.offerCounter, s.winner);
}

}  // namespace

std::int32_t PlayerState::counterAt(int index) const {
    const std::int32_t* slot = counterSlot(*this, index);
    // A 0 for an index outside the range cannot be told from a counter that is 0.
    return slot ? *slot : 0;
}

void PlayerState::setCounter(int index, std::int32_t value) {
    // The value is stored as given, negative or large; snapshotFits is what reports one too wide
    // for the wire.
    if (std::int32_t* slot = counterSlot(*this, index)) *slot = value;
}

bool operator==(const GameState& left, const GameState& right) {
    // The boards come first, so states on different boards are told apart without comparing the
    // other members.
    return sameBoard(left.board, right.board) && members(left) == members(right);
}

}  // namespace pelmora::engine
