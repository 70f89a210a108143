// StrategicBot, the bot of the medium and hard levels: its record, its dispatch over the phases and
// the decisions of every phase. The valuations it rests on are in eval.hpp and strategic_goals.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ai/bot.hpp"
#include "ai/strategic_goals.hpp"
#include "engine/pcg32.hpp"
#include "engine/state.hpp"

namespace pelmora::ai {

class StrategicBot : public Bot {
public:
    // A sample count of 0 or less is taken as 1.
    StrategicBot(std::uint8_t level, std::uint64_t seed, std::int32_t sampleCount);

    engine::Action chooseAction(const engine::GameState& view, std::uint8_t seat,
                                std::span<const engine::Action> legal) override;

    engine::Action answerOffer(const engine::GameState& view, std::uint8_t seat, const engine::TradeOffer& offer) const;
    engine::Action chooseDiscard(const engine::GameState& view, std::uint8_t seat) const;
    engine::Action chooseGold(const engine::GameState& view, std::uint8_t seat) const;
    engine::Action setupRoad(const engine::GameState& view, std::uint8_t seat,
                             std::span<const engine::Action> legal) const;
    engine::Action setupSettlement(const engine::GameState& view, std::uint8_t seat,
                                   std::span<const engine::Action> legal) const;
    engine::Action mainTurn(const engine::GameState& view, std::uint8_t seat, std::span<const engine::Action> legal);
    engine::Action preRoll(const engine::GameState& view, std::uint8_t seat, std::span<const engine::Action> legal);
    engine::Action mediumTurn(const engine::GameState& view, std::uint8_t seat, std::span<const engine::Action> legal);
    std::optional<engine::Action> proposeTrade(const engine::GameState& view, std::uint8_t seat);
    std::optional<engine::Action> tryProposeTrade(const engine::GameState& view, std::uint8_t seat);
    engine::Action hardTurn(const engine::GameState& view, std::uint8_t seat, std::span<const engine::Action> legal);
    engine::Action placeRobber(const engine::GameState& view, std::uint8_t seat, std::span<const engine::Action> legal);

    // Average position score after the action over sampleCount sampled states, each played on for two
    // turn-counter steps by medium bots; minus infinity when the engine refuses the action in a sample.
    double plan(const engine::GameState& view, std::uint8_t seat, const engine::Action& action,
                std::uint64_t seed) const;
    // The candidate with the best plan; draws two outputs of rng when there are two or more.
    const engine::Action* planBest(const engine::GameState& view, std::uint8_t seat,
                                   std::span<const engine::Action* const> candidates);

    std::uint8_t level;
    engine::Pcg32 rng;
    std::int32_t lastTurn = -1;
    std::int32_t bankTradesThisTurn = 0;
    std::int32_t proposalsThisTurn = 0;
    std::int32_t sampleCount;
};

// Calls trial(candidate, copy) for each legal road or ship, with that piece placed for `seat` on `copy`
// (its edgeIsShip sized to the edges first), and puts the edge back as it was after each call.
template <class Trial>
void tryEachRoad(engine::GameState& copy, std::uint8_t seat, std::span<const engine::Action> legal, Trial&& trial) {
    copy.edgeIsShip.resize(copy.edgeOwner.size(), 0);
    for (const engine::Action& candidate : legal) {
        std::uint16_t edge;
        std::uint8_t ship;
        if (const auto* road = candidate.as<engine::action::BuildRoad>()) {
            edge = road->edge;
            ship = 0;
        } else if (const auto* boat = candidate.as<engine::action::BuildShip>()) {
            edge = boat->edge;
            ship = 1;
        } else {
            continue;
        }
        if (edge >= copy.edgeOwner.size()) continue;
        const std::uint8_t ownerBefore = copy.edgeOwner[edge];
        const std::uint8_t shipBefore = copy.edgeIsShip[edge];
        copy.edgeOwner[edge] = seat;
        copy.edgeIsShip[edge] = ship;
        trial(candidate, static_cast<const engine::GameState&>(copy));
        copy.edgeOwner[edge] = ownerBefore;
        copy.edgeIsShip[edge] = shipBefore;
    }
}

// The legal road or ship that raises expansionValue most (+0.6 when it lengthens the longest road past
// max(length, 3)); none when the list holds none, or when force is false and the best gain is below 0.05.
const engine::Action* roadChoice(const engine::GameState& view, std::uint8_t seat,
                                 std::span<const engine::Action> legal, bool force);

// The robber's worth on a hex with a victim: production denied to others (weighted by their points)
// less the seat's own, plus the worth of the stolen card (0.7 of it for the pirate on a sea hex).
double robberScore(const engine::GameState& view, std::uint8_t seat, const engine::action::MoveRobber& move);

// Whether the seat accepts an action that it built (validated by check on the view).
bool accepted(const engine::GameState& view, const engine::Action& action);

}  // namespace pelmora::ai
