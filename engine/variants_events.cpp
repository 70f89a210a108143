// The event-card variant: drawing a card in place of the dice with the new-year rebuild and the
// no-early-seven put-back, the effects of the nine event cards, and the repair of an earthquake-damaged
// road. The deck builders live with the other decks; GiveCards itself is the card-giving rules' concern.
#include <algorithm>

#include "engine/card_draw.hpp"
#include "engine/rules_common.hpp"
#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {

namespace {

bool isRoadOf(const GameState& state, std::uint8_t seat, std::size_t edge) {
    return edge < state.edgeOwner.size() && state.edgeOwner[edge] == seat &&
           !(edge < state.edgeIsShip.size() && state.edgeIsShip[edge] != 0);
}

void addPick(std::vector<std::int32_t>& picks, std::size_t seat) {
    if (seat < picks.size()) picks[seat] += 1;
}

// Every seat whose score equals the best score (when that is at least 1) gets a pick.
void picksForBest(const std::vector<std::int64_t>& scores, std::vector<std::int32_t>& picks) {
    const std::int64_t best = scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
    if (best < 1) return;
    for (std::size_t seat = 0; seat < scores.size(); ++seat)
        if (scores[seat] == best) addPick(picks, seat);
}

// The event card turned for this roll: the new-year card rebuilds the deck and is followed by the next
// card, and before the end of the second round a seven goes back under the new-year card when the
// no-early-seven rule is on.
std::uint8_t turnEventCard(GameState& state, std::uint8_t seat, EventList& events) {
    // A card value outside the table can only come from a state read from outside; such a deck is
    // replaced by a fresh one rather than read out of bounds.
    auto& deck = state.eventDeck;
    auto takeTop = [&]() -> std::uint8_t {
        if (deck.empty() || deck.back() > kNewYearCard) StateInternals::rebuildEventDeck(state);
        const std::uint8_t card = deck.back();
        deck.pop_back();
        return card;
    };

    std::uint8_t card = takeTop();
    if (card == kNewYearCard) {
        events.push_back(event::EventCardDrawn{seat, kNewYearCard});
        StateInternals::rebuildEventDeck(state);
        card = takeTop();
    }
    const GameConfig& config = state.config;
    const bool early =
        config.noEarlySeven && state.turn <= 2u * static_cast<std::uint32_t>(std::max(config.players, 0));
    // A put-back seven goes below the new-year card, so a well-formed deck reaches that card before
    // every card was turned back; a deck without it (read from outside) is rebuilt instead of cycling.
    std::size_t putBack = 0;
    while (early && eventCardInfo[card].number == 7) {
        deck.insert(deck.begin() + (deck.empty() ? 0 : 1), card);
        if (++putBack > deck.size()) {
            StateInternals::rebuildEventDeck(state);
            putBack = 0;
        }
        card = takeTop();
        if (card == kNewYearCard) {
            StateInternals::rebuildEventDeck(state);
            putBack = 0;
            card = takeTop();
        }
    }
    state.eventDrawn.push_back(card);
    events.push_back(event::EventCardDrawn{seat, card});
    return card;
}

// Each seat loses the road whose loss shortens its longest road least (the first on a tie).
void earthquake(GameState& state, EventList& events) {
    auto& players = state.players;
    for (std::size_t s = 0; s < players.size(); ++s) {
        PlayerState& player = players[s];
        if (player.damagedRoad != kNoIndex) continue;
        const auto owner = static_cast<std::uint8_t>(s);
        std::uint16_t kept = kNoIndex;
        std::int32_t best = -1;
        for (std::size_t edge = 0; edge < state.edgeOwner.size() && edge < kNoIndex; ++edge) {
            if (!isRoadOf(state, owner, edge)) continue;
            player.damagedRoad = static_cast<std::uint16_t>(edge);
            const std::int32_t length = state.longestRoad(owner);
            if (length > best) {
                best = length;
                kept = static_cast<std::uint16_t>(edge);
            }
        }
        player.damagedRoad = kept;
        StateInternals::roadsChanged(state, owner);
        if (kept != kNoIndex) events.push_back(event::RoadDamaged{owner, kept});
    }
    StateInternals::updateLongestRoad(state, events);
}

// Every seat with a card gives one to the next seat.
void goodNeighbors(GameState& state) {
    for (std::size_t s = 0; s < state.players.size(); ++s) {
        const auto giver = static_cast<std::uint8_t>(s);
        const std::uint8_t next = state.nextSeat(giver);
        if (state.cardCount(giver) <= 0 || next == giver) continue;
        state.players[s].giveCardsOwed = 1;
        state.players[s].giveCardsTo = next;
    }
}

// The largest armies get a pick each.
void tournament(const GameState& state, std::vector<std::int32_t>& extraPicks) {
    std::vector<std::int64_t> army(state.players.size(), 0);
    for (std::size_t s = 0; s < army.size(); ++s)
        army[s] = state.players[s].playedDevCards[static_cast<std::size_t>(DevCard::Knight)];
    picksForBest(army, extraPicks);
}

// The holder of the longest road (trade advantage) or of the largest army (conflict) takes one card
// from the seat with the most cards, the first after it on a tie.
void awardHolderSteals(GameState& state, EventCard card, EventList& events) {
    const std::size_t seats = state.players.size();
    const std::uint8_t receiver =
        card == EventCard::TradeAdvantage ? state.longestRoadHolder : state.largestArmyHolder;
    if (!state.isSeat(receiver)) return;
    std::uint8_t victim = kNoSeat;
    std::int64_t most = 0;
    for (std::size_t step = 1; step < seats; ++step) {
        const auto candidate = static_cast<std::uint8_t>((receiver + step) % seats);
        const std::int64_t cards = state.cardCount(candidate);
        if (cards > most) {
            most = cards;
            victim = candidate;
        }
    }
    if (victim == kNoSeat) return;
    ResourceCounts& hand = state.players[victim].hand;
    // On a view the victim's cards may all be hidden: nothing known can be taken, and no draw is made
    // from an empty hand.
    auto stolen = drawWeightedCard(state.rng, hand);
    if (!stolen) return;
    hand[*stolen] -= 1;
    state.players[receiver].hand[*stolen] += 1;
    events.push_back(event::CardStolen{receiver, victim, *stolen, 1});
}

// The seats with the most harbour buildings get a pick each.
void calmSea(const GameState& state, std::vector<std::int32_t>& extraPicks) {
    const std::size_t seats = state.players.size();
    std::vector<std::int64_t> harbours(seats, 0);
    if (state.board) {
        const std::size_t vertexCount = std::min(state.board->vertexCount(), state.vertexOwner.size());
        for (std::size_t vertex = 0; vertex < vertexCount; ++vertex) {
            const std::uint8_t owner = state.vertexOwner[vertex];
            if (owner < seats && state.board->vertices[vertex].hasPort) harbours[owner] += 1;
        }
    }
    picksForBest(harbours, extraPicks);
}

// The seats with the most points, above the poorest seat (the first from the current player on a tie),
// each give it a card.
void neighborlyAssistance(GameState& state) {
    const std::size_t seats = state.players.size();
    if (seats == 0) return;
    std::uint8_t poorest = kNoSeat;
    std::int32_t poorestPoints = 0;
    std::int32_t best = 0;
    for (std::size_t step = 0; step < seats; ++step) {
        const auto s = static_cast<std::uint8_t>((state.currentPlayer + step) % seats);
        const std::int32_t points = state.publicVictoryPoints(s);
        if (poorest == kNoSeat || points < poorestPoints) {
            poorest = s;
            poorestPoints = points;
        }
        best = std::max(best, points);
    }
    if (best < 1) return;
    for (std::size_t s = 0; s < seats; ++s) {
        const auto giver = static_cast<std::uint8_t>(s);
        const std::int32_t points = state.publicVictoryPoints(giver);
        if (giver == poorest || points != best || points <= poorestPoints || state.cardCount(giver) <= 0) continue;
        state.players[s].giveCardsOwed = 1;
        state.players[s].giveCardsTo = poorest;
    }
}

}  // namespace

std::pair<std::int32_t, bool> GameState::drawEventCard(std::uint8_t seat, std::vector<std::int32_t>& extraPicks,
                                                       EventList& events) {
    if (extraPicks.size() < players.size()) extraPicks.resize(players.size(), 0);
    const EventCardInfo& info = eventCardInfo[turnEventCard(*this, seat, events)];
    switch (info.card) {
        case EventCard::None:
        case EventCard::Epidemic: break;
        case EventCard::Earthquake: earthquake(*this, events); break;
        case EventCard::GoodNeighbors: goodNeighbors(*this); break;
        case EventCard::Tournament: tournament(*this, extraPicks); break;
        case EventCard::TradeAdvantage:
        case EventCard::Conflict: awardHolderSteals(*this, info.card, events); break;
        case EventCard::CalmSea: calmSea(*this, extraPicks); break;
        case EventCard::NeighborlyAssistance: neighborlyAssistance(*this); break;
        case EventCard::PlentifulYear:
            for (std::size_t s = 0; s < players.size(); ++s) addPick(extraPicks, s);
            break;
    }
    return {info.number, info.card == EventCard::Epidemic};
}

// --- RepairRoad ---

std::optional<RuleError> GameState::checkRepairRoad(std::uint8_t seat, const action::RepairRoad& repair) const {
    if (!config.eventCards) return RuleError::ActionNotAvailable;
    if (seat != currentPlayer || !isSeat(seat)) return RuleError::NotYourTurn;
    if (phase != Phase::Main && phase != Phase::SpecialBuild) return RuleError::WrongPhase;
    const std::uint16_t damaged = players[seat].damagedRoad;
    if (damaged == kNoIndex || damaged != repair.edge) return RuleError::InvalidEdge;
    if (!players[seat].hand.covers(kRoadCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyRepairRoad(std::uint8_t seat, const action::RepairRoad& repair, EventList& events) {
    payToBank(*this, seat, kRoadCost);
    players[seat].damagedRoad = kNoIndex;
    roadsChanged(seat);
    events.push_back(event::RoadRepaired{seat, repair.edge});
    updateLongestRoad(events);
}

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::RepairRoad& repair) const {
    return checkRepairRoad(seat, repair);
}

void GameState::applyAction(std::uint8_t seat, const action::RepairRoad& repair, EventList& events) {
    applyRepairRoad(seat, repair, events);
}

}  // namespace pelmora::engine
