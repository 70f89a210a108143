// The end of a turn: closing offers, releasing cards bought this turn, the special build steps between
// turns with five or six players, and the start of the next turn. Only here (and at the end of the set-up)
// do the turn counter and the current player change.
#include <algorithm>

#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

// Ends a turn in two stages: checkAction refuses the wrong seat, the wrong phase or too many
// progress cards, then applyAction tidies up and either opens a special build step or starts the
// next turn. With more than four players, specialBuildSeat remembers who ended the main turn while
// currentPlayer moves from builder to builder, each closing the step with the same EndTurn.
// nextSpecialBuilder walks the seats and asks canSpecialBuild, which leaves the game unchanged.
std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::EndTurn&) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase != Phase::Main && phase != Phase::SpecialBuild) return RuleError::WrongPhase;
    const auto& player = players[seat];
    std::int64_t progress = player.hiddenProgressCards;
    for (auto held : player.progressCards) progress += held;
    if (progress > 4) return RuleError::TooManyProgressCards;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::EndTurn&, EventList& events) {
    for (const auto& offer : offers) events.push_back(event::TradeWithdrawn{offer.id});
    offers.clear();
    auto& player = players[seat];
    for (std::size_t kind = 0; kind < kDevCardKinds; ++kind) {
        // This also runs when a special builder ends the step, so cards bought in that step are
        // merged here too.
        player.devCards[kind] += player.newDevCards[kind];
        player.newDevCards[kind] = 0;
    }
    bool manySeats = players.size() > 4;
    if (phase == Phase::Main) {
        devCardPlayed = 0;
        if (manySeats) specialBuildSeat = seat;
    }
    if (phase == Phase::SpecialBuild || (phase == Phase::Main && manySeats)) {
        if (nextSpecialBuilder(seat, events)) return;
    }

    // Read before the reset, because after special building `seat` is the last builder: with
    // opener 2 and last builder 1, the turn must go to seat 3, not 2.
    std::uint8_t opener = specialBuildSeat;
    specialBuildSeat = kNoSeat;
    shipMovedThisTurn = 0;
    shipsBuiltThisTurn.clear();
    improvementDiscount = 0;
    fleetResource = 255;
    // Clears bits 1 and 2 and keeps the others, so 0b111 becomes 0b001.
    for (auto& flags : knightFlags) flags &= static_cast<std::uint8_t>(~0x06u);
    std::uint8_t next = nextSeat(opener != kNoSeat ? opener : seat);
    phase = Phase::PreRoll;
    currentPlayer = next;
    turn += 1;
    events.push_back(event::TurnStarted{next, static_cast<std::int32_t>(turn)});
}

// Stops on reaching the opener: with five players, opener 2 and `after` 3, it tries 4, 0 and 1.
// When it returns false, nothing has changed.
bool GameState::nextSpecialBuilder(std::uint8_t after, EventList& events) {
    std::uint8_t seat = after;
    for (std::size_t step = 0; step < players.size(); ++step) {
        seat = nextSeat(seat);
        if (seat == specialBuildSeat) return false;
        if (canSpecialBuild(seat)) {
            currentPlayer = seat;
            phase = Phase::SpecialBuild;
            events.push_back(event::SpecialBuildStarted{seat});
            return true;
        }
    }
    return false;
}

bool GameState::canSpecialBuild(std::uint8_t seat) const {
    if (config.keldar) {
        // The phase and player of the step are set on a copy, so asking for its legal actions
        // leaves the real state alone.
        GameState trial = *this;
        trial.phase = Phase::SpecialBuild;
        trial.currentPlayer = seat;
        auto legal = trial.legalActions(seat);
        return std::any_of(legal.begin(), legal.end(), [](const Action& a) { return !a.is<action::EndTurn>(); });
    }
    const auto& player = players[seat];
    const auto& hand = player.hand;
    // A negative devDeckHidden counts as zero; with an empty devDeck, an unclamped -1 would wrap
    // to a huge size and pass.
    if (hand.covers(kDevCardCost) && devDeck.size() + static_cast<std::size_t>(std::max(devDeckHidden, 0)) > 0)
        return true;
    if (player.citiesLeft > 0 && hand.covers(kCityCost)) {
        for (std::size_t vertex = 0; vertex < vertexOwner.size(); ++vertex)
            if (vertexOwner[vertex] == seat && vertexBuilding[vertex] == 1) return true;
    }
    if (player.roadsLeft > 0 && hand.covers(kRoadCost) && canPlaceRoad(seat)) return true;
    if (player.settlementsLeft > 0 && hand.covers(kSettlementCost)) {
        for (std::uint16_t vertex = 0; vertex < board->vertices.size(); ++vertex) {
            if (checkSettlementSpot(vertex)) continue;
            const auto& node = board->vertices[vertex];
            for (std::uint8_t slot = 0; slot < node.degree; ++slot)
                if (edgeOwner[node.edges[slot]] == seat) return true;
        }
    }
    // The special-build list offers the repair of a damaged road, so the step must be granted for it too.
    if (config.eventCards && player.damagedRoad != kNoIndex && hand.covers(kRoadCost)) return true;
    return false;
}

}  // namespace pelmora::engine
