// Tests of the strategic bot's decisions on hand-made positions: forced decisions, answers to offers,
// set-up placement, the robber and the medium main turn.
#include "ai/strategic_bot.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai/eval.hpp"
#include "ai/strategic_fixture.hpp"

namespace pelmora::ai {
namespace {

using engine::Action;
using engine::GameState;
using engine::Phase;
using engine::Resource;
using engine::ResourceCounts;
using engine::Terrain;
using testing::counts;
using testing::fiveKinds;
using testing::stateOn;
using testing::vertexTouching;
namespace action = engine::action;

// Seat 0 in its main turn with one settlement on the Mountains hex alone and nothing else to build:
// its only goal is the city (2 Grain, 3 Ore).
GameState cityGoalTurn(int players = 3) {
    GameState state = stateOn(fiveKinds(), players);
    testing::build(state, 0, vertexTouching(*state.board, {4}));
    state.players[0].settlementsLeft = 0;
    state.currentPlayer = 0;
    state.phase = Phase::Main;
    for (std::size_t r = 0; r < engine::kBasicResources; ++r) state.bank[r] = 19;
    return state;
}

TEST(StrategicBot, EmptyLegalListEndsTheTurn) {
    for (Phase phase : {Phase::SetupSettlement, Phase::SetupRoad, Phase::PreRoll, Phase::Robber, Phase::Main,
                        Phase::RoadBuilding, Phase::SpecialBuild, Phase::GameOver}) {
        GameState state = cityGoalTurn();
        state.phase = phase;
        for (std::uint8_t level : {1, 2}) {
            StrategicBot bot(level, 9, 4);
            EXPECT_EQ(bot.chooseAction(state, 0, {}), Action(0, action::EndTurn{})) << static_cast<int>(phase);
        }
    }
}

TEST(StrategicBot, ConstructorSeedsItsOwnStream) {
    StrategicBot bot(2, 1234, 0);
    EXPECT_EQ(bot.rng, engine::Pcg32(1234, 24301));
    EXPECT_EQ(bot.sampleCount, 1);
    EXPECT_EQ(bot.lastTurn, -1);
    EXPECT_EQ(StrategicBot(1, 5, 16).sampleCount, 16);
}

TEST(AnswerOffer, AcceptsOnlyWhatHelpsTheGoal) {
    struct Case {
        const char* name;
        ResourceCounts give;  // what the author gives
        ResourceCounts get;   // what the author asks
        int authorPoints;
        bool accept;
    };
    // Seat 1 saves for a city holding 2 Grain, 2 Ore and 2 Brick: one Ore short.
    const Case cases[] = {
        {"closes the gap", counts({{Resource::Ore, 1}}), counts({{Resource::Brick, 1}}), 0, true},
        {"same gap, small gain", counts({{Resource::Wool, 1}}), counts({{Resource::Brick, 1}}), 0, false},
        {"same gap, gain 1", counts({{Resource::Wool, 2}}), counts({{Resource::Brick, 1}}), 0, true},
        {"widens the gap", counts({{Resource::Ore, 1}}), counts({{Resource::Grain, 2}}), 0, false},
        {"cannot pay", counts({{Resource::Ore, 2}}), counts({{Resource::Brick, 3}}), 0, false},
        {"author near victory", counts({{Resource::Ore, 1}}), counts({{Resource::Brick, 1}}), 8, false},
        {"author just short", counts({{Resource::Ore, 1}}), counts({{Resource::Brick, 1}}), 7, true},
        {"loses too much", counts({{Resource::Ore, 1}}), counts({{Resource::Brick, 2}, {Resource::Wool, 1}}), 0, false},
    };
    for (const Case& c : cases) {
        GameState state = stateOn(fiveKinds(), 3);
        state.phase = Phase::Main;
        state.currentPlayer = 0;
        testing::build(state, 1, vertexTouching(*state.board, {4}));
        state.players[1].settlementsLeft = 0;
        state.players[1].hand = counts({{Resource::Grain, 2}, {Resource::Ore, 2}, {Resource::Brick, 2}, {Resource::Wool, 1}});
        state.players[0].islandPoints = c.authorPoints;
        state.players[0].hand = c.give;
        engine::TradeOffer offer;
        offer.id = 4;
        offer.author = 0;
        offer.targets = 0b110;
        offer.give = c.give;
        offer.get = c.get;
        state.offers.push_back(offer);
        StrategicBot bot(1, 3, 1);
        const Action answer = bot.chooseAction(state.viewFor(1), 1, {});
        if (c.accept)
            EXPECT_EQ(answer, Action(1, action::AcceptOffer{4})) << c.name;
        else
            EXPECT_EQ(answer, Action(1, action::DeclineOffer{4})) << c.name;
    }
}

TEST(ChooseDiscard, SurplusFirstThenTheLighterResource) {
    struct Case {
        std::vector<engine::HexSpec> hexes;
        ResourceCounts third;  // the last card discarded
    };
    const Case cases[] = {
        // Brick 0.775, Grain 0.75: the third card is Grain.
        {{{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Fields, 8}, {0, 1, Terrain::Hills, 6}}, counts({{Resource::Grain, 1}})},
        // Brick 0.75, Grain 0.775: Brick.
        {{{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Hills, 8}, {0, 1, Terrain::Fields, 6}}, counts({{Resource::Brick, 1}})},
        // Equal weights: the first in resource order, Brick.
        {{{0, 0, Terrain::Hills, 6}, {1, 0, Terrain::Fields, 6}}, counts({{Resource::Brick, 1}})},
    };
    for (const Case& c : cases) {
        engine::BoardSpec spec;
        spec.hexes = c.hexes;
        GameState state = stateOn(spec, 2);
        // A settlement goal: one site settleable at the end of the seat's road, nothing else listed.
        state.players[0].citiesLeft = 0;
        state.players[0].hand = counts({{Resource::Brick, 3}, {Resource::Grain, 1}});
        state.players[0].discardOwed = 3;
        state.phase = Phase::Discard;
        const Goal goal = chooseGoal(state, 0);
        ASSERT_EQ(goal.cost[Resource::Brick], goal.kind == GoalKind::DevelopmentCard ? 0 : 1);
        StrategicBot bot(1, 3, 1);
        const Action discard = bot.chooseAction(state, 0, {});
        ASSERT_TRUE(discard.is<action::Discard>());
        EXPECT_EQ(discard.as<action::Discard>()->cards, counts({{Resource::Brick, 2}}) + c.third);
    }
}

TEST(ChooseDiscard, KeepsWhatTheGoalNeeds) {
    GameState state = cityGoalTurn();
    state.players[0].hand = counts({{Resource::Brick, 2}, {Resource::Grain, 2}});
    state.players[0].discardOwed = 2;
    StrategicBot bot(1, 3, 1);
    EXPECT_EQ(bot.chooseDiscard(state, 0), Action(0, action::Discard{counts({{Resource::Brick, 2}})}));
}

TEST(ChooseGold, NeedsFirstAndNeverBeyondTheBank) {
    GameState state = cityGoalTurn();
    state.players[0].goldOwed = 2;
    StrategicBot bot(1, 3, 1);
    // Grain and Ore are both needed and weigh the same: Grain first, then Ore (Grain's score fell by 0.3).
    EXPECT_EQ(bot.chooseGold(state, 0), Action(0, action::ChooseGold{counts({{Resource::Grain, 1}, {Resource::Ore, 1}})}));
    state.bank = counts({{Resource::Wool, 5}});
    EXPECT_EQ(bot.chooseGold(state, 0), Action(0, action::ChooseGold{counts({{Resource::Wool, 2}})}));
    state.bank = {};
    EXPECT_EQ(bot.chooseGold(state, 0), Action(0, action::ChooseGold{}));
    state.bank = counts({{Resource::Paper, 5}});  // commodities are never picked
    EXPECT_EQ(bot.chooseGold(state, 0), Action(0, action::ChooseGold{}));
}

std::vector<Action> settlementsAt(std::initializer_list<std::uint16_t> vertices, std::uint8_t seat = 0) {
    std::vector<Action> legal;
    for (std::uint16_t vertex : vertices) legal.push_back(Action(seat, action::BuildSettlement{vertex}));
    return legal;
}

TEST(SetupSettlement, EqualSitesFallToTheFirstLegal) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 4);
    state.phase = Phase::SetupSettlement;
    // Every open vertex in decreasing index order: the inner vertices all tie, and the first of them in
    // the list (the highest index) must win whatever the sort does with equal values.
    std::vector<Action> legal;
    std::uint16_t expected = engine::kNoIndex;
    double best = -1;
    for (std::size_t v = state.board->vertexCount(); v-- > 0;) {
        auto vertex = static_cast<std::uint16_t>(v);
        legal.push_back(Action(0, action::BuildSettlement{vertex}));
        double value = siteValue(state, 0, vertex);
        if (value > best) {
            best = value;
            expected = vertex;
        }
    }
    for (std::uint8_t level : {1, 3}) {
        StrategicBot bot(level, 1, 1);
        EXPECT_EQ(bot.chooseAction(state, 0, legal), Action(0, action::BuildSettlement{expected}));
    }
    // The hard level's look-ahead gives equal sites equal gains on this board, so it keeps the order too.
    StrategicBot hard(2, 1, 1);
    const Action chosen = hard.chooseAction(state, 0, legal);
    ASSERT_TRUE(chosen.is<action::BuildSettlement>());
    EXPECT_NEAR(siteValue(state, 0, chosen.as<action::BuildSettlement>()->vertex), best, 1e-9);
}

TEST(SetupSettlement, SingleCandidateAndOtherActions) {
    GameState state = stateOn(fiveKinds(), 2);
    state.phase = Phase::SetupSettlement;
    for (std::uint8_t level : {1, 2, 3}) {
        StrategicBot bot(level, 1, 1);
        EXPECT_EQ(bot.chooseAction(state, 0, settlementsAt({3})), Action(0, action::BuildSettlement{3}));
        const std::vector<Action> other{Action(0, action::BuildRoad{2})};
        EXPECT_EQ(bot.chooseAction(state, 0, other), other.front());
    }
}

TEST(SetupSettlement, HardSecondPlacementLikesBrickAndLumber) {
    // Two lone hexes of equal weight: Pasture and Hills (both 0.75); their single-hex corners tie.
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Pasture, 6}, {3, 0, Terrain::Hills, 6}};
    GameState state = stateOn(spec, 2);
    state.phase = Phase::SetupSettlement;
    const std::uint16_t pasture = vertexTouching(*state.board, {0});
    const std::uint16_t hills = vertexTouching(*state.board, {1});
    ASSERT_NEAR(siteValue(state, 0, pasture), siteValue(state, 0, hills), 1e-12);
    // Two buildings stand (seat 1's, on corners that are not candidates): this is a second placement.
    int placed = 0;
    for (std::size_t v = 0; v < state.board->vertexCount() && placed < 2; ++v) {
        if (v == pasture || v == hills) continue;
        testing::build(state, 1, static_cast<std::uint16_t>(v));
        ++placed;
    }
    const auto legal = settlementsAt({pasture, hills});
    EXPECT_EQ(StrategicBot(1, 1, 1).chooseAction(state, 0, legal), legal[0]);
    EXPECT_EQ(StrategicBot(2, 1, 1).chooseAction(state, 0, legal), legal[1]);
}

TEST(SetupSettlement, HardFirstPlacementStaysInTheTopEight) {
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Pasture, 8}, {1, 0, Terrain::Forest, 8}, {5, 0, Terrain::Hills, 6},
                  {0, 1, Terrain::Fields, 5}, {-1, 1, Terrain::Mountains, 10}};
    GameState state = stateOn(spec, 3);
    state.phase = Phase::SetupSettlement;
    testing::build(state, 1, vertexTouching(*state.board, {2}));
    // The look-ahead never leaves the first eight by site value.
    std::vector<Action> many;
    for (std::size_t v = 0; v < state.board->vertexCount(); ++v)
        if (isOpenSite(state, static_cast<std::uint16_t>(v))) many.push_back(Action(0, action::BuildSettlement{static_cast<std::uint16_t>(v)}));
    std::vector<double> values;
    for (const Action& a : many) values.push_back(siteValue(state, 0, a.as<action::BuildSettlement>()->vertex));
    std::vector<double> sorted = values;
    std::sort(sorted.rbegin(), sorted.rend());
    ASSERT_GT(sorted.size(), 8u);
    const Action pick = StrategicBot(2, 1, 1).chooseAction(state, 0, many);
    EXPECT_GE(siteValue(state, 0, pick.as<action::BuildSettlement>()->vertex), sorted[std::min<std::size_t>(7, sorted.size() - 1)]);
}

TEST(RobberScore, WorkedValues) {
    // Hex 0 Fields 6, hex 1 Hills 8, hex 2 Desert, hex 3 Sea.
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Hills, 8}, {0, 1, Terrain::Desert, 0}, {-1, 1, Terrain::Sea, 0}};
    struct Case {
        const char* name;
        std::uint16_t hex;
        std::uint8_t victim;
        std::uint8_t owner;     // building on a corner of the hex alone, 255 none
        std::uint8_t building;  // 1 settlement, 2 city
        double score;
    };
    const Case cases[] = {
        {"own city on a 6", 0, 255, 0, 2, -3.0 * 5 * 2},
        {"settlement of an 8-point rival on an 8", 1, 255, 1, 1, (0.25 * 8 + 1) * 5},
        {"city of an 8-point rival on an 8", 1, 255, 1, 2, (0.25 * 8 + 1) * 5 * 2},
        {"4-point victim with 6 cards on the desert", 2, 2, 255, 0, 0.4 * 4 + 2 + 0.15 * 6},
        {"the same victim from the sea", 3, 2, 255, 0, (0.4 * 4 + 2 + 0.15 * 6) * 0.7},
        {"no victim on the desert", 2, 255, 255, 0, 0},
    };
    for (const Case& c : cases) {
        GameState state = stateOn(spec, 3);
        state.players[2].islandPoints = 4;
        state.players[2].hiddenHand = 6;
        if (c.owner != 255) {
            testing::build(state, c.owner, vertexTouching(*state.board, {c.hex}), c.building);
            // The rival's other points: 8 in all.
            if (c.owner == 1) state.players[1].islandPoints = 8 - c.building;
        }
        EXPECT_NEAR(robberScore(state, 0, action::MoveRobber{c.hex, c.victim}), c.score, 1e-9) << c.name;
    }
}

TEST(PlaceRobber, BestMoveFirstOfEquals) {
    engine::BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Hills, 8}, {0, 1, Terrain::Desert, 0}};
    GameState state = stateOn(spec, 2);
    state.phase = Phase::Robber;
    testing::build(state, 0, vertexTouching(*state.board, {0}));
    const std::vector<Action> legal{Action(0, action::MoveRobber{0, 255}), Action(0, action::MoveRobber{2, 255}),
                                    Action(0, action::MoveRobber{1, 255})};
    // Hex 0 holds the seat's own settlement; hexes 2 and 1 both score 0: the earlier one is taken.
    StrategicBot medium(1, 1, 1);
    EXPECT_EQ(medium.chooseAction(state, 0, legal), legal[1]);
    // A single legal move is returned by the hard level without planning or drawing.
    StrategicBot hard(2, 1, 4);
    const engine::Pcg32 before = hard.rng;
    EXPECT_EQ(hard.chooseAction(state, 0, std::span<const Action>(legal).first(1)), legal[0]);
    EXPECT_EQ(hard.rng, before);
}

TEST(MediumTurn, YearOfPlentyForOneOrTwoMissingCards) {
    struct Case {
        ResourceCounts hand;
        Action expected;
    };
    const Action grainTwice(0, action::PlayYearOfPlenty{Resource::Grain, Resource::Grain});
    const Action grainOre(0, action::PlayYearOfPlenty{Resource::Grain, Resource::Ore});
    const Action endTurn(0, action::EndTurn{});
    const Case cases[] = {
        {counts({{Resource::Grain, 1}, {Resource::Ore, 3}}), grainTwice},
        {counts({{Resource::Grain, 1}, {Resource::Ore, 2}}), grainOre},
        {counts({{Resource::Ore, 2}}), endTurn},  // three short
    };
    for (const Case& c : cases) {
        GameState state = cityGoalTurn();
        state.players[0].hand = c.hand;
        const std::vector<Action> legal{grainOre, grainTwice, endTurn};
        StrategicBot bot(1, 1, 1);
        EXPECT_EQ(bot.chooseAction(state, 0, legal), c.expected);
        state.devCardPlayed = 1;
        EXPECT_EQ(bot.chooseAction(state, 0, legal), endTurn);
    }
}

TEST(MediumTurn, MonopolyNeedsThreePoints) {
    struct Case {
        int othersCards;
        Resource resource;
        bool play;
    };
    // One Ore short of two: 14 cards x 0.2 x 1.4 x 1.0 = 3.92 is played, 10 cards (2.8) are not; an
    // unneeded resource loses the 1.4.
    const Case cases[] = {{14, Resource::Ore, true}, {10, Resource::Ore, false}, {14, Resource::Brick, false},
                          {20, Resource::Brick, true}};
    for (const Case& c : cases) {
        GameState state = cityGoalTurn();
        state.players[0].hand = counts({{Resource::Grain, 2}, {Resource::Ore, 1}});
        state.players[1].hiddenHand = c.othersCards / 2;
        state.players[2].hiddenHand = c.othersCards - c.othersCards / 2;
        const std::vector<Action> legal{Action(0, action::PlayMonopoly{c.resource}), Action(0, action::EndTurn{})};
        StrategicBot bot(1, 1, 1);
        EXPECT_EQ(bot.chooseAction(state.viewFor(0), 0, legal), legal[c.play ? 0 : 1]) << c.othersCards;
    }
}

TEST(MediumTurn, KnightForTheRobberOrTheArmy) {
    struct Case {
        const char* name;
        bool robberOnOwnHex;
        int played;
        std::uint8_t holder;
        int holderPlayed;
        bool play;
    };
    const Case cases[] = {
        {"robber on the seat's hex", true, 0, 255, 0, true},
        {"third knight, no holder", false, 2, 255, 0, true},
        {"second knight", false, 1, 255, 0, false},
        {"already holds the army", false, 4, 0, 4, false},
        {"beats the holder", false, 3, 1, 3, true},
        {"ties the holder", false, 2, 1, 3, false},
    };
    for (const Case& c : cases) {
        GameState state = cityGoalTurn();
        state.robberHex = c.robberOnOwnHex ? 4 : 0;
        state.players[0].playedDevCards[0] = c.played;
        state.largestArmyHolder = c.holder;
        if (c.holder == 1) state.players[1].playedDevCards[0] = c.holderPlayed;
        const std::vector<Action> legal{Action(0, action::PlayKnight{}), Action(0, action::EndTurn{})};
        StrategicBot bot(1, 1, 1);
        EXPECT_EQ(bot.chooseAction(state, 0, legal), legal[c.play ? 0 : 1]) << c.name;
    }
}

TEST(MediumTurn, CityBeforeSettlement) {
    GameState state = cityGoalTurn();
    const std::uint16_t settlement = vertexTouching(*state.board, {4});
    const std::vector<Action> legal{Action(0, action::BuildSettlement{vertexTouching(*state.board, {0, 1})}),
                                    Action(0, action::BuildCity{settlement}), Action(0, action::EndTurn{})};
    StrategicBot bot(1, 1, 1);
    EXPECT_EQ(bot.chooseAction(state, 0, legal), legal[1]);
}

// Two cities whose weighted pips are equal (1 Brick pip and 3 Ore pips against 3 and 1, Brick and Ore
// weighing the same) tie at 100 plus that sum, and the earlier in the legal list is built.
TEST(MediumTurn, EqualCitiesFallToTheFirstLegal) {
    GameState state = stateOn(testing::unevenRow(), 2);
    const std::uint16_t first = vertexTouching(*state.board, {0, 1});
    const std::uint16_t second = vertexTouching(*state.board, {3, 4});
    ASSERT_NE(first, engine::kNoIndex);
    ASSERT_NE(second, engine::kNoIndex);
    const Scarcity weights = resourceScarcity(state);
    ASSERT_EQ(weights[0], weights[4]);
    testing::build(state, 0, first);
    testing::build(state, 0, second);
    state.currentPlayer = 0;
    const Action cityFirst(0, action::BuildCity{first});
    const Action citySecond(0, action::BuildCity{second});
    for (const auto& legal : {std::vector<Action>{cityFirst, citySecond}, std::vector<Action>{citySecond, cityFirst}}) {
        StrategicBot bot(1, 1, 1);
        EXPECT_EQ(bot.chooseAction(state, 0, legal), legal[0]);
    }
}

TEST(MediumTurn, BankTradesThenOneProposalPerTurn) {
    GameState state = cityGoalTurn();
    // One Ore short, with four spare Brick: a 4:1 trade closes the gap.
    state.players[0].hand = counts({{Resource::Brick, 4}, {Resource::Grain, 2}, {Resource::Ore, 2}});
    state.players[2].islandPoints = 8;  // too close to victory to be offered anything
    const std::vector<Action> legal{Action(0, action::EndTurn{})};
    StrategicBot bot(1, 1, 1);
    action::BankTrade trade;
    trade.give[Resource::Brick] = 4;
    trade.get[Resource::Ore] = 1;
    EXPECT_EQ(bot.chooseAction(state, 0, legal), Action(0, trade));
    EXPECT_EQ(bot.bankTradesThisTurn, 1);
    // After four bank trades this turn, the seat proposes Brick for Ore to the seats short of victory.
    bot.bankTradesThisTurn = 4;
    action::ProposeTrade proposal;
    proposal.give[Resource::Brick] = 1;
    proposal.get[Resource::Ore] = 1;
    proposal.targets = 0b010;
    EXPECT_EQ(bot.chooseAction(state, 0, legal), Action(0, proposal));
    EXPECT_EQ(bot.proposalsThisTurn, 1);
    EXPECT_EQ(bot.chooseAction(state, 0, legal), legal[0]);
    // A new turn resets both counters.
    state.turn += 1;
    EXPECT_EQ(bot.chooseAction(state, 0, legal), Action(0, trade));
    // With every other seat close to victory there is nobody to propose to.
    bot.bankTradesThisTurn = 4;
    state.players[1].islandPoints = 9;
    EXPECT_EQ(bot.chooseAction(state, 0, legal), legal[0]);
}

TEST(MainTurn, OwnOffersSettledInOrder) {
    GameState state = cityGoalTurn(4);
    engine::TradeOffer waiting;  // seat 3 has not answered yet
    waiting.id = 1;
    waiting.author = 0;
    waiting.targets = 0b1110;
    waiting.declined = 0b0110;
    engine::TradeOffer answered = waiting;  // everybody declined
    answered.id = 2;
    answered.declined = 0b1110;
    state.offers = {waiting, answered};
    StrategicBot bot(1, 1, 1);
    const std::vector<Action> legal{Action(0, action::EndTurn{})};
    EXPECT_EQ(bot.chooseAction(state, 0, legal), Action(0, action::WithdrawOffer{2}));
    // A confirmable offer is confirmed with the partner of fewest points.
    state.offers[0].accepted = 0b1010;
    state.offers[0].declined = 0b0100;
    state.players[1].islandPoints = 5;
    state.players[3].islandPoints = 2;
    const std::vector<Action> confirmable{Action(0, action::ConfirmTrade{1, 1}), Action(0, action::ConfirmTrade{1, 3}),
                                          Action(0, action::EndTurn{})};
    EXPECT_EQ(bot.chooseAction(state, 0, confirmable), confirmable[1]);
}

}  // namespace
}  // namespace pelmora::ai

namespace pelmora::ai {
namespace {

TEST(RoadChoice, LongestRoadBonusAndTheThreshold) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2);
    state.phase = Phase::Main;
    const engine::Board& board = *state.board;
    // A path v0 .. v4 and the third neighbour of v2, a branch off the middle of the road.
    std::uint16_t path[5];
    path[0] = 0;
    for (std::size_t v = 0; v < board.vertexCount(); ++v)
        if (board.vertices[v].hexCount == 3) {
            path[0] = static_cast<std::uint16_t>(v);
            break;
        }
    for (int i = 1; i < 5; ++i) {
        const auto& record = board.vertices[path[i - 1]];
        for (std::uint8_t slot = 0; slot < record.degree; ++slot)
            if (i == 1 || record.neighbours[slot] != path[i - 2]) path[i] = record.neighbours[slot];
    }
    std::uint16_t side = engine::kNoIndex;
    const auto& middle = board.vertices[path[2]];
    ASSERT_EQ(middle.degree, 3);
    for (std::uint8_t slot = 0; slot < middle.degree; ++slot)
        if (middle.neighbours[slot] != path[1] && middle.neighbours[slot] != path[3]) side = middle.neighbours[slot];
    // Every other vertex is built by seat 1, so that no open site is left to reach.
    for (std::size_t v = 0; v < board.vertexCount(); ++v) testing::build(state, 1, static_cast<std::uint16_t>(v));
    for (std::uint16_t v : path) state.vertexOwner[v] = engine::kNoSeat;
    testing::build(state, 0, path[0]);
    for (int i = 0; i < 3; ++i) state.edgeOwner[testing::edgeBetween(board, path[i], path[i + 1])] = 0;
    ASSERT_EQ(state.longestRoad(0), 3);

    const Action sideRoad(0, action::BuildRoad{testing::edgeBetween(board, path[2], side)});
    const Action longer(0, action::BuildRoad{testing::edgeBetween(board, path[3], path[4])});
    const std::vector<Action> both{sideRoad, longer};
    EXPECT_EQ(roadChoice(state, 0, both, false), &both[1]);  // 0.6 for a road of 4
    const std::vector<Action> onlySide{sideRoad};
    EXPECT_EQ(roadChoice(state, 0, onlySide, false), nullptr);  // no gain at all
    EXPECT_EQ(roadChoice(state, 0, onlySide, true), &onlySide[0]);
    EXPECT_EQ(roadChoice(state, 0, std::vector<Action>{Action(0, action::EndTurn{})}, true), nullptr);
    // The trial placements are undone: the view is not touched, and the copy's tables come back.
    EXPECT_EQ(state.edgeOwner[testing::edgeBetween(board, path[3], path[4])], engine::kNoSeat);
}

}  // namespace
}  // namespace pelmora::ai
