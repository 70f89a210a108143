// StateInternals: the one way to the private rule steps of GameState from outside its members. Internal to
// the engine: only engine/ sources (free helpers of the rule files) and engine/ tests (which drive single
// rule steps) include this header. Each entry forwards to the member of the same name.
#pragma once

#include <utility>

#include "engine/state.hpp"

namespace pelmora::engine {

struct StateInternals {
#define PELMORA_STATE_INTERNAL(name)                                           \
    template <class... Args>                                                   \
    static decltype(auto) name(GameState& state, Args&&... args) {             \
        return state.name(std::forward<Args>(args)...);                        \
    }                                                                          \
    template <class... Args>                                                   \
    static decltype(auto) name(const GameState& state, Args&&... args) {       \
        return state.name(std::forward<Args>(args)...);                        \
    }

    // Used by the rule files' free helpers.
    PELMORA_STATE_INTERNAL(checkAction)
    PELMORA_STATE_INTERNAL(canBuildWall)
    PELMORA_STATE_INTERNAL(canPlaceRoad)
    PELMORA_STATE_INTERNAL(friendlyRobberForbids)
    PELMORA_STATE_INTERNAL(knightReach)
    PELMORA_STATE_INTERNAL(measuredRoad)
    PELMORA_STATE_INTERNAL(pirateBorders)
    PELMORA_STATE_INTERNAL(roadConnects)
    PELMORA_STATE_INTERNAL(roadsChanged)
    PELMORA_STATE_INTERNAL(shipConnects)

    // Rule steps that the engine tests drive one at a time.
    PELMORA_STATE_INTERNAL(advanceBarbarians)
    PELMORA_STATE_INTERNAL(buildEventDeck)
    PELMORA_STATE_INTERNAL(canSpecialBuild)
    PELMORA_STATE_INTERNAL(checkSettlementSpot)
    PELMORA_STATE_INTERNAL(drawEventCard)
    PELMORA_STATE_INTERNAL(drawGateCards)
    PELMORA_STATE_INTERNAL(drawProgressCard)
    PELMORA_STATE_INTERNAL(friendlyRobberProtects)
    PELMORA_STATE_INTERNAL(knightRetreats)
    PELMORA_STATE_INTERNAL(produce)
    PELMORA_STATE_INTERNAL(rebuildEventDeck)
    PELMORA_STATE_INTERNAL(refillDiceDeck)
    PELMORA_STATE_INTERNAL(requireGoldChoice)
    PELMORA_STATE_INTERNAL(requireProgressDiscards)
    PELMORA_STATE_INTERNAL(resolvePendingPhase)
    PELMORA_STATE_INTERNAL(rollDice)
    PELMORA_STATE_INTERNAL(settleIsland)
    PELMORA_STATE_INTERNAL(updateHarborMaster)
    PELMORA_STATE_INTERNAL(updateLongestRoad)
#undef PELMORA_STATE_INTERNAL
};

}  // namespace pelmora::engine
