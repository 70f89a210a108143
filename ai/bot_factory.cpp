// makeBot: the bot of a level, seeded for one seat.
#include "ai/bot_factory.hpp"

#include "ai/random_bot.hpp"
#include "ai/strategic_bot.hpp"

namespace pelmora::ai {

namespace {
constexpr std::int32_t kSampleCount = 16;
}  // namespace

std::unique_ptr<Bot> makeBot(std::uint8_t level, std::uint64_t seed) {
    if (level == static_cast<std::uint8_t>(BotLevel::Simple)) return std::make_unique<RandomBot>(seed);
    // Any other value keeps its level; the strategic bot plays every level but 2 as the medium one.
    return std::make_unique<StrategicBot>(level, seed, kSampleCount);
}

}  // namespace pelmora::ai
