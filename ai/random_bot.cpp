// RandomBot: fixed percentage preferences over the legal list, random amounts for what the list leaves
// to the player (discards, gold picks, one-card trade proposals and counter-offers).
#include "ai/random_bot.hpp"

#include <type_traits>
#include <variant>

#include "engine/card_draw.hpp"

namespace pelmora::ai {

using namespace pelmora::engine;

namespace {

// Chooses an action by walking a fixed order of percentage gates and uniform picks, all fed by the
// bot's one generator. chooseAction first counts the listed actions by kind, which pick relies on,
// then settles owed gold and discards, and otherwise hands over to mainStep or answerStep. An
// empty result from those falls back to a uniform pick from the whole list. The order of the tests
// is also the order of the draws, so moving one changes every later choice for the same seed.
ResourceCounts oneCard(Resource resource) {
    ResourceCounts counts;
    counts[resource] = 1;
    return counts;
}

}  // namespace

std::optional<Resource> RandomBot::weightedCard(const ResourceCounts& counts) {
    return engine::drawWeightedCard(rng, counts);
}

// The index of an alternative in the action payload.
template <class Alternative, class Payload>
struct PayloadIndex;
template <class Alternative, class... Alternatives>
struct PayloadIndex<Alternative, std::variant<Alternatives...>> {
    // The fold stops at the first match: in a variant of A, B, C, looking for B counts A and then
    // stops, giving 1. A type that is absent would give the variant's size, one past the last
    // index of listed_.
    static constexpr std::size_t value = [] {
        std::size_t index = 0;
        (void)((std::is_same_v<Alternative, Alternatives> ? false : (++index, true)) && ...);
        return index;
    }();
};

// A uniform pick among the listed actions of the given alternatives; no draw when there is none.
template <class... Alternatives>
std::optional<Action> RandomBot::pick(std::span<const Action> legal) {
    // Relies on listed_ having been filled from this same list; a stale count could make the draw
    // point past the last match.
    const std::uint32_t count = (listed_[PayloadIndex<Alternatives, ActionPayload>::value] + ...);
    if (count == 0) return std::nullopt;
    std::uint32_t chosen = rng.below(count);
    for (const auto& action : legal) {
        if (!(action.is<Alternatives>() || ...)) continue;
        // Counts down over matching actions only: with chosen at 1 the first match is passed over
        // and the second returned.
        if (chosen-- == 0) return action;
    }
    return std::nullopt;
}

Action RandomBot::chooseAction(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    auto turn = static_cast<std::int32_t>(view.turn);
    // lastTurn starts at -1, so the first call resets the counters as well.
    if (turn != lastTurn) {
        lastTurn = turn;
        bankTrades = 0;
        proposals = 0;
    }

    listed_.fill(0);
    for (const auto& action : legal) ++listed_[action.index()];

    // Owed gold and discards are composed from the view alone, so they work even with an empty
    // legal list.
    if (view.mustChooseGold(seat)) {
        ResourceCounts counts;
        for (std::size_t slot = 0; slot < kBasicResources; ++slot) counts[slot] = view.bank[slot];
        action::ChooseGold choose;
        for (std::int32_t i = 0; i < view.players[seat].goldOwed; ++i) {
            auto resource = weightedCard(counts);
            if (!resource) break;
            // Taking each pick out of the weights keeps the total within what the bank holds. When
            // the bank runs dry the loop ends with fewer picks than owed.
            counts[*resource] -= 1;
            choose.picks[*resource] += 1;
        }
        return Action(seat, choose);
    }
    if (view.mustDiscard(seat)) {
        ResourceCounts counts = view.players[seat].hand;
        action::Discard discard;
        for (std::int32_t i = 0; i < view.players[seat].discardOwed; ++i) {
            auto resource = weightedCard(counts);
            if (!resource) break;
            // Draws without replacement, so no kind is discarded more often than it is held.
            counts[*resource] -= 1;
            discard.cards[*resource] += 1;
        }
        return Action(seat, discard);
    }

    std::optional<Action> chosen;
    if (seat == view.currentPlayer) {
        if (view.phase == Phase::PreRoll) {
            // The gate is drawn even when no knight is listed; only the pick after it is free of
            // cost then.
            if (gate(30)) chosen = pick<action::PlayKnight>(legal);
            if (!chosen) chosen = pick<action::RollDice>(legal);
        } else if (view.phase == Phase::Main) {
            chosen = mainStep(view, seat, legal);
        }
    } else {
        chosen = answerStep(view, seat, legal);
    }
    if (chosen) return *chosen;
    // Also serves phases with no branch above, where chosen is still empty.
    if (!legal.empty()) return legal[rng.below(static_cast<std::uint32_t>(legal.size()))];
    return Action(seat, action::EndTurn{});
}

std::optional<Action> RandomBot::mainStep(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    if (auto a = pick<action::ConfirmTrade>(legal)) return a;
    if (gate(50))
        if (auto a = pick<action::AcceptOffer>(legal)) return a;
    if (auto a = pick<action::BuildCity>(legal)) return a;
    if (auto a = pick<action::BuildSettlement>(legal)) return a;
    if (gate(60))
        if (auto a = pick<action::BuyDevelopmentCard>(legal)) return a;
    // The kinds share one pool, so the chance follows the number of listed actions: 1 knight play
    // beside 15 year-of-plenty choices is picked once in 16.
    if (gate(25))
        if (auto a = pick<action::PlayKnight, action::PlayRoadBuilding, action::PlayYearOfPlenty,
                          action::PlayMonopoly>(legal))
            return a;
    if (gate(50))
        if (auto a = pick<action::BuildRoad, action::BuildShip, action::RepairRoad>(legal)) return a;
    const auto& hand = view.players[seat].hand;
    if (bankTrades < 2 && hand.total() > 5) {
        if (auto a = pick<action::BankTrade>(legal)) {
            ++bankTrades;
            return a;
        }
    }
    // The counter is tested first, so no gate is drawn once the turn's attempt is spent. An
    // attempt counts even if it yields no proposal.
    if (proposals < 1 && gate(30)) {
        ++proposals;
        if (hand.total() > 0) {
            auto give = weightedCard(hand);
            auto want = static_cast<Resource>(rng.below(kBasicResources));
            if (give && *give != want) {
                // One bit per seat: four players give 0b1111, and clearing seat 0 leaves 0b1110.
                std::uint32_t everyone = (1u << view.players.size()) - 1;
                Action propose(seat, action::ProposeTrade{oneCard(*give), oneCard(want), everyone & ~(1u << seat)});
                if (!view.check(propose)) return propose;
            }
        }
    }
    // Unlike the other gates, this one is drawn only when a ship move is listed.
    const bool canMoveShip = listed_[PayloadIndex<action::MoveShip, ActionPayload>::value] > 0;
    if (canMoveShip && gate(10))
        if (auto a = pick<action::MoveShip>(legal)) return a;
    if (view.config.keldar) {
        if (auto a = pick<action::ChooseProgressCard>(legal)) return a;
        if (gate(60))
            if (auto a = pick<action::BuildKnight, action::ActivateKnight, action::PromoteKnight,
                              action::BuildCityWall, action::ImproveCity>(legal))
                return a;
        if (gate(30))
            if (auto a = pick<action::MoveKnight, action::ChaseRobber, action::PlayProgressCard>(legal)) return a;
    }
    return pick<action::EndTurn>(legal);
}

std::optional<Action> RandomBot::answerStep(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    const auto& hand = view.players[seat].hand;
    for (const auto& offer : view.offers) {
        if (!(offer.targets & (1u << seat))) continue;
        // The gate comes before the hand test, so a seat without cards still spends one draw per
        // offer aimed at it.
        if (!gate(10) || hand.total() <= 0) continue;
        auto give = weightedCard(hand);
        auto want = static_cast<Resource>(rng.below(kBasicResources));
        // Giving and wanting the same kind makes no counter-offer; the draws are spent and the
        // next offer is tried.
        if (!give || *give == want) continue;
        Action counter(seat, action::CounterOffer{offer.id, oneCard(*give), oneCard(want)});
        if (!view.check(counter)) return counter;
    }
    if (gate(40))
        if (auto a = pick<action::AcceptOffer>(legal)) return a;
    return pick<action::DeclineOffer>(legal);
}

}  // namespace pelmora::ai
