// The strategic bot's keldar and event-card decisions: the special phases (lost city, defender
// reward, progress discards, given and peeked cards, knights to remove or place, harbour exchanges,
// the Alchemist), the main-turn keldar actions and the worth of progress cards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ai/strategic_goals.hpp"
#include "engine/state.hpp"

namespace pelmora::ai {

// The legal actions that hold alternative A, in legal-list order.
template <class A>
std::vector<const engine::Action*> actionsOf(std::span<const engine::Action> legal) {
    std::vector<const engine::Action*> found;
    for (const engine::Action& candidate : legal)
        if (candidate.is<A>()) found.push_back(&candidate);
    return found;
}

// How much the seat wants to keep a progress card; 1.5 for any number above 24.
double progressKeepValue(std::uint8_t card);

// The decision of a keldar or event-card phase, none when the phase has none for the seat.
std::optional<engine::Action> specialDecision(const engine::GameState& view, std::uint8_t seat,
                                              std::span<const engine::Action> legal);

// The legal ChooseProgressCard of the lowest keep value (first of equals); none without one.
std::optional<engine::Action> progressCardToDiscard(const engine::GameState& view, std::uint8_t seat,
                                                    std::span<const engine::Action> legal);

// The worth of one way of playing a progress card; minus infinity for plays never chosen.
double progressCardValue(const engine::GameState& state, std::uint8_t seat, const engine::action::PlayProgressCard& play,
                         const Goal& goal);

// The medium level's keldar action of the main turn, by fixed rules; none when no rule applies.
std::optional<engine::Action> pickKeldarAction(const engine::GameState& state, std::uint8_t seat,
                                               std::span<const engine::Action> legal, const Goal& goal);

// The hard level's keldar candidates, pointers into legal without repeats.
std::vector<const engine::Action*> keldarCandidates(const engine::GameState& state, std::uint8_t seat,
                                                    std::span<const engine::Action> legal, const Goal& goal);

}  // namespace pelmora::ai
