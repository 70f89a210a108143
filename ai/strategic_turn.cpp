// The medium level's main turn: a fixed list of priorities steered by the seat's goal (build, keldar
// actions, development cards, repair, expansion, a card purchase, bank trades, a proposal, the end of
// the turn), and the one-for-one trade proposal.
#include <algorithm>
#include <limits>
#include <optional>
#include <span>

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

// Each resource is clamped at zero on its own, so a surplus of one never hides a lack of another:
// cost 3 with 1 in hand needs 2, cost 0 with 4 in hand needs 0.
std::array<std::int32_t, engine::kBasicResources> needOf(const Goal& goal, const ResourceCounts& hand) {
    std::array<std::int32_t, engine::kBasicResources> need{};
    for (std::size_t r = 0; r < need.size(); ++r) need[r] = std::max(0, goal.cost[r] - hand[r]);
    return need;
}

// Adds the cards listed in the view to those known only by number, so the same sum serves for the
// own seat and for opponents.
std::int64_t cardsOf(const GameState& view, std::size_t seat) {
    return view.players[seat].hand.total() + view.players[seat].hiddenHand;
}

// What the steps of the medium turn read: the seat's goal, what it lacks and how scarce each resource is.
struct TurnContext {
    // The references and the span borrow from mediumTurn's arguments, so a context must not
    // outlive that call.
    const GameState& view;
    std::uint8_t seat;
    std::span<const Action> legal;
    const engine::PlayerState& player;
    const ResourceCounts& hand;
    Goal goal;
    int shortfall;
    Scarcity scarcity;
    std::array<std::int32_t, engine::kBasicResources> need;
    std::int32_t totalNeed;
};

// 1. Build: the best city or settlement.
std::optional<Action> buildStep(const TurnContext& c) {
    const ResourceCounts mine = playerPips(c.view, c.seat);
    const Action* best = nullptr;
    // Starting below every finite score lets even a site of negative value be chosen.
    double bestScore = -std::numeric_limits<double>::infinity();
    for (const Action& candidate : c.legal) {
        double score;
        if (const auto* city = candidate.as<action::BuildCity>()) {
            // The weighted pips are summed first and then added to 100: folding them into 100 one by
            // one rounds differently, and two cities whose sums are equal could then stop tying.
            ResourceCounts pips = vertexPips(c.view, city->vertex, true);
            double weighted = 0;
            for (std::size_t r = 0; r < c.scarcity.size(); ++r) weighted += pips[r] * c.scarcity[r];
            score = 100 + weighted;
        } else if (const auto* settlement = candidate.as<action::BuildSettlement>()) {
            score = siteValueWith(c.view, c.seat, settlement->vertex, c.scarcity, mine);
        } else {
            continue;
        }
        // The strict comparison leaves ties with the earlier legal action.
        if (score > bestScore) {
            bestScore = score;
            best = &candidate;
        }
    }
    if (best) return *best;
    return std::nullopt;
}

// 3. Development cards: a knight that frees the seat or takes the army, a year of plenty that completes
// the goal, a monopoly worth it, a road building that leads somewhere.
std::optional<Action> developmentCardStep(const TurnContext& c) {
    const GameState& view = c.view;
    const std::uint8_t seat = c.seat;
    // The turn's one development card has been used, so no card is worth examining.
    if (view.devCardPlayed) return std::nullopt;
    for (const Action& candidate : c.legal) {
        if (!candidate.is<action::PlayKnight>()) continue;
        // Counts the knight about to be played, so two played knights already meet the minimum of
        // 3 below.
        const std::int32_t army = c.player.playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)] + 1;
        const std::uint8_t holder = view.largestArmyHolder;
        bool robbed = false;
        // The range check keeps a robber that stands on no valid hex from indexing the corner
        // table.
        if (view.robberHex < view.board->hexCount())
            for (std::uint16_t corner : view.board->hexVertices[view.robberHex])
                robbed = robbed || (corner < view.vertexOwner.size() && view.vertexOwner[corner] == seat);
        // The army changes hands only if the seat does not hold it and ends with strictly more
        // knights than the holder: 4 against 4 takes nothing.
        const bool takesArmy =
            army >= 3 && holder != seat &&
            (holder == kNoSeat ||
             (view.isSeat(holder) &&
              view.players[holder].playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)] < army));
        if (robbed || takesArmy) return candidate;
        // The test does not depend on which knight action is looked at, so one failure settles it
        // for all.
        break;
    }

    // The card gives two resources, so it completes the goal only when one or two are missing. A
    // positive need also guarantees that the search below stops.
    if (c.totalNeed == 1 || c.totalNeed == 2) {
        auto remaining = c.need;
        std::size_t first = 0;
        while (remaining[first] == 0) ++first;
        remaining[first] -= 1;
        // With one card missing, second stays equal to first and the same resource is asked for
        // twice. Needs of 1 at indices 1 and 3 give the pair 1 and 3; a need of 2 at index 1 gives
        // 1 and 1.
        std::size_t second = first;
        for (std::size_t r = 0; r < remaining.size(); ++r)
            if (remaining[r] > 0) {
                second = r;
                break;
            }
        const Action plenty(seat, action::PlayYearOfPlenty{static_cast<Resource>(std::min(first, second)),
                                                           static_cast<Resource>(std::max(first, second))});
        // The pair is built here with the lower index first, then played only if the legal list
        // holds that exact action.
        if (std::find(c.legal.begin(), c.legal.end(), plenty) != c.legal.end()) return plenty;
    }

    {
        // Hands may be hidden, so the estimate rests on the opponents' total card count, not on
        // what they hold.
        std::int64_t others = 0;
        for (std::size_t o = 0; o < view.players.size(); ++o)
            if (o != seat) others += cardsOf(view, o);
        const Action* best = nullptr;
        double bestScore = 0;
        for (const Action& candidate : c.legal) {
            const auto* monopoly = candidate.as<action::PlayMonopoly>();
            if (!monopoly) continue;
            auto r = static_cast<std::size_t>(monopoly->resource);
            // Counts a fifth of the opponents' cards as the expected yield. At a weight of 1,
            // twelve cards score 2.4 and fall short of the 3.0 limit; if the goal needs the
            // resource, 3.36 passes.
            double score = static_cast<double>(others) * 0.2;
            // The bounds check comes first because need covers the basic resources only.
            if (r < c.need.size() && c.need[r] > 0) score *= 1.4;
            score *= resourceWeight(view, static_cast<std::uint8_t>(r));
            if (score > bestScore) {
                bestScore = score;
                best = &candidate;
            }
        }
        if (best && bestScore >= 3.0) return *best;
    }

    for (const Action& candidate : c.legal) {
        if (!candidate.is<action::PlayRoadBuilding>()) continue;
        // The card places two roads, so both must be in stock, a settlement must remain to use
        // them, and roadChoice must find a worthwhile road.
        if (c.player.roadsLeft >= 2 && c.player.settlementsLeft >= 1 && roadChoice(view, seat, c.legal, false))
            return candidate;
        break;
    }
    return std::nullopt;
}

// 6. Development card: bought when it is the goal, costs the goal nothing, or the hand is over the limit.
std::optional<Action> buyCardStep(const TurnContext& c) {
    for (const Action& candidate : c.legal) {
        if (!candidate.is<action::BuyDevelopmentCard>()) continue;
        ResourceCounts rest = c.hand;
        rest[Resource::Wool] -= 1;
        rest[Resource::Grain] -= 1;
        rest[Resource::Ore] -= 1;
        const int after = cardsShort(c.view, c.seat, rest, c.goal.cost);
        // An unchanged shortfall means the three cards were spare. Over the discard limit the
        // purchase goes ahead even if it sets the goal back.
        if (c.goal.kind == GoalKind::DevelopmentCard || after <= c.shortfall ||
            cardsOf(c.view, c.seat) > c.view.config.discardLimit)
            return candidate;
        break;
    }
    return std::nullopt;
}

// 7. Bank trade: a ratio of what the goal does not need for one card it lacks.
std::optional<Action> bankTradeStep(const TurnContext& c) {
    if (c.shortfall != 0 || c.hand.covers(c.goal.cost)) return std::nullopt;
    for (std::size_t give = 0; give < engine::kResourceSlots; ++give) {
        const std::int32_t ratio = c.view.tradeRatio(c.seat, static_cast<Resource>(give));
        // Only cards beyond the goal's own cost may go: at a ratio of 4 and a cost of 1, five in
        // hand can trade and four cannot.
        if (c.hand[give] - c.goal.cost[give] < ratio) continue;
        for (std::size_t want = 0; want < c.need.size(); ++want) {
            if (c.need[want] <= 0) continue;
            action::BankTrade trade;
            trade.give[give] = ratio;
            trade.get[want] = 1;
            const Action candidate(c.seat, trade);
            // These trades are built here, not taken from the legal list, so each is checked
            // first; a refusal moves on to the next pair.
            if (accepted(c.view, candidate)) return candidate;
        }
    }
    return std::nullopt;
}

// Takes the first action of the given type in legal order, without scoring; used where any such
// action will do.
template <class Alternative>
std::optional<Action> firstOf(std::span<const Action> legal) {
    for (const Action& candidate : legal)
        if (candidate.is<Alternative>()) return candidate;
    return std::nullopt;
}

}  // namespace

// Works out the goal and its figures once, then returns the first action that a step offers. The
// order is the strategy: moving a step up lets it spend cards that a later one would have used.
Action StrategicBot::mediumTurn(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    const engine::PlayerState& player = view.players[seat];
    const Goal goal = chooseGoal(view, seat);
    const int shortfall = cardsShort(view, seat, player.hand, goal.cost);
    const Scarcity scarcity = resourceScarcity(view);
    const auto need = needOf(goal, player.hand);
    std::int32_t totalNeed = 0;
    for (auto n : need) totalNeed += n;
    // Initialised by position, so the values must follow the order of TurnContext's fields.
    const TurnContext c{view, seat, legal, player, player.hand, goal, shortfall, scarcity, need, totalNeed};

    if (auto chosen = buildStep(c)) return *chosen;                                           // 1. Build
    if (view.config.keldar)                                                                   // 2. keldar actions
        if (auto chosen = pickKeldarAction(view, seat, legal, goal)) return *chosen;
    if (auto chosen = developmentCardStep(c)) return *chosen;                                 // 3. Development cards
    if (auto chosen = firstOf<action::RepairRoad>(legal)) return *chosen;                     // 4. Repair
    if (goal.kind == GoalKind::Expand)                                                        // 5. Expansion
        if (const Action* road = roadChoice(view, seat, legal, false)) return *road;
    if (auto chosen = buyCardStep(c)) return *chosen;                                         // 6. Development card
    // The counter rises only when a trade is returned. Values 0 to 3 pass, which allows four
    // trades before this step closes.
    if (bankTradesThisTurn <= 3)                                                              // 7. Bank trade
        if (auto chosen = bankTradeStep(c)) {
            ++bankTradesThisTurn;
            return *chosen;
        }
    if (proposalsThisTurn <= 0)                                                               // 8. Proposal
        if (auto proposal = proposeTrade(view, seat)) return *proposal;
    // Reached only when nothing above applied: a road is built even without an expansion goal, to
    // bring down a hand over the discard limit.
    if (cardsOf(view, seat) > view.config.discardLimit)                                       // 9. Full hand
        if (const Action* road = roadChoice(view, seat, legal, false)) return *road;
    if (auto discard = progressCardToDiscard(view, seat, legal)) return *discard;            // 10. Progress cards
    if (auto chosen = firstOf<action::EndTurn>(legal)) return *chosen;                        // 11. End
    // Still answers when no end of turn is on offer: the first legal action, or a constructed
    // EndTurn for an empty list.
    return legal.empty() ? Action(seat, action::EndTurn{}) : legal.front();
}

// Offers one surplus card for one missing card, and only when the goal is one or two cards away.
// It works out goal and need itself, so it does not depend on mediumTurn's context.
std::optional<Action> StrategicBot::proposeTrade(const GameState& view, std::uint8_t seat) {
    const ResourceCounts& hand = view.players[seat].hand;
    const Goal goal = chooseGoal(view, seat);
    const auto need = needOf(goal, hand);
    std::int32_t total = 0;
    for (auto n : need) total += n;
    if (total != 1 && total != 2) return std::nullopt;

    // The total is at least 1 here, so this search ends at the lowest-numbered resource still
    // lacking.
    std::size_t want = 0;
    while (need[want] == 0) ++want;

    int give = -1;
    std::int32_t bestSurplus = 0;
    for (std::size_t r = 0; r < engine::kBasicResources; ++r) {
        // Surplus is what remains after the goal's cost, so the offer cannot undo progress. The
        // largest surplus is given, the lower index on a tie.
        std::int32_t surplus = hand[r] - goal.cost[r];
        if (surplus >= 1 && surplus > bestSurplus) {
            bestSurplus = surplus;
            give = static_cast<int>(r);
        }
    }
    if (give < 0) return std::nullopt;

    // One bit per seat: seats 0, 2 and 3 give binary 1101, or 13. Opponents near victory are left
    // out; with 10 points to win, those at 8 or more get no offer.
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
    // Counted only after the proposal is accepted as valid, so a rejected attempt does not use up
    // the turn's proposal.
    ++proposalsThisTurn;
    return candidate;
}

}  // namespace pelmora::ai
