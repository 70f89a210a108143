// The strategic bot's goals (what a seat saves for next) and the position score that the planner
// compares. Pure functions of one state.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/state.hpp"

namespace pelmora::ai {

enum class GoalKind : std::uint8_t {
    City = 0,
    Settlement = 1,
    DevelopmentCard = 2,
    Expand = 3,
    CityImprovement = 4,
    Knight = 5,
};

struct Goal {
    GoalKind kind = GoalKind::DevelopmentCard;
    engine::ResourceCounts cost;
    std::uint16_t vertex = engine::kNoIndex;
    engine::Track track = engine::Track::Trade;
    double value = 0;
};

// The seat's goals: city, settlement, expansion, the keldar improvements and knights, a card.
std::vector<Goal> listGoals(const engine::GameState& state, std::uint8_t seat);

// The goal with the best value for the cards still missing; a free DevelopmentCard goal of value 0
// when none is listed.
Goal chooseGoal(const engine::GameState& state, std::uint8_t seat);

// One number for the seat's position, higher is better; +-100000 at the end of the game.
double positionScore(const engine::GameState& state, std::uint8_t seat);

}  // namespace pelmora::ai
