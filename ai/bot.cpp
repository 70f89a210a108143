// defaultAction: the engine's move for a seat that does not act itself. It lives with the bot interface
// because its last resort is a bot's choice, and the engine does not depend on the bots.
#include "ai/bot.hpp"

namespace pelmora::engine {

Action defaultAction(const GameState& state, std::uint8_t seat, std::span<const Action> legal, ai::Bot& bot) {
    for (const auto& action : legal)
        if (action.is<action::EndTurn>() || action.is<action::RollDice>()) return action;
    if (state.phase == Phase::Main && seat != state.currentPlayer) {
        for (const auto& action : legal)
            if (action.is<action::DeclineOffer>()) return action;
    }
    return bot.chooseAction(state, seat, legal);
}

}  // namespace pelmora::engine
