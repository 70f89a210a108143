// The prompt table: which phase or tool makes which prompt kind, and which argument of which action is
// a target of that kind. One function gives an action's target so that the prompt's targets and the
// actions of a click cannot disagree.
#include "client/game/board_prompt.hpp"

#include <algorithm>

#include "hex_geometry.hpp"

namespace pelmora::client {

namespace {

namespace act = engine::action;
using engine::ProgressCard;
// Decides what the board asks the player to point at, and which actions a click on a target stands
// for. makeBoardPrompt picks the prompt kind from the phase, or from the tool in the main and
// special building phases, then collects the distinct targets of the given actions.
// actionsForTarget later runs the same targetOf over the actions with the stored kind and pending
// pick. Choices in two steps keep their first pick in pending, where -1 means none. This constant
// marks the absence of a target throughout.
constexpr std::uint16_t kNone = engine::kNoIndex;

// Says whether the mouse should pick a hex, a vertex or an edge. A new prompt kind has to be added
// here as well, or it falls to kPickNone.
std::uint8_t targetKindOf(std::uint8_t kind) {
    switch (kind) {
        case render::kPromptRobber: case render::kPromptCardHex: return geom::kPickHex;
        case render::kPromptSettlement: case render::kPromptCity: case render::kPromptKnight: case render::kPromptKnightDestination: case render::kPromptWall:
        case render::kPromptVertexChoice: case render::kPromptMetropolis: case render::kPromptCardVertex: return geom::kPickVertex;
        case render::kPromptRoad: case render::kPromptShip: case render::kPromptRoadOrShip: case render::kPromptShipToMove: case render::kPromptShipDestination:
        case render::kPromptCardEdge: return geom::kPickEdge;
        default: return geom::kPickNone;
    }
}

// These kinds keep the caller's pending value; for the others makeBoardPrompt resets it to -1, so
// a leftover pick cannot affect them.
bool carriesPending(std::uint8_t kind) {
    return kind == render::kPromptShipToMove || kind == render::kPromptShipDestination || kind == render::kPromptKnightDestination ||
           kind == render::kPromptCardHex || kind == render::kPromptCardVertex || kind == render::kPromptCardEdge;
}

// The action's target under the prompt kind, kNone when the action gives none.
std::uint16_t targetOf(const engine::Action& action, std::uint8_t kind, std::int16_t pending) {
    // With no pending pick this is kNone, so the destination cases below match just an action
    // whose own origin is kNone.
    const std::uint16_t first = pendingPickOf(pending);
    switch (kind) {
        case render::kPromptSettlement:
            if (auto* a = action.as<act::BuildSettlement>()) return a->vertex;
            return kNone;
        case render::kPromptCity:
            if (auto* a = action.as<act::BuildCity>()) return a->vertex;
            return kNone;
        case render::kPromptRoad:
            // Building and repairing share the prompt, so one edge can stand for either kind of
            // action.
            if (auto* a = action.as<act::BuildRoad>()) return a->edge;
            if (auto* a = action.as<act::RepairRoad>()) return a->edge;
            return kNone;
        case render::kPromptRobber:
            if (auto* a = action.as<act::MoveRobber>()) return a->hex;
            return kNone;
        case render::kPromptShip:
            if (auto* a = action.as<act::BuildShip>()) return a->edge;
            return kNone;
        case render::kPromptRoadOrShip:
            if (auto* a = action.as<act::BuildRoad>()) return a->edge;
            if (auto* a = action.as<act::BuildShip>()) return a->edge;
            return kNone;
        case render::kPromptShipToMove:
            if (auto* a = action.as<act::MoveShip>()) return a->from;
            return kNone;
        case render::kPromptShipDestination:
            // Destinations are limited to moves that start at the ship picked first. With moves 4
            // to 9 and 5 to 8 and pending 4, the one target is 9.
            if (auto* a = action.as<act::MoveShip>(); a && a->from == first) return a->to;
            return kNone;
        case render::kPromptKnight:
            if (auto* a = action.as<act::BuildKnight>()) return a->vertex;
            if (auto* a = action.as<act::ActivateKnight>()) return a->vertex;
            if (auto* a = action.as<act::PromoteKnight>()) return a->vertex;
            if (auto* a = action.as<act::ChaseRobber>()) return a->vertex;
            if (auto* a = action.as<act::MoveKnight>()) return a->from;
            return kNone;
        case render::kPromptKnightDestination:
            if (auto* a = action.as<act::MoveKnight>(); a && a->from == first) return a->to;
            return kNone;
        case render::kPromptWall:
            if (auto* a = action.as<act::BuildCityWall>()) return a->vertex;
            return kNone;
        case render::kPromptVertexChoice:
            if (auto* a = action.as<act::ChooseVertex>()) return a->vertex;
            return kNone;
        case render::kPromptMetropolis:
            // An improvement whose metropolisVertex is kNone adds no target.
            if (auto* a = action.as<act::ImproveCity>()) return a->metropolisVertex;
            return kNone;
        case render::kPromptCardHex:
            if (auto* a = action.as<act::PlayProgressCard>()) {
                // The first step offers the first hexes, the second the partners of the chosen
                // one. For the pairs 3-7, 3-9 and 5-7, no pick gives 3 and 5, and pending 3 gives
                // 7 and 9.
                if (pending < 0) return a->hex;
                return a->hex == first ? a->secondHex : kNone;
            }
            return kNone;
        case render::kPromptCardVertex:
            if (auto* a = action.as<act::PlayProgressCard>()) {
                if (pending < 0) return a->vertex;
                if (a->vertex != first) return kNone;
                // A play with one vertex is reached by pointing at the same vertex again. With
                // plays 6 alone and 6-8, pending 6 offers 6 and 8, and the click on 6 takes the
                // single one.
                return a->secondVertex != kNone ? a->secondVertex : a->vertex;
            }
            return kNone;
        case render::kPromptCardEdge:
            if (auto* a = action.as<act::PlayProgressCard>()) return a->edge;
            return kNone;
        default:
            return kNone;
    }
}

// Cards not named here are prompted on a vertex, including a card that has no board target;
// targetOf then finds nothing for it if its vertex fields are kNone.
std::uint8_t progressPromptKind(ProgressCard card) {
    if (card == ProgressCard::Inventor || card == ProgressCard::Bishop || card == ProgressCard::Merchant)
        return render::kPromptCardHex;
    if (card == ProgressCard::Diplomat) return render::kPromptCardEdge;
    return render::kPromptCardVertex;
}

}  // namespace

// The pick is kept signed so that -1 can mean none. 41 stays 41, while 40000 would not fit and
// becomes -1.
std::int16_t promptPending(std::uint16_t pendingPick) {
    return pendingPick <= 0x7FFF ? static_cast<std::int16_t>(pendingPick) : std::int16_t{-1};
}

std::uint16_t pendingPickOf(std::int16_t pending) {
    return pending >= 0 ? static_cast<std::uint16_t>(pending) : kNone;
}

// True when a click is the first half of a choice and must be remembered instead of played. For
// the two cards this holds until a pick is pending; the click after that selects an action.
bool BoardPrompt::storesPick() const {
    if (kind == render::kPromptShipToMove) return true;
    if (pending != -1) return false;
    return (kind == render::kPromptCardHex && card == static_cast<std::uint8_t>(ProgressCard::Inventor)) ||
           (kind == render::kPromptCardVertex && card == static_cast<std::uint8_t>(ProgressCard::Smith));
}

BoardPrompt makeBoardPrompt(const engine::GameState& state, std::uint8_t tool, std::span<const engine::Action> actions,
                            std::int16_t pending) {
    BoardPrompt prompt;
    makeBoardPrompt(prompt, state, tool, actions, pending);
    return prompt;
}

// Refills a prompt that may have been used before. Every field is set again on each call, and
// clearing the vector lets its storage be reused.
void makeBoardPrompt(BoardPrompt& prompt, const engine::GameState& state, std::uint8_t tool,
                     std::span<const engine::Action> actions, std::int16_t pending) {
    using engine::Phase;
    prompt.kind = render::kPromptNone;
    prompt.card = 0;
    prompt.targets.clear();
    const bool sea = state.config.usesSeaRules();
    switch (state.phase) {
        case Phase::SetupSettlement: prompt.kind = render::kPromptSettlement; break;
        case Phase::SetupRoad:
        // The setup road and the free roads share a kind; sea rules widen it so that ships are
        // offered next to roads.
        case Phase::RoadBuilding: prompt.kind = sea ? render::kPromptRoadOrShip : render::kPromptRoad; break;
        case Phase::Robber: prompt.kind = render::kPromptRobber; break;
        case Phase::LoseCity:
        case Phase::RemoveKnight:
        case Phase::PlaceKnight: prompt.kind = render::kPromptVertexChoice; break;
        case Phase::Main:
        case Phase::SpecialBuild:
            switch (tool) {
                case kToolRoad: prompt.kind = render::kPromptRoad; break;
                case kToolSettlement: prompt.kind = render::kPromptSettlement; break;
                case kToolCity: prompt.kind = render::kPromptCity; break;
                case kToolShip: prompt.kind = render::kPromptShip; break;
                // The pending pick is what moves this tool from its first step to its second.
                case kToolMoveShip: prompt.kind = pending >= 0 ? render::kPromptShipDestination : render::kPromptShipToMove; break;
                case kToolKnight: prompt.kind = render::kPromptKnight; break;
                case kToolMoveKnight: prompt.kind = render::kPromptKnightDestination; break;
                case kToolWall: prompt.kind = render::kPromptWall; break;
                case kToolMetropolis: prompt.kind = render::kPromptMetropolis; break;
                case kToolProgressCard: {
                    ProgressCard card = ProgressCard::Alchemist;
                    // The first card play found decides the card, so the list should hold the
                    // plays of one card: plays of another would be read under the same kind. With
                    // no play at all, the default leads to a vertex prompt without targets.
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
    // Must come after the kind is settled and before targets are collected, because targetOf reads
    // the stored value. actionsForTarget reads it again later and so sees the same pick.
    prompt.pending = carriesPending(prompt.kind) ? pending : std::int16_t{-1};
    if (prompt.kind == render::kPromptNone) return;
    for (const engine::Action& action : actions) {
        const std::uint16_t target = targetOf(action, prompt.kind, prompt.pending);
        if (target == kNone) continue;
        // Several actions can share a target, which is listed once, in order of first appearance.
        // The search is linear over the targets found so far.
        if (std::find(prompt.targets.begin(), prompt.targets.end(), target) == prompt.targets.end())
            prompt.targets.push_back(target);
    }
}

std::vector<engine::Action> actionsForTarget(std::span<const engine::Action> actions, const BoardPrompt& prompt,
                                             std::uint16_t index) {
    std::vector<engine::Action> chosen;
    // The kNone test is needed because targetOf returns kNone for actions that do not fit the
    // prompt, and they would otherwise match. An empty result for a stored pick means that the
    // click completes no action yet.
    if (prompt.storesPick() || index == kNone) return chosen;
    // More than one action can come back, for example a road and a ship on the same edge, and the
    // caller has to choose between them.
    for (const engine::Action& action : actions)
        if (targetOf(action, prompt.kind, prompt.pending) == index) chosen.push_back(action);
    return chosen;
}

}  // namespace pelmora::client
