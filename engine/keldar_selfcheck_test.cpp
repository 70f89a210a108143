// The engine self-check over whole games: keldar games for 2 to 6 players with the options keldar
// allows, then one matrix over every accepted combination of rule set, board, player count and variant.
// Sized to stay quick; PELMORA_SELFCHECK_SEEDS=N plays N seeds per entry instead (a long run,
// e.g. PELMORA_SELFCHECK_SEEDS=200 build/engine/pelmora_engine_keldar_selfcheck_test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/pcg32.hpp"
#include "engine/random_play.hpp"
#include "engine/self_check.hpp"

namespace pelmora::engine {
namespace {

// Seats random players at whole games and collects the messages that selfCheckGame returns; a test
// passes when none came back. Both tests build a GameConfig and hand it to play, which makes one
// RandomPlayer per seat and runs the game; customHexes supplies the hand-made boards. Messages
// pile up over all entries before the comparison, so one run shows every finding. The seeds per
// entry come from the environment when the text there parses to a number above zero, and from the
// given quick count otherwise, so "0" or plain words change nothing.
std::uint64_t seedsPerEntry(std::uint64_t quick) {
    const char* text = std::getenv("PELMORA_SELFCHECK_SEEDS");
    if (!text) return quick;
    std::uint64_t value = std::strtoull(text, nullptr, 10);
    return value > 0 ? value : quick;
}

// A player that takes a random listed action (the end of the turn less often, so that games move on)
// and composes the discards and gold picks that are never listed, from what its view shows.
class RandomPlayer : public SeatPlayer {
public:
    // The second generator argument is the same 31 for all seats, so two players differ only
    // through the seed that play gives them.
    explicit RandomPlayer(std::uint64_t seed) : rng_(seed, 31) {}

    Action chooseAction(const GameState& view, std::uint8_t seat, std::span<const Action> legal) override {
        if (!legal.empty()) {
            std::size_t pick = rng_.below(static_cast<std::uint32_t>(legal.size()));
            // A picked end of turn stands one time in four; otherwise a single second draw
            // decides, and it may hit the end of turn again. With five actions, one of them
            // EndTurn, the turn ends with 1/5 * (1/4 + 3/4 * 1/5) = 8 percent instead of 20.
            if (legal[pick].is<action::EndTurn>() && legal.size() > 1 && rng_.below(4) != 0)
                pick = rng_.below(static_cast<std::uint32_t>(legal.size()));
            return legal[pick];
        }
        // Reached only with an empty list. The amounts owed are read from the seat's own entry in
        // the view; a discard comes out of the hand, a gold pick out of the bank.
        const auto& player = view.players[seat];
        if (view.phase == Phase::Discard) return Action(seat, action::Discard{pick(player.hand, player.discardOwed, 8)});
        if (view.phase == Phase::ChooseGold) return Action(seat, action::ChooseGold{pick(view.bank, player.goldOwed, 5)});
        return Action(seat, action::EndTurn{});
    }

private:
    ResourceCounts pick(const ResourceCounts& source, std::int64_t count, int slots) {
        return randomplay::randomCards(rng_, source, count, static_cast<std::size_t>(slots));
    }

    Pcg32 rng_;
};

// Plays one game; returns its messages, each prefixed with the entry's name.
std::vector<std::string> play(const GameConfig& config, std::uint64_t seed, const std::string& name, bool& finished) {
    std::vector<RandomPlayer> players;
    // Seats stay below 16, so seed and seat together give a distinct generator seed: game 3 uses
    // 48, 49, 50 and so on, game 4 starts at 64.
    for (int s = 0; s < config.players; ++s) players.emplace_back(seed * 16 + static_cast<std::uint64_t>(s));
    std::vector<SeatPlayer*> bots;
    // Pointers are taken in a second loop, once the vector has stopped growing; an emplace_back
    // that reallocates would leave earlier pointers dangling.
    for (auto& p : players) bots.push_back(&p);
    SelfCheckOptions options;
    options.maxTurns = 400;
    auto result = selfCheckGame(config, seed, bots, options);
    finished = result.finished;
    std::vector<std::string> messages;
    for (auto& m : result.messages)
        messages.push_back(name + " seed " + std::to_string(seed) + ", phase " +
                           std::to_string(static_cast<int>(result.state.phase)) + ": " + m);
    return messages;
}

// A land board of the standard shape for the custom entries, optionally with a sea hex (sea rules).
std::vector<HexSpec> customHexes(bool sea) {
    const Terrain terrains[] = {Terrain::Hills, Terrain::Forest, Terrain::Pasture, Terrain::Fields, Terrain::Mountains};
    const int numbers[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
    std::vector<HexSpec> hexes;
    int i = 0;
    // The bounds on q give rows of 3, 4, 5, 4 and 3 hexes, 19 in all, with i counting them in that
    // order.
    for (int r = -2; r <= 2; ++r)
        for (int q = std::max(-2, -r - 2); q <= std::min(2, 2 - r); ++q, ++i)
            hexes.push_back({q, r, terrains[i % 5], numbers[i % 10]});
    // Index 9 is the centre: 7 hexes lie in the two rows before, then q = -2 and -1. The literal
    // indexes here and below depend on the loop order above.
    hexes[9] = {0, 0, Terrain::Desert, 0};
    if (sea) hexes[0].terrain = Terrain::Sea, hexes[0].number = 0;
    return hexes;
}

TEST(KeldarSelfCheck, HundredsOfKeldarGamesForEveryPlayerCount) {
    const std::uint64_t seeds = seedsPerEntry(40);
    std::vector<std::string> messages;
    int finished = 0, games = 0;
    for (int players = 2; players <= 6; ++players) {
        for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
            GameConfig config;
            config.players = players;
            config.keldar = 1;
            // Options hang on remainders of the seed, so they mix but stay reproducible. Seed 10
            // gives a custom board, harbor master, balanced dice, ports mode 1 and 11 points.
            // Those tied to seed % 3 move together: harbor master comes with ports mode 1 here.
            config.boardKind = seed % 3 == 0 ? BoardKind::Beginner : BoardKind::Random;
            if (seed % 7 == 3) {
                config.boardKind = BoardKind::Custom;
                config.hexes = customHexes(false);
            }
            config.friendlyRobber = seed % 2;
            config.harborMaster = seed % 3 == 1;
            config.balancedDice = seed % 4 == 2;
            config.noEarlySeven = seed % 5 == 1;
            config.portsMode = static_cast<std::uint8_t>(seed % 3);
            config.victoryPoints = 10 + static_cast<std::int32_t>(seed % 3);
            bool done = false;
            auto found = play(config, seed, std::to_string(players) + " players", done);
            messages.insert(messages.end(), found.begin(), found.end());
            finished += done ? 1 : 0;
            ++games;
        }
    }
    EXPECT_EQ(messages, std::vector<std::string>{});
    // With the quick count there are 5 * 40 = 200 games, of which 150 must finish.
    EXPECT_GE(finished, games * 3 / 4) << "random keldar games should mostly end within the turn limit";
}

TEST(KeldarSelfCheck, MatrixOfRuleSetsBoardsPlayerCountsAndVariants) {
    const std::uint64_t seeds = seedsPerEntry(1);
    std::vector<std::string> messages;
    int entries = 0;
    const BoardKind boards[] = {BoardKind::Random, BoardKind::Beginner, BoardKind::Custom,
                                BoardKind::Tolvane, BoardKind::Brisquel, BoardKind::Archipelago};
    for (int keldar = 0; keldar <= 1; ++keldar) {
        for (BoardKind board : boards) {
            for (int sea = 0; sea <= (board == BoardKind::Custom ? 1 : 0); ++sea) {
                for (int players = 2; players <= 6; ++players) {
                    for (int variants = 0; variants < 8; ++variants) {
                        GameConfig config;
                        config.players = players;
                        config.keldar = static_cast<std::uint8_t>(keldar);
                        config.boardKind = board;
                        if (board == BoardKind::Custom) config.hexes = customHexes(sea != 0);
                        // The three low bits of variants are one option each: 5 is binary 101,
                        // friendly robber and harbor master without event cards.
                        config.friendlyRobber = variants & 1;
                        config.eventCards = (variants >> 1) & 1;
                        config.harborMaster = (variants >> 2) & 1;
                        // validate returns a value when it refuses the configuration; such a
                        // combination is skipped and not counted as an entry.
                        if (config.validate()) continue;
                        ++entries;
                        std::string name = "keldar " + std::to_string(keldar) + " board " +
                                           std::to_string(static_cast<int>(board)) + (sea ? " with sea" : "") + ", " +
                                           std::to_string(players) + " players, variants " + std::to_string(variants);
                        for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
                            bool done = false;
                            // The entry number shifts the seeds by 1000, so the first entry plays
                            // 1001 and the second 2001, and entries do not share games while there
                            // are at most 1000 seeds.
                            auto found = play(config, seed + static_cast<std::uint64_t>(entries) * 1000, name, done);
                            messages.insert(messages.end(), found.begin(), found.end());
                        }
                    }
                }
            }
        }
    }
    // Of 560 combinations tried, more than 100 must be accepted; otherwise a validate that refuses
    // nearly everything would let the matrix pass almost unplayed.
    EXPECT_GT(entries, 100);
    EXPECT_EQ(messages, std::vector<std::string>{});
}

}  // namespace
}  // namespace pelmora::engine
