// The engine self-check over whole random-player games at sea and with the variants: the three sea maps
// for their player counts, custom sea boards with gold, and the friendly robber, event cards and harbour
// master alone and together, on land and at sea. Sized to stay quick; PELMORA_SELFCHECK_SEEDS=N plays N
// seeds per entry instead (a long run, e.g. PELMORA_SELFCHECK_SEEDS=200).
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>

#include "engine/random_play.hpp"
#include "engine/sea_rules_fixture.hpp"
#include "engine/self_check.hpp"

namespace pelmora::engine {
namespace {

std::uint64_t seedsPerEntry(std::uint64_t quick) {
    const char* text = std::getenv("PELMORA_SELFCHECK_SEEDS");
    if (!text) return quick;
    const std::uint64_t value = std::strtoull(text, nullptr, 10);
    return value > 0 ? value : quick;
}

// The random player of the games test as a bot: it chooses on its view, among the listed actions.
class RandomPlayer : public SeatPlayer {
public:
    explicit RandomPlayer(std::uint64_t seed) : rng_(seed, 41) {}

    Action chooseAction(const GameState& view, std::uint8_t seat, std::span<const Action> legal) override {
        auto chosen = randomplay::randomChoice(view, seat, std::vector<Action>(legal.begin(), legal.end()), rng_);
        return chosen ? *chosen : Action(seat, action::EndTurn{});
    }

private:
    Pcg32 rng_;
};

struct Entry {
    std::string name;
    GameConfig config;
};

// Runs every entry for `seeds` seeds; the messages name the entry, the seed and the phase reached.
void expectClean(const std::vector<Entry>& entries, std::uint64_t seeds) {
    std::vector<std::string> messages;
    std::vector<std::string> unfinished;
    int games = 0, finished = 0;
    for (const Entry& entry : entries) {
        for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
            std::vector<RandomPlayer> players;
            for (int s = 0; s < entry.config.players; ++s) players.emplace_back(seed * 16 + static_cast<std::uint64_t>(s));
            std::vector<SeatPlayer*> bots;
            for (auto& p : players) bots.push_back(&p);
            SelfCheckOptions options;
            options.maxTurns = 1000;
            SelfCheckResult result = selfCheckGame(entry.config, seed, bots, options);
            ++games;
            finished += result.finished ? 1 : 0;
            if (!result.finished) unfinished.push_back(entry.name + " seed " + std::to_string(seed));
            for (const std::string& m : result.messages)
                messages.push_back(entry.name + " seed " + std::to_string(seed) + ", phase " +
                                   std::to_string(static_cast<int>(result.state.phase)) + ": " + m);
        }
    }
    EXPECT_EQ(messages, std::vector<std::string>{});
    // Random players run out of building spots on the small islands of some maps, so not every game
    // reaches its target; most must.
    EXPECT_GE(finished * 4, games * 3) << "random games should end within the turn limit; unfinished: "
                                       << ::testing::PrintToString(unfinished);
}

GameConfig configOf(BoardKind kind, int players) {
    GameConfig config;
    config.boardKind = kind;
    config.players = players;
    return config;
}

TEST(SeaSelfCheck, ScenarioMapsForEveryPlayerCount) {
    std::vector<Entry> entries;
    for (int players = 2; players <= 4; ++players) {
        entries.push_back({"tolvane " + std::to_string(players), configOf(BoardKind::Tolvane, players)});
        entries.push_back({"brisquel " + std::to_string(players), configOf(BoardKind::Brisquel, players)});
        entries.push_back({"archipelago " + std::to_string(players), configOf(BoardKind::Archipelago, players)});
    }
    GameConfig shuffled = configOf(BoardKind::Archipelago, 4);
    shuffled.portsMode = 1;
    shuffled.balancedDice = 1;
    shuffled.noEarlySeven = 1;
    entries.push_back({"archipelago, shuffled ports, balanced dice", shuffled});
    expectClean(entries, seedsPerEntry(4));
}

TEST(SeaSelfCheck, CustomSeaBoards) {
    std::vector<Entry> entries;
    GameConfig gold = configOf(BoardKind::Custom, 3);
    gold.hexes = seatest::seaBoard().hexes;
    gold.victoryPoints = 8;
    entries.push_back({"two islands with gold", gold});
    // The standard shape with one gold hex and no sea: gold alone brings the sea rules.
    GameConfig onlyGold = configOf(BoardKind::Custom, 4);
    onlyGold.hexes = rulestest::mixedBoard().hexes;
    onlyGold.hexes[3].terrain = Terrain::Gold;
    entries.push_back({"gold without sea", onlyGold});
    GameConfig variants = gold;
    variants.eventCards = 1;
    variants.harborMaster = 1;
    variants.friendlyRobber = 1;
    entries.push_back({"two islands with every variant", variants});
    expectClean(entries, seedsPerEntry(8));
}

TEST(SeaSelfCheck, VariantsAloneAndTogether) {
    std::vector<Entry> entries;
    for (BoardKind kind : {BoardKind::Random, BoardKind::Tolvane}) {
        const std::string board = kind == BoardKind::Random ? "random" : "tolvane";
        for (int mask = 1; mask < 8; ++mask) {
            GameConfig config = configOf(kind, 4);
            config.friendlyRobber = mask & 1;
            config.eventCards = (mask >> 1) & 1;
            config.harborMaster = (mask >> 2) & 1;
            config.noEarlySeven = mask == 7;
            entries.push_back({board + " variants " + std::to_string(mask), config});
        }
    }
    GameConfig large = configOf(BoardKind::Random, 6);
    large.eventCards = 1;
    large.harborMaster = 1;
    large.friendlyRobber = 1;
    entries.push_back({"six players, every variant", large});
    expectClean(entries, seedsPerEntry(2));
}

}  // namespace
}  // namespace pelmora::engine
