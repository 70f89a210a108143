// The strategic bot's set-up settlement: the best site by value, with the hard level's look-ahead over
// the other seats' placements on its first settlement and its taste for Brick and Lumber on the second.
#include <algorithm>
#include <limits>
#include <vector>

#include "ai/eval.hpp"
#include "ai/strategic_bot.hpp"

namespace pelmora::ai {

using engine::Action;
using engine::GameState;
using engine::kNoSeat;
namespace action = engine::action;

namespace {

struct Candidate {
    const Action* action;
    std::uint16_t vertex;
    double value;
};

// Highest value first; equal values keep their order, so ties fall to the earlier legal action and
// the choice does not depend on the standard library's sort.
void sortCandidates(std::vector<Candidate>::iterator first, std::vector<Candidate>::iterator last) {
    std::stable_sort(first, last, [](const Candidate& a, const Candidate& b) { return a.value > b.value; });
}

// The open vertex of best siteValue for the seat, the lowest index among equals; kNoIndex when none.
std::uint16_t bestOpenSite(const GameState& state, std::uint8_t seat, double* value) {
    const Scarcity scarcity = resourceScarcity(state);
    const engine::ResourceCounts mine = playerPips(state, seat);
    std::uint16_t best = engine::kNoIndex;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < state.board->vertexCount(); ++j) {
        auto vertex = static_cast<std::uint16_t>(j);
        if (!isOpenSite(state, vertex)) continue;
        double here = siteValueWith(state, seat, vertex, scarcity, mine);
        if (here > bestValue) {
            bestValue = here;
            best = vertex;
        }
    }
    if (value) *value = bestValue;
    return best;
}

}  // namespace

Action StrategicBot::setupSettlement(const GameState& view, std::uint8_t seat, std::span<const Action> legal) const {
    std::vector<Candidate> candidates;
    for (const Action& candidate : legal)
        if (const auto* settlement = candidate.as<action::BuildSettlement>())
            candidates.push_back({&candidate, settlement->vertex, siteValue(view, seat, settlement->vertex)});
    if (candidates.empty()) return legal.empty() ? Action(seat, action::EndTurn{}) : legal.front();
    sortCandidates(candidates.begin(), candidates.end());
    if (level != 2) return *candidates.front().action;

    std::size_t placed = 0;
    for (std::uint8_t owner : view.vertexOwner)
        if (owner != kNoSeat) ++placed;
    const std::size_t n = view.players.size();

    if (placed >= n) {
        for (Candidate& candidate : candidates) {
            engine::ResourceCounts pips = vertexPips(view, candidate.vertex, false);
            if (pips[engine::Resource::Brick] > 0) candidate.value += 0.8;
            if (pips[engine::Resource::Lumber] > 0) candidate.value += 0.8;
        }
        sortCandidates(candidates.begin(), candidates.end());
        return *candidates.front().action;
    }

    const std::size_t last = 2 * n - 1 - placed;
    const std::size_t examined = std::min<std::size_t>(candidates.size(), 8);
    for (std::size_t c = 0; c < examined; ++c) {
        GameState copy = view;
        copy.vertexOwner[candidates[c].vertex] = seat;
        copy.vertexBuilding[candidates[c].vertex] = 1;
        for (std::size_t i = placed + 1; i < last; ++i) {
            std::size_t k = i < n ? i : 2 * n - 1 - i;
            auto placing = static_cast<std::uint8_t>((view.firstPlayer + k) % n);
            std::uint16_t site = bestOpenSite(copy, placing, nullptr);
            if (site == engine::kNoIndex) break;
            copy.vertexOwner[site] = placing;
            copy.vertexBuilding[site] = 1;
        }
        double best = 0;
        if (bestOpenSite(copy, seat, &best) == engine::kNoIndex) best = 0;
        candidates[c].value += 0.9 * std::max(0.0, best);
    }
    sortCandidates(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(examined));
    return *candidates.front().action;
}

}  // namespace pelmora::ai
