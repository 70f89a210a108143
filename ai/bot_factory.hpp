// makeBot: the bot of a level, seeded for one seat.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/bot.hpp"

namespace pelmora::ai {

// Level 0 is the random bot; every other level is the strategic bot of that level, seeded on its own stream.
std::unique_ptr<Bot> makeBot(std::uint8_t level, std::uint64_t seed);

}  // namespace pelmora::ai
