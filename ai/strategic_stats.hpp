// Tournament figures for bots: a bot wrapper that times every decision, and the report of wins per
// seat (with a 95% interval), game length and decision times per level. No I/O: the report is text.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/bot.hpp"

namespace pelmora::ai {

// Passes every decision to the wrapped bot unchanged and records how long it took, in seconds.
class TimedBot : public Bot {
public:
    explicit TimedBot(std::unique_ptr<Bot> inner) : inner_(std::move(inner)) {}
    engine::Action chooseAction(const engine::GameState& view, std::uint8_t seat,
                                std::span<const engine::Action> legal) override;
    const std::vector<double>& seconds() const { return seconds_; }

private:
    std::unique_ptr<Bot> inner_;
    std::vector<double> seconds_;
};

// The Wilson score interval of a proportion at 95%; 0 to 1 with no games.
struct Interval {
    double low = 0;
    double high = 1;
};
Interval winInterval(std::uint64_t wins, std::uint64_t games);

struct DecisionTimes {
    std::uint64_t count = 0;
    double mean = 0;
    double p99 = 0;  // the smallest time that at least 99% of the decisions do not exceed
    double max = 0;
};
DecisionTimes summarizeTimes(std::vector<double> seconds);

// Everything one tournament gathered: a level and a win count per seat, the games played and finished,
// the turns of all games together and the decision times of every level that played.
struct TournamentTally {
    std::vector<std::uint8_t> levels;
    std::vector<std::uint64_t> wins;
    std::uint64_t games = 0;
    std::uint64_t finished = 0;
    std::uint64_t turns = 0;
    std::vector<std::vector<double>> secondsByLevel;  // indexed by level

    explicit TournamentTally(std::vector<std::uint8_t> seatLevels);
    // Adds one game: the winner (kNoSeat none), its turn counter and the seats' timed bots.
    void addGame(std::uint8_t winner, bool finishedGame, std::uint32_t turn,
                 const std::vector<const TimedBot*>& bots);
};

// The report, one line per seat, one for the games and one per level:
//   seat 0: level 2, wins 14/40 35.0% (95% 22.1% to 50.5%)
//   games: 40 played, 40 finished, mean length 68.2 turns
//   level 2: 1234 decisions, mean 3.41 ms, p99 24.10 ms, max 40.02 ms
std::string formatTournament(const TournamentTally& tally);

}  // namespace pelmora::ai
