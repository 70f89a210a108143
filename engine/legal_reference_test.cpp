// The legal-action lists and the remembered trail lengths against references built the slow way, over
// random games in every rule set: the candidates that the enumeration narrows down (by the seat's reach,
// its knights, its cards, the robber's hexes) are tried here on every vertex, edge, hex and seat through
// the full check, and every remembered trail is measured again after every action by trying every trail.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/action_codec.hpp"
#include "engine/bytes.hpp"
#include "engine/pcg32.hpp"
#include "engine/random_play.hpp"
#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

// The kinds whose candidates the enumeration narrows down before it asks the validators.
bool narrowedKind(const Action& action) {
    // This list and the kinds tried in referenceList must stay the same set. A kind missing here
    // is dropped from the listed side while the reference still holds it, and the comparison
    // fails; a kind only listed here fails the other way round.
    return action.is<action::BuildSettlement>() || action.is<action::BuildCity>() || action.is<action::BuildRoad>() ||
           action.is<action::BuildShip>() || action.is<action::MoveShip>() || action.is<action::PlayKnight>() ||
           action.is<action::PlayRoadBuilding>() || action.is<action::PlayMonopoly>() ||
           action.is<action::PlayYearOfPlenty>() || action.is<action::BankTrade>() || action.is<action::MoveRobber>() ||
           action.is<action::BuildKnight>() || action.is<action::ActivateKnight>() ||
           action.is<action::PromoteKnight>() || action.is<action::ChaseRobber>() ||
           action.is<action::BuildCityWall>() || action.is<action::MoveKnight>() ||
           action.is<action::ChooseProgressCard>() || action.is<action::PlayProgressCard>() ||
           action.is<action::ImproveCity>();
}

// Every candidate of those kinds, in the order the enumeration lists them, kept when the full check
// accepts it. Only the current seat's building, card and robber phases narrow anything down.
std::vector<Action> referenceList(const GameState& state, std::uint8_t seat) {
    std::vector<Action> out;
    // Wraps the alternative with the seat and appends it if check returns no error. Candidates are
    // appended in the order they are tried, so the order of the loops below is part of the
    // expected result.
    auto keep = [&](auto alternative) {
        Action candidate(seat, alternative);
        if (!state.check(candidate)) out.push_back(candidate);
    };
    // For another seat the reference is empty, which also demands that the enumeration list none
    // of these kinds for it.
    if (seat != state.currentPlayer) return out;
    const auto vertices = static_cast<std::uint16_t>(state.board->vertexCount());
    const auto edges = static_cast<std::uint16_t>(state.board->edgeCount());
    const auto hexes = static_cast<std::uint16_t>(state.board->hexCount());
    const bool sea = state.seaRules();
    const bool keldar = state.config.keldar != 0;
    auto cardPlays = [&] {
        keep(action::PlayKnight{});
        keep(action::PlayRoadBuilding{});
        // Year of plenty takes unordered pairs, doubles included, through b starting at a: five
        // resources would give 15 candidates, not 25.
        for (std::uint8_t r = 0; r < kBasicResources; ++r) keep(action::PlayMonopoly{static_cast<Resource>(r)});
        for (std::uint8_t a = 0; a < kBasicResources; ++a)
            for (std::uint8_t b = a; b < kBasicResources; ++b)
                keep(action::PlayYearOfPlenty{static_cast<Resource>(a), static_cast<Resource>(b)});
    };
    auto building = [&] {
        // Settlement and city alternate vertex by vertex, unlike the knight actions below, which
        // finish one kind before starting the next. Splitting this loop would change the order and
        // fail the comparison.
        for (std::uint16_t v = 0; v < vertices; ++v) {
            keep(action::BuildSettlement{v});
            keep(action::BuildCity{v});
        }
    };
    auto roadsAndShips = [&] {
        for (std::uint16_t e = 0; e < edges; ++e) keep(action::BuildRoad{e});
        if (sea)
            for (std::uint16_t e = 0; e < edges; ++e) keep(action::BuildShip{e});
    };
    // With main false, as in the special building phase, chasing the robber and moving knights are
    // left out. The lambda reads knightOwner by vertex, a table that newGame fills only under the
    // keldar rules, so callers test keldar first.
    auto knights = [&](bool main) {
        for (std::uint16_t v = 0; v < vertices; ++v) keep(action::BuildKnight{v});
        for (std::uint16_t v = 0; v < vertices; ++v) keep(action::ActivateKnight{v});
        for (std::uint16_t v = 0; v < vertices; ++v) keep(action::PromoteKnight{v});
        if (main)
            for (std::uint16_t v = 0; v < vertices; ++v) keep(action::ChaseRobber{v});
        for (std::uint16_t v = 0; v < vertices; ++v) keep(action::BuildCityWall{v});
        if (main)  // from the seat's own knights only, as for the ships
            for (std::uint16_t from = 0; from < vertices; ++from)
                if (state.knightOwner[from] == seat)
                    for (std::uint16_t to = 0; to < vertices; ++to) keep(action::MoveKnight{from, to});
        // Per track the improvement without a vertex is tried first, then one with every vertex as
        // its argument; check decides which form applies.
        for (std::uint8_t track = 0; track < kTracks; ++track) {
            keep(action::ImproveCity{static_cast<Track>(track), kNoIndex});
            for (std::uint16_t v = 0; v < vertices; ++v) keep(action::ImproveCity{static_cast<Track>(track), v});
        }
    };
    // Every progress card the seat holds with every value of each argument it reads, pairs of hexes and of
    // knights once each with the lower index first; the Alchemist before the roll, the others in Main.
    auto progressPlays = [&](bool preRoll) {
        for (std::uint8_t value = 0; value < kProgressCardKinds; ++value) {
            const auto card = static_cast<ProgressCard>(value);
            if (state.players[seat].progressCards[value] <= 0 || (card == ProgressCard::Alchemist) != preRoll) continue;
            action::PlayProgressCard play;
            play.card = card;
            // Arguments that the card does not read keep these fillers. The test compares encoded
            // actions, so a filler that is encoded and differs from the one in the listed action
            // would show as a difference. The play is built anew for each card, so no argument
            // carries over from the card before.
            play.target = kNoSeat;
            play.resource = Resource::Brick;
            play.hex = play.secondHex = play.vertex = play.secondVertex = play.edge = kNoIndex;
            play.firstDie = play.secondDie = 0;
            switch (card) {
                case ProgressCard::Alchemist:
                    // The range goes one past a die at both ends: 64 pairs are tried though only
                    // 36 are possible throws. If check accepted a 0 or a 7, the reference would
                    // hold a play that the enumeration is not expected to list.
                    for (std::uint8_t a = 0; a <= 7; ++a)
                        for (std::uint8_t b = 0; b <= 7; ++b) {
                            play.firstDie = a;
                            play.secondDie = b;
                            keep(play);
                        }
                    break;
                case ProgressCard::Inventor:
                    for (std::uint16_t a = 0; a < hexes; ++a)
                        for (std::uint16_t b = static_cast<std::uint16_t>(a + 1); b < hexes; ++b) {
                            play.hex = a;
                            play.secondHex = b;
                            keep(play);
                        }
                    break;
                case ProgressCard::Engineer:
                case ProgressCard::Medicine:
                case ProgressCard::Intrigue:
                    for (std::uint16_t v = 0; v < vertices; ++v) {
                        play.vertex = v;
                        keep(play);
                    }
                    break;
                case ProgressCard::Smith:
                    for (std::uint16_t a = 0; a < vertices; ++a) {
                        play.vertex = a;
                        // Reset for each first knight, because the inner loop leaves its last
                        // partner in this field. The play with one knight comes first, followed by
                        // its pairs: a alone, then a with a + 1, and so on.
                        play.secondVertex = kNoIndex;
                        keep(play);
                        for (std::uint16_t b = static_cast<std::uint16_t>(a + 1); b < vertices; ++b) {
                            play.secondVertex = b;
                            keep(play);
                        }
                    }
                    break;
                case ProgressCard::Bishop:
                case ProgressCard::Merchant:
                    for (std::uint16_t hex = 0; hex < hexes; ++hex) {
                        play.hex = hex;
                        keep(play);
                    }
                    break;
                case ProgressCard::Deserter:
                case ProgressCard::Spy:
                case ProgressCard::MasterMerchant:
                    // The acting seat itself is among the targets, so it is up to check to refuse
                    // it.
                    for (std::uint8_t target = 0; target < state.players.size(); ++target) {
                        play.target = target;
                        keep(play);
                    }
                    break;
                case ProgressCard::Diplomat:
                    for (std::uint16_t e = 0; e < edges; ++e) {
                        play.edge = e;
                        keep(play);
                    }
                    break;
                case ProgressCard::Fleet:
                case ProgressCard::ResourceMonopoly:
                case ProgressCard::TradeMonopoly:
                    // All slots are tried for the three cards alike, basic resources and
                    // commodities; which of them a card may name is left to check.
                    for (std::uint8_t resource = 0; resource < kResourceSlots; ++resource) {
                        play.resource = static_cast<Resource>(resource);
                        keep(play);
                    }
                    break;
                // A card without arguments is tried once, with the fillers set above.
                default: keep(play); break;
            }
        }
    };
    auto bankTrades = [&](int resources) {
        // The trade is created inside the loop so that a single give slot is filled. At a ratio of
        // 4 the candidate is four cards of one kind for one card of another; multiples of that are
        // not tried, so listing them would count as a difference.
        for (int give = 0; give < resources; ++give) {
            action::BankTrade trade;
            trade.give[static_cast<std::size_t>(give)] = state.tradeRatio(seat, static_cast<Resource>(give));
            for (int get = 0; get < resources; ++get) {
                // Trading a kind for itself is not put to check at all. Five kinds give 20
                // candidates, eight give 56.
                if (get == give) continue;
                trade.get = ResourceCounts{};
                trade.get[static_cast<std::size_t>(get)] = 1;
                keep(trade);
            }
        }
    };
    // The calls within a phase follow the order in which the enumeration lists its actions;
    // swapping two of them fails the test even when the same actions are found.
    switch (state.phase) {
        case Phase::PreRoll:
            cardPlays();
            if (keldar) progressPlays(true);
            break;
        case Phase::Robber:
            for (std::uint16_t hex = 0; hex < hexes; ++hex) {
                // For each hex the move without a victim comes before the moves that name one. All
                // seats are tried as victims, the acting one too.
                keep(action::MoveRobber{hex, kNoSeat});
                for (std::uint8_t victim = 0; victim < state.players.size(); ++victim)
                    keep(action::MoveRobber{hex, victim});
            }
            break;
        case Phase::RoadBuilding: roadsAndShips(); break;
        case Phase::SpecialBuild:
            building();
            roadsAndShips();
            if (keldar) knights(false);
            break;
        case Phase::Main:
            building();
            roadsAndShips();
            cardPlays();
            // A move starts from a ship of the seat: the validator's first test, taken here to keep the
            // square of the edges out of the loop.
            if (sea)
                for (std::uint16_t from = 0; from < edges; ++from)
                    if (state.edgeOwner[from] == seat && state.edgeIsShip[from])
                        for (std::uint16_t to = 0; to < edges; ++to) keep(action::MoveShip{from, to});
            if (keldar) {
                // Under the keldar rules trades cover all resource slots, commodities included,
                // and come before the knights and progress cards; the base game trades the basic
                // resources and stops there.
                bankTrades(kResourceSlots);
                knights(true);
                progressPlays(false);
                for (std::uint8_t card = 0; card < kProgressCardKinds; ++card)
                    keep(action::ChooseProgressCard{static_cast<ProgressCard>(card)});
            } else {
                bankTrades(kBasicResources);
            }
            break;
        default: break;
    }
    return out;
}

// An action as its encoded bytes in hex, so that a difference shows which candidate it is.
std::string describe(const Action& action) {
    ByteWriter writer;
    writeAction(writer, action);
    std::ostringstream text;
    text << std::hex;
    // Shifting and masking turn the byte into an int, so the stream prints digits rather than a
    // character: 47 becomes 2f, and a byte below 16 keeps its leading zero.
    for (std::uint8_t byte : writer.out) text << (byte >> 4) << (byte & 15);
    return text.str();
}

std::string describe(const std::vector<Action>& actions) {
    std::string text;
    for (const Action& action : actions) text += describe(action) + ' ';
    return text;
}

// The longest trail of the seat by trying every trail from every vertex over the state's tables: no piece
// twice, through no vertex that another seat's building or knight closes, turning between road and ship
// only at the seat's own building, the damaged road left out.
std::int32_t slowTrail(const GameState& state, std::uint8_t seat, std::uint16_t at, std::vector<bool>& used,
                       int previousShip) {
    // Depth-first search that returns the most pieces that can still be laid from this vertex on.
    // Each open edge is marked, followed and unmarked again, and the best branch wins. The work
    // grows steeply with the size of the network, which suits a reference and not the engine.
    const Board& board = *state.board;
    std::int32_t best = 0;
    const Board::Vertex& node = board.vertices[at];
    for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
        const std::uint16_t edge = node.edges[slot];
        if (used[edge] || state.edgeOwner[edge] != seat || edge == state.players[seat].damagedRoad) continue;
        const int ship = state.edgeIsShip.empty() ? 0 : state.edgeIsShip[edge];
        // A change between road and ship is judged at the vertex being left. The first piece has
        // no predecessor, marked by -1, and so passes whatever it is.
        if (previousShip >= 0 && ship != previousShip && state.vertexOwner[at] != seat) continue;
        const std::uint16_t next = node.neighbours[slot];
        const std::uint8_t owner = state.vertexOwner[next];
        const std::uint8_t knight = state.knightOwner.empty() ? kNoSeat : state.knightOwner[next];
        // A closed vertex stops the trail but the piece leading to it still counts. In a row of
        // roads A-B-C-D with a foreign settlement on C, the result is 2, from A to C, and the road
        // C-D makes a trail of 1.
        const bool closed = (owner != kNoSeat && owner != seat) || (knight != kNoSeat && knight != seat);
        used[edge] = true;
        best = std::max(best, 1 + (closed ? 0 : slowTrail(state, seat, next, used, ship)));
        // Without this release, a piece tried in one branch would be missing from its sibling
        // branches and the result would come out too short.
        used[edge] = false;
    }
    return best;
}

std::int32_t slowLongestRoad(const GameState& state, std::uint8_t seat) {
    // One vector serves every start, since slowTrail hands it back with all marks cleared.
    std::vector<bool> used(state.board->edgeCount(), false);
    std::int32_t best = 0;
    // Every vertex is a start because the ends of the best trail are not known beforehand. The
    // start is not tested for being closed: a trail may begin at a foreign building, it just may
    // not run through it.
    for (std::uint16_t vertex = 0; vertex < state.board->vertexCount(); ++vertex)
        best = std::max(best, slowTrail(state, seat, vertex, used, -1));
    return best;
}

// One configuration with a label for the failure messages. The label points to a string literal,
// so it outlives the copies of this struct and needs no release.
struct RuleSet {
    const char* name;
    GameConfig config;
};

std::vector<RuleSet> ruleSets() {
    std::vector<RuleSet> sets;
    // Each set starts from a default GameConfig and names only what differs, so a changed default
    // reaches every set that does not override it.
    auto add = [&](const char* name, auto change) {
        GameConfig config;
        change(config);
        sets.push_back({name, config});
    };
    add("base", [](GameConfig&) {});
    add("base, three seats, variants", [](GameConfig& c) {
        c.players = 3;
        c.friendlyRobber = c.eventCards = c.harborMaster = 1;
    });
    add("base, six seats", [](GameConfig& c) { c.players = 6; });
    add("tolvane", [](GameConfig& c) { c.boardKind = BoardKind::Tolvane; c.victoryPoints = 12; });
    add("brisquel, event cards", [](GameConfig& c) {
        c.boardKind = BoardKind::Brisquel;
        c.victoryPoints = 12;
        c.eventCards = 1;
    });
    add("archipelago, three seats", [](GameConfig& c) {
        c.boardKind = BoardKind::Archipelago;
        c.players = 3;
        c.victoryPoints = 12;
    });
    add("keldar", [](GameConfig& c) { c.keldar = 1; c.victoryPoints = 13; });
    add("keldar, five seats, friendly robber", [](GameConfig& c) {
        c.keldar = 1;
        c.players = 5;
        c.victoryPoints = 13;
        c.friendlyRobber = 1;
    });
    return sets;
}

// Random games to the end; at every step the narrowed kinds of the acting seat's list equal the
// reference, in order, and after every action each seat's remembered trail is the one measured afresh.
TEST(LegalReference, NarrowedCandidatesAndRememberedTrailsMatchTheSlowWay) {
    for (const RuleSet& set : ruleSets()) {
        ASSERT_FALSE(set.config.validate().has_value()) << set.name;
        // These counters run over all seeds of one rule set and feed the thresholds at the end,
        // which keep the test from passing on empty lists.
        std::int64_t compared = 0;
        std::int64_t progressCompared = 0;
        std::int64_t knightMovesCompared = 0;
        std::int64_t improvementsCompared = 0;
        std::int64_t trailsBuilt = 0;
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            auto created = GameState::newGame(set.config, seed);
            ASSERT_TRUE(created.hasValue()) << set.name;
            GameState state = *created;
            // The walk has its own generator, apart from the one inside the state, so choosing
            // actions does not consume the numbers that the game itself draws.
            Pcg32 rng(seed, 91);
            // A game still open after 3000 steps is simply left there; this test makes no demand
            // that games finish.
            for (int step = 0; step < 3000 && state.phase != Phase::GameOver; ++step) {
                const std::uint8_t seat = state.seatToAct();
                const Phase phase = state.phase;
                // These are the phases with a case in referenceList. A phase added there has to be
                // added here too, or it goes uncompared.
                const bool narrowed = phase == Phase::PreRoll || phase == Phase::Robber ||
                                      phase == Phase::RoadBuilding || phase == Phase::SpecialBuild ||
                                      phase == Phase::Main;
                // The seat is tested before use because seatToAct may give a value that is no
                // seat.
                if (state.isSeat(seat) && narrowed) {
                    std::vector<Action> listed;
                    for (const Action& action : state.legalActions(seat))
                        if (narrowedKind(action)) listed.push_back(action);
                    const std::vector<Action> reference = referenceList(state, seat);
                    // Comparing text checks content and order at once and prints both lists on
                    // failure. The assertion leaves the whole test at the first difference.
                    ASSERT_EQ(describe(listed), describe(reference))
                        << set.name << ", seed " << seed << ", step " << step << ", phase "
                        << static_cast<int>(state.phase);
                    compared += static_cast<std::int64_t>(reference.size());
                    for (const Action& action : reference) {
                        progressCompared += action.is<action::PlayProgressCard>();
                        knightMovesCompared += action.is<action::MoveKnight>();
                        improvementsCompared += action.is<action::ImproveCity>();
                    }
                }
                auto chosen = randomplay::randomAction(state, rng);
                if (!chosen && (state.phase == Phase::Discard || state.phase == Phase::ChooseGold)) {
                    // Several seats can owe cards at the same time; the first one found acts, and
                    // the others get their turn in later steps. The empty list passed on makes
                    // randomChoice compose the cards itself.
                    for (std::uint8_t s = 0; s < state.players.size() && !chosen; ++s)
                        if (state.mustDiscard(s) || state.mustChooseGold(s))
                            chosen = randomplay::randomChoice(state, s, {}, rng);
                }
                // In any other phase, having no action to choose is a failure, since the game
                // would be stuck.
                ASSERT_TRUE(chosen.has_value()) << set.name << ", seed " << seed << ", step " << step;
                ASSERT_TRUE(state.apply(*chosen).hasValue()) << set.name << ", seed " << seed << ", step " << step;
                // All seats are measured and not just the one that acted, because a new settlement
                // or a moved knight can cut another seat's trail.
                for (std::uint8_t s = 0; s < state.players.size(); ++s) {
                    const std::int32_t remembered = StateInternals::measuredRoad(state, s);
                    ASSERT_EQ(remembered, slowLongestRoad(state, s))
                        << set.name << ", seed " << seed << ", step " << step << ", seat " << int(s) << " after "
                        << describe(*chosen);
                    trailsBuilt = std::max<std::int64_t>(trailsBuilt, remembered);
                }
            }
        }
        // The games must reach what the narrowing and the trails are about.
        EXPECT_GT(compared, 1000) << set.name;
        if (set.config.keldar) {
            EXPECT_GT(progressCompared, 100) << set.name;
            EXPECT_GT(knightMovesCompared, 20) << set.name;
            EXPECT_GT(improvementsCompared, 20) << set.name;
        }
        // At least one trail of five pieces must have been remembered in the four games, so that
        // the trail comparison has dealt with more than short stubs.
        EXPECT_GE(trailsBuilt, 5) << set.name;
    }
}

}  // namespace
}  // namespace pelmora::engine
