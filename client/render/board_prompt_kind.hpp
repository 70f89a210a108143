// The kinds of board prompt: how the board may be picked this frame. The game screen's board prompt makes
// them and the board renderer draws their targets, so both read the one list here.
#pragma once

#include <cstdint>

namespace pelmora::client::render {

enum PromptKind : std::uint8_t {
    kPromptNone = 0,
    kPromptSettlement = 1,          // a settlement's corner (set-up or the settlement tool)
    kPromptCity = 2,                // a settlement to raise to a city
    kPromptRoad = 3,                // a road's edge (set-up, free roads, the road tool)
    kPromptRobber = 4,              // the robber's hex
    kPromptShip = 5,                // a ship's edge
    kPromptRoadOrShip = 6,          // a road's or a ship's edge (set-up and free roads on a board with sea)
    kPromptShipToMove = 7,          // a ship to move
    kPromptShipDestination = 8,     // where the chosen ship goes
    kPromptKnight = 9,              // a corner of the knight tool's moves
    kPromptKnightDestination = 10,  // where the chosen knight goes
    kPromptWall = 11,               // a city to wall
    kPromptVertexChoice = 12,       // a corner the phase asks for (a lost city, a knight to remove or place)
    kPromptMetropolis = 13,         // the city that takes a metropolis
    kPromptCardHex = 14,            // a progress card's hex
    kPromptCardVertex = 15,         // a progress card's corner
    kPromptCardEdge = 16,           // a progress card's edge
};

}  // namespace pelmora::client::render
