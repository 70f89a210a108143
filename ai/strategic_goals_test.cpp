// Tests of goals and the position score, from the values the rules give by hand.
#include "ai/strategic_goals.hpp"

#include <gtest/gtest.h>

#include "ai/eval.hpp"
#include "ai/strategic_fixture.hpp"

namespace pelmora::ai {
namespace {

using engine::GameState;
using engine::Resource;
using engine::ResourceCounts;
using engine::Terrain;
using testing::stateOn;
using testing::vertexTouching;

const Goal* findGoal(const std::vector<Goal>& goals, GoalKind kind, engine::Track track = engine::Track::Trade) {
    for (const Goal& goal : goals)
        if (goal.kind == kind && (kind != GoalKind::CityImprovement || goal.track == track)) return &goal;
    return nullptr;
}

// A seat with nothing left to build and no deck: no goal at all.
GameState emptyHanded() {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    state.players[0].citiesLeft = 0;
    state.players[0].settlementsLeft = 0;
    return state;
}

TEST(Goals, NoGoalGivesFreeDevelopmentCard) {
    GameState state = emptyHanded();
    EXPECT_TRUE(listGoals(state, 0).empty());
    const Goal goal = chooseGoal(state, 0);
    EXPECT_EQ(goal.kind, GoalKind::DevelopmentCard);
    EXPECT_EQ(goal.cost, ResourceCounts{});
    EXPECT_EQ(goal.vertex, engine::kNoIndex);
    EXPECT_EQ(goal.value, 0);

    state.devDeckHidden = 3;
    auto goals = listGoals(state, 0);
    ASSERT_EQ(goals.size(), 1u);
    EXPECT_EQ(goals[0].kind, GoalKind::DevelopmentCard);
    EXPECT_EQ(goals[0].value, 5.5);
    EXPECT_EQ(goals[0].cost[Resource::Wool] + goals[0].cost[Resource::Grain] + goals[0].cost[Resource::Ore], 3);
}

TEST(Goals, CityAtBestSettlement) {
    // Hills 6, Forest 8, Fields 3: the settlement on the triple vertex beats the one on Hills alone.
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Forest, 8}, {0, 1, Terrain::Fields, 3}};
    GameState state = stateOn(spec, 2);
    const std::uint16_t triple = vertexTouching(*state.board, {0, 1, 2});
    testing::build(state, 0, vertexTouching(*state.board, {0}));
    testing::build(state, 0, triple);
    state.players[0].settlementsLeft = 0;
    const auto goals = listGoals(state, 0);
    const Goal* city = findGoal(goals, GoalKind::City);
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->vertex, triple);
    const Scarcity s = resourceScarcity(state);
    EXPECT_NEAR(city->value, 0.45 * (5 * s[0] + 5 * s[1] + 2 * s[3]) + 10, 1e-9);
    EXPECT_EQ(city->cost[Resource::Grain], 2);
    EXPECT_EQ(city->cost[Resource::Ore], 3);
    state.players[0].citiesLeft = 0;
    EXPECT_EQ(findGoal(listGoals(state, 0), GoalKind::City), nullptr);
}

TEST(Goals, SettlementAndExpansion) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    // A settlement with a road to a vertex from which the next site is one more road away.
    // An inner vertex: it and its neighbours touch three hexes.
    std::uint16_t home = engine::kNoIndex;
    for (std::size_t v = 0; v < state.board->vertexCount() && home == engine::kNoIndex; ++v) {
        const auto& record = state.board->vertices[v];
        bool inner = record.hexCount == 3;
        for (std::uint8_t i = 0; i < record.degree; ++i)
            inner = inner && state.board->vertices[record.neighbours[i]].hexCount == 3;
        if (inner) home = static_cast<std::uint16_t>(v);
    }
    ASSERT_NE(home, engine::kNoIndex);
    testing::build(state, 0, home);
    auto goals = listGoals(state, 0);
    // Nothing settleable at distance 0, so the Expand goal comes alone, costing a road.
    EXPECT_EQ(findGoal(goals, GoalKind::Settlement), nullptr);
    const Goal* expand = findGoal(goals, GoalKind::Expand);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->cost[Resource::Brick], 1);
    EXPECT_EQ(expand->cost[Resource::Lumber], 1);
    const double reach = siteValue(state, 0, expand->vertex) / (0.6 * 2 + 1);
    EXPECT_NEAR(expand->value, (0.45 * reach + 10) / (0.5 * 2 + 1), 1e-9);

    // Two roads out, the end is a site of its own: a Settlement goal, and no Expand goal since a site
    // further off is never worth 1.3 times one settleable now on a uniform board.
    const auto& record = state.board->vertices[home];
    const std::uint16_t mid = record.neighbours[0];
    std::uint16_t end = engine::kNoIndex;
    for (std::uint8_t i = 0; i < state.board->vertices[mid].degree; ++i)
        if (state.board->vertices[mid].neighbours[i] != home) end = state.board->vertices[mid].neighbours[i];
    state.edgeOwner[testing::edgeBetween(*state.board, home, mid)] = 0;
    state.edgeOwner[testing::edgeBetween(*state.board, mid, end)] = 0;
    goals = listGoals(state, 0);
    const Goal* settle = findGoal(goals, GoalKind::Settlement);
    ASSERT_NE(settle, nullptr);
    EXPECT_NEAR(settle->value, 0.45 * siteValue(state, 0, settle->vertex) + 10, 1e-9);
    EXPECT_EQ(findGoal(goals, GoalKind::Expand), nullptr);

    state.players[0].settlementsLeft = 0;
    goals = listGoals(state, 0);
    EXPECT_EQ(findGoal(goals, GoalKind::Settlement), nullptr);
    EXPECT_EQ(findGoal(goals, GoalKind::Expand), nullptr);
}

TEST(Goals, ExpandByShipToAnotherIsland) {
    // Island 0 (0, 0), sea (1, 0), island 1 (2, 0) on a sea configuration.
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Sea, 0}, {2, 0, Terrain::Forest, 8}};
    GameState state = stateOn(spec, 2);
    state.config.boardKind = engine::BoardKind::Custom;
    state.config.hexes = spec.hexes;
    const std::uint16_t home = vertexTouching(*state.board, {0, 1});
    testing::build(state, 0, home);
    state.players[0].homeIslands = 1;
    const Goal* expand = nullptr;
    auto goals = listGoals(state, 0);
    expand = findGoal(goals, GoalKind::Expand);
    ASSERT_NE(expand, nullptr);
    // The island bonus draws the goal to the other island, which only ships reach.
    EXPECT_EQ(state.board->vertexIsland(expand->vertex), 1);
    EXPECT_EQ(expand->cost[Resource::Lumber], 1);
    EXPECT_EQ(expand->cost[Resource::Wool], 1);
    EXPECT_EQ(expand->cost[Resource::Brick], 0);
}

TEST(Goals, CityImprovementValues) {
    struct Case {
        int level;
        bool metropolisTaken;
        double value;  // -1: no goal
    };
    const Case cases[] = {{0, false, 4}, {1, false, 5}, {2, false, 10}, {3, false, 17},
                          {3, true, 7},  {4, false, 18}, {4, true, 8},  {5, false, -1}};
    for (const Case& c : cases) {
        GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2, true);
        testing::build(state, 0, vertexTouching(*state.board, {0}), 2);
        state.players[0].improvements[static_cast<std::size_t>(engine::Track::Politics)] = c.level;
        if (c.metropolisTaken) state.metropolis[static_cast<std::size_t>(engine::Track::Politics)] = 7;
        const Goal* goal = nullptr;
        auto goals = listGoals(state, 0);
        goal = findGoal(goals, GoalKind::CityImprovement, engine::Track::Politics);
        if (c.value < 0) {
            EXPECT_EQ(goal, nullptr) << c.level;
            continue;
        }
        ASSERT_NE(goal, nullptr) << c.level;
        EXPECT_EQ(goal->value, c.value) << c.level;
        EXPECT_EQ(goal->cost[Resource::Coin], c.level + 1);
        EXPECT_EQ(goal->cost.total(), c.level + 1);
    }
    // Without a city there is no improvement goal.
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2, true);
    EXPECT_EQ(findGoal(listGoals(state, 0), GoalKind::CityImprovement), nullptr);
}

TEST(Goals, KnightGoalActivatesBeforeBuilding) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2, true);
    const std::uint16_t city = vertexTouching(*state.board, {0});
    testing::build(state, 0, city, 2);
    state.barbarianPosition = 7;
    const Goal* knight = nullptr;
    auto goals = listGoals(state, 0);
    knight = findGoal(goals, GoalKind::Knight);
    ASSERT_NE(knight, nullptr);
    EXPECT_NEAR(knight->value, 2 + 10, 1e-12);
    EXPECT_EQ(knight->cost[Resource::Wool] + knight->cost[Resource::Ore], 2);

    const std::uint16_t post = state.board->vertices[city].neighbours[0];
    state.knightOwner[post] = 0;
    state.knightLevel[post] = 1;
    state.knightFlags[post] = 0;
    goals = listGoals(state, 0);
    knight = findGoal(goals, GoalKind::Knight);
    ASSERT_NE(knight, nullptr);
    EXPECT_EQ(knight->cost, (ResourceCounts{{0, 0, 0, 1, 0, 0, 0, 0}}));

    // An active knight as strong as the cities: no knight goal.
    state.knightFlags[post] = 1;
    EXPECT_EQ(findGoal(listGoals(state, 0), GoalKind::Knight), nullptr);
}

TEST(ChooseGoal, ValueOverShortfall) {
    GameState state = emptyHanded();
    state.devDeckHidden = 5;
    state.players[0].citiesLeft = 4;
    testing::build(state, 0, vertexTouching(*state.board, {0}));
    // Grain is the only resource of the board and weighs 0.75: the city is worth 0.45 * 3.75 + 10 =
    // 11.6875, the card 5.5. With an empty hand the city is 5 short (11.6875 / 5 = 2.34) and the card 3
    // short (5.5 / 3.4 = 1.62): the city wins.
    auto goal = chooseGoal(state, 0);
    EXPECT_EQ(goal.kind, GoalKind::City);
    // Holding Wool and Ore, the card is 1 short (5.5 / 1.8 = 3.06) and beats the city (11.6875 / 4.2).
    state.players[0].hand[Resource::Wool] = 1;
    state.players[0].hand[Resource::Ore] = 1;
    goal = chooseGoal(state, 0);
    EXPECT_EQ(goal.kind, GoalKind::DevelopmentCard);
}

TEST(PositionScore, GameOverIsDecisive) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 3);
    testing::build(state, 1, vertexTouching(*state.board, {0}), 2);
    state.phase = engine::Phase::GameOver;
    state.winner = 0;
    EXPECT_EQ(positionScore(state, 0), 100000.0);
    EXPECT_EQ(positionScore(state, 1), 20.0 - 100000.0);
    EXPECT_EQ(positionScore(state, 2), -100000.0);
}

TEST(PositionScore, HandOverTheLimit) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    state.players[0].hand[Resource::Grain] = 7;  // exactly the limit of 7
    const double atLimit = positionScore(state, 0);
    state.players[0].hiddenHand = 1;  // the hidden count is over the limit but worth nothing itself
    EXPECT_NEAR(positionScore(state, 0) - atLimit, -1.8, 1e-9);
    state.players[0].hiddenHand = 0;
    state.players[0].hand[Resource::Grain] = 6;
    state.players[0].hiddenHand = 1;
    const double sixAndOne = positionScore(state, 0);
    state.players[0].hiddenHand = 0;
    EXPECT_NEAR(positionScore(state, 0), sixAndOne, 1e-9);
}

TEST(PositionScore, DevelopmentCardsHeld) {
    struct Case {
        engine::DevCard card;
        bool bought;  // newDevCards rather than devCards
        double gain;
    };
    const Case cases[] = {
        {engine::DevCard::Knight, false, 2.2},      {engine::DevCard::Knight, true, 2.2},
        {engine::DevCard::VictoryPoint, false, 10}, {engine::DevCard::RoadBuilding, false, 2},
        {engine::DevCard::YearOfPlenty, true, 2.4}, {engine::DevCard::Monopoly, false, 2.4},
    };
    for (const Case& c : cases) {
        GameState state = emptyHanded();
        const double before = positionScore(state, 0);
        auto& cards = c.bought ? state.players[0].newDevCards : state.players[0].devCards;
        cards[static_cast<std::size_t>(c.card)] = 1;
        EXPECT_NEAR(positionScore(state, 0) - before, c.gain, 1e-9) << static_cast<int>(c.card);
    }
    GameState state = emptyHanded();
    const double before = positionScore(state, 0);
    state.players[0].playedDevCards[0] = 2;
    EXPECT_NEAR(positionScore(state, 0) - before, 2.4, 1e-9);
    // A rival's hidden cards weigh against the seat: 0.35 x 2.5 per card.
    GameState rival = emptyHanded();
    rival.players[1].hiddenDevCards = 2;
    EXPECT_NEAR(positionScore(rival, 0) - before, -0.35 * 5, 1e-9);
}

// Points and production only (nothing to build, no deck, no port, no hand, a rival with nothing): the
// score is 10 per point plus the production term, and the production term is summed on its own
// (0.45 x pips x weight per resource, then 1.5 per resource produced) before it is added to the points.
TEST(PositionScore, ProductionTermSummedBeforeItIsAdded) {
    GameState state = stateOn(testing::unevenRow(), 2);
    state.players[0].citiesLeft = 0;
    state.players[0].settlementsLeft = 0;
    testing::build(state, 0, vertexTouching(*state.board, {0, 1}));  // 1 Brick pip, 3 Ore pips
    testing::build(state, 0, vertexTouching(*state.board, {7}));     // 5 Wool pips
    const Scarcity weights = resourceScarcity(state);
    const double pips[5] = {1, 0, 5, 0, 3};
    double production = 0;
    for (std::size_t r = 0; r < 5; ++r) production += 0.45 * pips[r] * weights[r];
    for (int produced = 0; produced < 3; ++produced) production += 1.5;  // Brick, Wool, Ore
    EXPECT_EQ(positionScore(state, 0), 20.0 + production);
}

}  // namespace
}  // namespace pelmora::ai
