// RandomBot, the simple level: picks among the legal actions with fixed percentage preferences and
// composes discards, gold picks and small trade proposals at random.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "ai/bot.hpp"
#include "engine/pcg32.hpp"

namespace pelmora::ai {

class RandomBot : public Bot {
public:
    static constexpr std::uint64_t kStream = 31249;

    explicit RandomBot(std::uint64_t seed) : rng(seed, kStream) {}

    engine::Action chooseAction(const engine::GameState& view, std::uint8_t seat,
                                std::span<const engine::Action> legal) override;

    engine::Pcg32 rng;
    std::int32_t lastTurn = -1;  // the view's turn counter at the previous call
    std::int32_t bankTrades = 0;  // bank trades returned during lastTurn
    std::int32_t proposals = 0;   // trade-proposal attempts during lastTurn

private:
    // How many listed actions each alternative has, counted once per call: a pick of alternatives that
    // are not listed then costs no pass over the list.
    std::array<std::uint32_t, std::variant_size_v<engine::ActionPayload>> listed_{};

    bool gate(std::uint32_t percent) { return rng.below(100) < percent; }
    // A resource drawn with the weight of each count; empty when every count is 0.
    std::optional<engine::Resource> weightedCard(const engine::ResourceCounts& counts);
    template <class... Alternatives>
    std::optional<engine::Action> pick(std::span<const engine::Action> legal);
    std::optional<engine::Action> mainStep(const engine::GameState& view, std::uint8_t seat,
                                           std::span<const engine::Action> legal);
    std::optional<engine::Action> answerStep(const engine::GameState& view, std::uint8_t seat,
                                             std::span<const engine::Action> legal);
};

}  // namespace pelmora::ai
