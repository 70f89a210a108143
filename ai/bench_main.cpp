// Engine benchmark: plays whole games in which every seat takes a random bot's choice among its legal
// actions, and prints games, actions and legal-action-plus-apply steps per second, on one thread and on
// every core. With --sets it plays, on one thread in the same run, the base game, the three sea maps and
// keldar, and prints each one's steps per second beside the base game's.
// Usage: pelmora-engine-bench [--games N] [--players P]
//                     [--board random|beginner|tolvane|brisquel|archipelago] [--keldar] [--event-cards]
//                     [--harbor-master] [--friendly-robber] [--balanced] [--no-early-seven] [--ports 0|1|2]
//                     [--threads T] [--sets]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "ai/random_bot.hpp"
#include "engine/state.hpp"

namespace {

using namespace pelmora;
using namespace pelmora::engine;

constexpr long kStepLimit = 100000;  // a game still running after this many actions counts as stuck

struct Totals {
    long games = 0;
    long finished = 0;
    long actions = 0;
};

// One game: the bot of the seat to act chooses on the full state (the views are the sessions' concern,
// not the rules'), and a refused choice falls back to the first legal action, as a session does.
void playGame(const GameConfig& config, std::uint64_t seed, Totals& totals) {
    auto created = GameState::newGame(config, seed);
    if (!created) return;
    GameState state = std::move(*created);
    std::vector<ai::RandomBot> bots;
    for (int seat = 0; seat < config.players; ++seat) bots.emplace_back(seed * 1000003 + static_cast<std::uint64_t>(seat));
    std::vector<Action> legal;
    long steps = 0;
    while (state.phase != Phase::GameOver && steps < kStepLimit) {
        std::uint8_t seat = state.seatToAct();
        state.legalActions(seat, legal);
        Action chosen = bots[seat].chooseAction(state, seat, legal);
        if (!state.apply(chosen).hasValue()) {
            if (legal.empty()) break;
            state.apply(legal.front());
        }
        ++steps;
    }
    totals.games += 1;
    totals.finished += state.phase == Phase::GameOver;
    totals.actions += steps;
}

double runGames(const GameConfig& config, long games, unsigned threads, Totals& totals) {
    std::atomic<long> next{0};
    std::vector<Totals> partial(threads);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (long game = next++; game < games; game = next++)
                playGame(config, static_cast<std::uint64_t>(game) + 1, partial[t]);
        });
    for (auto& worker : workers) worker.join();
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& p : partial) {
        totals.games += p.games;
        totals.finished += p.finished;
        totals.actions += p.actions;
    }
    return seconds;
}

void report(const char* label, unsigned threads, const Totals& totals, double seconds) {
    std::printf("%-10s threads %2u: %ld games (%ld finished) in %.2f s: %.1f games/s, %.0f actions/s, %.1f actions/game\n",
                label, threads, totals.games, totals.finished, seconds, totals.games / seconds,
                totals.actions / seconds, totals.games ? static_cast<double>(totals.actions) / totals.games : 0.0);
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The rule sets side by side on this thread: base, tolvane, brisquel, archipelago and keldar, four players,
// seeds 1 to `games` each. The sets take turns in ten rounds, and each is timed by the thread's processor
// time, so that a change in the machine's load between them does not tilt the comparison.
int runSets(long games) {
    struct Set {
        const char* name;
        BoardKind board;
        bool keldar;
        Totals totals;
        double seconds = 0;
    };
    Set sets[] = {{"base", BoardKind::Random, false, {}},
                  {"tolvane", BoardKind::Tolvane, false, {}},
                  {"brisquel", BoardKind::Brisquel, false, {}},
                  {"archipelago", BoardKind::Archipelago, false, {}},
                  {"keldar", BoardKind::Random, true, {}}};
    constexpr long kRounds = 10;
    for (long round = 0; round < kRounds; ++round) {
        const long first = games * round / kRounds;
        const long last = games * (round + 1) / kRounds;
        for (Set& set : sets) {
            GameConfig config;
            config.boardKind = set.board;
            config.keldar = set.keldar ? 1 : 0;
            const double start = threadSeconds();
            for (long game = first; game < last; ++game) playGame(config, static_cast<std::uint64_t>(game) + 1, set.totals);
            set.seconds += threadSeconds() - start;
        }
    }
    const double baseRate = sets[0].seconds > 0 ? sets[0].totals.actions / sets[0].seconds : 0.0;
    bool finished = true;
    for (const Set& set : sets) {
        const double rate = set.seconds > 0 ? set.totals.actions / set.seconds : 0.0;
        std::printf("%-12s %ld games (%ld finished), %.1f actions/game: %.0f steps/s, %.2f of base\n", set.name,
                    set.totals.games, set.totals.finished,
                    set.totals.games ? static_cast<double>(set.totals.actions) / set.totals.games : 0.0, rate,
                    baseRate > 0 ? rate / baseRate : 0.0);
        finished = finished && set.totals.finished == set.totals.games;
    }
    return finished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    GameConfig config;
    long games = 2000;
    bool sets = false;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--games") games = std::atol(value());
        else if (arg == "--players") config.players = std::atoi(value());
        else if (arg == "--board") {
            std::string board = value();
            if (board == "random") config.boardKind = BoardKind::Random;
            else if (board == "beginner") config.boardKind = BoardKind::Beginner;
            else if (board == "tolvane") config.boardKind = BoardKind::Tolvane;
            else if (board == "brisquel") config.boardKind = BoardKind::Brisquel;
            else if (board == "archipelago") config.boardKind = BoardKind::Archipelago;
            else {
                std::fprintf(stderr, "unknown board %s (random, beginner, tolvane, brisquel or archipelago)\n",
                             board.c_str());
                return 2;
            }
        } else if (arg == "--keldar") config.keldar = 1;
        else if (arg == "--event-cards") config.eventCards = 1;
        else if (arg == "--harbor-master") config.harborMaster = 1;
        else if (arg == "--friendly-robber") config.friendlyRobber = 1;
        else if (arg == "--balanced") config.balancedDice = 1;
        else if (arg == "--no-early-seven") config.noEarlySeven = 1;
        else if (arg == "--ports") config.portsMode = static_cast<std::uint8_t>(std::atoi(value()));
        else if (arg == "--threads") threads = static_cast<unsigned>(std::max(1, std::atoi(value())));
        else if (arg == "--sets") sets = true;
        else {
            std::fprintf(stderr, "usage: %s [--games N] [--players P] [--board random|beginner|tolvane|brisquel|archipelago] "
                                 "[--keldar] [--event-cards] [--harbor-master] [--friendly-robber] [--balanced] "
                                 "[--no-early-seven] [--ports 0|1|2] [--threads T] [--sets]\n", argv[0]);
            return 2;
        }
    }
    if (sets) return games > 0 ? runSets(games) : 2;
    if (config.validate() || games <= 0) {
        std::fprintf(stderr, "invalid configuration\n");
        return 2;
    }
    Totals single;
    double seconds = runGames(config, games, 1, single);
    report("one core", 1, single, seconds);
    if (threads > 1) {
        Totals all;
        seconds = runGames(config, games * threads, threads, all);
        report("all cores", threads, all, seconds);
    }
    return single.finished == single.games ? 0 : 1;
}
