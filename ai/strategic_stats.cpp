// Decision timing and the tournament report.
#include "ai/strategic_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelmora::ai {

// Forwards the decision to the wrapped bot and appends its duration to seconds_, which addGame
// later copies into the tally.
engine::Action TimedBot::chooseAction(const engine::GameState& view, std::uint8_t seat,
                                      std::span<const engine::Action> legal) {
    // steady_clock never runs backwards, so a change of the system time cannot produce a negative
    // duration.
    const auto start = std::chrono::steady_clock::now();
    engine::Action chosen = inner_->chooseAction(view, seat, legal);
    // Stored only once the inner bot has returned: a decision that throws leaves no sample.
    seconds_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return chosen;
}

// With 5 wins in 10 games p is 0.5, the centre is 0.5 and half is about 0.2634, giving 0.2366 to
// 0.7634.
Interval winInterval(std::uint64_t wins, std::uint64_t games) {
    // The default interval spans 0 to 1, and returning here keeps n out of the divisions below.
    if (games == 0) return {};
    constexpr double z = 1.959963984540054;
    const double n = static_cast<double>(games);
    // Capping wins at games keeps p at 1 or less, so p * (1 - p) cannot go negative under the
    // root.
    const double p = static_cast<double>(std::min(wins, games)) / n;
    const double denominator = 1 + z * z / n;
    const double centre = (p + z * z / (2 * n)) / denominator;
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denominator;
    // At 0 wins or at a win in every game, rounding could push a bound just outside 0 to 1.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Takes its own copy of the times, so sorting leaves the caller's order alone.
DecisionTimes summarizeTimes(std::vector<double> seconds) {
    DecisionTimes times;
    if (seconds.empty()) return times;
    std::sort(seconds.begin(), seconds.end());
    times.count = seconds.size();
    double sum = 0;
    for (double s : seconds) sum += s;
    times.mean = sum / static_cast<double>(seconds.size());
    // Nearest rank: the ceil(0.99 n)-th smallest.
    const std::size_t rank = (seconds.size() * 99 + 99) / 100;
    // Rank counts from 1 and the index from 0: 200 times give rank 198 and index 197, a single
    // time gives rank 1 and index 0.
    times.p99 = seconds[std::max<std::size_t>(rank, 1) - 1];
    times.max = seconds.back();
    return times;
}

// The win counts are sized from levels, not from the moved-from parameter; this relies on levels
// being declared before wins.
TournamentTally::TournamentTally(std::vector<std::uint8_t> seatLevels)
    : levels(std::move(seatLevels)), wins(levels.size(), 0) {
    std::uint8_t highest = 0;
    for (std::uint8_t level : levels) highest = std::max(highest, level);
    // One slot for each level up to the highest, so levels 2 and 1 make three slots and slot 0
    // stays empty.
    secondsByLevel.resize(static_cast<std::size_t>(highest) + 1);
}

void TournamentTally::addGame(std::uint8_t winner, bool finishedGame, std::uint32_t turn,
                              const std::vector<const TimedBot*>& bots) {
    ++games;
    if (finishedGame) ++finished;
    turns += turn;
    // A winner outside the seats, such as kNoSeat, adds a game but no win.
    if (winner < wins.size()) ++wins[winner];
    for (std::size_t seat = 0; seat < bots.size() && seat < levels.size(); ++seat) {
        // A null entry marks a seat whose times are not gathered.
        if (!bots[seat]) continue;
        auto& all = secondsByLevel[levels[seat]];
        // Seats of equal level share one list. The bot's whole recording is copied, so passing the
        // same bot for two games counts its earlier decisions again.
        all.insert(all.end(), bots[seat]->seconds().begin(), bots[seat]->seconds().end());
    }
}

std::string formatTournament(const TournamentTally& tally) {
    std::string text;
    char line[256];
    for (std::size_t seat = 0; seat < tally.levels.size(); ++seat) {
        const Interval interval = winInterval(tally.wins[seat], tally.games);
        // The zero check avoids dividing by zero when no game was added.
        const double share = tally.games ? 100.0 * static_cast<double>(tally.wins[seat]) / static_cast<double>(tally.games) : 0;
        std::snprintf(line, sizeof line, "seat %zu: level %u, wins %llu/%llu %.1f%% (95%% %.1f%% to %.1f%%)\n", seat,
                      static_cast<unsigned>(tally.levels[seat]), static_cast<unsigned long long>(tally.wins[seat]),
                      static_cast<unsigned long long>(tally.games), share, 100 * interval.low, 100 * interval.high);
        text += line;
    }
    const double length = tally.games ? static_cast<double>(tally.turns) / static_cast<double>(tally.games) : 0;
    std::snprintf(line, sizeof line, "games: %llu played, %llu finished, mean length %.1f turns\n",
                  static_cast<unsigned long long>(tally.games), static_cast<unsigned long long>(tally.finished), length);
    text += line;
    for (std::size_t level = 0; level < tally.secondsByLevel.size(); ++level) {
        // Slots exist for unused levels too; only a level that some seat has gets a line.
        if (std::find(tally.levels.begin(), tally.levels.end(), level) == tally.levels.end()) continue;
        const DecisionTimes times = summarizeTimes(tally.secondsByLevel[level]);
        // Times are kept in seconds and printed in milliseconds.
        std::snprintf(line, sizeof line, "level %zu: %llu decisions, mean %.2f ms, p99 %.2f ms, max %.2f ms\n", level,
                      static_cast<unsigned long long>(times.count), 1000 * times.mean, 1000 * times.p99,
                      1000 * times.max);
        text += line;
    }
    return text;
}

}  // namespace pelmora::ai
