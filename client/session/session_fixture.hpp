// Test support for the session tests: seat lists and whole bot games played through a LocalSession.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/session/local_session.hpp"
#include "engine/config.hpp"

namespace pelmora::client::testing {

inline std::vector<SeatInfo> botSeats(std::size_t count, std::uint8_t level = 1) {
    std::vector<SeatInfo> seats;
    for (std::size_t i = 0; i < count; ++i) {
        seats.push_back(SeatInfo{SeatInfo::kBot, "Bot " + std::to_string(i + 1), 1, 0, level});
    }
    return seats;
}

inline engine::GameConfig configFor(std::int32_t players, engine::BoardKind board = engine::BoardKind::Random,
                                    bool keldar = false) {
    engine::GameConfig config;
    config.players = players;
    config.boardKind = board;
    config.keldar = keldar ? 1 : 0;
    return config;
}

// Steps the bots until the game is over or maxSteps steps were taken; the number of steps taken.
inline std::size_t runBots(LocalSession& session, std::size_t maxSteps = 20000) {
    std::size_t steps = 0;
    while (steps < maxSteps && session.stepBot()) ++steps;
    return steps;
}

// A finished all-bot game of the configuration.
inline LocalSession finishedGame(const engine::GameConfig& config, std::uint64_t seed, std::uint8_t level = 1) {
    auto session = LocalSession::create(config, seed, botSeats(static_cast<std::size_t>(config.players), level));
    EXPECT_TRUE(session.has_value());
    runBots(*session);
    EXPECT_EQ(session->state().phase, engine::Phase::GameOver);
    return std::move(*session);
}

}  // namespace pelmora::client::testing
