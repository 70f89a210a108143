// The prompt table: which phase or tool makes which prompt kind, and which argument of which action is
// a target of that kind. One function gives an action's target so that the prompt's targets and the
// actions of a click cannot disagree.
#include "client/game/board_prompt.hpp"

#include <algorithm>

namespace pelmora::client {

namespace {

namespace act = engine::action;
using engine::ProgressCard;
constexpr std::uint16_t kNone = engine::kNoIndex;

std::uint8_t targetKindOf(std::uint8_t kind) {
    switch (kind) {
        case 4: case 14: return 1;                          // hex
        case 1: case 2: case 9: case 10: case 11: case 12: case 13: case 15: return 2;  // vertex
        case 3: case 5: case 6: case 7: case 8: case 16: return 3;  // edge
        default: return 0;
    }
}

bool carriesPending(std::uint8_t kind) {
    return kind == 7 || kind == 8 || kind == 10 || kind == 14 || kind == 15 || kind == 16;
}

// The action's target under the prompt kind, kNone when the action gives none.
std::uint16_t targetOf(const engine::Action& action, std::uint8_t kind, std::int16_t pending) {
    const std::uint16_t first = pendingPickOf(pending);
    switch (kind) {
        case 1:
            if (auto* a = action.as<act::BuildSettlement>()) return a->vertex;
            return kNone;
        case 2:
            if (auto* a = action.as<act::BuildCity>()) return a->vertex;
            return kNone;
        case 3:
            if (auto* a = action.as<act::BuildRoad>()) return a->edge;
            if (auto* a = action.as<act::RepairRoad>()) return a->edge;
            return kNone;
        case 4:
            if (auto* a = action.as<act::MoveRobber>()) return a->hex;
            return kNone;
        case 5:
            if (auto* a = action.as<act::BuildShip>()) return a->edge;
            return kNone;
        case 6:
            if (auto* a = action.as<act::BuildRoad>()) return a->edge;
            if (auto* a = action.as<act::BuildShip>()) return a->edge;
            return kNone;
        case 7:
            if (auto* a = action.as<act::MoveShip>()) return a->from;
            return kNone;
        case 8:
            if (auto* a = action.as<act::MoveShip>(); a && a->from == first) return a->to;
            return kNone;
        case 9:
            if (auto* a = action.as<act::BuildKnight>()) return a->vertex;
            if (auto* a = action.as<act::ActivateKnight>()) return a->vertex;
            if (auto* a = action.as<act::PromoteKnight>()) return a->vertex;
            if (auto* a = action.as<act::ChaseRobber>()) return a->vertex;
            if (auto* a = action.as<act::MoveKnight>()) return a->from;
            return kNone;
        case 10:
            if (auto* a = action.as<act::MoveKnight>(); a && a->from == first) return a->to;
            return kNone;
        case 11:
            if (auto* a = action.as<act::BuildCityWall>()) return a->vertex;
            return kNone;
        case 12:
            if (auto* a = action.as<act::ChooseVertex>()) return a->vertex;
            return kNone;
        case 13:
            if (auto* a = action.as<act::ImproveCity>()) return a->metropolisVertex;
            return kNone;
        case 14:
            if (auto* a = action.as<act::PlayProgressCard>()) {
                if (pending < 0) return a->hex;
                return a->hex == first ? a->secondHex : kNone;
            }
            return kNone;
        case 15:
            if (auto* a = action.as<act::PlayProgressCard>()) {
                if (pending < 0) return a->vertex;
                if (a->vertex != first) return kNone;
                return a->secondVertex != kNone ? a->secondVertex : a->vertex;
            }
            return kNone;
        case 16:
            if (auto* a = action.as<act::PlayProgressCard>()) return a->edge;
            return kNone;
        default:
            return kNone;
    }
}

std::uint8_t progressPromptKind(ProgressCard card) {
    if (card == ProgressCard::Inventor || card == ProgressCard::Bishop || card == ProgressCard::Merchant) return 14;
    if (card == ProgressCard::Diplomat) return 16;
    return 15;
}

}  // namespace

std::int16_t promptPending(std::uint16_t pendingPick) {
    return pendingPick <= 0x7FFF ? static_cast<std::int16_t>(pendingPick) : std::int16_t{-1};
}

std::uint16_t pendingPickOf(std::int16_t pending) {
    return pending >= 0 ? static_cast<std::uint16_t>(pending) : kNone;
}

bool BoardPrompt::storesPick() const {
    if (kind == 7) return true;
    if (pending != -1) return false;
    return (kind == 14 && card == static_cast<std::uint8_t>(ProgressCard::Inventor)) ||
           (kind == 15 && card == static_cast<std::uint8_t>(ProgressCard::Smith));
}

BoardPrompt makeBoardPrompt(const engine::GameState& state, std::uint8_t tool, std::span<const engine::Action> actions,
                            std::int16_t pending) {
    using engine::Phase;
    BoardPrompt prompt;
    const bool sea = state.config.usesSeaRules();
    switch (state.phase) {
        case Phase::SetupSettlement: prompt.kind = 1; break;
        case Phase::SetupRoad:
        case Phase::RoadBuilding: prompt.kind = sea ? 6 : 3; break;
        case Phase::Robber: prompt.kind = 4; break;
        case Phase::LoseCity:
        case Phase::RemoveKnight:
        case Phase::PlaceKnight: prompt.kind = 12; break;
        case Phase::Main:
        case Phase::SpecialBuild:
            switch (tool) {
                case kToolRoad: prompt.kind = 3; break;
                case kToolSettlement: prompt.kind = 1; break;
                case kToolCity: prompt.kind = 2; break;
                case kToolShip: prompt.kind = 5; break;
                case kToolMoveShip: prompt.kind = pending >= 0 ? 8 : 7; break;
                case kToolKnight: prompt.kind = 9; break;
                case kToolMoveKnight: prompt.kind = 10; break;
                case kToolWall: prompt.kind = 11; break;
                case kToolMetropolis: prompt.kind = 13; break;
                case kToolProgressCard: {
                    ProgressCard card = ProgressCard::Alchemist;
                    for (const engine::Action& action : actions) {
                        if (auto* play = action.as<engine::action::PlayProgressCard>()) {
                            card = play->card;
                            break;
                        }
                    }
                    prompt.card = static_cast<std::uint8_t>(card);
                    prompt.kind = progressPromptKind(card);
                    break;
                }
                default: break;
            }
            break;
        default: break;
    }
    prompt.targetKind = targetKindOf(prompt.kind);
    prompt.pending = carriesPending(prompt.kind) ? pending : std::int16_t{-1};
    if (prompt.kind == 0) return prompt;
    for (const engine::Action& action : actions) {
        const std::uint16_t target = targetOf(action, prompt.kind, prompt.pending);
        if (target == kNone) continue;
        if (std::find(prompt.targets.begin(), prompt.targets.end(), target) == prompt.targets.end())
            prompt.targets.push_back(target);
    }
    return prompt;
}

std::vector<engine::Action> actionsForTarget(std::span<const engine::Action> actions, const BoardPrompt& prompt,
                                             std::uint16_t index) {
    std::vector<engine::Action> chosen;
    if (prompt.storesPick() || index == kNone) return chosen;
    for (const engine::Action& action : actions)
        if (targetOf(action, prompt.kind, prompt.pending) == index) chosen.push_back(action);
    return chosen;
}

}  // namespace pelmora::client
