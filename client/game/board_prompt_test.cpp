// The board prompt: which picks each phase, tool and card asks for, and the hexes, corners and edges offered.
#include "client/game/board_prompt.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::client {
namespace {

namespace act = engine::action;
using engine::Action;
using engine::Phase;
using engine::ProgressCard;

// Checks the board prompt against action lists built by hand. The fixture puts the phase into a
// state that keeps its defaults unless a test changes it, calls makeBoardPrompt, and the tests
// compare kind, targets and pending pick with plain numbers. The same list then goes to
// actionsForTarget together with that prompt, so the offered indices and the actions a click
// selects are checked as a pair. Two-pick moves are prompted twice, once with pending -1 and once
// with a first pick.
std::vector<std::uint16_t> targets(std::initializer_list<std::uint16_t> list) { return list; }

class BoardPromptTest : public ::testing::Test {
protected:
    // The phase is overwritten by each call, but other changes to state, such as a board config,
    // stay for the later prompts of the same test. GoogleTest builds a new fixture for each test,
    // so nothing carries over to the next one.
    BoardPrompt prompt(Phase phase, std::uint8_t tool, const std::vector<Action>& actions, std::int16_t pending = -1) {
        state.phase = phase;
        return makeBoardPrompt(state, tool, actions, pending);
    }
    engine::GameState state;
};

// The tests pass 0, not 0xFFFF, for fields a card does not use. As 0 is a possible index, a prompt
// that read the wrong field would offer 0 and fail the comparison.
Action progress(ProgressCard card, std::uint16_t hex, std::uint16_t secondHex, std::uint16_t vertex,
                std::uint16_t secondVertex, std::uint16_t edge) {
    act::PlayProgressCard play;
    play.card = card;
    play.hex = hex;
    play.secondHex = secondHex;
    play.vertex = vertex;
    play.secondVertex = secondVertex;
    play.edge = edge;
    return Action(0, play);
}

TEST_F(BoardPromptTest, PhasesAndToolsChooseTheKind) {
    // Corner 9 is named twice and RollDice names no corner. The expected 9, 4 therefore shows that
    // repeats are dropped, the order is not sorted and actions of another type are passed over.
    const std::vector<Action> settlements{Action(0, act::BuildSettlement{9}), Action(0, act::BuildSettlement{4}),
                                          Action(0, act::BuildSettlement{9}), Action(0, act::RollDice{})};
    BoardPrompt p = prompt(Phase::SetupSettlement, 0, settlements);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.targetKind, 2);
    EXPECT_EQ(p.targets, targets({9, 4})) << "each target once, in first-named order";

    struct Case {
        Phase phase;
        std::uint8_t tool;
        std::uint8_t kind;
        std::uint8_t targetKind;
    };
    // Each case runs with an empty action list, so kind and targetKind must follow from phase and
    // tool alone. Rows like Robber with the road tool (kind 4) and SetupRoad with the city tool
    // (kind 3) show the phase winning over a selected tool. Tool 11 is past the last BoardTool and
    // gives no prompt.
    const Case cases[] = {
        {Phase::Main, kToolNone, 0, 0},          {Phase::Main, kToolRoad, 3, 3},
        {Phase::Main, kToolSettlement, 1, 2},    {Phase::SpecialBuild, kToolCity, 2, 2},
        {Phase::Main, kToolShip, 5, 3},          {Phase::Main, kToolMoveShip, 7, 3},
        {Phase::Main, kToolKnight, 9, 2},        {Phase::Main, kToolMoveKnight, 10, 2},
        {Phase::Main, kToolWall, 11, 2},         {Phase::Main, kToolMetropolis, 13, 2},
        {Phase::Main, kToolProgressCard, 15, 2}, {Phase::Main, 11, 0, 0},
        {Phase::Robber, kToolRoad, 4, 1},        {Phase::LoseCity, 0, 12, 2},
        {Phase::RemoveKnight, 0, 12, 2},         {Phase::PlaceKnight, kToolCity, 12, 2},
        {Phase::SetupRoad, kToolCity, 3, 3},     {Phase::RoadBuilding, 0, 3, 3},
        {Phase::PreRoll, kToolRoad, 0, 0},       {Phase::Discard, kToolCity, 0, 0},
        {Phase::GameOver, kToolRoad, 0, 0},      {Phase::ChooseGold, kToolRoad, 0, 0},
        {Phase::Peek, kToolRoad, 0, 0},          {Phase::Harbor, kToolRoad, 0, 0},
        {Phase::GiveCards, kToolRoad, 0, 0},     {Phase::DefenderReward, 1, 0, 0},
        {Phase::DiscardProgress, 1, 0, 0},
    };
    for (const Case& c : cases) {
        BoardPrompt made = prompt(c.phase, c.tool, {});
        // The casts make both print as numbers: a std::uint8_t would be streamed as a character,
        // and a scoped enum has no stream output.
        EXPECT_EQ(made.kind, c.kind) << int(c.phase) << " tool " << int(c.tool);
        EXPECT_EQ(made.targetKind, c.targetKind) << int(c.phase) << " tool " << int(c.tool);
        EXPECT_TRUE(made.targets.empty());
    }
}

TEST_F(BoardPromptTest, RoadsOffersShipsOnlyOnSeaBoards) {
    const std::vector<Action> actions{Action(0, act::BuildRoad{3}), Action(0, act::BuildShip{8}),
                                      Action(0, act::RepairRoad{5}), Action(0, act::BuildRoad{3})};
    BoardPrompt plain = prompt(Phase::SetupRoad, 0, actions);
    EXPECT_EQ(plain.kind, 3);
    EXPECT_EQ(plain.targets, targets({3, 5})) << "the road kind also offers a damaged road";

    state.config.boardKind = engine::BoardKind::Custom;
    // One sea hex on a custom board is enough to turn the road phases from kind 3 to kind 6.
    state.config.hexes = {{0, 0, engine::Terrain::Sea, 0}};
    BoardPrompt sea = prompt(Phase::RoadBuilding, 0, actions);
    EXPECT_EQ(sea.kind, 6);
    // Kind 6 takes the ship edge 8 and leaves out the repair edge 5, the reverse of kind 3 above.
    EXPECT_EQ(sea.targets, targets({3, 8}));
    // Edge 3 is one target, yet two equal actions name it; the lookup returns both of them in list
    // order.
    EXPECT_EQ(actionsForTarget(actions, sea, 3), (std::vector<Action>{actions[0], actions[3]}));
    EXPECT_EQ(prompt(Phase::Main, kToolRoad, actions).kind, 3) << "the road tool stays a road tool at sea";
}

TEST_F(BoardPromptTest, RobberVictimsOnOneHexGiveSeveralCandidates) {
    const std::vector<Action> actions{Action(0, act::MoveRobber{7, 1}), Action(0, act::MoveRobber{7, 2}),
                                      Action(0, act::MoveRobber{2, 255})};
    BoardPrompt p = prompt(Phase::Robber, 0, actions);
    // Hex 7 appears once although two moves with different victims name it. The click therefore
    // yields two candidates, and the caller has to choose between them.
    EXPECT_EQ(p.targets, targets({7, 2}));
    EXPECT_EQ(actionsForTarget(actions, p, 7).size(), 2u);
    EXPECT_EQ(actionsForTarget(actions, p, 2), std::vector<Action>{actions[2]});
    EXPECT_TRUE(actionsForTarget(actions, p, 5).empty());
}

TEST_F(BoardPromptTest, MovingAShipTakesTwoPicks) {
    const std::vector<Action> actions{Action(0, act::MoveShip{10, 20}), Action(0, act::MoveShip{10, 21}),
                                      Action(0, act::MoveShip{11, 20})};
    BoardPrompt first = prompt(Phase::Main, kToolMoveShip, actions);
    EXPECT_EQ(first.kind, 7);
    // Without a pending pick the targets are the starting edges, 10 once for its two moves and
    // then 11.
    EXPECT_EQ(first.targets, targets({10, 11}));
    EXPECT_TRUE(first.storesPick());
    EXPECT_TRUE(actionsForTarget(actions, first, 10).empty()) << "the first click only stores the ship";

    BoardPrompt second = prompt(Phase::Main, kToolMoveShip, actions, 10);
    EXPECT_EQ(second.kind, 8);
    EXPECT_EQ(second.pending, 10);
    EXPECT_EQ(second.targets, targets({20, 21}));
    EXPECT_FALSE(second.storesPick());
    // Edge 20 ends two moves, one from 10 and one from 11. The pending 10 inside the prompt is
    // what leaves just the first.
    EXPECT_EQ(actionsForTarget(actions, second, 20), std::vector<Action>{actions[0]});
    EXPECT_TRUE(prompt(Phase::Main, kToolMoveShip, actions, 12).targets.empty()) << "a ship that cannot move";
}

TEST_F(BoardPromptTest, KnightActionsAndTheirDestinations) {
    const std::vector<Action> actions{Action(0, act::ActivateKnight{4}), Action(0, act::PromoteKnight{4}),
                                      Action(0, act::MoveKnight{4, 30}), Action(0, act::MoveKnight{4, 31}),
                                      Action(0, act::BuildKnight{6}), Action(0, act::ChaseRobber{8})};
    BoardPrompt knights = prompt(Phase::Main, kToolKnight, actions);
    // A move counts here by the corner it starts from. Corner 4 is thus named by an activation, a
    // promotion and two moves, which makes the four candidates checked below.
    EXPECT_EQ(knights.targets, targets({4, 6, 8}));
    EXPECT_EQ(knights.pending, -1);
    EXPECT_EQ(actionsForTarget(actions, knights, 4).size(), 4u);

    BoardPrompt moves = prompt(Phase::Main, kToolMoveKnight, actions, 4);
    // A pending knight keeps kind 10 and changes just the targets to destinations, while a ship
    // move goes from kind 7 to kind 8.
    EXPECT_EQ(moves.kind, 10);
    EXPECT_EQ(moves.targets, targets({30, 31}));
    EXPECT_EQ(actionsForTarget(actions, moves, 31), std::vector<Action>{actions[3]});
}

TEST_F(BoardPromptTest, PendingPickIsCarriedOnlyByTwoPickKinds) {
    const std::vector<Action> actions{Action(0, act::BuildRoad{3})};
    // A pending pick passed to a one-pick kind must not show up in the prompt or filter its
    // targets.
    EXPECT_EQ(prompt(Phase::Main, kToolRoad, actions, 3).pending, -1);
    EXPECT_EQ(prompt(Phase::SetupRoad, 0, actions, 3).pending, -1);
    EXPECT_EQ(prompt(Phase::Main, kToolRoad, actions, 3).targets, targets({3}));

    EXPECT_EQ(promptPending(0xFFFF), -1);
    // 0x8000 is 32768, one more than a std::int16_t can hold. It has to become none explicitly, as
    // a plain cast would make it -32768.
    EXPECT_EQ(promptPending(0x8000), -1);
    EXPECT_EQ(promptPending(1234), 1234);
    EXPECT_EQ(pendingPickOf(-1), 0xFFFF);
    // A plain cast of -300 would give 65236, which looks like a real index; a negative other than
    // -1 is none as well.
    EXPECT_EQ(pendingPickOf(-300), 0xFFFF);
    EXPECT_EQ(pendingPickOf(1234), 1234);
}

TEST_F(BoardPromptTest, NoneArgumentsAreNeverTargets) {
    const std::vector<Action> actions{Action(0, act::ImproveCity{engine::Track::Trade, 0xFFFF}),
                                      Action(0, act::ImproveCity{engine::Track::Trade, 12}),
                                      Action(0, act::BuildCityWall{0xFFFF})};
    EXPECT_EQ(prompt(Phase::Main, kToolMetropolis, actions).targets, targets({12}));
    BoardPrompt walls = prompt(Phase::Main, kToolWall, actions);
    EXPECT_TRUE(walls.targets.empty());
    // The wall action's field does equal 0xFFFF, so comparing the index alone would select it. The
    // lookup must refuse the none value itself.
    EXPECT_TRUE(actionsForTarget(actions, walls, 0xFFFF).empty());
}

TEST_F(BoardPromptTest, ProgressCardPicks) {
    // Inventor: two hexes, the first stored.
    const std::vector<Action> inventor{progress(ProgressCard::Inventor, 1, 2, 0, 0, 0),
                                       progress(ProgressCard::Inventor, 1, 3, 0, 0, 0),
                                       progress(ProgressCard::Inventor, 2, 3, 0, 0, 0)};
    BoardPrompt first = prompt(Phase::Main, kToolProgressCard, inventor);
    EXPECT_EQ(first.kind, 14);
    // Nothing but the action list names the card, so the prompt has to read it from there. The
    // card then decides whether kind 14 takes two picks (Inventor) or one (Bishop).
    EXPECT_EQ(first.card, static_cast<std::uint8_t>(ProgressCard::Inventor));
    EXPECT_EQ(first.targets, targets({1, 2}));
    EXPECT_TRUE(first.storesPick());
    BoardPrompt second = prompt(Phase::Main, kToolProgressCard, inventor, 1);
    // Pending 1 keeps the pairs 1, 2 and 1, 3. Hex 3 also ends the pair 2, 3, which the lookup
    // below must leave out because its first hex differs.
    EXPECT_EQ(second.targets, targets({2, 3}));
    EXPECT_FALSE(second.storesPick());
    EXPECT_EQ(actionsForTarget(inventor, second, 3), std::vector<Action>{inventor[1]});

    // Bishop: one hex click selects.
    const std::vector<Action> bishop{progress(ProgressCard::Bishop, 5, 0, 0, 0, 0)};
    BoardPrompt robber = prompt(Phase::Main, kToolProgressCard, bishop);
    EXPECT_EQ(robber.kind, 14);
    EXPECT_FALSE(robber.storesPick());
    EXPECT_EQ(actionsForTarget(bishop, robber, 5).size(), 1u);

    // Smith: the second knight, or the first again when the action has no second knight.
    const std::vector<Action> smith{progress(ProgressCard::Smith, 0, 0, 7, 9, 0),
                                    progress(ProgressCard::Smith, 0, 0, 7, 0xFFFF, 0),
                                    progress(ProgressCard::Smith, 0, 0, 8, 9, 0)};
    BoardPrompt knight = prompt(Phase::Main, kToolProgressCard, smith);
    EXPECT_EQ(knight.kind, 15);
    EXPECT_EQ(knight.targets, targets({7, 8}));
    EXPECT_TRUE(knight.storesPick());
    BoardPrompt other = prompt(Phase::Main, kToolProgressCard, smith, 7);
    // With 7 pending, the pair 7, 9 offers 9 and the pair 7, 0xFFFF offers 7 again, in list order.
    // Clicking the same knight twice thus selects the one-knight action, and the action starting
    // at 8 drops out.
    EXPECT_EQ(other.targets, targets({9, 7}));
    EXPECT_EQ(actionsForTarget(smith, other, 7), std::vector<Action>{smith[1]});

    // Diplomat: an edge.
    const std::vector<Action> diplomat{progress(ProgressCard::Diplomat, 0, 0, 0, 0, 40),
                                       progress(ProgressCard::Diplomat, 0, 0, 0, 0, 41)};
    BoardPrompt edge = prompt(Phase::Main, kToolProgressCard, diplomat);
    EXPECT_EQ(edge.kind, 16);
    EXPECT_EQ(edge.targetKind, 3);
    EXPECT_EQ(edge.targets, targets({40, 41}));
    EXPECT_EQ(actionsForTarget(diplomat, edge, 41), std::vector<Action>{diplomat[1]});

    // No progress action: card 0, kind 15, no target.
    BoardPrompt none = prompt(Phase::Main, kToolProgressCard, {Action(0, act::EndTurn{})});
    EXPECT_EQ(none.kind, 15);
    EXPECT_EQ(none.card, 0);
    EXPECT_TRUE(none.targets.empty());
    // The list holds Diplomat actions, but the road tool is no card prompt and leaves card at 0.
    EXPECT_EQ(prompt(Phase::Main, kToolRoad, diplomat).card, 0);
}

TEST_F(BoardPromptTest, TargetsNeverRepeat) {
    std::vector<Action> actions;
    // This makes 400 actions. Corner 1 stands twice in a round, so repeats occur within a round as
    // well as between rounds, and seven targets remain.
    for (int round = 0; round < 50; ++round)
        for (std::uint16_t vertex : {3, 1, 4, 1, 5, 9, 2, 6})
            actions.push_back(Action(0, act::BuildCity{vertex}));
    EXPECT_EQ(prompt(Phase::Main, kToolCity, actions).targets, targets({3, 1, 4, 5, 9, 2, 6}));
}

}  // namespace
}  // namespace pelmora::client
