// What the board offers to the mouse this frame: the prompt kind, the kind of element that can be picked,
// the indices that may be picked, the pending first pick of a two-pick move and the progress card; and
// which legal actions a click on one of those indices selects.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "client/render/board_prompt_kind.hpp"
#include "engine/action.hpp"
#include "engine/state.hpp"

namespace pelmora::client {

struct BoardPrompt {
    std::uint8_t kind = render::kPromptNone;  // a render::PromptKind
    std::uint8_t targetKind = 0;  // 0 none, 1 hex, 2 vertex, 3 edge
    std::vector<std::uint16_t> targets;  // each once, in the order the actions first name them
    std::int16_t pending = -1;    // first pick of a two-pick move
    std::uint8_t card = 0;        // ProgressCard of the card prompts

    // A click only stores the picked index as the pending pick (the first step of a two-pick move).
    bool storesPick() const;
};

// The game screen's tools (its boardTool member); 0 is no tool.
enum BoardTool : std::uint8_t {
    kToolNone = 0, kToolRoad = 1, kToolSettlement = 2, kToolCity = 3, kToolShip = 4, kToolMoveShip = 5,
    kToolKnight = 6, kToolMoveKnight = 7, kToolWall = 8, kToolMetropolis = 9, kToolProgressCard = 10,
};

// The screen keeps its pending pick as a board index (0xFFFF none); the prompt carries it signed (-1
// none). These two are the only conversions between the forms; an index that does not fit is none.
std::int16_t promptPending(std::uint16_t pendingPick);
std::uint16_t pendingPickOf(std::int16_t pending);

BoardPrompt makeBoardPrompt(const engine::GameState& state, std::uint8_t tool, std::span<const engine::Action> actions,
                            std::int16_t pending);
// The same into a prompt the caller keeps, whose target list keeps its storage from call to call.
void makeBoardPrompt(BoardPrompt& prompt, const engine::GameState& state, std::uint8_t tool,
                     std::span<const engine::Action> actions, std::int16_t pending);

// The actions, in list order, whose target under the prompt equals index; empty when storesPick().
std::vector<engine::Action> actionsForTarget(std::span<const engine::Action> actions, const BoardPrompt& prompt,
                                             std::uint16_t index);

}  // namespace pelmora::client
