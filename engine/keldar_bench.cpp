// pelmora-keldar-bench: figures for the keldar rules. Random keldar games (actions and legal-action
// lists per second), then single legalActions calls on ever larger custom boards in a busy main phase,
// with and without the Inventor, whose pairs of hexes make that one card quadratic in the hex count.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/pcg32.hpp"
#include "engine/random_play.hpp"
#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace {

using namespace pelmora::engine;
using randomplay::randomCards;
using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is changed, so an interval cannot come out
// negative.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One random step; false when the game is over or stuck.
bool randomStep(GameState& state, Pcg32& rng, std::int64_t& lists) {
    if (state.phase == Phase::GameOver) return false;
    Action chosen;
    // Owed discards and gold picks are built directly from the hand or the bank, so these steps
    // count as actions but not as lists. One step serves the first seat that owes something; other
    // owing seats are served by later calls.
    if (state.phase == Phase::Discard || state.phase == Phase::ChooseGold) {
        for (std::uint8_t seat = 0; seat < state.players.size(); ++seat) {
            const auto& player = state.players[seat];
            if (state.phase == Phase::Discard && player.discardOwed > 0) {
                chosen = Action(seat, action::Discard{randomCards(rng, player.hand, player.discardOwed, 8)});
                break;
            }
            if (state.phase == Phase::ChooseGold && player.goldOwed > 0) {
                chosen = Action(seat, action::ChooseGold{randomCards(rng, state.bank, player.goldOwed, 5)});
                break;
            }
        }
    } else {
        auto legal = state.legalActions(state.seatToAct());
        ++lists;
        if (legal.empty()) return false;
        // An EndTurn pick is drawn again three times out of four, which keeps turns going longer.
        // With ten legal actions, one of them EndTurn, the turn ends with chance 0.1 * (0.25 +
        // 0.75 * 0.1), about 3 percent instead of 10. The second draw stands even if it is EndTurn
        // again.
        std::size_t pick = rng.below(static_cast<std::uint32_t>(legal.size()));
        if (legal[pick].is<action::EndTurn>() && legal.size() > 1 && rng.below(4) != 0)
            pick = rng.below(static_cast<std::uint32_t>(legal.size()));
        chosen = legal[pick];
    }
    // A rejected action also ends the caller's loop, just like a finished game.
    return state.apply(chosen).hasValue();
}

void benchGames() {
    for (int players : {3, 4, 6}) {
        GameConfig config;
        config.players = players;
        config.keldar = 1;
        // These counters run on through all twenty seeds, so the cap of 50 million actions holds
        // per player count, not per game.
        std::int64_t actions = 0, lists = 0, games = 0;
        auto start = Clock::now();
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            auto created = GameState::newGame(config, seed);
            if (!created) continue;
            GameState state = *created;
            Pcg32 rng(seed, 5);
            while (actions < 50'000'000 && randomStep(state, rng, lists)) ++actions;
            // A game that got stuck or hit the cap is left out of this count, though its actions
            // stay in the totals.
            if (state.phase == Phase::GameOver) ++games;
        }
        // The time covers setup, choosing and applying together. The time per list is this whole
        // span divided by the lists, so it is an upper bound for legalActions alone.
        double seconds = secondsSince(start);
        std::printf("keldar random games, %d players: %lld games to the end, %lld actions, %.0f actions/s, "
                    "%.1f us per legal-action list\n",
                    players, static_cast<long long>(games), static_cast<long long>(actions), actions / seconds,
                    lists ? seconds * 1e6 / static_cast<double>(lists) : 0.0);
    }
}

// A busy main phase on a big board: random play for a while, then seat 0 to move with every playable
// progress card, resources, and six knights on free vertices next to its roads.
GameState busyState(const GameConfig& config, bool inventor) {
    GameState state = *GameState::newGame(config, 7);
    Pcg32 rng(7, 9);
    std::int64_t lists = 0;
    // The warm-up may stop before 3000 steps if the game ends or gets stuck; the lines below force
    // a main phase whatever phase it stopped in.
    for (int step = 0; step < 3000 && randomStep(state, rng, lists); ++step) {}
    state.phase = Phase::Main;
    state.currentPlayer = 0;
    state.robberActive = 1;
    // Debts left over from an interrupted phase are cleared for every seat, since they do not
    // belong in the forced main phase.
    for (auto& player : state.players) {
        player.discardOwed = player.goldOwed = player.progressDiscardOwed = player.giveCardsOwed = 0;
        player.citiesToLose = 0;
        player.defenderRewardOwed = 0;
    }
    auto& me = state.players[0];
    // The cards are set directly and not taken from the bank, so hand and bank totals no longer
    // match a played game.
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) me.hand[slot] = 6;
    for (int card = 1; card < kProgressCardKinds; ++card) me.progressCards[static_cast<std::size_t>(card)] = 1;
    if (!inventor) me.progressCards[static_cast<std::size_t>(ProgressCard::Inventor)] = 0;
    int placed = 0;
    // Vertices are taken in index order, so the same config gives the same knights. Fewer than six
    // are placed if seat 0's roads touch too few free vertices.
    for (std::uint16_t v = 0; v < state.board->vertices.size() && placed < 6; ++v) {
        if (state.vertexOwner[v] != kNoSeat || state.knightOwner[v] != kNoSeat) continue;
        const auto& node = state.board->vertices[v];
        bool road = false;
        for (std::uint8_t s = 0; s < node.degree; ++s) road = road || state.edgeOwner[node.edges[s]] == 0;
        if (!road) continue;
        state.knightOwner[v] = 0;
        state.knightLevel[v] = 1;
        state.knightFlags[v] = 1;
        ++placed;
    }
    StateInternals::roadsChanged(state);  // the knights were set outside the rules
    return state;
}

void benchBoards() {
    for (int radius : {2, 6, 12, 18, 25}) {
        GameConfig config = randomplay::landHexagon(radius);
        // Both states come from the same seeds and the same warm-up, so the pair differs in the
        // Inventor card alone.
        for (bool inventor : {false, true}) {
            GameState state = busyState(config, inventor);
            std::size_t count = 0;
            int calls = 0;
            auto start = Clock::now();
            // Small boards repeat calls for at least 0.3 seconds to average out clock noise; large
            // ones still get three calls however slow they are. The state is not changed between
            // calls, so the last count stands for all.
            do {
                count = state.legalActions(0).size();
                ++calls;
            } while (secondsSince(start) < 0.3 || calls < 3);
            double perCall = secondsSince(start) / calls;
            std::printf("radius %2d: %4zu hexes %5zu vertices, %s: %6zu legal actions, %10.1f us per call, "
                        "%.3f us per vertex\n",
                        radius, state.board->hexes.size(), state.board->vertices.size(),
                        inventor ? "with the Inventor   " : "without the Inventor", count, perCall * 1e6,
                        perCall * 1e6 / static_cast<double>(state.board->vertices.size()));
        }
    }
}

}  // namespace

int main() {
    benchGames();
    benchBoards();
    return 0;
}
