// The event-card variant: drawing a card in place of the dice with the new-year rebuild and the
// no-early-seven put-back, the effects of the nine event cards, and the repair of an earthquake-damaged
// road. The deck builders live with the other decks; GiveCards itself is the card-giving rules' concern.
#include <algorithm>

#include "engine/card_draw.hpp"
#include "engine/rules_common.hpp"
#include "engine/state.hpp"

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

}  // namespace

std::pair<std::int32_t, bool> GameState::drawEventCard(std::uint8_t seat, std::vector<std::int32_t>& extraPicks,
                                                       EventList& events) {
    if (extraPicks.size() < players.size()) extraPicks.resize(players.size(), 0);
    // A card value outside the table can only come from a state read from outside; such a deck is
    // replaced by a fresh one rather than read out of bounds.
    auto takeTop = [&]() -> std::uint8_t {
        if (eventDeck.empty() || eventDeck.back() > kNewYearCard) rebuildEventDeck();
        const std::uint8_t card = eventDeck.back();
        eventDeck.pop_back();
        return card;
    };

    std::uint8_t card = takeTop();
    if (card == kNewYearCard) {
        events.push_back(event::EventCardDrawn{seat, kNewYearCard});
        rebuildEventDeck();
        card = takeTop();
    }
    const bool early =
        config.noEarlySeven && turn <= 2u * static_cast<std::uint32_t>(std::max(config.players, 0));
    // A put-back seven goes below the new-year card, so a well-formed deck reaches that card before
    // every card was turned back; a deck without it (read from outside) is rebuilt instead of cycling.
    std::size_t putBack = 0;
    while (early && eventCardInfo[card].number == 7) {
        eventDeck.insert(eventDeck.begin() + (eventDeck.empty() ? 0 : 1), card);
        if (++putBack > eventDeck.size()) {
            rebuildEventDeck();
            putBack = 0;
        }
        card = takeTop();
        if (card == kNewYearCard) {
            rebuildEventDeck();
            putBack = 0;
            card = takeTop();
        }
    }
    eventDrawn.push_back(card);
    events.push_back(event::EventCardDrawn{seat, card});

    const EventCardInfo& info = eventCardInfo[card];
    const std::size_t seats = players.size();
    switch (info.card) {
        case EventCard::None:
        case EventCard::Epidemic: break;
        case EventCard::Earthquake: {
            // Each seat loses the road whose loss shortens its longest road least (the first on a tie).
            for (std::size_t s = 0; s < seats; ++s) {
                PlayerState& player = players[s];
                if (player.damagedRoad != kNoIndex) continue;
                const auto owner = static_cast<std::uint8_t>(s);
                std::uint16_t kept = kNoIndex;
                std::int32_t best = -1;
                for (std::size_t edge = 0; edge < edgeOwner.size() && edge < kNoIndex; ++edge) {
                    if (!isRoadOf(*this, owner, edge)) continue;
                    player.damagedRoad = static_cast<std::uint16_t>(edge);
                    const std::int32_t length = longestRoad(owner);
                    if (length > best) {
                        best = length;
                        kept = static_cast<std::uint16_t>(edge);
                    }
                }
                player.damagedRoad = kept;
                roadsChanged(owner);
                if (kept != kNoIndex) events.push_back(event::RoadDamaged{owner, kept});
            }
            updateLongestRoad(events);
            break;
        }
        case EventCard::GoodNeighbors:
            for (std::size_t s = 0; s < seats; ++s) {
                const auto giver = static_cast<std::uint8_t>(s);
                const std::uint8_t next = nextSeat(giver);
                if (cardCount(giver) <= 0 || next == giver) continue;
                players[s].giveCardsOwed = 1;
                players[s].giveCardsTo = next;
            }
            break;
        case EventCard::Tournament: {
            std::vector<std::int64_t> army(seats, 0);
            for (std::size_t s = 0; s < seats; ++s)
                army[s] = players[s].playedDevCards[static_cast<std::size_t>(DevCard::Knight)];
            picksForBest(army, extraPicks);
            break;
        }
        case EventCard::TradeAdvantage:
        case EventCard::Conflict: {
            const std::uint8_t receiver =
                info.card == EventCard::TradeAdvantage ? longestRoadHolder : largestArmyHolder;
            if (!isSeat(receiver)) break;
            std::uint8_t victim = kNoSeat;
            std::int64_t most = 0;
            for (std::size_t step = 1; step < seats; ++step) {
                const auto candidate = static_cast<std::uint8_t>((receiver + step) % seats);
                const std::int64_t cards = cardCount(candidate);
                if (cards > most) {
                    most = cards;
                    victim = candidate;
                }
            }
            if (victim == kNoSeat) break;
            ResourceCounts& hand = players[victim].hand;
            // On a view the victim's cards may all be hidden: nothing known can be taken, and no draw
            // is made from an empty hand.
            auto stolen = drawWeightedCard(rng, hand);
            if (!stolen) break;
            hand[*stolen] -= 1;
            players[receiver].hand[*stolen] += 1;
            events.push_back(event::CardStolen{receiver, victim, *stolen, 1});
            break;
        }
        case EventCard::CalmSea: {
            std::vector<std::int64_t> harbours(seats, 0);
            if (board) {
                const std::size_t vertexCount = std::min(board->vertexCount(), vertexOwner.size());
                for (std::size_t vertex = 0; vertex < vertexCount; ++vertex) {
                    const std::uint8_t owner = vertexOwner[vertex];
                    if (owner < seats && board->vertices[vertex].hasPort) harbours[owner] += 1;
                }
            }
            picksForBest(harbours, extraPicks);
            break;
        }
        case EventCard::NeighborlyAssistance: {
            if (seats == 0) break;
            std::uint8_t poorest = kNoSeat;
            std::int32_t poorestPoints = 0;
            std::int32_t best = 0;
            for (std::size_t step = 0; step < seats; ++step) {
                const auto s = static_cast<std::uint8_t>((currentPlayer + step) % seats);
                const std::int32_t points = publicVictoryPoints(s);
                if (poorest == kNoSeat || points < poorestPoints) {
                    poorest = s;
                    poorestPoints = points;
                }
                best = std::max(best, points);
            }
            if (best < 1) break;
            for (std::size_t s = 0; s < seats; ++s) {
                const auto giver = static_cast<std::uint8_t>(s);
                const std::int32_t points = publicVictoryPoints(giver);
                if (giver == poorest || points != best || points <= poorestPoints || cardCount(giver) <= 0)
                    continue;
                players[s].giveCardsOwed = 1;
                players[s].giveCardsTo = poorest;
            }
            break;
        }
        case EventCard::PlentifulYear:
            for (std::size_t s = 0; s < seats; ++s) addPick(extraPicks, s);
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
