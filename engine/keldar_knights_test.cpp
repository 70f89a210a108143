// Knights: the reach along a player's roads, building, activating, promoting and moving knights,
// displacement with its placement phase, the retreat rule after Intrigue, and chasing the robber.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/keldar_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace testing;

// A state where seat 0 has roads along a simple walk of six vertices through the middle of the board.
struct Line {
    GameState state = keldarState();
    std::vector<std::uint16_t> path;
    // Six vertices give five road edges, path[0]-path[1] up to path[4]-path[5]. The cases below
    // name vertices by their index on this walk, so path[0] and path[5] are the two ends of seat
    // 0's road.
    Line() {
        path = walk(state, state.board->hexVertices[9][0], 6);
        roadAlong(state, 0, path);
    }
    // The third edge of a path vertex, leading off the path.
    std::uint16_t offPath(std::size_t index) const {
        // Slots from degree upwards hold no neighbour and are not looked at. The first neighbour
        // outside the walk wins, so the result is the same on each run.
        const auto& node = state.board->vertices[path[index]];
        for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
            std::uint16_t next = node.neighbours[slot];
            if (std::find(path.begin(), path.end(), next) == path.end()) return next;
        }
        // ADD_FAILURE marks the test as failed but lets it run on, so a value still has to be
        // returned.
        ADD_FAILURE() << "no vertex off the path";
        return kNoIndex;
    }
};

// Each case changes one thing on the line and then compares two answers: the marks of knightReach,
// and the refusal the MoveKnight check gives for the same target.
TEST(KnightReach, FollowsOwnRoadsAndStopsAtOtherPlayersPieces) {
    struct Case {
        std::string name;
        std::function<void(Line&)> setup;
        std::size_t reached;  // the path vertices 0 .. reached - 1 are marked, the others not
    };
    // A foreign piece on a vertex stops the walk behind it, while the vertex itself is still
    // marked: with seat 1 on path[2] the marks are path[0], path[1] and path[2], so reached is 3.
    // A ship or a foreign road between path[2] and path[3] gives the same 3, because that edge
    // cannot be crossed.
    const std::vector<Case> cases = {
        {"own roads only", [](Line&) {}, 6},
        {"other settlement", [](Line& l) { putBuilding(l.state, 1, l.path[2], 1); }, 3},
        {"other knight", [](Line& l) { putKnight(l.state, 1, l.path[2], 1, 0); }, 3},
        {"own settlement and knight", [](Line& l) {
             // The seat's own pieces do not stop the walk, so all six vertices stay marked.
             putBuilding(l.state, 0, l.path[2], 1);
             putKnight(l.state, 0, l.path[3], 1, 0);
         }, 6},
        {"ship on the way", [](Line& l) { l.state.edgeIsShip[edgeBetween(l.state, l.path[2], l.path[3])] = 1; }, 3},
        {"other road on the way", [](Line& l) { l.state.edgeOwner[edgeBetween(l.state, l.path[2], l.path[3])] = 1; }, 3},
        {"start under another's city", [](Line& l) { putBuilding(l.state, 1, l.path[0], 2); }, 6},
    };
    for (const auto& c : cases) {
        Line line;
        c.setup(line);
        auto marks = StateInternals::knightReach(line.state, 0, line.path[0]);
        ASSERT_EQ(marks.size(), line.state.board->vertices.size());
        for (std::size_t i = 0; i < line.path.size(); ++i)
            EXPECT_EQ(marks[line.path[i]] != 0, i < c.reached) << c.name << ", path vertex " << i;
        // The loop above looks at path vertices alone. Equal totals also prove that no vertex off
        // the path is marked.
        EXPECT_EQ(static_cast<std::size_t>(std::count(marks.begin(), marks.end(), 1)), c.reached) << c.name;

        // The move validator reaches exactly the marked vertices.
        GameState moving = line.state;
        // The knight has level 3 and is active (flag 1), so neither its state nor the level 1
        // knight of one case causes a refusal that would hide the reach.
        if (moving.knightOwner[line.path[0]] == kNoSeat) putKnight(moving, 0, line.path[0], 3, 1);
        for (std::uint16_t t = 0; t < marks.size(); ++t) {
            // The start vertex and vertices with a building are refused for reasons of their own,
            // InvalidVertex and Occupied, which say nothing about the reach.
            if (t == line.path[0] || moving.vertexOwner[t] != kNoSeat) continue;
            auto error = checkOf(moving, 0, action::MoveKnight{line.path[0], t});
            // Any answer other than NotReachable counts as reached, including acceptance.
            EXPECT_EQ(error != RuleError::NotReachable, marks[t] != 0) << c.name << ", vertex " << t;
        }
    }
    Line line;
    // A start index beyond the board gives a full-sized vector of zeros, so callers can index the
    // result by vertex without testing the start first.
    EXPECT_EQ(StateInternals::knightReach(line.state, 0, 60000),
              std::vector<std::uint8_t>(line.state.board->vertices.size(), 0));
    putKnight(line.state, 1, line.path[3], 1, 0);
    // The knight on path[3] ends the reach there. Of the marked vertices path[0] to path[3], the
    // start and the occupied path[3] cannot take a retreating knight, which leaves path[1] and
    // path[2].
    std::vector<std::uint16_t> expected{line.path[1], line.path[2]};
    std::sort(expected.begin(), expected.end());  // in index order, not in the order of the roads
    EXPECT_EQ(StateInternals::knightRetreats(line.state, 0, line.path[0]), expected);
}

// Each case breaks one condition of an otherwise valid build, and an empty expected value means
// that the build is accepted. Building is allowed in the SpecialBuild phase, unlike moving a
// knight further down.
TEST(BuildKnight, RefusalsInOrderAndAnInactiveKnightFromTheStock) {
    struct Case {
        std::string name;
        std::function<void(Line&)> setup;
        std::uint8_t seat;
        std::function<std::uint16_t(const Line&)> vertex;
        std::optional<RuleError> expected;
    };
    auto onPath = [](const Line& l) { return l.path[1]; };
    const std::vector<Case> cases = {
        {"keldar off", [](Line& l) { l.state.config.keldar = 0; }, 0, onPath, RuleError::ActionNotAvailable},
        {"not the turn", [](Line&) {}, 1, onPath, RuleError::NotYourTurn},
        {"before the roll", [](Line& l) { l.state.phase = Phase::PreRoll; }, 0, onPath, RuleError::WrongPhase},
        {"no vertex", [](Line&) {}, 0, [](const Line&) { return std::uint16_t{9999}; }, RuleError::InvalidVertex},
        {"stock empty", [](Line& l) { l.state.players[0].knightsLeft[0] = 0; }, 0, onPath, RuleError::NoPiecesLeft},
        {"no ore", [](Line& l) { l.state.players[0].hand[Resource::Ore] = 0; }, 0, onPath, RuleError::NotEnoughResources},
        {"building there", [](Line& l) { putBuilding(l.state, 1, l.path[1], 1); }, 0, onPath, RuleError::Occupied},
        {"knight there", [](Line& l) { putKnight(l.state, 1, l.path[1], 1, 0); }, 0, onPath, RuleError::Occupied},
        {"off the roads", [](Line&) {}, 0, [](const Line& l) { return l.state.board->hexVertices[0][0]; },
         RuleError::NotConnected},
        {"special build", [](Line& l) { l.state.phase = Phase::SpecialBuild; }, 0, onPath, std::nullopt},
        {"at the end of a road", [](Line&) {}, 0, [](const Line& l) { return l.path[5]; }, std::nullopt},
    };
    for (const auto& c : cases) {
        Line line;
        // The price is dealt before setup runs, so that the "no ore" case can take the ore away
        // again.
        line.state.players[0].hand[Resource::Wool] = 1;
        line.state.players[0].hand[Resource::Ore] = 1;
        c.setup(line);
        EXPECT_EQ(checkOf(line.state, c.seat, action::BuildKnight{c.vertex(line)}), c.expected) << c.name;
    }

    Line line;
    line.state.players[0].hand[Resource::Wool] = 1;
    line.state.players[0].hand[Resource::Ore] = 1;
    auto events = applyOk(line.state, 0, action::BuildKnight{line.path[1]});
    EXPECT_EQ(line.state.knightOwner[line.path[1]], 0);
    EXPECT_EQ(line.state.knightLevel[line.path[1]], 1);
    // Flags 0 means inactive, so the new knight adds nothing to the active strength checked at the
    // end.
    EXPECT_EQ(line.state.knightFlags[line.path[1]], 0);
    // knightsLeft is indexed by level - 1: a new level 1 knight lowers the first entry from 2 to
    // 1.
    EXPECT_EQ(line.state.players[0].knightsLeft, (std::array<std::int32_t, 3>{1, 2, 2}));
    EXPECT_EQ(line.state.players[0].hand.total(), 0);
    // The ore was written into the hand without taking it from the bank, so the payment lifts the
    // bank by one, from 19 to 20.
    EXPECT_EQ(line.state.bank[Resource::Ore], 20);
    ASSERT_NE(findEvent<event::KnightBuilt>(events), nullptr);
    EXPECT_EQ(findEvent<event::KnightBuilt>(events)->vertex, line.path[1]);
    EXPECT_EQ(line.state.activeKnightStrength(0), 0);
}

TEST(ActivateAndPromoteKnight, RulesAndStocksByLevel) {
    struct Case {
        std::string name;
        // The flags are bits: 1 is active, 2 is activated this turn, 4 is promoted this turn.
        std::uint8_t level, flags;
        // The level of improvements[1]. Promotion from level 2 to 3 is refused at 2 with
        // NeedsFortress and accepted at 3.
        std::int32_t politics;
        std::array<std::int32_t, 3> stock;
        bool activate;
        std::optional<RuleError> expected;
    };
    // The mighty knight case has politics 5 and a full stock, so its top level is what refuses it.
    // The two "left" cases empty the entry of the level being promoted to: stock[2] for a level 2
    // knight, stock[1] for a level 1 knight.
    const std::vector<Case> cases = {
        {"activate", 1, 0, 0, {2, 2, 2}, true, std::nullopt},
        {"activate twice", 1, 1, 0, {2, 2, 2}, true, RuleError::KnightAlreadyActive},
        {"promote basic", 1, 1, 0, {2, 2, 2}, false, std::nullopt},
        {"promote mighty", 3, 0, 5, {2, 2, 2}, false, RuleError::MaxImprovement},
        {"promote twice", 1, 4, 0, {2, 2, 2}, false, RuleError::KnightAlreadyPromoted},
        {"strong without fortress", 2, 0, 2, {2, 2, 2}, false, RuleError::NeedsFortress},
        {"strong with fortress", 2, 0, 3, {2, 2, 2}, false, std::nullopt},
        {"no mighty left", 2, 0, 3, {2, 2, 0}, false, RuleError::NoPiecesLeft},
        {"no strong left", 1, 0, 0, {2, 0, 2}, false, RuleError::NoPiecesLeft},
    };
    for (const auto& c : cases) {
        Line line;
        auto& player = line.state.players[0];
        // One grain pays for an activation, wool and ore for a promotion, so no case fails for
        // want of cards.
        player.hand = {};
        player.hand[Resource::Grain] = 1;
        player.hand[Resource::Wool] = 1;
        player.hand[Resource::Ore] = 1;
        player.improvements[1] = c.politics;
        putKnight(line.state, 0, line.path[2], c.level, c.flags);
        // This comes after putKnight, which takes its piece out of the stock and would otherwise
        // change the numbers of the case.
        player.knightsLeft = c.stock;
        std::uint16_t v = line.path[2];
        if (c.activate) {
            EXPECT_EQ(checkOf(line.state, 0, action::ActivateKnight{v}), c.expected) << c.name;
            if (c.expected) continue;
            applyOk(line.state, 0, action::ActivateKnight{v});
            // 3 is active (1) plus activated this turn (2). The second bit is what keeps the
            // knight from moving or chasing before the next turn.
            EXPECT_EQ(line.state.knightFlags[v], 3) << c.name;
            EXPECT_EQ(line.state.activeKnightStrength(0), c.level) << c.name;
            continue;
        }
        EXPECT_EQ(checkOf(line.state, 0, action::PromoteKnight{v}), c.expected) << c.name;
        if (c.expected) continue;
        auto events = applyOk(line.state, 0, action::PromoteKnight{v});
        // The old piece goes back to the stock and the next level's piece leaves it: promoting a
        // level 1 knight turns {2, 2, 2} into {3, 1, 2}, a level 2 knight gives {2, 3, 1}.
        auto expectedStock = c.stock;
        expectedStock[c.level - 1] += 1;
        expectedStock[c.level] -= 1;
        EXPECT_EQ(line.state.players[0].knightsLeft, expectedStock) << c.name;
        EXPECT_EQ(line.state.knightLevel[v], c.level + 1) << c.name;
        EXPECT_EQ(line.state.knightFlags[v], c.flags | 4) << c.name;  // the active state stays
        ASSERT_NE(findEvent<event::KnightPromoted>(events), nullptr);
        EXPECT_EQ(findEvent<event::KnightPromoted>(events)->level, c.level + 1);
        // The refusal shows the order of the checks: a knight now at level 3 reports its top level
        // before its promotion this turn. Both come before the price, as the wool and ore are
        // already spent.
        EXPECT_EQ(checkOf(line.state, 0, action::PromoteKnight{v}),
                  c.level + 1 == 3 ? RuleError::MaxImprovement : RuleError::KnightAlreadyPromoted)
            << c.name;
    }
    Line line;
    putKnight(line.state, 1, line.path[2], 1, 0);
    // Another seat's knight and an empty vertex get the same refusal.
    EXPECT_EQ(checkOf(line.state, 0, action::ActivateKnight{line.path[2]}), RuleError::NotYourKnight);
    EXPECT_EQ(checkOf(line.state, 0, action::PromoteKnight{line.path[3]}), RuleError::NotYourKnight);
}

TEST(MoveKnight, RefusalsAndAKnightThatMovesBecomesInactive) {
    struct Case {
        std::string name;
        std::function<void(Line&)> setup;
        std::size_t to;  // path index
        std::optional<RuleError> expected;
    };
    // A displacement needs a strictly higher level: the level 2 knight is refused by another level
    // 2 knight and accepted against level 1. Flags 3 refuse the move although the active bit is
    // set, while 5, active and promoted, allows it.
    const std::vector<Case> cases = {
        {"inactive", [](Line& l) { l.state.knightFlags[l.path[0]] = 0; }, 3, RuleError::KnightInactive},
        {"just activated", [](Line& l) { l.state.knightFlags[l.path[0]] = 3; }, 3, RuleError::KnightJustActivated},
        {"in place", [](Line&) {}, 0, RuleError::InvalidVertex},
        {"onto a building", [](Line& l) { putBuilding(l.state, 0, l.path[3], 1); }, 3, RuleError::Occupied},
        {"past another's settlement", [](Line& l) { putBuilding(l.state, 1, l.path[2], 1); }, 3, RuleError::NotReachable},
        {"onto an own knight", [](Line& l) { putKnight(l.state, 0, l.path[3], 1, 0); }, 3, RuleError::Occupied},
        {"onto an equal knight", [](Line& l) { putKnight(l.state, 1, l.path[3], 2, 0); }, 3, RuleError::CannotDisplace},
        {"onto a weaker knight", [](Line& l) { putKnight(l.state, 1, l.path[3], 1, 0); }, 3, std::nullopt},
        {"promoted this turn may move", [](Line& l) { l.state.knightFlags[l.path[0]] = 5; }, 3, std::nullopt},
        {"special build", [](Line& l) { l.state.phase = Phase::SpecialBuild; }, 3, RuleError::WrongPhase},
    };
    for (const auto& c : cases) {
        Line line;
        // The knight stands before setup runs, because some setups overwrite its flags.
        putKnight(line.state, 0, line.path[0], 2, 1);
        c.setup(line);
        EXPECT_EQ(checkOf(line.state, 0, action::MoveKnight{line.path[0], line.path[c.to]}), c.expected) << c.name;
    }
    Line line;
    putKnight(line.state, 0, line.path[0], 2, 5);
    auto events = applyOk(line.state, 0, action::MoveKnight{line.path[0], line.path[4]});
    EXPECT_EQ(line.state.knightOwner[line.path[0]], kNoSeat);
    EXPECT_EQ(line.state.knightLevel[line.path[4]], 2);
    // Moving clears the active bit and carries the promoted bit along, 5 becoming 4. Without that,
    // a knight could be promoted a second time in one turn by moving it in between.
    EXPECT_EQ(line.state.knightFlags[line.path[4]], 4);
    EXPECT_EQ(line.state.phase, Phase::Main);
    ASSERT_NE(findEvent<event::KnightMoved>(events), nullptr);
    EXPECT_EQ(findEvent<event::KnightMoved>(events)->to, line.path[4]);
}

TEST(MoveKnight, DisplacedKnightRetreatsAlongItsOwnersRoadsOrGoesBackToStock) {
    Line line;
    putKnight(line.state, 0, line.path[0], 2, 1);
    putKnight(line.state, 1, line.path[3], 1, 1);
    std::uint16_t retreat = line.offPath(3);
    // The copy is taken before seat 1 gets its road, so the two states differ in that one edge:
    // one has a retreat for the knight, the other has none.
    GameState withoutRoads = line.state;
    line.state.edgeOwner[edgeBetween(line.state, line.path[3], retreat)] = 1;

    applyOk(line.state, 0, action::MoveKnight{line.path[0], line.path[3]});
    EXPECT_EQ(line.state.phase, Phase::PlaceKnight);
    EXPECT_EQ(line.state.displacedKnightOwner, 1);
    EXPECT_EQ(line.state.displacedKnightLevel, 1);
    EXPECT_EQ(line.state.displacedKnightFlags, 1);
    EXPECT_EQ(line.state.displacedKnightVertex, line.path[3]);
    // While the displaced knight waits, the decision belongs to its owner. The seat whose turn it
    // is has no legal action until the knight is placed.
    EXPECT_EQ(line.state.legalActions(0), std::vector<Action>{});
    EXPECT_EQ(line.state.legalActions(1), (std::vector<Action>{Action(1, action::ChooseVertex{retreat})}));
    EXPECT_EQ(checkOf(line.state, 0, action::ChooseVertex{retreat}), RuleError::NotYourTurn);
    // path[3] now holds the knight that moved in, and path[4] is joined to it by seat 0's road
    // alone, so neither is a retreat for seat 1.
    EXPECT_EQ(checkOf(line.state, 1, action::ChooseVertex{line.path[3]}), RuleError::NotReachable);
    EXPECT_EQ(checkOf(line.state, 1, action::ChooseVertex{line.path[4]}), RuleError::NotReachable);
    auto events = applyOk(line.state, 1, action::ChooseVertex{retreat});
    ASSERT_NE(findEvent<event::KnightRemoved>(events), nullptr);
    EXPECT_EQ(findEvent<event::KnightRemoved>(events)->vertex, line.path[3]);
    EXPECT_EQ(findEvent<event::KnightRemoved>(events)->newVertex, retreat);
    EXPECT_EQ(line.state.knightOwner[retreat], 1);
    EXPECT_EQ(line.state.knightFlags[retreat], 1);  // a displaced knight keeps its active state
    EXPECT_EQ(line.state.phase, Phase::Main);
    // The waiting knight never passed through the stock, so the count is still the one after
    // putKnight.
    EXPECT_EQ(line.state.players[1].knightsLeft, (std::array<std::int32_t, 3>{1, 2, 2}));

    // Without a retreat no decision is opened: the knight goes straight back to its owner's stock,
    // the event carries kNoIndex as the new vertex, and the phase stays Main.
    events = applyOk(withoutRoads, 0, action::MoveKnight{line.path[0], line.path[3]});
    ASSERT_NE(findEvent<event::KnightRemoved>(events), nullptr);
    EXPECT_EQ(findEvent<event::KnightRemoved>(events)->newVertex, kNoIndex);
    EXPECT_EQ(withoutRoads.phase, Phase::Main);
    EXPECT_EQ(withoutRoads.players[1].knightsLeft, (std::array<std::int32_t, 3>{2, 2, 2}));
}

// The move that pushes a knight away can win the game: the knight then never gets placed, and the
// final state still accounts for it.
TEST(MoveKnight, AWinningDisplacementKeepsTheWaitingKnightCounted) {
    Line line;
    putKnight(line.state, 0, line.path[0], 2, 1);
    putKnight(line.state, 1, line.path[3], 1, 1);
    // This road gives the pushed knight a retreat, so it has to wait for placement instead of
    // going back to the stock.
    line.state.edgeOwner[edgeBetween(line.state, line.path[3], line.offPath(3))] = 1;
    // The answer from before the move is kept for comparison: the test asks that the move leaves
    // it unchanged, whatever it was.
    auto before = line.state.checkInvariants();
    // The target is lowered and met by points written in directly, after the first invariant
    // reading. The win is then noticed while the move is being applied.
    line.state.config.victoryPoints = 3;
    line.state.players[0].defenderPoints = 3;
    applyOk(line.state, 0, action::MoveKnight{line.path[0], line.path[3]});
    EXPECT_EQ(line.state.phase, Phase::GameOver);
    EXPECT_EQ(line.state.displacedKnightOwner, 1);
    EXPECT_EQ(line.state.checkInvariants(), before);
}

// Intrigue pushes a knight off a vertex next to the player's road. The pushed knight may not be placed
// back on the vertex it left, which is empty now: that would undo the displacement.
TEST(PlaceKnight, IntrigueVictimCannotReturnToTheVertexItLeft) {
    Line line;
    putKnight(line.state, 1, line.path[3], 2, 1);
    std::uint16_t retreat = line.offPath(3);
    line.state.edgeOwner[edgeBetween(line.state, line.path[3], retreat)] = 1;
    line.state.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Intrigue)] = 1;
    action::PlayProgressCard play{};
    play.card = ProgressCard::Intrigue;
    // path[3] is an inner vertex of seat 0's road, which satisfies the card's rule that the knight
    // stands next to a road of the player.
    play.vertex = line.path[3];
    applyOk(line.state, 0, play);
    ASSERT_EQ(line.state.phase, Phase::PlaceKnight);
    // In contrast to a displacement by a moving knight, nobody takes the vertex. The refusal below
    // therefore cannot rest on the vertex being occupied.
    EXPECT_EQ(line.state.knightOwner[line.path[3]], kNoSeat);
    EXPECT_EQ(checkOf(line.state, 1, action::ChooseVertex{line.path[3]}), RuleError::NotReachable);
    EXPECT_EQ(line.state.legalActions(1), (std::vector<Action>{Action(1, action::ChooseVertex{retreat})}));
    applyOk(line.state, 1, action::ChooseVertex{retreat});
    EXPECT_EQ(line.state.knightLevel[retreat], 2);
    EXPECT_EQ(line.state.phase, Phase::Main);
}

// One knight is taken through the refusals by changing one condition at a time, and the last call
// is accepted.
TEST(ChaseRobber, OnlyAnActiveKnightNextToAnActiveRobber) {
    Line line;
    putKnight(line.state, 0, line.path[0], 1, 1);
    std::uint16_t robberHex = line.state.board->vertices[line.path[0]].hexes[0];
    line.state.robberHex = robberHex;
    EXPECT_EQ(checkOf(line.state, 0, action::ChaseRobber{line.path[0]}), RuleError::RobberInactive);
    line.state.robberActive = 1;
    // Any hex away from the knight serves here: hex 0, or 18 when the robber's hex is 0 itself.
    line.state.robberHex = robberHex == 0 ? 18 : 0;
    EXPECT_EQ(checkOf(line.state, 0, action::ChaseRobber{line.path[0]}), RuleError::NotNextToRobber);
    line.state.robberHex = robberHex;
    line.state.knightFlags[line.path[0]] = 3;
    EXPECT_EQ(checkOf(line.state, 0, action::ChaseRobber{line.path[0]}), RuleError::KnightJustActivated);
    line.state.knightFlags[line.path[0]] = 1;
    EXPECT_EQ(checkOf(line.state, 1, action::ChaseRobber{line.path[0]}), RuleError::NotYourTurn);
    applyOk(line.state, 0, action::ChaseRobber{line.path[0]});
    EXPECT_EQ(line.state.phase, Phase::Robber);
    // The Robber phase is an interruption of the turn, so the phase to come back to is stored. The
    // chase also uses up the knight's activity.
    EXPECT_EQ(line.state.returnPhase, Phase::Main);
    EXPECT_EQ(line.state.knightFlags[line.path[0]], 0);
}

}  // namespace
}  // namespace pelmora::engine
