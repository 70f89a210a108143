// Whole base games played by random bots on their views, for every player count, both standard boards and
// every house rule, each checked after every action against the invariants the rules must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "ai/random_bot.hpp"
#include "engine/state.hpp"

namespace pelmora::ai {
namespace {

using namespace pelmora::engine;

// Upper bound on the actions of one game. A game that hits it comes back with finished false and
// an empty failure text, so the suite reports it as still running instead of looping for good.
constexpr int kStepLimit = 40000;

// The invariants of a base game that can be read off one state; an empty string when all hold.
std::string brokenInvariant(const GameState& state) {
    const auto& board = *state.board;
    const std::size_t seats = state.players.size();
    // The expected totals switch at five seats: 19 cards of each resource and 25 development cards
    // for up to four, 24 and 34 for five or six. They are written out here, so a change to the
    // engine's own totals has to be repeated.
    const std::int32_t stock = seats > 4 ? 24 : 19;
    const std::size_t deckSize = seats > 4 ? 34 : 25;

    for (std::size_t slot = 0; slot < kBasicResources; ++slot) {
        // Trades, payments and robberies only move cards, so bank plus hands stays constant for
        // each resource. With four seats, a bank of 12 and hands of 3, 2, 2 and 0 add up to 19.
        std::int64_t total = state.bank[slot];
        if (state.bank[slot] < 0) return "negative bank";
        for (const auto& player : state.players) {
            if (player.hand[slot] < 0) return "negative hand";
            total += player.hand[slot];
        }
        if (total != stock) return "resource " + std::to_string(slot) + " not conserved";
    }
    std::size_t cards = state.devDeck.size();
    for (const auto& player : state.players)
        for (std::size_t kind = 0; kind < kDevCardKinds; ++kind) {
            if (player.devCards[kind] < 0 || player.newDevCards[kind] < 0) return "negative card count";
            // Played cards stay in the sum. Playing a knight moves it from one pile to another,
            // and the total over all kinds remains the deck size.
            cards += static_cast<std::size_t>(player.devCards[kind] + player.newDevCards[kind] +
                                              player.playedDevCards[kind]);
        }
    if (cards != deckSize) return "development cards not conserved";

    std::vector<int> settlements(seats, 0), cities(seats, 0), roads(seats, 0);
    for (std::uint16_t vertex = 0; vertex < board.vertices.size(); ++vertex) {
        std::uint8_t owner = state.vertexOwner[vertex];
        std::uint8_t building = state.vertexBuilding[vertex];
        // An empty vertex must have neither owner nor building. Of the non-zero building values, 2
        // is counted as a city and anything else as a settlement.
        if ((owner == kNoSeat) != (building == 0)) return "owner and building disagree";
        if (owner == kNoSeat) continue;
        (building == 2 ? cities : settlements)[owner] += 1;
        const auto& node = board.vertices[vertex];
        // Only the first degree entries of neighbours are read. Any owner next door breaks the
        // rule, the same seat included.
        for (std::uint8_t slot = 0; slot < node.degree; ++slot)
            if (state.vertexOwner[node.neighbours[slot]] != kNoSeat) return "distance rule broken";
    }
    for (std::uint16_t edge = 0; edge < board.edges.size(); ++edge) {
        std::uint8_t owner = state.edgeOwner[edge];
        if (owner == kNoSeat) continue;
        roads[owner] += 1;
        // Every road touches its owner's building or another of its owner's roads.
        bool joined = false;
        // Both ends are tried, since a road may hang on at either one. The edge itself is listed
        // among the edges of its own vertex and has to be skipped, or every road would count as
        // joined to itself.
        for (std::uint16_t vertex : {board.edges[edge].a, board.edges[edge].b}) {
            if (state.vertexOwner[vertex] == owner) joined = true;
            const auto& node = board.vertices[vertex];
            for (std::uint8_t slot = 0; slot < node.degree; ++slot)
                if (node.edges[slot] != edge && state.edgeOwner[node.edges[slot]] == owner) joined = true;
        }
        if (!joined) return "loose road";
    }
    for (std::size_t s = 0; s < seats; ++s) {
        const auto& player = state.players[s];
        // A city returns its settlement to the stock, so settlements alone add up to five.
        if (player.settlementsLeft + settlements[s] != 5) return "settlement stock";
        // For example, two settlements on the board leave 3 in stock. Upgrading one gives 1 built
        // and 4 left, while the cities go to 1 built and 3 left.
        if (player.citiesLeft + cities[s] != 4) return "city stock";
        if (player.roadsLeft + roads[s] != 15) return "road stock";
    }

    std::vector<std::int32_t> lengths(seats);
    // The lengths are worked out afresh for every seat and then compared with the holder stored in
    // the state.
    for (std::uint8_t s = 0; s < seats; ++s) lengths[s] = state.longestRoad(s);
    std::int32_t longest = *std::max_element(lengths.begin(), lengths.end());
    auto atLongest = std::count(lengths.begin(), lengths.end(), longest);
    // A holder may share the top length: 6 and 6 passes with either seat as holder. Without a
    // holder, only a single leader with 5 or more is an error, so 6 and 6 passes then too. The
    // set-up road phase is exempt from the second test.
    if (state.longestRoadHolder != kNoSeat) {
        if (lengths[state.longestRoadHolder] != longest || longest < 5) return "longest road holder";
    } else if (longest >= 5 && atLongest == 1 && state.phase != Phase::SetupRoad) {
        return "longest road unclaimed";
    }
    if (state.largestArmyHolder != kNoSeat) {
        // Slot 0 counts played knights. Another seat may equal the holder's number, since a tie
        // does not move the award; only a strictly larger army is reported.
        std::int32_t army = state.players[state.largestArmyHolder].playedDevCards[0];
        if (army < 3) return "largest army below three";
        for (const auto& player : state.players)
            if (player.playedDevCards[0] > army) return "larger army without the award";
    }
    if (state.phase == Phase::GameOver &&
        state.totalVictoryPoints(state.winner) < state.config.victoryPoints)
        return "winner below the target";
    return {};
}

// A non-empty failure names what went wrong. An empty one with finished false means that the step
// limit was reached. last is filled only when the loop ends without a failure and stays a default
// state otherwise.
struct GameOutcome {
    bool finished = false;
    int steps = 0;
    std::string failure;
    GameState last;
};

// Everything random here derives from config and seed, so equal arguments replay the same game.
// The full state decides what is legal, while the bots are shown only their seat's view.
GameOutcome playGame(const GameConfig& config, std::uint64_t seed) {
    GameOutcome outcome;
    auto created = GameState::newGame(config, seed);
    if (!created) {
        outcome.failure = "new game refused";
        return outcome;
    }
    GameState state = std::move(*created);
    std::vector<RandomBot> bots;
    // Each seat gets a seed of its own: game seed 2 and seat 1 give 2000007. The factor is far
    // larger than the number of seats, so seats of neighbouring games do not share a seed.
    for (int seat = 0; seat < config.players; ++seat) bots.emplace_back(seed * 1000003 + static_cast<std::uint64_t>(seat));
    // The probe has its own generator, so its draws take nothing from the bots' streams.
    Pcg32 probe(seed, 77);
    std::vector<Action> legal;
    // steps goes up only after a full pass, so a message "after step 0" refers to the first
    // action.
    for (; outcome.steps < kStepLimit && state.phase != Phase::GameOver; ++outcome.steps) {
        std::uint8_t seat = state.seatToAct();
        state.legalActions(seat, legal);
        GameState view = state.viewFor(seat);
        Action chosen = bots[seat].chooseAction(view, seat, legal);
        // check yields a value when it refuses. The bot chose from a redacted view, so its choice
        // is tested on the full state and replaced by the first listed action if refused. A
        // refusal with an empty list means that the game is stuck.
        if (state.check(chosen)) {
            if (legal.empty()) {
                outcome.failure = "seat " + std::to_string(seat) + " has nothing to do in phase " +
                                  std::to_string(static_cast<int>(state.phase));
                return outcome;
            }
            chosen = legal.front();
        }
        // Now and then a refused action of a random kind must leave the state as it was.
        if (probe.below(20) == 0) {
            // The kind is fixed to BuildRoad; the seat and the edge vary. With four players the
            // seat is drawn from 0 to 4, and 4 is a seat that does not exist. The edge is drawn
            // from 0 to 199.
            Action wrong(static_cast<std::uint8_t>(probe.below(static_cast<std::uint32_t>(config.players) + 1)),
                         action::BuildRoad{static_cast<std::uint16_t>(probe.below(200))});
            GameState before = state;
            // The results of these two calls are dropped, as only their side effects are of
            // interest: both must leave the state equal to the copy.
            state.check(chosen);
            state.legalActions(state.nextSeat(seat));
            if (!(state == before)) {
                outcome.failure = "check or legalActions changed the state";
                return outcome;
            }
            // apply works on the live state. If the road happened to be legal, the state has
            // really moved on, and the copy is needed to put it back before the chosen action is
            // played.
            if (!state.apply(wrong).hasValue() && !(state == before)) {
                outcome.failure = "a refused action changed the state";
                return outcome;
            }
            if (!(state == before)) state = before;  // it was legal: undo, the bot chooses the move
        }
        // The chosen action has passed check or comes from legalActions, so a refusal here means
        // that apply disagrees with them.
        if (!state.apply(chosen).hasValue()) {
            outcome.failure = "a listed action was refused";
            return outcome;
        }
        // The engine's own check runs first, then the independent one above, which counts from the
        // plain fields of the state.
        if (auto messages = state.checkInvariants(); !messages.empty()) {
            outcome.failure = messages.front() + " after step " + std::to_string(outcome.steps);
            return outcome;
        }
        if (auto broken = brokenInvariant(state); !broken.empty()) {
            outcome.failure = broken + " after step " + std::to_string(outcome.steps);
            return outcome;
        }
    }
    // The loop also ends at the step limit, so the phase has to be looked at again.
    outcome.finished = state.phase == Phase::GameOver;
    outcome.last = std::move(state);
    return outcome;
}

struct GameSetup {
    const char* name;
    int players;
    BoardKind board;
    std::uint8_t balancedDice;
    std::uint8_t noEarlySeven;
    std::uint8_t portsMode;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const GameSetup& setup, std::ostream* out) { *out << setup.name; }

// One test per set-up, so that the runner plays them in parallel.
class RandomGamesTest : public ::testing::TestWithParam<GameSetup> {};

TEST_P(RandomGamesTest, ReachesGameOverKeepingTheInvariants) {
    const GameSetup& setup = GetParam();
    GameConfig config;
    config.players = setup.players;
    config.boardKind = setup.board;
    config.balancedDice = setup.balancedDice;
    config.noEarlySeven = setup.noEarlySeven;
    config.portsMode = setup.portsMode;
    // ASSERT leaves the test at the first bad game, and the message names its seed for a replay.
    // Ten set-ups with 30 seeds each make 300 games.
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        auto outcome = playGame(config, seed);
        ASSERT_TRUE(outcome.failure.empty()) << setup.name << " seed " << seed << ": " << outcome.failure;
        ASSERT_TRUE(outcome.finished) << setup.name << " seed " << seed << " still running after "
                                      << outcome.steps << " actions";
    }
}

INSTANTIATE_TEST_SUITE_P(
    BaseSetups, RandomGamesTest,
    ::testing::Values(GameSetup{"TwoRandom", 2, BoardKind::Random, 0, 0, 0},
                      GameSetup{"ThreeBeginner", 3, BoardKind::Beginner, 0, 0, 0},
                      GameSetup{"FourRandomBalancedDice", 4, BoardKind::Random, 1, 0, 0},
                      GameSetup{"FourBeginnerNoEarlySeven", 4, BoardKind::Beginner, 0, 1, 0},
                      GameSetup{"FourRandomShuffledPorts", 4, BoardKind::Random, 0, 0, 1},
                      GameSetup{"FourBeginnerNoPorts", 4, BoardKind::Beginner, 0, 0, 2},
                      GameSetup{"FiveRandomAllHouseRules", 5, BoardKind::Random, 1, 1, 1},
                      GameSetup{"FiveBeginner", 5, BoardKind::Beginner, 0, 0, 0},
                      GameSetup{"SixRandomNoPorts", 6, BoardKind::Random, 0, 1, 2},
                      GameSetup{"SixBeginnerBalancedDice", 6, BoardKind::Beginner, 1, 0, 1}),
    [](const ::testing::TestParamInfo<GameSetup>& info) { return std::string(info.param.name); });

TEST(RandomGameReplayTest, SameSeedSameGame) {
    GameConfig config;
    auto first = playGame(config, 99);
    auto second = playGame(config, 99);
    // A failed game returns a default last state, and two of those would compare equal. The
    // finished check keeps that from passing as a successful replay.
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(first.steps, second.steps);
    EXPECT_TRUE(first.last == second.last);
}

}  // namespace
}  // namespace pelmora::ai
