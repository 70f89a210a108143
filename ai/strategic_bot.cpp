// StrategicBot: construction, the dispatch of chooseAction over pending decisions, offers and phases,
// and the small decisions of every level: answers to offers, discards, gold, set-up and free roads,
// the seat's own offers and the pre-roll knight.
#include "ai/strategic_bot.hpp"

#include <cmath>
#include <limits>

#include "ai/eval.hpp"
#include "ai/strategic_keldar.hpp"

namespace pelmora::ai {

using engine::Action;
using engine::GameState;
using engine::kNoSeat;
using engine::Phase;
using engine::ResourceCounts;
namespace action = engine::action;

namespace {

// Start value for the searches below: any finite score beats it, so the first scored candidate is
// taken even when its score is negative.
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr std::uint64_t kBotStream = 24301;

Action endTurn(std::uint8_t seat) { return Action(seat, action::EndTurn{}); }

// Last resort of the decisions below. With an empty list it still returns an action, and that
// EndTurn has not been checked against the state.
Action firstOrEnd(std::span<const Action> legal, std::uint8_t seat) {
    return legal.empty() ? endTurn(seat) : legal.front();
}

// The result points into the caller's list and is valid only as long as that list; it is null when
// no action of this kind is present.
template <class Alternative>
const Action* firstOf(std::span<const Action> legal) {
    for (const Action& candidate : legal)
        if (candidate.is<Alternative>()) return &candidate;
    return nullptr;
}

// A missing board or a hex outside it gives false, so callers may pass an index that they have not
// checked.
bool seatOnHex(const GameState& view, std::uint8_t seat, std::uint16_t hex) {
    if (!view.board || hex >= view.board->hexCount()) return false;
    for (std::uint16_t corner : view.board->hexVertices[hex])
        if (corner < view.vertexOwner.size() && view.vertexOwner[corner] == seat) return true;
    return false;
}

}  // namespace

// check returns a value only when it refuses, so an empty result means that the action is legal.
bool accepted(const GameState& view, const Action& action) { return !view.check(action).has_value(); }

// At least one sample is used: 0 or a negative number becomes 1.
StrategicBot::StrategicBot(std::uint8_t botLevel, std::uint64_t seed, std::int32_t samples)
    : level(botLevel), rng(seed, kBotStream), sampleCount(samples > 0 ? samples : 1) {}

// Debts come first, then rule-set specials, then open offers, and the phase last. The first three
// can concern a seat that is not on turn, whereas the phase switch is only for the current player.
Action StrategicBot::chooseAction(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    // The per-turn counters are reset before any return, so that a call answered early still
    // starts the new turn with fresh counts.
    if (static_cast<std::int32_t>(view.turn) != lastTurn) {
        lastTurn = static_cast<std::int32_t>(view.turn);
        bankTradesThisTurn = 0;
        proposalsThisTurn = 0;
    }
    if (!view.isSeat(seat) || !view.board) return firstOrEnd(legal, seat);
    if (view.mustDiscard(seat)) return chooseDiscard(view, seat);
    if (view.mustChooseGold(seat)) return chooseGold(view, seat);
    if (view.config.keldar || view.config.eventCards) {
        // An empty result means that nothing special is due, and the common path below goes on.
        if (auto special = specialDecision(view, seat, legal)) return *special;
    }
    // Offers keep their seats as bit masks; seat 2 is the value 4. An offer is open for this seat
    // when its bit is set in targets and in neither accepted nor declined.
    const std::uint32_t bit = 1u << seat;
    for (const engine::TradeOffer& offer : view.offers) {
        if ((offer.targets & bit) && !(offer.accepted & bit) && !(offer.declined & bit))
            return answerOffer(view, seat, offer);
    }
    if (seat == view.currentPlayer) {
        switch (view.phase) {
            case Phase::SetupSettlement: return setupSettlement(view, seat, legal);
            case Phase::SetupRoad: return setupRoad(view, seat, legal);
            case Phase::PreRoll: return preRoll(view, seat, legal);
            case Phase::Robber: return placeRobber(view, seat, legal);
            case Phase::Main:
            case Phase::SpecialBuild: return mainTurn(view, seat, legal);
            case Phase::RoadBuilding:
                // Force is set because a free road is to be placed even when no road gains much. A
                // null result drops through to the general fallback.
                if (const Action* road = roadChoice(view, seat, legal, true)) return *road;
                break;
            default: break;
        }
    }
    return firstOrEnd(legal, seat);
}

// The offer is read from the author's side: get is what this seat would pay and give is what it
// would receive.
Action StrategicBot::answerOffer(const GameState& view, std::uint8_t seat, const engine::TradeOffer& offer) const {
    const Action decline(seat, action::DeclineOffer{offer.id});
    // No help for a seat close to winning: with a target of 10, authors with 8 or more visible
    // points are declined.
    if (view.publicVictoryPoints(offer.author) >= view.config.victoryPoints - 2) return decline;
    const ResourceCounts& hand = view.players[seat].hand;
    if (!hand.covers(offer.get)) return decline;
    const Goal goal = chooseGoal(view, seat);
    const int before = cardsShort(view, seat, hand, goal.cost);
    // The covers test above ensures that the subtraction leaves no negative count.
    const int after = cardsShort(view, seat, hand - offer.get + offer.give, goal.cost);
    const Scarcity weights = resourceScarcity(view);
    double received = 0;
    double paid = 0;
    for (std::size_t r = 0; r < weights.size(); ++r) {
        received += offer.give[r] * weights[r];
        paid += offer.get[r] * weights[r];
    }
    const double gain = received - paid;
    // A trade that brings the goal nearer may cost up to 1.2 in weighted value; one that leaves
    // the distance unchanged must gain more than 0.9. Receiving one card of weight 1.0 for two
    // such cards is a gain of -1.0, accepted only if fewer cards are missing afterwards. A trade
    // that increases the distance is always declined.
    const bool accept = (after < before && gain > -1.2) || (after == before && gain > 0.9);
    if (!accept) return decline;
    const Action take(seat, action::AcceptOffer{offer.id});
    return accepted(view, take) ? take : decline;
}

Action StrategicBot::chooseDiscard(const GameState& view, std::uint8_t seat) const {
    const Goal goal = chooseGoal(view, seat);
    const Scarcity weights = resourceScarcity(view);
    ResourceCounts hand = view.players[seat].hand;
    ResourceCounts discard;
    // Cards are picked one by one and the hand is updated after each, so the surplus shrinks and
    // the choice can move to another resource.
    for (std::int32_t n = view.players[seat].discardOwed; n > 0; --n) {
        int best = -1;
        double bestScore = kMinusInfinity;
        for (std::size_t r = 0; r < engine::kResourceSlots; ++r) {
            if (hand[r] <= 0) continue;
            // Slots beyond the weight table get a fixed weight, because the discard may come from
            // every resource slot.
            double weight = r < weights.size() ? weights[r] : 1.15;
            // Surplus over the goal counts double, and a scarce resource is kept a little longer.
            // Holding 4 with 1 needed at weight 1.0 scores 5; after one discard the same resource
            // scores 3. On a tie the lower slot wins.
            double score = (hand[r] - goal.cost[r]) * 2.0 - weight;
            if (best < 0 || score > bestScore) {
                best = static_cast<int>(r);
                bestScore = score;
            }
        }
        // The hand ran out before the debt did; the cards found so far are returned.
        if (best < 0) break;
        hand[static_cast<std::size_t>(best)] -= 1;
        discard[static_cast<std::size_t>(best)] += 1;
    }
    return Action(seat, action::Discard{discard});
}

Action StrategicBot::chooseGold(const GameState& view, std::uint8_t seat) const {
    const Goal goal = chooseGoal(view, seat);
    const Scarcity weights = resourceScarcity(view);
    ResourceCounts hand = view.players[seat].hand;
    // The bank is a local copy that goes down with each pick, so the picks together never ask for
    // more than it holds.
    ResourceCounts bank = view.bank;
    ResourceCounts picks;
    for (std::int32_t n = view.players[seat].goldOwed; n > 0; --n) {
        int best = -1;
        double bestScore = kMinusInfinity;
        for (std::size_t r = 0; r < weights.size(); ++r) {
            if (bank[r] <= 0) continue;
            // A resource that the goal still lacks gets 10 points, which outweighs the small
            // terms. With none in hand, one needed and weight 1.0 the score is 11; after that pick
            // it falls to 0.7, and another resource can win.
            double score = (hand[r] < goal.cost[r] ? 10.0 : 0.0) + weights[r] - 0.3 * hand[r];
            if (best < 0 || score > bestScore) {
                best = static_cast<int>(r);
                bestScore = score;
            }
        }
        if (best < 0) break;
        auto r = static_cast<std::size_t>(best);
        hand[r] += 1;
        bank[r] -= 1;
        picks[r] += 1;
    }
    return Action(seat, action::ChooseGold{picks});
}

// Rates a road by the sites it leads towards, not by the edge itself: open sites one step past its
// far end count in full, those two steps past it at 0.6.
Action StrategicBot::setupRoad(const GameState& view, std::uint8_t seat, std::span<const Action> legal) const {
    const engine::Board& board = *view.board;
    const Scarcity scarcity = resourceScarcity(view);
    const ResourceCounts mine = playerPips(view, seat);
    const Action* best = nullptr;
    double bestValue = kMinusInfinity;
    for (const Action& candidate : legal) {
        std::uint16_t edge;
        if (const auto* road = candidate.as<action::BuildRoad>())
            edge = road->edge;
        else if (const auto* ship = candidate.as<action::BuildShip>())
            edge = ship->edge;
        else
            continue;
        double value = 0;
        if (edge < board.edgeCount()) {
            const auto& record = board.edges[edge];
            // One end of the edge is the settlement just placed; the other is the far end from
            // which the search starts.
            std::uint16_t far = record.a != view.setupVertex ? record.a : record.b;
            const auto& farRecord = board.vertices[far];
            for (std::uint8_t i = 0; i < farRecord.degree; ++i) {
                std::uint16_t u = farRecord.neighbours[i];
                // Stepping back to the settlement would rate the sites around it instead of those
                // that the road opens up.
                if (u == view.setupVertex || u >= board.vertexCount()) continue;
                if (isOpenSite(view, u)) value = std::max(value, siteValueWith(view, seat, u, scarcity, mine));
                const auto& uRecord = board.vertices[u];
                for (std::uint8_t j = 0; j < uRecord.degree; ++j) {
                    std::uint16_t x = uRecord.neighbours[j];
                    if (x == far || !isOpenSite(view, x)) continue;
                    // A site worth 10 at two steps counts 6 here and loses to one worth 7 at a
                    // single step.
                    value = std::max(value, 0.6 * siteValueWith(view, seat, x, scarcity, mine));
                }
            }
        }
        // A road without any open site has the value 0, which still beats the start value, so a
        // listed road or ship is always found. Equal values keep the earlier one.
        if (value > bestValue) {
            bestValue = value;
            best = &candidate;
        }
    }
    if (best) return *best;
    return firstOrEnd(legal, seat);
}

// Returns a pointer into legal, or null when the list has no road or ship or, without force, when
// the best gain is below 0.05. With force even a negative gain is accepted.
const Action* roadChoice(const GameState& view, std::uint8_t seat, std::span<const Action> legal, bool force) {
    const Action* best = nullptr;
    double bestGain = kMinusInfinity;
    bool anyRoad = false;
    for (const Action& candidate : legal) anyRoad = anyRoad || candidate.is<action::BuildRoad>() || candidate.is<action::BuildShip>();
    if (!anyRoad) return nullptr;

    const double base = expansionValue(view, seat);
    // The bonus for a longer road needs a new length above this limit, which is at least 3. Going
    // from 2 to 3 earns nothing, from 3 to 4 or from 5 to 6 it does.
    const std::int32_t limit = std::max(view.longestRoad(seat), 3);
    // tryEachRoad gets a copy to work on, since the view is const and is still needed unchanged.
    GameState copy = view;
    tryEachRoad(copy, seat, legal, [&](const Action& candidate, const GameState& placed) {
        double gain = expansionValue(placed, seat) - base;
        if (placed.longestRoad(seat) > limit) gain += 0.6;
        if (gain > bestGain) {
            bestGain = gain;
            best = &candidate;
        }
    });
    if (!force && bestGain < 0.05) return nullptr;
    return best;
}

// The seat's own offers are settled before anything else is planned: confirm a partner, or
// withdraw once nobody is left to answer. While answers are outstanding the turn goes on as usual.
Action StrategicBot::mainTurn(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    for (const engine::TradeOffer& offer : view.offers) {
        if (offer.author != seat) continue;
        const Action* confirm = nullptr;
        // Among the partners who accepted, the one with the fewest visible points is taken, so
        // that the trade helps the weakest. The start value only has to lie above any real score.
        std::int32_t fewest = 1000;
        for (const Action& candidate : legal) {
            const auto* trade = candidate.as<action::ConfirmTrade>();
            if (!trade || trade->offerId != offer.id) continue;
            std::int32_t points = view.publicVictoryPoints(trade->partner);
            if (points < fewest) {
                fewest = points;
                confirm = &candidate;
            }
        }
        if (confirm) return *confirm;
        // Clearing the seats that have answered leaves the ones still to answer. Targets 12 with
        // 12 declined gives 0, and the offer is withdrawn.
        if ((offer.targets & ~(offer.accepted | offer.declined)) == 0)
            return Action(seat, action::WithdrawOffer{offer.id});
    }
    return level == 2 ? hardTurn(view, seat, legal) : mediumTurn(view, seat, legal);
}

Action StrategicBot::preRoll(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    if (legal.empty()) return endTurn(seat);
    const Action* roll = firstOf<action::RollDice>(legal);
    const Action* knight = firstOf<action::PlayKnight>(legal);
    // A real choice exists only when both actions are listed; otherwise the roll or the first
    // legal action is returned.
    if (!knight) return roll ? *roll : legal.front();
    if (!roll) return legal.front();

    if (level == 2) {
        // Two statements fix the order of the draws; inside one expression it would be
        // unspecified. Both plans get the same seed, so they are compared under the same random
        // numbers.
        std::uint64_t low = rng.next();
        std::uint64_t high = rng.next();
        std::uint64_t seed = low | (high << 32);
        double rollScore = plan(view, seat, *roll, seed);
        double knightScore = plan(view, seat, *knight, seed);
        // Comparisons with NaN are false. Without this line an unusable roll score would still
        // beat any knight; an unusable knight score loses without help.
        if (std::isnan(rollScore)) rollScore = kMinusInfinity;
        return knightScore > rollScore ? *knight : *roll;
    }

    const engine::PlayerState& player = view.players[seat];
    // The knight about to be played is included: two already played make an army of 3.
    const std::int32_t army = player.playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)] + 1;
    const std::uint8_t holder = view.largestArmyHolder;
    // The award changes hands only for a strictly larger army, so against a holder with 3 the
    // knight must be this seat's fourth.
    const bool takesArmy =
        army >= 3 && holder != seat &&
        (holder == kNoSeat ||
         (view.isSeat(holder) &&
          view.players[holder].playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)] < army));
    // The robber counts as a nuisance only on a hex where this seat has a building and whose
    // number has more than 2 pips.
    bool robbed = false;
    if (view.robberHex < view.board->hexCount())
        robbed = seatOnHex(view, seat, view.robberHex) && pipCount(view.board->hexes[view.robberHex].number) > 2;
    return takesArmy || robbed ? *knight : *roll;
}

std::optional<Action> StrategicBot::tryProposeTrade(const GameState& view, std::uint8_t seat) {
    // At most one proposal is made per turn; chooseAction sets the counter back when the turn
    // number changes.
    if (proposalsThisTurn > 0) return std::nullopt;
    return proposeTrade(view, seat);
}

}  // namespace pelmora::ai
