// The strategic bot's robber and pirate: every legal move scored by the production it denies, weighted
// by how close the victims are to winning, and by the card it steals.
#include <algorithm>
#include <vector>

#include "ai/eval.hpp"
#include "ai/strategic_bot.hpp"

namespace pelmora::ai {

using engine::Action;
using engine::GameState;
using engine::kNoSeat;
namespace action = engine::action;

// Rates each robber or pirate move and picks one. robberScore adds the production denied to
// rivals, subtracts the seat's own loss and adds the worth of the stolen card; placeRobber sorts
// by that score and hands the best few to planBest. On a hex with 5 pips, a rival city at 4 public
// points counts (1 + 1) x 5 x 2 = 20 and an own settlement costs 15.
double robberScore(const GameState& view, std::uint8_t seat, const action::MoveRobber& move) {
    const engine::Board& board = *view.board;
    double score = 0;
    if (move.hex < board.hexCount()) {
        const int pips = pipCount(board.hexes[move.hex].number);
        for (std::uint16_t corner : board.hexVertices[move.hex]) {
            if (corner >= view.vertexOwner.size() || view.vertexOwner[corner] == kNoSeat) continue;
            const std::uint8_t owner = view.vertexOwner[corner];
            const int mult = view.vertexBuilding[corner] == 2 ? 2 : 1;
            if (owner == seat)
                score -= 3.0 * pips * mult;
            else
                score += (0.25 * view.publicVictoryPoints(owner) + 1) * pips * mult;
        }
    }
    if (move.victim != kNoSeat && view.isSeat(move.victim)) {
        const auto& victim = view.players[move.victim];
        const double cards = static_cast<double>(victim.hand.total() + victim.hiddenHand);
        const bool sea = move.hex < board.hexCount() && board.hexes[move.hex].terrain == engine::Terrain::Sea;
        // A victim with 4 points and 6 cards adds 1.6 + 2 + 0.9 = 4.5, or 3.15 by the pirate.
        score += (0.4 * view.publicVictoryPoints(move.victim) + 2 + 0.15 * cards) * (sea ? 0.7 : 1.0);
    }
    return score;
}

Action StrategicBot::placeRobber(const GameState& view, std::uint8_t seat, std::span<const Action> legal) {
    std::vector<std::pair<double, const Action*>> scored;
    for (const Action& candidate : legal)
        if (const auto* move = candidate.as<action::MoveRobber>())
            scored.emplace_back(robberScore(view, seat, *move), &candidate);
    if (scored.empty()) return legal.empty() ? Action(seat, action::EndTurn{}) : legal.front();
    // The stable sort keeps legal-list order among equal scores, so the choice is repeatable.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<const Action*> candidates;
    // Level 2 plans over up to four moves; other levels pass just the top one.
    const std::size_t count = level == 2 ? std::min<std::size_t>(scored.size(), 4) : 1;
    for (std::size_t i = 0; i < count; ++i) candidates.push_back(scored[i].second);
    const Action* chosen = planBest(view, seat, candidates);
    // planBest may return null, and the best score then decides.
    return chosen ? *chosen : *scored.front().second;
}

}  // namespace pelmora::ai
