// A random player for whole-game runs of the rules (the games and self-check tests, the keldar bench),
// and the large custom board those runs use:
// it picks among the listed actions of a seat, composing the discards and gold picks that the
// enumeration leaves to the caller. Not a bot: it knows no strategy.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/card_draw.hpp"
#include "engine/pcg32.hpp"
#include "engine/state.hpp"

namespace pelmora::engine::randomplay {

// `count` cards drawn at random out of `source`, from its first `slots` resources only.
inline ResourceCounts randomCards(Pcg32& rng, ResourceCounts source, std::int64_t count, std::size_t slots) {
    for (std::size_t slot = slots; slot < kResourceSlots; ++slot) source[slot] = 0;
    ResourceCounts chosen;
    for (std::int64_t i = 0; i < count; ++i) {
        auto card = drawWeightedCard(rng, source);
        if (!card) break;
        source[*card] -= 1;
        chosen[*card] += 1;
    }
    return chosen;
}

// One of `actions` (the listed actions of `seat`), with the discard or gold pick that the seat owes
// composed from what `state` shows added to them; none when there is nothing at all. A kind of action is
// picked first, then one of that kind: otherwise the many ship moves and trades would crowd out building.
// Ending the turn is put off while something else is there.
inline std::optional<Action> randomChoice(const GameState& state, std::uint8_t seat, std::vector<Action> actions,
                                          Pcg32& rng) {
    if (!state.isSeat(seat)) return std::nullopt;
    const PlayerState& player = state.players[seat];
    if (state.phase == Phase::Discard && player.discardOwed > 0)
        actions.push_back(Action(seat, action::Discard{randomCards(rng, player.hand, player.discardOwed, kResourceSlots)}));
    if (state.phase == Phase::ChooseGold && player.goldOwed > 0)
        actions.push_back(Action(seat, action::ChooseGold{randomCards(rng, state.bank, player.goldOwed, kBasicResources)}));
    if (actions.empty()) return std::nullopt;
    std::vector<std::size_t> kinds;
    for (const Action& a : actions)
        if (std::find(kinds.begin(), kinds.end(), a.payload.index()) == kinds.end()) kinds.push_back(a.payload.index());
    std::size_t kind = kinds[rng.below(static_cast<std::uint32_t>(kinds.size()))];
    if (kind == ActionPayload(action::EndTurn{}).index() && kinds.size() > 1 && rng.below(3) != 0)
        kind = kinds[rng.below(static_cast<std::uint32_t>(kinds.size()))];
    std::vector<std::size_t> ofKind;
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i].payload.index() == kind) ofKind.push_back(i);
    return actions[ofKind[rng.below(static_cast<std::uint32_t>(ofKind.size()))]];
}

// The action of the seat to act on a full state, or none when that seat has nothing to do.
inline std::optional<Action> randomAction(const GameState& state, Pcg32& rng) {
    const std::uint8_t seat = state.seatToAct();
    if (!state.isSeat(seat)) return std::nullopt;
    return randomChoice(state, seat, state.legalActions(seat), rng);
}

// A keldar game's configuration on a hexagon of land hexes of the given radius, numbers cycling over the
// usual tokens: a custom board larger than any generated one.
inline GameConfig landHexagon(int radius) {
    GameConfig config;
    config.players = 4;
    config.keldar = 1;
    config.boardKind = BoardKind::Custom;
    const Terrain terrains[] = {Terrain::Hills, Terrain::Forest, Terrain::Pasture, Terrain::Fields, Terrain::Mountains};
    const int numbers[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    int i = 0;
    for (int r = -radius; r <= radius; ++r)
        for (int q = std::max(-radius, -r - radius); q <= std::min(radius, radius - r); ++q, ++i)
            config.hexes.push_back({q, r, terrains[i % 5], numbers[i % 10]});
    return config;
}

}  // namespace pelmora::engine::randomplay
