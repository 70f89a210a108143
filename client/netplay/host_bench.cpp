// Benchmark of the game host (a program that prints figures, not a test): whole games of random play
// replayed through the host, the hosting player's moves by submitLocal and the other seats' as
// SubmitAction from in-memory players, one host update per action. Prints the applied actions per second
// of host time and the bytes the host sent per action.
//   pelmora-host-bench [GAMES [SEATS]]     (defaults 40 games of 6 seats: 5 players on links)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/netplay/game_host.hpp"
#include "engine/random_play.hpp"
#include "net/memory_transport.hpp"

namespace {

using namespace pelmora;
namespace game = client::protocol;
using Clock = std::chrono::steady_clock;

// A whole game of random play on the full state.
std::vector<engine::Action> playedGame(const engine::GameConfig& config, std::uint64_t seed) {
    // An empty optional here gives an empty action list, and the caller then plays no action at
    // all.
    auto state = engine::GameState::newGame(config, seed);
    if (!state) return {};
    // The choice of moves has its own generator, seeded from the game's seed, so one seed gives
    // the same list of actions on each run.
    engine::Pcg32 rng(seed, 5);
    std::vector<engine::Action> actions;
    // The cap of 20000 keeps a game that will not finish from running forever. A list cut off
    // there makes runGame return false, because its replay stops short of GameOver.
    while (state->phase != engine::Phase::GameOver && actions.size() < 20000) {
        auto action = engine::randomplay::randomAction(*state, rng);
        if (!action) break;
        // A random action that the rules refuse is not recorded, so the replay can expect each
        // listed action to be applied.
        if (state->apply(*action)) actions.push_back(*action);
    }
    return actions;
}

// Sums over all games of one run. The bytes and frames are those received by the joined players
// together, and hostSeconds leaves out the players' own encoding, sending and reading.
struct Totals {
    std::uint64_t actions = 0;
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
    double hostSeconds = 0;
};

// Returns false when the start is refused, when an action does not add exactly one entry to the
// host's log, or when the replay ends before GameOver.
bool runGame(std::uint64_t seed, int seats, Totals& totals) {
    engine::GameConfig config;
    config.players = seats;
    const std::vector<engine::Action> actions = playedGame(config, seed);

    client::GameHost::Options options;
    options.roomCode = "BENCH1";
    options.playerName = "Host";
    options.settings.config = config;
    options.settings.botTakeover = false;
    // Each update here passes 0 seconds, so the host clock stands still and a whole game counts as
    // one instant. The limit has to lie far above the 20000 actions a list can hold.
    options.maxActionsPerSecond = 1 << 30;
    client::GameHost host(std::move(options));
    auto listener = std::make_unique<net::MemoryListener>();
    // Taken before the move: the host owns the listener afterwards, while connect is still needed
    // for the players.
    net::MemoryListener& memory = *listener;
    host.listen(std::move(listener));
    std::vector<std::unique_ptr<net::MemoryConnection>> players;
    // The host is updated after each join, so the players take the open seats in order and
    // players[0] sits in seat 1. The replay relies on this when it looks up action.player - 1.
    for (int seat = 1; seat < seats; ++seat) {
        players.push_back(memory.connect("198.51.100." + std::to_string(seat) + ":4000"));
        game::msg::Join join;
        join.roomCode = "BENCH1";
        join.playerName = "P" + std::to_string(seat);
        players.back()->send(game::encodeGameMessage(join));
        players.back()->update();
        host.update(0);
    }
    // Empties the players' queues. Called with false it throws away what joining and starting
    // sent, which would otherwise be counted with the first action.
    auto drain = [&](bool count) {
        for (auto& player : players) {
            player->update();
            while (auto bytes = player->receive()) {
                if (!count) continue;
                totals.bytes += bytes->size();
                ++totals.frames;
            }
        }
    };
    host.update(0);
    drain(false);
    if (!host.start(seed)) return false;
    // The traffic of the start is flushed and discarded here, before the first measured action.
    host.update(0);
    drain(false);

    for (const engine::Action& action : actions) {
        const std::size_t before = host.gameLog().actions.size();
        if (action.player == host.hostSeat()) {
            const auto started = Clock::now();
            host.submitLocal(action);
            host.update(0);
            totals.hostSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        } else {
            // Encoding and the player's own update stay outside the clock, which starts when the
            // host has the message to read.
            players[action.player - 1]->send(game::encodeGameMessage(game::msg::SubmitAction{action}));
            players[action.player - 1]->update();
            const auto started = Clock::now();
            host.update(0);
            totals.hostSeconds += std::chrono::duration<double>(Clock::now() - started).count();
        }
        drain(true);
        // One step must add one log entry. A refused action, or an extra one, would leave the host
        // in another state than the recorded game, and the following actions would no longer fit.
        if (host.gameLog().actions.size() != before + 1) {
            std::fprintf(stderr, "action %zu of game %llu was not applied\n", before,
                         static_cast<unsigned long long>(seed));
            return false;
        }
        ++totals.actions;
    }
    host.update(0);
    drain(true);
    return host.gameState().phase == engine::Phase::GameOver;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi returns 0 for text that is no number, so such an argument ends in the usage message
    // below.
    const int games = argc > 1 ? std::atoi(argv[1]) : 40;
    const int seats = argc > 2 ? std::atoi(argv[2]) : 6;
    // At least two seats are needed for a joined player to exist; the figures below divide by
    // seats - 1.
    if (games < 1 || seats < 2 || seats > 6) {
        std::fprintf(stderr, "usage: pelmora-host-bench [GAMES [SEATS 2-6]]\n");
        return 2;
    }
    Totals totals;
    for (int i = 0; i < games; ++i) {
        // Game i uses seed 1000 + i, so two runs with the same arguments replay the same games and
        // their figures can be compared.
        if (!runGame(1000 + static_cast<std::uint64_t>(i), seats, totals)) {
            std::fprintf(stderr, "game %d did not run to its end\n", i);
            return 1;
        }
    }
    const double perAction = totals.actions ? static_cast<double>(totals.bytes) / static_cast<double>(totals.actions) : 0;
    std::printf("host bench: %d games, %llu actions, %d seats (%d joined players)\n", games,
                static_cast<unsigned long long>(totals.actions), seats, seats - 1);
    std::printf("applied actions per second (host time): %.0f\n", static_cast<double>(totals.actions) / totals.hostSeconds);
    // The per-player figures divide by the joined players: with 6 seats, 1000 bytes per action
    // print as 200 per player.
    std::printf("bytes sent per action: %.0f (%.0f per player, %.2f frames per player)\n", perAction,
                perAction / (seats - 1),
                static_cast<double>(totals.frames) / static_cast<double>(totals.actions) / (seats - 1));
    return 0;
}
