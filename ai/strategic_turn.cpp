// The medium level's main turn: a fixed list of priorities steered by the seat's goal (build, keldar
// actions, development cards, repair, expansion, a card purchase, bank trades, a proposal, the end of
// the turn), and the one-for-one trade proposal.
#include <algorithm>
#include <limits>

#include "ai/eval.hpp"
#include "ai/strategic_bot.hpp"
#include "ai/strategic_keldar.hpp"

namespace pelmora::ai {

using engine::Action;
using engine::GameState;
using engine::kNoSeat;
using engine::Resource;
using engine::ResourceCounts;
namespace action = engine::action;

namespace {

std::array<std::int32_t, engine::kBasicResources> needOf(const Goal& goal, const ResourceCounts& hand) {
    std::array<std::int32_t, engine::kBasicResources> need{};
    for (std::size_t r = 0; r < need.size(); ++r) need[r] = std::max(0, goal.cost[r] - hand[r]);
    return need;
}

std::int64_t cardsOf(const GameState& view, std::size_t seat) {
    return view.players[seat].hand.total() + view.players[seat].hiddenHand;
}

}  // namespace

Action StrategicBot::mediumTurn(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    const engine::PlayerState& player = view.players[seat];
    const ResourceCounts& hand = player.hand;
    const Goal goal = chooseGoal(view, seat);
    const int shortfall = cardsShort(view, seat, hand, goal.cost);
    const Scarcity scarcity = resourceScarcity(view);
    const auto need = needOf(goal, hand);
    std::int32_t totalNeed = 0;
    for (auto n : need) totalNeed += n;

    // 1. Build.
    {
        const ResourceCounts mine = playerPips(view, seat);
        const Action* best = nullptr;
        double bestScore = -std::numeric_limits<double>::infinity();
        for (const Action& candidate : legal) {
            double score;
            if (const auto* city = candidate.as<action::BuildCity>()) {
                // The weighted pips are summed first and then added to 100: folding them into 100 one by
                // one rounds differently, and two cities whose sums are equal could then stop tying.
                ResourceCounts pips = vertexPips(view, city->vertex, true);
                double weighted = 0;
                for (std::size_t r = 0; r < scarcity.size(); ++r) weighted += pips[r] * scarcity[r];
                score = 100 + weighted;
            } else if (const auto* settlement = candidate.as<action::BuildSettlement>()) {
                score = siteValueWith(view, seat, settlement->vertex, scarcity, mine);
            } else {
                continue;
            }
            if (score > bestScore) {
                bestScore = score;
                best = &candidate;
            }
        }
        if (best) return *best;
    }

    // 2. keldar actions.
    if (view.config.keldar) {
        if (auto chosen = pickKeldarAction(view, seat, legal, goal)) return *chosen;
    }

    // 3. Development cards.
    if (!view.devCardPlayed) {
        for (const Action& candidate : legal) {
            if (!candidate.is<action::PlayKnight>()) continue;
            const std::int32_t army = player.playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)] + 1;
            const std::uint8_t holder = view.largestArmyHolder;
            bool robbed = false;
            if (view.robberHex < view.board->hexCount())
                for (std::uint16_t corner : view.board->hexVertices[view.robberHex])
                    robbed = robbed || (corner < view.vertexOwner.size() && view.vertexOwner[corner] == seat);
            const bool takesArmy =
                army >= 3 && holder != seat &&
                (holder == kNoSeat ||
                 (view.isSeat(holder) &&
                  view.players[holder].playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)] < army));
            if (robbed || takesArmy) return candidate;
            break;
        }

        if (totalNeed == 1 || totalNeed == 2) {
            auto remaining = need;
            std::size_t first = 0;
            while (remaining[first] == 0) ++first;
            remaining[first] -= 1;
            std::size_t second = first;
            for (std::size_t r = 0; r < remaining.size(); ++r)
                if (remaining[r] > 0) {
                    second = r;
                    break;
                }
            const Action plenty(seat, action::PlayYearOfPlenty{static_cast<Resource>(std::min(first, second)),
                                                               static_cast<Resource>(std::max(first, second))});
            if (std::find(legal.begin(), legal.end(), plenty) != legal.end()) return plenty;
        }

        {
            std::int64_t others = 0;
            for (std::size_t o = 0; o < view.players.size(); ++o)
                if (o != seat) others += cardsOf(view, o);
            const Action* best = nullptr;
            double bestScore = 0;
            for (const Action& candidate : legal) {
                const auto* monopoly = candidate.as<action::PlayMonopoly>();
                if (!monopoly) continue;
                auto r = static_cast<std::size_t>(monopoly->resource);
                double score = static_cast<double>(others) * 0.2;
                if (r < need.size() && need[r] > 0) score *= 1.4;
                score *= resourceWeight(view, static_cast<std::uint8_t>(r));
                if (score > bestScore) {
                    bestScore = score;
                    best = &candidate;
                }
            }
            if (best && bestScore >= 3.0) return *best;
        }

        for (const Action& candidate : legal) {
            if (!candidate.is<action::PlayRoadBuilding>()) continue;
            if (player.roadsLeft >= 2 && player.settlementsLeft >= 1 && roadChoice(view, seat, legal, false))
                return candidate;
            break;
        }
    }

    // 4. Repair.
    for (const Action& candidate : legal)
        if (candidate.is<action::RepairRoad>()) return candidate;

    // 5. Expansion.
    if (goal.kind == GoalKind::Expand) {
        if (const Action* road = roadChoice(view, seat, legal, false)) return *road;
    }

    // 6. Development card.
    for (const Action& candidate : legal) {
        if (!candidate.is<action::BuyDevelopmentCard>()) continue;
        ResourceCounts rest = hand;
        rest[Resource::Wool] -= 1;
        rest[Resource::Grain] -= 1;
        rest[Resource::Ore] -= 1;
        const int after = cardsShort(view, seat, rest, goal.cost);
        if (goal.kind == GoalKind::DevelopmentCard || after <= shortfall ||
            cardsOf(view, seat) > view.config.discardLimit)
            return candidate;
        break;
    }

    // 7. Bank trade.
    if (bankTradesThisTurn <= 3 && shortfall == 0 && !hand.covers(goal.cost)) {
        for (std::size_t give = 0; give < engine::kResourceSlots; ++give) {
            const std::int32_t ratio = view.tradeRatio(seat, static_cast<Resource>(give));
            if (hand[give] - goal.cost[give] < ratio) continue;
            for (std::size_t want = 0; want < need.size(); ++want) {
                if (need[want] <= 0) continue;
                action::BankTrade trade;
                trade.give[give] = ratio;
                trade.get[want] = 1;
                const Action candidate(seat, trade);
                if (accepted(view, candidate)) {
                    ++bankTradesThisTurn;
                    return candidate;
                }
            }
        }
    }

    // 8. Proposal.
    if (proposalsThisTurn <= 0) {
        if (auto proposal = proposeTrade(view, seat)) return *proposal;
    }

    // 9. Full hand.
    if (cardsOf(view, seat) > view.config.discardLimit) {
        if (const Action* road = roadChoice(view, seat, legal, false)) return *road;
    }

    // 10. Progress cards over the hand limit.
    if (auto discard = progressCardToDiscard(view, seat, legal)) return *discard;

    // 11. End.
    for (const Action& candidate : legal)
        if (candidate.is<action::EndTurn>()) return candidate;
    return legal.empty() ? Action(seat, action::EndTurn{}) : legal.front();
}

std::optional<Action> StrategicBot::proposeTrade(const GameState& view, std::uint8_t seat) {
    const ResourceCounts& hand = view.players[seat].hand;
    const Goal goal = chooseGoal(view, seat);
    const auto need = needOf(goal, hand);
    std::int32_t total = 0;
    for (auto n : need) total += n;
    if (total != 1 && total != 2) return std::nullopt;

    std::size_t want = 0;
    while (need[want] == 0) ++want;

    int give = -1;
    std::int32_t bestSurplus = 0;
    for (std::size_t r = 0; r < engine::kBasicResources; ++r) {
        std::int32_t surplus = hand[r] - goal.cost[r];
        if (surplus >= 1 && surplus > bestSurplus) {
            bestSurplus = surplus;
            give = static_cast<int>(r);
        }
    }
    if (give < 0) return std::nullopt;

    std::uint32_t targets = 0;
    for (std::size_t o = 0; o < view.players.size(); ++o)
        if (o != seat && view.publicVictoryPoints(static_cast<std::uint8_t>(o)) < view.config.victoryPoints - 2)
            targets |= 1u << o;
    if (targets == 0) return std::nullopt;

    action::ProposeTrade proposal;
    proposal.give[static_cast<std::size_t>(give)] = 1;
    proposal.get[want] = 1;
    proposal.targets = targets;
    const Action candidate(seat, proposal);
    if (!accepted(view, candidate)) return std::nullopt;
    ++proposalsThisTurn;
    return candidate;
}

}  // namespace pelmora::ai
