// The strategic bot's evaluation functions: pips, scarcity, settlement sites, shortfalls and reachable
// ground. Pure functions over one state; they keep nothing and never change what they read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/state.hpp"

namespace pelmora::ai {

using Scarcity = std::array<double, engine::kBasicResources>;

// The dice outcomes (of 36) that roll a token: 6 - |7 - n| on 2..12 except 7; 0 otherwise.
int pipCount(std::int32_t number);

// The basic resource a terrain produces (0..4), or -1 for Desert, Sea and Gold.
int terrainResource(engine::Terrain terrain);

// Pips per basic resource of the hexes around a vertex, on the current numbers.
engine::ResourceCounts vertexPips(const engine::GameState& state, std::uint16_t vertex, bool skipRobber);

// Pips of all the seat's settlements and cities (a city twice), the robber's hex skipped.
engine::ResourceCounts playerPips(const engine::GameState& state, std::uint8_t seat);

// A settlement may stand on the vertex by the distance rule (land, empty, no built neighbour).
bool isOpenSite(const engine::GameState& state, std::uint16_t vertex);

// One weight in 0.75..1.5 per basic resource, from the board numbers: scarce resources weigh more.
Scarcity resourceScarcity(const engine::GameState& state);

// The scarcity of a basic resource; 1.15 for a commodity.
double resourceWeight(const engine::GameState& state, std::uint8_t resource);

// A settlement on the vertex would earn the new-island bonus.
bool givesIslandBonus(const engine::GameState& state, std::uint8_t seat, std::uint16_t vertex);

// Worth of the vertex as the seat's next settlement.
double siteValue(const engine::GameState& state, std::uint8_t seat, std::uint16_t vertex);
// The same with resourceScarcity and playerPips of the seat given, for scans over every vertex.
double siteValueWith(const engine::GameState& state, std::uint8_t seat, std::uint16_t vertex,
                     const Scarcity& scarcity, const engine::ResourceCounts& mine);

// Cards still missing for a cost once the hand's surpluses are traded at the bank.
int cardsShort(const engine::GameState& state, std::uint8_t seat, const engine::ResourceCounts& hand,
               const engine::ResourceCounts& cost);

// Roads or ships still to build to reach each vertex (-1 out of reach, or beyond maxRoads).
std::vector<std::int32_t> roadDistances(const engine::GameState& state, std::uint8_t seat, int maxRoads);

// Worth of the best open site within reach, discounted by the roads still to build; never negative.
double expansionValue(const engine::GameState& state, std::uint8_t seat);

}  // namespace pelmora::ai
