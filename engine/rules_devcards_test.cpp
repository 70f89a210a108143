// Development cards: buying, the common play checks, each card's effect and the largest-army award.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// The tests prepare a state by hand, send actions through applyOk or expectRefused, and then read
// the events and the changed fields. holdCard adds to devCards, the count that checkPlay reads, so
// a card is playable at once without being bought first; a test that needs a card too new to play
// writes newDevCards itself. Where one setup serves several cases, the GameState is copied and
// each copy is changed in its own way.
void holdCard(GameState& state, std::uint8_t seat, DevCard card, std::int32_t count = 1) {
    state.players[seat].devCards[static_cast<std::size_t>(card)] += count;
}

TEST(DevCardTest, BuyTakesTheLastCardOfTheDeck) {
    GameState state = mainState();
    give(state, 0, counts(0, 0, 1, 1, 1));
    // The back of the deck is drawn first: 3 goes to the buyer and 0 stays. The same number is the
    // card's slot in newDevCards.
    state.devDeck = {0, 3};
    auto events = applyOk(state, Action(0, action::BuyDevelopmentCard{}));
    auto bought = eventsOf<event::DevelopmentCardBought>(events);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].card, DevCard::YearOfPlenty);
    EXPECT_EQ(bought[0].known, 1);
    EXPECT_EQ(state.devDeck, std::vector<std::uint8_t>{0});
    EXPECT_EQ(state.players[0].newDevCards[3], 1);
    // The hand held exactly the price, so nothing is left.
    EXPECT_EQ(state.players[0].hand, ResourceCounts{});
    // Bought this turn: not playable yet.
    expectRefused(state, Action(0, action::PlayYearOfPlenty{Resource::Brick, Resource::Ore}),
                  RuleError::DevCardBoughtThisTurn);
}

TEST(DevCardTest, BuyErrors) {
    GameState state = mainState();
    expectRefused(state, Action(1, action::BuyDevelopmentCard{}), RuleError::NotYourTurn);
    GameState preRoll = state;
    preRoll.phase = Phase::PreRoll;
    expectRefused(preRoll, Action(0, action::BuyDevelopmentCard{}), RuleError::WrongPhase);
    GameState empty = state;
    // Seat 0 cannot pay either, so this case also fixes that the deck is looked at before the
    // hand.
    empty.devDeck.clear();
    expectRefused(empty, Action(0, action::BuyDevelopmentCard{}), RuleError::DeckEmpty);  // before the cards
    // Turn, phase and deck are all in order here, which leaves the empty hand as the reason.
    expectRefused(state, Action(0, action::BuyDevelopmentCard{}), RuleError::NotEnoughResources);
}

TEST(DevCardTest, BuyOnAViewDrawsAnUnknownCard) {
    GameState state = mainState();
    give(state, 0, counts(0, 0, 1, 1, 1));
    GameState view = state.viewFor(0);
    // An empty devDeck with a count beside it is what sends the purchase into the hidden-card
    // branch of applyAction.
    ASSERT_TRUE(view.devDeck.empty());
    ASSERT_EQ(view.devDeckHidden, 25);
    auto events = applyOk(view, Action(0, action::BuyDevelopmentCard{}));
    auto bought = eventsOf<event::DevelopmentCardBought>(events);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].known, 0);
    // The draw lowers the count from 25 to 24, and the card is counted in hiddenDevCards because
    // its slot is unknown.
    EXPECT_EQ(view.devDeckHidden, 24);
    EXPECT_EQ(view.players[0].hiddenDevCards, 1);
    EXPECT_EQ(view.players[0].hand, ResourceCounts{});
}

TEST(DevCardTest, CommonPlayChecks) {
    GameState state = mainState();
    holdCard(state, 0, DevCard::Knight);
    // Held only as a new card, Monopoly is refused with a different error from RoadBuilding, of
    // which the seat has none at all.
    state.players[0].newDevCards[static_cast<std::size_t>(DevCard::Monopoly)] = 1;
    expectRefused(state, Action(1, action::PlayKnight{}), RuleError::NotYourTurn);
    expectRefused(state, Action(0, action::PlayMonopoly{Resource::Wool}), RuleError::DevCardBoughtThisTurn);
    expectRefused(state, Action(0, action::PlayRoadBuilding{}), RuleError::NoSuchDevCard);
    // The seat has a ready knight in each of these phases, so the phase alone causes the refusal.
    for (Phase phase : {Phase::SpecialBuild, Phase::RoadBuilding, Phase::Robber, Phase::Discard}) {
        GameState other = state;
        other.phase = phase;
        expectRefused(other, Action(0, action::PlayKnight{}), RuleError::WrongPhase);
    }
    // A knight before the roll: robber, then back to the roll; no second card in that turn.
    state.phase = Phase::PreRoll;
    // This card is ready as well, so the refusal at the end of the test comes from devCardPlayed
    // and not from a missing card.
    holdCard(state, 0, DevCard::YearOfPlenty);
    applyOk(state, Action(0, action::PlayKnight{}));
    EXPECT_EQ(state.phase, Phase::Robber);
    EXPECT_EQ(state.returnPhase, Phase::PreRoll);
    // Moving the robber ends the phase the knight opened and restores the saved PreRoll.
    applyOk(state, Action(0, action::MoveRobber{0, kNoSeat}));
    EXPECT_EQ(state.phase, Phase::PreRoll);
    expectRefused(state, Action(0, action::PlayYearOfPlenty{Resource::Brick, Resource::Ore}),
                  RuleError::DevCardAlreadyPlayed);
}

TEST(DevCardTest, LargestArmyNeedsThreeAndAStrictlyLargerArmy) {
    GameState state = mainState();
    // Plays one knight as if in a fresh turn of the seat: player, phase and devCardPlayed are set
    // by hand, since no turn is ended in between. The award events come from the knight's own
    // action, not from the robber move after it.
    auto playKnight = [&](std::uint8_t seat) {
        state.currentPlayer = seat;
        state.phase = Phase::Main;
        state.devCardPlayed = 0;
        holdCard(state, seat, DevCard::Knight);
        auto events = applyOk(state, Action(seat, action::PlayKnight{}));
        // Switching between hexes 0 and 1 means the target is never the hex where the robber
        // already stands.
        applyOk(state, Action(seat, action::MoveRobber{state.robberHex == 0 ? std::uint16_t{1} : std::uint16_t{0},
                                                       kNoSeat}));
        return eventsOf<event::LargestArmyChanged>(events);
    };
    // Armies of 1 and 2 are below the minimum of three, even though nobody holds the award yet.
    EXPECT_TRUE(playKnight(1).empty());
    EXPECT_TRUE(playKnight(1).empty());
    auto changed = playKnight(1);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, 1);
    EXPECT_EQ(changed[0].size, 3);
    EXPECT_TRUE(playKnight(1).empty());  // the holder at 4 gets no new event
    // Seat 2 fails for three reasons in turn: armies 1 and 2 are too small, 3 is behind the
    // holder's 4, and 4 only ties.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(playKnight(2).empty()) << i;  // 4 against 4 does not take it
    changed = playKnight(2);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].seat, 2);
    EXPECT_EQ(changed[0].size, 5);
    EXPECT_EQ(state.largestArmyHolder, 2);
}

TEST(DevCardTest, RoadBuilding) {
    GameState state = mainState();
    // The building gives seat 0 edges where a free road can go; without it the card would be
    // refused.
    putBuilding(state, 0, 20);
    holdCard(state, 0, DevCard::RoadBuilding);
    GameState last = state;
    // One road in stock caps freeRoads at min(2, 1) = 1, so a single BuildRoad ends the phase and
    // returns to Main.
    last.players[0].roadsLeft = 1;
    applyOk(last, Action(0, action::PlayRoadBuilding{}));
    EXPECT_EQ(last.phase, Phase::RoadBuilding);
    EXPECT_EQ(last.freeRoads, 1);
    applyOk(last, Action(0, action::BuildRoad{last.board->vertices[20].edges[0]}));
    EXPECT_EQ(last.phase, Phase::Main);

    GameState none = state;
    // The stock is checked before the board, so this gives NoPiecesLeft although the edges at
    // vertex 20 are free.
    none.players[0].roadsLeft = 0;
    expectRefused(none, Action(0, action::PlayRoadBuilding{}), RuleError::NoPiecesLeft);
    GameState blocked = state;
    // Seat 1 takes each edge at seat 0's only building: the pieces are there but no place is,
    // which is the other error.
    for (std::uint8_t slot = 0; slot < blocked.board->vertices[20].degree; ++slot)
        putRoad(blocked, 1, blocked.board->vertices[20].edges[slot]);
    expectRefused(blocked, Action(0, action::PlayRoadBuilding{}), RuleError::ActionNotAvailable);

    applyOk(state, Action(0, action::PlayRoadBuilding{}));
    EXPECT_EQ(state.freeRoads, 2);
    EXPECT_EQ(state.returnPhase, Phase::Main);
}

TEST(DevCardTest, YearOfPlentyAndMonopoly) {
    GameState state = mainState();
    holdCard(state, 0, DevCard::YearOfPlenty);
    holdCard(state, 0, DevCard::Monopoly);
    GameState scarce = state;
    // One grain would satisfy either pick alone; only the sum of 2 exceeds the bank.
    scarce.bank[Resource::Grain] = 1;
    expectRefused(scarce, Action(0, action::PlayYearOfPlenty{Resource::Grain, Resource::Grain}), RuleError::BankEmpty);
    // A resource that is not basic is tried as the first pick here and as the second pick below,
    // since each is tested separately.
    expectRefused(state, Action(0, action::PlayYearOfPlenty{Resource::Paper, Resource::Grain}),
                  RuleError::ActionNotAvailable);
    expectRefused(state, Action(0, action::PlayYearOfPlenty{Resource::Grain, Resource::Coin}),
                  RuleError::ActionNotAvailable);
    expectRefused(state, Action(0, action::PlayMonopoly{Resource::Cloth}), RuleError::ActionNotAvailable);

    // Played on a copy, because devCardPlayed would otherwise block the monopoly further down.
    GameState plenty = state;
    auto events = applyOk(plenty, Action(0, action::PlayYearOfPlenty{Resource::Ore, Resource::Ore}));
    EXPECT_EQ(plenty.players[0].hand, counts(0, 0, 0, 0, 2));
    // The two ore come out of the bank, which goes from 19 to 17.
    EXPECT_EQ(plenty.bank[Resource::Ore], 17);
    ASSERT_EQ(eventsOf<event::YearOfPlentyTaken>(events).size(), 1u);

    give(state, 1, counts(0, 0, 2, 0, 0));
    give(state, 3, counts(0, 0, 1, 1, 0));
    events = applyOk(state, Action(0, action::PlayMonopoly{Resource::Wool}));
    auto taken = eventsOf<event::MonopolyTaken>(events);
    ASSERT_EQ(taken.size(), 1u);
    // Entries follow the seat numbers: the player's own 0, 2 from seat 1, 0 from seat 2 and 1 from
    // seat 3.
    EXPECT_EQ(taken[0].taken, (std::vector<std::int32_t>{0, 2, 0, 1}));
    EXPECT_EQ(state.players[0].hand[Resource::Wool], 3);
    // Seat 3 loses its wool but keeps the grain: only the named resource moves.
    EXPECT_EQ(state.players[3].hand, counts(0, 0, 0, 1, 0));

    // Nobody holds any: the card is still used up.
    GameState nothing = mainState();
    holdCard(nothing, 0, DevCard::Monopoly);
    events = applyOk(nothing, Action(0, action::PlayMonopoly{Resource::Brick}));
    taken = eventsOf<event::MonopolyTaken>(events);
    ASSERT_EQ(taken.size(), 1u);
    // The event is sent even when nothing was taken, with a zero for each of the four seats.
    EXPECT_EQ(taken[0].taken, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(nothing.players[0].playedDevCards[static_cast<std::size_t>(DevCard::Monopoly)], 1);
}

}  // namespace
}  // namespace pelmora::engine
