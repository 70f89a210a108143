// pelmora-sea-bench: the engine's speed on sea configurations. Plays whole games with the random player
// on the three sea maps and with the variants at sea, and prints applied actions and legal-action lists
// per second (an applied action includes the random player's own listing). Usage: pelmora-sea-bench [GAMES]  (default 20 per configuration).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/sea_rules_random_play.hpp"
#include "engine/state.hpp"

namespace {

using namespace pelmora::engine;

struct Figures {
    std::uint64_t games = 0;
    std::uint64_t finished = 0;
    std::uint64_t actions = 0;
    std::uint64_t listed = 0;  // actions in the legal lists of every step
    double seconds = 0;
    double listSeconds = 0;  // of which spent listing the legal actions
};

Figures run(const GameConfig& config, std::uint64_t games) {
    Figures figures;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t seed = 1; seed <= games; ++seed) {
        auto created = GameState::newGame(config, seed);
        if (!created.hasValue()) continue;
        GameState state = std::move(*created);
        Pcg32 rng;
        rng.seed(seed, 77);
        ++figures.games;
        for (int step = 0; step < 5000 && state.phase != Phase::GameOver; ++step) {
            const auto listStart = std::chrono::steady_clock::now();
            figures.listed += state.legalActions(state.seatToAct()).size();
            figures.listSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - listStart).count();
            auto chosen = randomplay::randomAction(state, rng);
            if (!chosen || !state.apply(*chosen).hasValue()) break;
            ++figures.actions;
        }
        if (state.phase == Phase::GameOver) ++figures.finished;
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

GameConfig configOf(BoardKind kind, int players) {
    GameConfig config;
    config.boardKind = kind;
    config.players = players;
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t games = 20;
    if (argc > 1) {
        games = std::strtoull(argv[1], nullptr, 10);
        if (games == 0) {
            std::fprintf(stderr, "usage: pelmora-sea-bench [GAMES]\n");
            return 2;
        }
    }
    GameConfig variants = configOf(BoardKind::Tolvane, 4);
    variants.eventCards = 1;
    variants.harborMaster = 1;
    variants.friendlyRobber = 1;
    const std::pair<const char*, GameConfig> configs[] = {
        {"tolvane_4", configOf(BoardKind::Tolvane, 4)},
        {"brisquel_3", configOf(BoardKind::Brisquel, 3)},
        {"archipelago_4", configOf(BoardKind::Archipelago, 4)},
        {"tolvane_4_variants", variants},
        {"random_4", configOf(BoardKind::Random, 4)},
    };
    for (const auto& [name, config] : configs) {
        const Figures f = run(config, games);
        const double seconds = f.seconds > 0 ? f.seconds : 1e-9;
        std::printf("%s: %llu games (%llu finished), %.0f actions/s, %.0f legal lists/s, %.1f listed per step, "
                    "%.1f ms per game\n",
                    name, static_cast<unsigned long long>(f.games), static_cast<unsigned long long>(f.finished),
                    static_cast<double>(f.actions) / seconds,
                    static_cast<double>(f.actions) / (f.listSeconds > 0 ? f.listSeconds : 1e-9),
                    f.actions ? static_cast<double>(f.listed) / static_cast<double>(f.actions) : 0.0,
                    f.games ? 1000.0 * seconds / static_cast<double>(f.games) : 0.0);
    }
    return 0;
}
