// Tests of the keldar and event-card decisions and of the progress-card values.
#include "ai/strategic_keldar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/eval.hpp"
#include "ai/strategic_bot.hpp"
#include "ai/strategic_fixture.hpp"

namespace pelmora::ai {
namespace {

using engine::Action;
using engine::GameState;
using engine::Phase;
using engine::ProgressCard;
using engine::Resource;
using engine::ResourceCounts;
using engine::Terrain;
using testing::counts;
using testing::fiveKinds;
using testing::stateOn;
using testing::vertexTouching;
namespace action = engine::action;

// Checks the keldar decision functions against small positions built by hand. A test sets the
// phase and the few fields that matter, writes a short legal list itself and compares the returned
// optional with an entry of that list, so an empty result fails wherever a move is expected. The
// same position is then changed in place and asked again, so the steps inside a test rely on the
// earlier ones and cannot be reordered freely. The expected entry is often not the first, which
// tells a real choice from a fallback to the first legal move. progressCardValue is compared by
// number instead.
constexpr double kNever = -std::numeric_limits<double>::infinity();

Action alchemist(int first, int second) {
    action::PlayProgressCard play;
    play.card = ProgressCard::Alchemist;
    play.firstDie = static_cast<std::uint8_t>(first);
    play.secondDie = static_cast<std::uint8_t>(second);
    return Action(0, play);
}

// Only the card is set; target, hex, edge and dice keep their defaults, so this suits tests where
// the play's details do not decide the outcome.
Action progress(ProgressCard card) {
    action::PlayProgressCard play;
    play.card = card;
    return Action(0, play);
}

// Fields 6 (hex 0) is the only Grain: with three hexes on 8, 5 and 9 of each other resource Grain
// weighs 1.5.
engine::BoardSpec scarceGrain() {
    // Desert with number 0 yields nothing, so the production comes from what is written below. The
    // resize fixes the count at 13: the one Fields hex and twelve for the loop.
    engine::BoardSpec spec = testing::uniformBoard(Terrain::Desert, 0);
    spec.hexes.resize(13);
    spec.hexes[0].terrain = Terrain::Fields;
    spec.hexes[0].number = 6;
    const Terrain others[] = {Terrain::Hills, Terrain::Forest, Terrain::Pasture, Terrain::Mountains};
    const int numbers[] = {8, 5, 9};
    // i / 3 picks the terrain and i % 3 the number, so each terrain takes three hexes in a row.
    // For i = 4 that is hex 5, Forest on 5; for i = 11 it is hex 12, Mountains on 9.
    for (std::size_t i = 0; i < 12; ++i) {
        spec.hexes[i + 1].terrain = others[i / 3];
        spec.hexes[i + 1].number = numbers[i % 3];
    }
    return spec;
}

// Both settlements of seat 0 stand on the same hex, whose index is passed in, so one roll of its
// number pays twice. Corner 4 stays free for the rival city that a test adds later.
GameState preRollWithSettlements(engine::BoardSpec spec, std::uint16_t fields) {
    GameState state = stateOn(std::move(spec), 3, true);
    state.phase = Phase::PreRoll;
    testing::build(state, 0, state.board->hexVertices[fields][0]);
    testing::build(state, 0, state.board->hexVertices[fields][2]);
    return state;
}

// 2 + 4 and 1 + 5 both make 6, yet the second entry is expected. The last check offers 2 + 4 alone
// and expects nothing, so the decision looks for one exact pair per total and does not settle for
// another pair with the same sum.
TEST(Alchemist, FixesTheDiceWhenTheTotalIsWorthIt) {
    const std::vector<Action> legal{alchemist(2, 4), alchemist(1, 5), alchemist(1, 1), Action(0, action::RollDice{})};
    GameState state = preRollWithSettlements(scarceGrain(), 0);
    ASSERT_DOUBLE_EQ(resourceWeight(state, 3), 1.5);
    // Two own settlements on the 6 of Fields: 2 x 1.5 = 3.0, at least 2.5: dice 1 and 5.
    EXPECT_EQ(specialDecision(state, 0, legal), legal[1]);
    // Asks the whole bot as well, here on the medium level, to show that chooseAction passes the
    // special decision through before the roll.
    StrategicBot bot(1, 1, 1);
    EXPECT_EQ(bot.chooseAction(state, 0, legal), legal[1]);

    // Under the robber the hex adds nothing.
    GameState robbed = state;
    // Works on a copy, so the unrobbed position stays intact for the shared case and for the final
    // check.
    robbed.robberHex = 0;
    EXPECT_EQ(specialDecision(robbed, 0, legal), std::nullopt);
    // Another player's city on the same number takes 0.6 x 1.5 off: 2.1 is not enough.
    GameState shared = state;
    testing::build(shared, 1, shared.board->hexVertices[0][4], 2);
    EXPECT_EQ(specialDecision(shared, 0, legal), std::nullopt);
    // With a Grain weight below 1.25 the total is worth less than 2.5 and the dice roll freely (the
    // other hexes carry numbers of their own, so no other total reaches 2.5 either).
    engine::BoardSpec ordinary = fiveKinds();
    // Gives the neighbours of the Fields hex numbers that differ from each other. If they shared
    // one number, a settlement on a common corner could add their yields to one total and lift it
    // to 2.5.
    ordinary.hexes[0].number = 8;
    ordinary.hexes[1].number = 9;
    ordinary.hexes[2].number = 10;
    ordinary.hexes[4].number = 5;
    GameState plain = preRollWithSettlements(ordinary, 3);
    // Guards the premise of the next check: two settlements at exactly 1.25 would make 2.5, which
    // is enough to fix the dice, so the weight has to stay strictly below.
    ASSERT_LT(resourceWeight(plain, 3), 1.25);
    EXPECT_EQ(specialDecision(plain, 0, legal), std::nullopt);
    // Without the matching dice in the legal list nothing is played.
    EXPECT_EQ(specialDecision(state, 0, std::vector<Action>{alchemist(2, 4)}), std::nullopt);
}

// The phase alone does not trigger a decision: citiesToLose must be above zero for the seat, as
// the last step shows by clearing it while the phase and the legal list stay the same.
TEST(SpecialDecision, LoseTheWeakestCity) {
    engine::BoardSpec spec = fiveKinds();
    spec.hexes[1].number = 3;  // Forest 3: 2 pips
    GameState state = stateOn(spec, 2, true);
    state.phase = Phase::LoseCity;
    state.players[0].citiesToLose = 1;
    const std::uint16_t onHills = vertexTouching(*state.board, {0});
    const std::uint16_t onForest = vertexTouching(*state.board, {1});
    const std::uint16_t empty = vertexTouching(*state.board, {2});
    testing::build(state, 0, onHills, 2);
    testing::build(state, 0, onForest, 2);
    // The empty vertex has no production at all, but only the seat's cities are candidates.
    const std::vector<Action> legal{Action(0, action::ChooseVertex{empty}), Action(0, action::ChooseVertex{onHills}),
                                    Action(0, action::ChooseVertex{onForest})};
    // The Hills city stands on a 6 with 5 pips, the Forest city on 2 pips, so the Forest one costs
    // less to lose. Taking the lowest production without checking the owner would return the empty
    // vertex at the head of the list.
    EXPECT_EQ(specialDecision(state, 0, legal), legal[2]);
    state.robberHex = 0;  // the Hills city produces nothing now
    EXPECT_EQ(specialDecision(state, 0, legal), legal[1]);
    state.players[0].citiesToLose = 0;
    EXPECT_EQ(specialDecision(state, 0, legal), std::nullopt);
}

// Level ranks before activity: an active level 1 knight goes before an inactive level 2 one. The
// seat is asked only while it is the pendingSeat, so the last step gets no decision although a
// legal choice remains.
TEST(SpecialDecision, RemoveTheWeakestKnight) {
    GameState state = stateOn(fiveKinds(), 2, true);
    state.phase = Phase::RemoveKnight;
    state.pendingSeat = 0;
    struct Knight {
        std::uint16_t vertex;
        std::uint8_t level;
        std::uint8_t flags;
    };
    // The fields are vertex, level and flags, where flag value 1 marks the active knight. The
    // strongest knight comes first, so list order and the expected removal order are opposite.
    const Knight knights[] = {{1, 2, 0}, {3, 1, 1}, {5, 1, 0}};
    std::vector<Action> legal;
    for (const Knight& k : knights) {
        state.knightOwner[k.vertex] = 0;
        state.knightLevel[k.vertex] = k.level;
        state.knightFlags[k.vertex] = k.flags;
        legal.push_back(Action(0, action::ChooseVertex{k.vertex}));
    }
    // Level 1 inactive, then level 1 active, then level 2.
    EXPECT_EQ(specialDecision(state, 0, legal), legal[2]);
    // Drops the knight just chosen from the legal list only; it stays in the state. The next
    // answer must therefore come from the listed vertices and not from a scan of the seat's
    // knights.
    legal.pop_back();
    EXPECT_EQ(specialDecision(state, 0, legal), legal[1]);
    legal.pop_back();
    EXPECT_EQ(specialDecision(state, 0, legal), legal[0]);
    state.pendingSeat = 1;
    EXPECT_EQ(specialDecision(state, 0, legal), std::nullopt);
}

// Vertex 30 has the seat's buildings on two of its neighbours, while the rival option, its third
// neighbour, is two edges away from both. The better vertex is listed second. displacedKnightOwner
// names the seat that has to decide.
TEST(SpecialDecision, PlaceTheKnightNearTheSeatsBuildings) {
    GameState state = stateOn(testing::uniformBoard(Terrain::Fields, 6), 2, true);
    state.phase = Phase::PlaceKnight;
    state.displacedKnightOwner = 0;
    const auto& record = state.board->vertices[30];
    // The test reads neighbours 0 to 2, so a vertex on the rim with fewer neighbours would make
    // the setup meaningless; the assertion stops it before that.
    ASSERT_EQ(record.degree, 3);
    testing::build(state, 0, record.neighbours[0]);
    testing::build(state, 0, record.neighbours[1]);
    const std::vector<Action> legal{Action(0, action::ChooseVertex{record.neighbours[2]}), Action(0, action::ChooseVertex{30})};
    EXPECT_EQ(specialDecision(state, 0, legal), legal[1]);
}

// The hand first equals the city cost exactly, so there is no surplus and the exchange is ended
// although giving Grain is legal. One Wool beyond the cost is enough to trade with seat 1, and
// Grain is still refused.
TEST(SpecialDecision, HarbourGivesOnlySurplus) {
    GameState state = stateOn(fiveKinds(), 2, true);
    state.phase = Phase::Harbor;
    testing::build(state, 0, vertexTouching(*state.board, {4}));
    // specialDecision takes no goal and works one out from the state. With no settlements left to
    // build, that goal becomes the city, which fixes what counts as surplus here.
    state.players[0].settlementsLeft = 0;  // the goal is the city: 2 Grain, 3 Ore
    state.players[0].hand = counts({{Resource::Grain, 2}, {Resource::Ore, 3}});
    // The value 255 in place of a seat ends the exchanges; the resource beside it has no meaning
    // then.
    const Action finish(0, action::HarborExchange{255, Resource::Brick});
    const std::vector<Action> legal{Action(0, action::HarborExchange{1, Resource::Grain}),
                                    Action(0, action::HarborExchange{1, Resource::Wool}), finish};
    EXPECT_EQ(specialDecision(state, 0, legal), finish);
    state.players[0].hand[Resource::Wool] = 1;
    EXPECT_EQ(specialDecision(state, 0, legal), legal[1]);
}

TEST(SpecialDecision, ProgressDecksAndDiscards) {
    GameState state = stateOn(fiveKinds(), 2, true);
    state.phase = Phase::DefenderReward;
    state.players[0].defenderRewardOwed = 1;
    // Counts per deck in the order Trade, Politics, Science. The expected figures fit 0.01 for
    // each hidden card on top of a preference for the track: the two Science cards account for the
    // 0.02 in 1.02, and eighteen cards for the 0.18 of Trade.
    state.progressDecksHidden = {18, 18, 2};
    const std::vector<Action> decks{Action(0, action::ChooseProgressDeck{engine::Track::Trade}),
                                    Action(0, action::ChooseProgressDeck{engine::Track::Politics}),
                                    Action(0, action::ChooseProgressDeck{engine::Track::Science})};
    EXPECT_EQ(specialDecision(state, 0, decks), decks[2]);  // 1.02 against 0.68 and 0.18
    // Empties the Science deck in both places, the hidden count and the card list, so that the
    // state stays consistent. The preference for the track alone must then win, 1.0 against 0.68.
    state.progressDecksHidden = {18, 18, 0};
    state.progressDecks[2].clear();
    EXPECT_EQ(specialDecision(state, 0, decks), decks[2]);  // 1.0 still beats 0.68

    state.phase = Phase::DiscardProgress;
    state.players[0].progressDiscardOwed = 1;
    // Diplomat has the lowest keep value of the four and stands second, so neither the first nor
    // the last entry would pass. The direct call to progressCardToDiscard must agree with the
    // decision made through the phase.
    const std::vector<Action> cards{Action(0, action::ChooseProgressCard{ProgressCard::Medicine}),
                                    Action(0, action::ChooseProgressCard{ProgressCard::Diplomat}),
                                    Action(0, action::ChooseProgressCard{ProgressCard::Printing}),
                                    Action(0, action::ChooseProgressCard{ProgressCard::Smith})};
    EXPECT_EQ(specialDecision(state, 0, cards), cards[1]);
    EXPECT_EQ(progressCardToDiscard(state, 0, cards), cards[1]);
    // A number above 24 is no card of the table and must give the middle value instead of reading
    // past its end.
    EXPECT_EQ(progressKeepValue(200), 1.5);
}

TEST(SpecialDecision, GiveAwayTheLeastUseful) {
    GameState state = stateOn(fiveKinds(), 2, true);
    state.phase = Phase::GiveCards;
    state.players[0].giveCardsOwed = 1;
    testing::build(state, 0, vertexTouching(*state.board, {4}));
    state.players[0].settlementsLeft = 0;
    state.players[0].hand = counts({{Resource::Grain, 2}, {Resource::Brick, 1}, {Resource::Paper, 1}});
    // Grain is needed for the city (loss 1.5 + 1), Brick is not (1), Paper weighs 1.15.
    const std::vector<Action> legal{Action(0, action::ChooseCards{counts({{Resource::Grain, 1}})}),
                                    Action(0, action::ChooseCards{counts({{Resource::Paper, 1}})}),
                                    Action(0, action::ChooseCards{counts({{Resource::Brick, 1}})})};
    EXPECT_EQ(specialDecision(state, 0, legal), legal[2]);
}

// One base position serves the whole table, so any change to it can shift several rows at once.
// The seat has 2 points from its city, seat 1 has 1 and seat 2 has 0; the rows on players ahead
// depend on that.
TEST(ProgressCardValue, Table) {
    engine::BoardSpec spec = fiveKinds();
    spec.hexes[1].number = 3;  // Forest 3
    GameState base = stateOn(spec, 3, true);
    testing::build(base, 0, vertexTouching(*base.board, {0}), 2);  // own city on the Hills 6
    testing::build(base, 1, vertexTouching(*base.board, {2}));      // a rival settlement on the Pasture
    base.players[0].hand = counts({{Resource::Grain, 1}, {Resource::Wool, 1}});
    // Rivals' cards are given as hidden counts because a seat sees how many they hold but not
    // which. The card values must work from these totals alone.
    base.players[1].hiddenHand = 7;
    base.players[1].hiddenProgressCards = 3;
    base.players[2].hiddenHand = 4;
    // Taken from the position and not written as numbers, so the monopoly rows follow the board
    // when its scarcity changes. Index 0 is Brick and index 4 is Ore.
    const Scarcity weights = resourceScarcity(base);
    // The goals are written by hand so that a row depends on their kind and cost alone and not on
    // how a goal is chosen from the state.
    Goal city;
    city.kind = GoalKind::City;
    city.cost = counts({{Resource::Grain, 2}, {Resource::Ore, 3}});
    Goal expand;
    expand.kind = GoalKind::Expand;

    struct Case {
        const char* name;
        action::PlayProgressCard play;
        const Goal* goal;
        double value;
    };
    auto play = [](ProgressCard card) {
        action::PlayProgressCard p;
        p.card = card;
        return p;
    };
    auto withHexes = [&](ProgressCard card, std::uint16_t hex, std::uint16_t second) {
        auto p = play(card);
        p.hex = hex;
        p.secondHex = second;
        return p;
    };
    auto withTarget = [&](ProgressCard card, std::uint8_t target) {
        auto p = play(card);
        p.target = target;
        return p;
    };
    auto withResource = [&](ProgressCard card, Resource resource) {
        auto p = play(card);
        p.resource = resource;
        return p;
    };
    auto smith = play(ProgressCard::Smith);
    // kNoIndex in the second vertex means a single knight is promoted. It is set explicitly
    // because the value rises from 2.5 to 4 once a second vertex is given.
    smith.secondVertex = engine::kNoIndex;
    auto smithTwo = smith;
    smithTwo.secondVertex = 4;
    // Sums are left unevaluated where they show the terms. The Merchant on the Mountains gives 0.3
    // x 5 pips + 3 + 1 for the missing Ore = 5.5, and on the Hills 4.5 without the last term. The
    // Bishop gives 1 + 0.2 x 5 - 0.5 = 1.5. Inventor on two hexes with the same pips gains
    // nothing, so its cost of 1 is left.
    const Case cases[] = {
        {"Alchemist", play(ProgressCard::Alchemist), &city, kNever},
        {"Printing", play(ProgressCard::Printing), &city, kNever},
        {"Fleet", play(ProgressCard::Fleet), &city, kNever},
        // City weight 2 on the Hills 6, 0 on the Forest 3: (2 - 0) x (2 - 5) x 0.8 - 1.
        {"Inventor takes the worse number", withHexes(ProgressCard::Inventor, 0, 1), &city, -5.8},
        {"Inventor in either order", withHexes(ProgressCard::Inventor, 1, 0), &city, -5.8},
        {"Inventor with equal pips", withHexes(ProgressCard::Inventor, 0, 3), &city, -1},
        {"Crane without the commodity", play(ProgressCard::Crane), &city, kNever},
        {"Engineer", play(ProgressCard::Engineer), &city, 2.5},
        {"Irrigation, no Fields", play(ProgressCard::Irrigation), &city, -1},
        {"Mining, no Mountains", play(ProgressCard::Mining), &city, -1},
        {"Medicine", play(ProgressCard::Medicine), &city, 8},
        {"Roads for a city", play(ProgressCard::Roads), &city, 1},
        {"Roads to expand", play(ProgressCard::Roads), &expand, 5},
        {"Smith, one knight", smith, &city, 2.5},
        {"Smith, two knights", smithTwo, &city, 4},
        {"Bishop on the seat's hex", withHexes(ProgressCard::Bishop, 0, 0), &city, kNever},
        {"Bishop on the rival's Pasture", withHexes(ProgressCard::Bishop, 2, 0), &city, 1 + 0.2 * 5 - 0.5},
        {"Deserter, no knights", withTarget(ProgressCard::Deserter, 1), &city, 1},
        {"Diplomat without a holder", play(ProgressCard::Diplomat), &city, kNever},
        {"Intrigue", play(ProgressCard::Intrigue), &city, 1.5},
        {"Spy on a seat with 3 cards", withTarget(ProgressCard::Spy, 1), &city, 2.4},
        {"Warlord, no knights", play(ProgressCard::Warlord), &city, -0.5},
        {"Harbor with 2 cards", play(ProgressCard::Harbor), &city, 2},
        {"MasterMerchant on 7 cards", withTarget(ProgressCard::MasterMerchant, 1), &city, 3.7},
        {"Merchant on the Mountains, Ore missing", withHexes(ProgressCard::Merchant, 4, 0), &city, 0.3 * 5 + 3 + 1},
        {"Merchant on the Hills", withHexes(ProgressCard::Merchant, 0, 0), &city, 0.3 * 5 + 3},
        // Seat 1 holds 7 cards (2), seat 2 holds 4 (1): 3 x 1.5 x weight - 1 for the missing Ore.
        {"ResourceMonopoly on Ore", withResource(ProgressCard::ResourceMonopoly, Resource::Ore), &city,
         3 * 1.5 * weights[4] - 1},
        {"ResourceMonopoly on Brick", withResource(ProgressCard::ResourceMonopoly, Resource::Brick), &city,
         3 * 0.8 * weights[0] - 1},
        {"TradeMonopoly, no need", withResource(ProgressCard::TradeMonopoly, Resource::Cloth), &city, 1.5},
        // Saboteur: seats 1 (7 cards, 1 point) and 2 (4 cards, 0 points) against the seat's 2 points.
        {"Saboteur, nobody ahead", play(ProgressCard::Saboteur), &city, -1},
        {"Wedding, nobody ahead", play(ProgressCard::Wedding), &city, -0.5},
    };
    for (const Case& c : cases) {
        const double value = progressCardValue(base, 0, c.play, *c.goal);
        // Infinite values need an exact comparison: the difference of two equal infinities is not
        // a number, so EXPECT_NEAR would fail on a correct result.
        if (std::isinf(c.value))
            EXPECT_EQ(value, c.value) << c.name;
        else
            EXPECT_NEAR(value, c.value, 1e-9) << c.name;
    }

    // Diplomat only against the longest-road holder's road; Crane with exactly the level's commodity.
    GameState state = base;
    // Edge 3 belongs to the longest-road holder and edge 4 to the seat itself, so the same card is
    // worth 2.5 on the one and is never played on the other.
    state.edgeOwner[3] = 1;
    state.edgeOwner[4] = 0;
    state.longestRoadHolder = 1;
    auto diplomat = play(ProgressCard::Diplomat);
    diplomat.edge = 3;
    EXPECT_EQ(progressCardValue(state, 0, diplomat, city), 2.5);
    diplomat.edge = 4;
    EXPECT_EQ(progressCardValue(state, 0, diplomat, city), kNever);
    // At level 2 the card is worth 4 with 2 Coin, and one Coin more turns it into a play never
    // chosen. The match must be exact, not a minimum.
    state.players[0].improvements[1] = 2;
    state.players[0].hand[Resource::Coin] = 2;
    EXPECT_EQ(progressCardValue(state, 0, play(ProgressCard::Crane), city), 4);
    state.players[0].hand[Resource::Coin] = 3;
    EXPECT_EQ(progressCardValue(state, 0, play(ProgressCard::Crane), city), kNever);
    // Saboteur and Wedding count the seats ahead: seat 2 with 5 points, then seat 1 with the road too.
    state.longestRoadHolder = engine::kNoSeat;
    // Island points raise seat 2 to 5 without placing buildings, so the board stays as it was. Its
    // 4 cards count half, 2, and 0.6 x 2 - 1 = 0.2. With the road seat 1 has 3 points against 2
    // and adds half of its 7 cards rounded down, 3, which makes 2.0. Wedding gains 2 for each seat
    // ahead.
    state.players[2].islandPoints = 5;
    EXPECT_NEAR(progressCardValue(state, 0, play(ProgressCard::Saboteur), city), 0.6 * 2 - 1, 1e-9);
    EXPECT_NEAR(progressCardValue(state, 0, play(ProgressCard::Wedding), city), 1.5, 1e-9);
    state.longestRoadHolder = 1;
    EXPECT_NEAR(progressCardValue(state, 0, play(ProgressCard::Saboteur), city), 0.6 * (3 + 2) - 1, 1e-9);
    EXPECT_NEAR(progressCardValue(state, 0, play(ProgressCard::Wedding), city), 3.5, 1e-9);
}

// Seat 0 with one city on the Hills hex in its main turn.
GameState keldarTurn() {
    GameState state = stateOn(fiveKinds(), 2, true);
    state.phase = Phase::Main;
    testing::build(state, 0, vertexTouching(*state.board, {0}), 2);
    return state;
}

TEST(PickKeldarAction, KnightsWhenTheBarbariansNear) {
    Goal settle;
    settle.kind = GoalKind::Settlement;
    // Taken from a temporary position. That works because only the vertex number is kept and
    // keldarTurn builds the same board on every call, so the number fits the state made below.
    const std::uint16_t near = vertexTouching(*keldarTurn().board, {0, 1});
    const std::vector<Action> legal{Action(0, action::BuildKnight{vertexTouching(*keldarTurn().board, {3})}),
                                    Action(0, action::BuildKnight{near}), Action(0, action::EndTurn{})};
    GameState state = keldarTurn();
    // Position 2 is the last at which a settlement goal ignores the barbarians; from 3 on a knight
    // is built. A knight goal needs no threat and builds at position 0 too.
    state.barbarianPosition = 2;
    EXPECT_EQ(pickKeldarAction(state, 0, legal, settle), std::nullopt);
    state.barbarianPosition = 3;
    // The second site is next to the city.
    EXPECT_EQ(pickKeldarAction(state, 0, legal, settle), legal[1]);
    Goal knight;
    knight.kind = GoalKind::Knight;
    state.barbarianPosition = 0;
    EXPECT_EQ(pickKeldarAction(state, 0, legal, knight), legal[1]);
    // Activation comes before building.
    std::vector<Action> withActivation = legal;
    // Appended at the very end, so the activation can win only by the order of the rules and not
    // by its place in the list.
    withActivation.push_back(Action(0, action::ActivateKnight{7}));
    EXPECT_EQ(pickKeldarAction(state, 0, withActivation, knight), withActivation.back());
    // Without a city there is no knight at all.
    GameState noCity = stateOn(fiveKinds(), 2, true);
    // The threat and the knight goal would both ask for a knight here, so the missing city is what
    // stops it.
    noCity.barbarianPosition = 6;
    EXPECT_EQ(pickKeldarAction(noCity, 0, legal, knight), std::nullopt);
    // With no keldar action in the list nothing is picked and nothing is a candidate.
    const std::vector<Action> plain{Action(0, action::EndTurn{}), Action(0, action::BuildRoad{3})};
    EXPECT_EQ(pickKeldarAction(state, 0, plain, knight), std::nullopt);
    EXPECT_TRUE(keldarCandidates(state, 0, plain, knight).empty());
}

TEST(PickKeldarAction, ChaseImproveAndPlay) {
    Goal city;
    city.kind = GoalKind::City;
    GameState state = keldarTurn();
    // The robber on the seat's hex: chase it first.
    state.robberHex = 0;
    const std::vector<Action> chase{Action(0, action::ImproveCity{engine::Track::Trade, engine::kNoIndex}),
                                    Action(0, action::ChaseRobber{5})};
    EXPECT_EQ(pickKeldarAction(state, 0, chase, city), chase[1]);
    state.robberHex = 4;
    EXPECT_EQ(pickKeldarAction(state, 0, chase, city), chase[0]);
    // Improvements: a level-2 Science track (2 + 2 + 2.5) beats a level-2 Trade one (6).
    state.players[0].improvements = {2, 0, 2};
    const std::vector<Action> improve{Action(0, action::ImproveCity{engine::Track::Trade, engine::kNoIndex}),
                                      Action(0, action::ImproveCity{engine::Track::Science, engine::kNoIndex})};
    EXPECT_EQ(pickKeldarAction(state, 0, improve, city), improve[1]);
    // Progress cards worth less than 2 wait; Roads only while expanding.
    const std::vector<Action> cards{progress(ProgressCard::Intrigue), progress(ProgressCard::Roads)};
    // Intrigue is worth 1.5 and Roads 1 under a city goal, both below 2. An expansion goal lifts
    // Roads to 5, and the same list then gives a play.
    EXPECT_EQ(pickKeldarAction(state, 0, cards, city), std::nullopt);
    Goal expand;
    expand.kind = GoalKind::Expand;
    EXPECT_EQ(pickKeldarAction(state, 0, cards, expand), cards[1]);
    const std::vector<Action> medicine{progress(ProgressCard::Engineer), progress(ProgressCard::Medicine)};
    EXPECT_EQ(pickKeldarAction(state, 0, medicine, city), medicine[1]);
    // The candidates list every improvement, then one play of each card kind worth more than 0.
    const std::vector<Action> mixed{improve[0], improve[1], progress(ProgressCard::Intrigue),
                                    progress(ProgressCard::Alchemist), Action(0, action::EndTurn{})};
    // Intrigue is a candidate although the fixed rules would wait with it, since here a value
    // above 0 is enough. Alchemist drops out with its infinite negative value and EndTurn is no
    // keldar action. The results are compared as addresses, so they must point into mixed, which
    // has to outlive them.
    const auto candidates = keldarCandidates(state, 0, mixed, city);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], &mixed[0]);
    EXPECT_EQ(candidates[1], &mixed[1]);
    EXPECT_EQ(candidates[2], &mixed[2]);
}

// The wall needs two spare Brick and a hand of at least the limit less one. The city goal costs no
// Brick, so all Brick held is spare. The last case has 7 cards and fails on Brick alone.
TEST(PickKeldarAction, CityWallWithSpareBrickAndAFullHand) {
    Goal city;
    city.kind = GoalKind::City;
    city.cost = counts({{Resource::Grain, 2}, {Resource::Ore, 3}});
    GameState state = keldarTurn();
    const std::vector<Action> legal{Action(0, action::BuildCityWall{vertexTouching(*state.board, {0})})};
    state.players[0].hand = counts({{Resource::Brick, 2}, {Resource::Grain, 4}});  // 6 cards, limit 7
    EXPECT_EQ(pickKeldarAction(state, 0, legal, city), legal[0]);
    state.players[0].hand[Resource::Grain] = 3;  // 5 cards: below the limit less one
    EXPECT_EQ(pickKeldarAction(state, 0, legal, city), std::nullopt);
    state.players[0].hand = counts({{Resource::Brick, 1}, {Resource::Grain, 6}});  // one spare Brick only
    EXPECT_EQ(pickKeldarAction(state, 0, legal, city), std::nullopt);
}

}  // namespace
}  // namespace pelmora::ai
