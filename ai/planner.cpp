// The hard level's planner: candidate actions tried on sampled hidden states and played on for a
// short stretch by medium bots, then compared by position score; and the hard main turn that gathers
// the candidates.
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "ai/eval.hpp"
#include "ai/sampler.hpp"
#include "ai/strategic_bot.hpp"
#include "ai/strategic_keldar.hpp"

namespace pelmora::ai {

using engine::Action;
using engine::GameState;
using engine::Resource;
using engine::ResourceCounts;
namespace action = engine::action;

namespace {

// Rates candidate actions by applying each to several sampled full states, playing on with simple
// bots and averaging the position scores. hardTurn gathers the candidates, with the medium level's
// choice first, and hands planBest pointers to them. planBest draws one seed from the bot's
// generator and passes it to plan for every candidate, so all of them are compared on the same
// samples. plan itself is const and works from that seed alone, which makes its result repeatable.
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
// Bounds a rollout whose turn counter stops advancing, since the turn limit alone would then never
// end it.
constexpr int kRolloutActions = 800;
constexpr std::uint32_t kRolloutTurns = 2;

void addCandidate(std::vector<Action>& list, const Action& candidate) {
    if (std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(candidate);
}

// Sorts the caller's vector in place. The sort is stable, so equal scores keep their order: for
// scores 3, 5, 5 the second and third entries are added, in that order.
void addTopTwo(std::vector<Action>& list, std::vector<std::pair<double, const Action*>>& scored) {
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < scored.size() && i < 2; ++i) addCandidate(list, *scored[i].second);
}

}  // namespace

double StrategicBot::plan(const GameState& view, std::uint8_t seat, const Action& candidate,
                          std::uint64_t seed) const {
    const std::int32_t samples = std::max(sampleCount, 1);
    double total = 0;
    for (std::int32_t i = 0; i < samples; ++i) {
        // The sample index selects the generator's stream, so samples differ from each other while
        // sample i is the same for every candidate given this seed.
        engine::Pcg32 sampler(seed, static_cast<std::uint64_t>(i));
        GameState s = sampleHiddenState(view, sampler);
        // One refusal rejects the candidate outright, and whatever earlier samples added to the
        // total is dropped.
        if (!s.apply(candidate)) return kMinusInfinity;

        std::vector<StrategicBot> bots;
        bots.reserve(s.players.size());
        // The step of 8 per sample keeps bot seeds apart for up to eight seats: sample 1, seat 2
        // gets seed * 31 + 10. Unsigned overflow simply wraps.
        for (std::size_t k = 0; k < s.players.size(); ++k)
            bots.emplace_back(1, seed * 31 + 8 * static_cast<std::uint64_t>(i) + k, 1);

        // Counted from the view's turn: a plan made in turn 10 plays out turns 10 and 11 and stops
        // once the counter reads 12.
        const std::uint32_t limit = view.turn + kRolloutTurns;
        for (int step = 0; step < kRolloutActions; ++step) {
            if (s.phase == engine::Phase::GameOver || s.turn >= limit) break;
            const std::uint8_t actor = s.seatToAct();
            if (!s.isSeat(actor)) break;
            const std::vector<Action> legal = s.legalActions(actor);
            const Action choice = bots[actor].chooseAction(s, actor, legal);
            if (s.apply(choice)) continue;
            // If the bot's choice is refused, the first legal action keeps the rollout moving. If
            // that fails too, the position is scored as it stands.
            if (legal.empty() || !s.apply(legal.front())) break;
        }
        total += positionScore(s, seat);
    }
    return total / samples;
}

const Action* StrategicBot::planBest(const GameState& view, std::uint8_t seat,
                                     std::span<const Action* const> candidates) {
    if (candidates.empty()) return nullptr;
    if (candidates.size() == 1) return candidates.front();
    // Two separate statements fix which output becomes the low half; inside one expression the
    // order of the calls would be unspecified. Outputs 1 and 2 give 2 * 2^32 + 1.
    const std::uint64_t low = rng.next();
    const std::uint64_t high = rng.next();
    const std::uint64_t seed = low + (high << 32);
    const Action* best = nullptr;
    double bestScore = kMinusInfinity;
    for (const Action* candidate : candidates) {
        double score = plan(view, seat, *candidate, seed);
        // The strict comparison keeps the earlier candidate on a tie. It also never accepts minus
        // infinity, so best stays null when every candidate is refused.
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best ? best : candidates.front();
}

Action StrategicBot::hardTurn(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    // The medium choice is only a candidate here, so the counters are restored after asking for it
    // and raised at the end for the action really chosen.
    const std::int32_t savedTrades = bankTradesThisTurn;
    const std::int32_t savedProposals = proposalsThisTurn;
    std::vector<Action> list{mediumTurn(view, seat, legal)};
    bankTradesThisTurn = savedTrades;
    proposalsThisTurn = savedProposals;

    const Goal goal = chooseGoal(view, seat);
    const ResourceCounts& hand = view.players[seat].hand;
    std::array<std::int32_t, engine::kBasicResources> need{};
    std::int32_t totalNeed = 0;
    for (std::size_t r = 0; r < need.size(); ++r) {
        // Clamped per resource, so a surplus of one never hides a lack of another: cost 3 ore and
        // 2 grain against 1 ore and 4 grain leaves a need of 2 ore.
        need[r] = std::max(0, goal.cost[r] - hand[r]);
        totalNeed += need[r];
    }
    auto needs = [&](Resource resource) {
        auto r = static_cast<std::size_t>(resource);
        return r < need.size() ? need[r] : 0;
    };

    const Scarcity scarcity = resourceScarcity(view);
    const ResourceCounts mine = playerPips(view, seat);
    std::vector<std::pair<double, const Action*>> settlements;
    std::vector<std::pair<double, const Action*>> cities;
    for (const Action& candidate : legal) {
        if (const auto* settlement = candidate.as<action::BuildSettlement>()) {
            settlements.emplace_back(siteValueWith(view, seat, settlement->vertex, scarcity, mine), &candidate);
        } else if (const auto* city = candidate.as<action::BuildCity>()) {
            ResourceCounts pips = vertexPips(view, city->vertex, true);
            double value = 0;
            for (std::size_t r = 0; r < scarcity.size(); ++r) value += pips[r] * scarcity[r];
            cities.emplace_back(value, &candidate);
        } else if (candidate.is<action::BuyDevelopmentCard>() || candidate.is<action::PlayKnight>() ||
                   candidate.is<action::PlayRoadBuilding>() || candidate.is<action::EndTurn>()) {
            addCandidate(list, candidate);
        } else if (const auto* plenty = candidate.as<action::PlayYearOfPlenty>()) {
            // With one ore missing in total, ore plus any second card passes, but only with ore
            // named first. With more missing, both cards must be needed.
            if (needs(plenty->first) >= 1 && (needs(plenty->second) >= 1 || totalNeed == 1))
                addCandidate(list, candidate);
        } else if (const auto* monopoly = candidate.as<action::PlayMonopoly>()) {
            if (needs(monopoly->resource) >= 1) addCandidate(list, candidate);
        } else if (const auto* trade = candidate.as<action::BankTrade>()) {
            Resource received = Resource::Brick;
            if (trade->get[Resource::Ore] > 0)
                received = Resource::Ore;
            else if (trade->get[Resource::Grain] > 0)
                received = Resource::Grain;
            else if (trade->get[Resource::Wool] > 0)
                received = Resource::Wool;
            else if (trade->get[Resource::Lumber] > 0)
                received = Resource::Lumber;
            // Trades are added while the counter is 0 to 3. The medium choice at the head of the
            // list does not pass through this test.
            if (bankTradesThisTurn <= 3 && needs(received) > 0) addCandidate(list, candidate);
        }
    }
    addTopTwo(list, settlements);
    addTopTwo(list, cities);

    {
        std::vector<std::pair<double, const Action*>> roads;
        bool anyRoad = false;
        for (const Action& candidate : legal)
            anyRoad = anyRoad || candidate.is<action::BuildRoad>() || candidate.is<action::BuildShip>();
        if (anyRoad) {
            const double base = expansionValue(view, seat);
            GameState copy = view;
            tryEachRoad(copy, seat, legal, [&](const Action& candidate, const GameState& placed) {
                const double gain = expansionValue(placed, seat) - base;
                // The pointer is used after tryEachRoad returns, so the candidate passed in has to
                // refer to an element of legal.
                if (gain > 0) roads.emplace_back(gain, &candidate);
            });
        }
        addTopTwo(list, roads);
    }

    if (view.config.keldar)
        for (const Action* candidate : keldarCandidates(view, seat, legal, goal)) addCandidate(list, *candidate);

    // Pointers are taken only once the list is complete, because a later push_back could
    // reallocate it and leave them dangling.
    std::vector<const Action*> pointers;
    pointers.reserve(list.size());
    for (const Action& candidate : list) pointers.push_back(&candidate);
    // The list holds at least the medium choice, so planBest cannot return null here. The action
    // is copied because the list dies with this call.
    const Action chosen = *planBest(view, seat, pointers);
    if (chosen.is<action::BankTrade>()) ++bankTradesThisTurn;
    if (chosen.is<action::ProposeTrade>()) ++proposalsThisTurn;
    return chosen;
}

}  // namespace pelmora::ai
