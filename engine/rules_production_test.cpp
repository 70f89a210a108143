// Dice, production with the bank shortage rule, the seven with its discards, and the robber's move and
// steal, on full states and on views.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "engine/rules_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// A hex of the mixed board with a given terrain, and a vertex of it.
std::uint16_t hexOf(const GameState& state, Terrain terrain) {
    // The scan runs in index order, so the lowest-numbered hex with the terrain is returned and
    // repeated calls on one board agree.
    for (std::uint16_t hex = 0; hex < state.board->hexes.size(); ++hex)
        if (state.board->hexes[hex].terrain == terrain) return hex;
    // ADD_FAILURE marks the test as failed but lets it run on, which a function with a return
    // value needs: the ASSERT macros return void. The test then continues on hex 0 and is reported
    // as failed whatever follows.
    ADD_FAILURE() << "no such hex";
    return 0;
}

// A settlement and a city of different seats stand on one hex, so a single roll shows both rates,
// one card and two. The second half puts the robber there and rolls the same number again.
TEST(ProductionTest, SettlementsAndCitiesOfTheNumberAreCredited) {
    GameState state = mainState();
    std::uint16_t hills = hexOf(state, Terrain::Hills);
    std::int32_t number = state.hexNumber(hills);
    putBuilding(state, 0, state.board->hexVertices[hills][0]);
    putBuilding(state, 1, state.board->hexVertices[hills][3], 2);
    EventList events;
    auto picks = StateInternals::produce(state, number, false, events);
    // One entry per seat, counting choices owed for gold hexes. Hills give fixed cards, so four
    // zeros are expected, and the comparison also fixes the length at four.
    EXPECT_EQ(picks, std::vector<std::int32_t>(4, 0));
    EXPECT_EQ(state.players[0].hand[Resource::Brick], 1);
    EXPECT_EQ(state.players[1].hand[Resource::Brick], 2);
    // The bank starts with 19 brick and pays 1 + 2, which leaves 16.
    EXPECT_EQ(state.bank[Resource::Brick], 16);
    auto production = eventsOf<event::Production>(events);
    ASSERT_EQ(production.size(), 1u);
    // The gains are indexed by seat and include the seats that got nothing, so a reader of the
    // event can use the seat number directly.
    EXPECT_EQ(production[0].gains.size(), 4u);
    EXPECT_EQ(production[0].gains[1][Resource::Brick], 2);
    // A default ResourceCounts is zero in every slot, so this one comparison covers all resources.
    EXPECT_EQ(production[0].blocked, ResourceCounts{});

    // The robber's hex pays nothing, and a roll that pays nothing emits no event.
    state.robberHex = hills;
    // The list still holds the first production event, so it has to be emptied before the check
    // for no event can mean anything.
    events.clear();
    StateInternals::produce(state, number, false, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(state.players[0].hand[Resource::Brick], 1);
}

TEST(ProductionTest, BankShortage) {
    // Two gainers of grain with three in the bank get none and grain is blocked; a single gainer of
    // three with two in the bank gets the two and nothing is blocked.
    GameState state = mainState();
    std::uint16_t fields = hexOf(state, Terrain::Fields);
    std::int32_t number = state.hexNumber(fields);
    // Two cities of different seats ask for 2 + 2 = 4 grain against the 3 left in the bank. With
    // more than one gainer nobody is paid in part.
    putBuilding(state, 0, state.board->hexVertices[fields][0], 2);
    putBuilding(state, 1, state.board->hexVertices[fields][3], 2);
    state.bank[Resource::Grain] = 3;
    EventList events;
    StateInternals::produce(state, number, false, events);
    EXPECT_EQ(state.players[0].hand[Resource::Grain], 0);
    EXPECT_EQ(state.players[1].hand[Resource::Grain], 0);
    auto production = eventsOf<event::Production>(events);
    ASSERT_EQ(production.size(), 1u);
    EXPECT_EQ(production[0].blocked[Resource::Grain], 1);

    // A fresh state drops seat 1's city, which would make a second gainer. The hex index and
    // number found above are reused, so this relies on mainState() laying out the same board on
    // each call.
    GameState single = mainState();
    putBuilding(single, 0, single.board->hexVertices[fields][0], 2);
    // City and settlement of one seat ask for 2 + 1 = 3. The shortage rule counts gaining seats
    // and not buildings, so two buildings of seat 0 are still a single gainer and may empty the
    // bank.
    putBuilding(single, 0, single.board->hexVertices[fields][3]);
    single.bank[Resource::Grain] = 2;
    events.clear();
    StateInternals::produce(single, number, false, events);
    EXPECT_EQ(single.players[0].hand[Resource::Grain], 2);
    EXPECT_EQ(single.bank[Resource::Grain], 0);
    production = eventsOf<event::Production>(events);
    ASSERT_EQ(production.size(), 1u);
    EXPECT_EQ(production[0].blocked, ResourceCounts{});
}

TEST(RollTest, SevenAsksHalfOfEveryHandAboveTheLimit) {
    struct Case {
        std::int32_t cards;
        std::int32_t owed;
    };
    // Half is rounded down and seven cards are still within the limit: 7 owes 0, 8 owes 4, 9 owes
    // 4 and 13 owes 6.
    const Case cases[] = {{7, 0}, {8, 4}, {9, 4}, {13, 6}};
    for (const auto& c : cases) {
        GameState state = mainState();
        state.phase = Phase::PreRoll;
        // The cards go to seat 2 while seat 0 rolls, which shows that the duty to discard is not
        // tied to the roller.
        give(state, 2, counts(c.cards, 0, 0, 0, 0));
        // Roll until a seven comes from the game stream; every roll before it changes nothing here.
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Each roll is made on a copy, so a roll other than seven leaves no production or
            // phase change behind in the state that is rolled from next.
            GameState trial = state;
            auto events = applyOk(trial, Action(0, action::RollDice{}));
            if (trial.dice[0] + trial.dice[1] != 7) {
                // Only the advanced generator is carried over. Without this the next attempt would
                // start from the same generator state and repeat the same roll.
                state.rng = trial.rng;
                continue;
            }
            auto required = eventsOf<event::DiscardRequired>(events);
            // With nobody above the limit the discard phase is skipped entirely and the roll leads
            // straight to the robber, without a request event.
            if (c.owed == 0) {
                EXPECT_TRUE(required.empty());
                EXPECT_EQ(trial.phase, Phase::Robber);
            } else {
                ASSERT_EQ(required.size(), 1u);
                EXPECT_EQ(required[0].owed, (std::vector<std::int32_t>{0, 0, c.owed, 0}));
                EXPECT_EQ(trial.phase, Phase::Discard);
                EXPECT_EQ(trial.players[2].discardOwed, c.owed);
            }
            break;
        }
    }
}

// The loop accepts sevens as well: with no hand above the limit a seven goes to the robber at
// once, and any other sum goes to the main phase.
TEST(RollTest, NonSevenGoesToMainWithProduction) {
    GameState state = mainState();
    state.phase = Phase::PreRoll;
    for (int attempt = 0; attempt < 50; ++attempt) {
        GameState trial = state;
        auto events = applyOk(trial, Action(0, action::RollDice{}));
        auto rolled = eventsOf<event::DiceRolled>(events);
        ASSERT_EQ(rolled.size(), 1u);
        // The event must carry the same two dice as the state, in the same order.
        EXPECT_EQ(rolled[0].first, trial.dice[0]);
        EXPECT_EQ(rolled[0].second, trial.dice[1]);
        EXPECT_GE(trial.dice[0], 1);
        EXPECT_LE(trial.dice[1], 6);
        EXPECT_EQ(trial.phase, trial.dice[0] + trial.dice[1] == 7 ? Phase::Robber : Phase::Main);
        // As above, only the generator moves on, so each of the fifty rolls starts from the same
        // state before the roll.
        state.rng = trial.rng;
    }
    // The state is still before the roll here, so the wrong seat is the only reason for the
    // refusal. The phase is changed afterwards to test the other reason with the right seat.
    expectRefused(state, Action(1, action::RollDice{}), RuleError::NotYourTurn);
    state.phase = Phase::Main;
    expectRefused(state, Action(0, action::RollDice{}), RuleError::WrongPhase);
}

// The event-card roll shows its number as two dice, the first as high as it can be; a seven asks for
// the discards and leaves the robber pending until they are made.
TEST(RollTest, EventCardNumbersAsDiceAndTheSevenThroughThePendingRobber) {
    struct Case {
        std::uint8_t card;  // cards 15..20 carry a 7, 21..25 an 8, 35 the 12
        // The expected dice follow from the number: the first is the smaller of 6 and the number
        // less one, the second is the rest. A 7 becomes 6 and 1, an 8 becomes 6 and 2, a 12
        // becomes 6 and 6.
        std::int32_t first, second;
        std::int32_t cardsOfSeat1;
        Phase after;
    };
    // The first two rows draw the same card and differ only in seat 1's hand: 8 cards are above
    // the limit and 7 are not. The third row repeats the 8 cards with a number other than seven,
    // where the hand size must not matter.
    const Case cases[] = {
        {15, 6, 1, 8, Phase::Discard},
        {15, 6, 1, 7, Phase::Robber},
        {23, 6, 2, 8, Phase::Main},
        {35, 6, 6, 0, Phase::Main},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.card));
        GameState state = mainState();
        state.config.eventCards = 1;
        // The option is switched on after mainState() has returned, so the deck is built here by
        // hand.
        StateInternals::buildEventDeck(state);
        auto& deck = state.eventDeck;
        // The wanted card is taken out and put at the back, where the draw takes it from. Removing
        // it first keeps the deck free of a duplicate. The card has to be in the deck, because
        // erasing the end iterator is undefined.
        deck.erase(std::find(deck.begin(), deck.end(), c.card));
        deck.push_back(c.card);
        state.phase = Phase::PreRoll;
        give(state, 1, counts(c.cardsOfSeat1, 0, 0, 0, 0));

        auto events = applyOk(state, Action(0, action::RollDice{}));
        ASSERT_GE(events.size(), 2u);
        // The order of events matters: the drawn card comes first and the dice derived from it
        // second.
        EXPECT_EQ(std::get<event::EventCardDrawn>(events[0]), (event::EventCardDrawn{0, c.card}));
        EXPECT_EQ(std::get<event::DiceRolled>(events[1]), (event::DiceRolled{0, c.first, c.second}));
        EXPECT_EQ(state.dice, (std::array<std::int32_t, 2>{c.first, c.second}));
        EXPECT_EQ(state.phase, c.after);
        // The phase to return to is set for each case, also when nothing is pending. It tells
        // where the turn goes on once discards and robber are done.
        EXPECT_EQ(state.returnPhase, Phase::Main);
        auto required = eventsOf<event::DiscardRequired>(events);
        if (c.after != Phase::Discard) {
            EXPECT_TRUE(required.empty());
            // The flag stays at 1 while the robber phase is open, since it is the move and not the
            // entry into the phase that settles it.
            EXPECT_EQ(state.robberPending, c.after == Phase::Robber ? 1 : 0);
            continue;
        }
        ASSERT_EQ(required.size(), 1u);
        EXPECT_EQ(required[0].owed, (std::vector<std::int32_t>{0, 4, 0, 0}));
        // During the discards the pending flag is what remembers that a robber move is still to
        // come.
        EXPECT_EQ(state.robberPending, 1);
        // Seat 1 is the only one that owes, so its answer ends the discard phase and the pending
        // robber comes up without a further action.
        applyOk(state, Action(1, action::Discard{counts(4, 0, 0, 0, 0)}));
        EXPECT_EQ(state.phase, Phase::Robber);
        applyOk(state, Action(0, action::MoveRobber{0, kNoSeat}));  // hex 0 holds no building
        EXPECT_EQ(state.phase, Phase::Main);
        // The move clears the flag. If it stayed at 1, the next look for pending decisions would
        // open the robber phase again.
        EXPECT_EQ(state.robberPending, 0);
    }
}

TEST(DiscardTest, RuleErrorsAndThePhaseAfterTheLast) {
    GameState state = mainState();
    state.phase = Phase::Discard;
    // Seat 1 gets 4 brick and 4 ore and seat 3 gets 8 brick, so both hold eight cards and owe
    // four. Together they take 12 brick out of the bank.
    give(state, 1, counts(4, 0, 0, 0, 4));
    give(state, 3, counts(8, 0, 0, 0, 0));
    state.players[1].discardOwed = 4;
    state.players[3].discardOwed = 4;
    // Seat 2 owes nothing and even an empty discard from it is refused, so a count that matches
    // zero is not enough.
    expectRefused(state, Action(2, action::Discard{counts(0, 0, 0, 0, 0)}), RuleError::NotRequiredToDiscard);
    expectRefused(state, Action(1, action::Discard{counts(3, 0, 0, 0, 0)}), RuleError::WrongDiscardCount);
    // The sum is right, 5 - 1 = 4, so only a separate test for negative counts can refuse this
    // one.
    expectRefused(state, Action(1, action::Discard{counts(5, 0, 0, 0, -1)}), RuleError::WrongDiscardCount);
    // The count of four is right and seat 1 has no lumber, so the number of cards and the cards
    // held are separate conditions.
    expectRefused(state, Action(1, action::Discard{counts(0, 4, 0, 0, 0)}), RuleError::NotEnoughResources);
    GameState main = state;
    main.phase = Phase::Main;
    expectRefused(main, Action(1, action::Discard{counts(4, 0, 0, 0, 0)}), RuleError::WrongPhase);

    // Seat 3 may answer before seat 1; the phase waits for both.
    auto events = applyOk(state, Action(3, action::Discard{counts(4, 0, 0, 0, 0)}));
    EXPECT_EQ(eventsOf<event::Discarded>(events).size(), 1u);
    EXPECT_EQ(state.phase, Phase::Discard);
    // The discard may mix resources, as long as the total is the four owed.
    applyOk(state, Action(1, action::Discard{counts(2, 0, 0, 0, 2)}));
    EXPECT_EQ(state.phase, Phase::Robber);
    EXPECT_EQ(state.players[1].hand, counts(2, 0, 0, 0, 2));
    // 19 brick at the start, 12 handed out, and 4 from seat 3 plus 2 from seat 1 returned make 13.
    EXPECT_EQ(state.bank[Resource::Brick], 19 - 12 + 6);
}

TEST(RobberTest, RuleErrors) {
    GameState state = mainState();
    state.phase = Phase::Robber;
    std::uint16_t target = 0;
    // Seat 2 has both a building on the target and a card, which together make it a victim.
    putBuilding(state, 2, state.board->hexVertices[target][0]);
    give(state, 2, counts(1, 0, 0, 0, 0));
    putBuilding(state, 3, state.board->hexVertices[target][3]);  // holds no card: not a victim
    expectRefused(state, Action(1, action::MoveRobber{target, 2}), RuleError::NotYourTurn);
    expectRefused(state, Action(0, action::MoveRobber{9999, kNoSeat}), RuleError::InvalidHex);
    // The robber starts on the desert, so naming that hex would leave it where it is.
    expectRefused(state, Action(0, action::MoveRobber{kDesertHex, kNoSeat}), RuleError::RobberMustMove);
    // Going without a victim is allowed only when the hex offers none, and here seat 2 could be
    // robbed.
    expectRefused(state, Action(0, action::MoveRobber{target, kNoSeat}), RuleError::VictimRequired);
    expectRefused(state, Action(0, action::MoveRobber{target, 3}), RuleError::InvalidVictim);
    // The moving seat cannot name itself.
    expectRefused(state, Action(0, action::MoveRobber{target, 0}), RuleError::InvalidVictim);
    // Seat 2 holds a card but has no building on hex 5, so being worth robbing elsewhere does not
    // count.
    expectRefused(state, Action(0, action::MoveRobber{5, 2}), RuleError::InvalidVictim);
    GameState main = state;
    main.phase = Phase::Main;
    expectRefused(main, Action(0, action::MoveRobber{target, 2}), RuleError::WrongPhase);
}

TEST(RobberTest, SeaHexOnAPlainBoardIsInvalid) {
    BoardSpec spec;
    // Hexes are addressed by their position in this list: 0 is the fields, 1 the desert and 2 the
    // sea.
    spec.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Desert, 0}, {2, 0, Terrain::Sea, 0}};
    GameState state = mainState(2, spec);
    // With the robber on the desert, both hex 0 and hex 2 would be real moves, so the rule that it
    // must move cannot be the cause of the refusal.
    state.robberHex = 1;
    state.phase = Phase::Robber;
    // The configuration's board kind has no sea rules, so the sea hex is no place for the robber.
    ASSERT_FALSE(state.seaRules());
    expectRefused(state, Action(0, action::MoveRobber{2, kNoSeat}), RuleError::InvalidHex);
    // The same kind of move to the land hex passes, which leaves the sea terrain as the reason for
    // the error above. Only the check runs, so the state is not changed.
    EXPECT_FALSE(state.check(Action(0, action::MoveRobber{0, kNoSeat})).has_value());
}

TEST(RobberTest, StealDrawsCardsInResourceOrder) {
    // The victim holds 1 brick and 2 ore: a draw of 0 takes the brick, 1 or 2 an ore.
    GameState state = mainState();
    state.phase = Phase::Robber;
    state.returnPhase = Phase::Main;
    std::uint16_t target = 0;
    putBuilding(state, 2, state.board->hexVertices[target][0]);
    give(state, 2, counts(1, 0, 0, 0, 2));
    int bricks = 0;
    int ores = 0;
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        GameState trial = state;
        trial.rng = Pcg32(seed, 2);
        // A copy of the generator predicts the draw without advancing the one in the state. It
        // holds only while the steal makes the first draw after the move and draws below the
        // victim's card count, here 3.
        Pcg32 expected = trial.rng;
        std::uint32_t draw = expected.below(3);
        auto events = applyOk(trial, Action(0, action::MoveRobber{target, 2}));
        auto stolen = eventsOf<event::CardStolen>(events);
        ASSERT_EQ(stolen.size(), 1u);
        EXPECT_EQ(stolen[0].thief, 0);
        EXPECT_EQ(stolen[0].victim, 2);
        EXPECT_EQ(stolen[0].known, 1);
        EXPECT_EQ(stolen[0].resource, draw == 0 ? Resource::Brick : Resource::Ore);
        (stolen[0].resource == Resource::Brick ? bricks : ores) += 1;
        EXPECT_EQ(trial.players[0].hand.total(), 1);
        EXPECT_EQ(trial.players[2].hand.total(), 2);
        EXPECT_EQ(trial.phase, Phase::Main);
        EXPECT_EQ(trial.robberHex, target);
    }
    // Two of the three cards are ore, so ore should come up about twice as often. The seeds are
    // fixed, so the outcome is the same on each run.
    EXPECT_GT(bricks, 0);
    EXPECT_GT(ores, bricks);
}

TEST(RobberTest, StealOnAViewWithAHiddenHandTakesNothing) {
    GameState state = mainState();
    state.phase = Phase::Robber;
    // A return phase other than Main shows that the robber goes back to the stored phase and not
    // to a fixed one.
    state.returnPhase = Phase::PreRoll;
    std::uint16_t target = 0;
    putBuilding(state, 2, state.board->hexVertices[target][0]);
    give(state, 2, counts(0, 3, 0, 0, 0));
    GameState view = state.viewFor(0);
    // In seat 0's view the three lumber of seat 2 are no longer listed by resource, only as a
    // hidden total of three.
    ASSERT_EQ(view.players[2].hand.total(), 0);
    ASSERT_EQ(view.players[2].hiddenHand, 3);
    Action move(0, action::MoveRobber{target, 2});
    // The known hand is empty, yet seat 2 is still accepted as a victim, because hidden cards
    // count as cards held.
    ASSERT_FALSE(view.check(move).has_value());
    auto events = applyOk(view, move);
    EXPECT_TRUE(eventsOf<event::CardStolen>(events).empty());
    EXPECT_EQ(eventsOf<event::RobberMoved>(events).size(), 1u);
    // The view cannot tell which card was drawn, so neither hand changes and no steal event is
    // emitted. The robber's move and the phase change still happen.
    EXPECT_EQ(view.players[2].hiddenHand, 3);
    EXPECT_EQ(view.players[0].hand.total(), 0);
    EXPECT_EQ(view.phase, Phase::PreRoll);
}

TEST(PendingPhaseTest, DecisionsAreWalkedInTheirFixedOrder) {
    GameState state = mainState();
    state.returnPhase = Phase::Main;
    EventList events;
    // All seven duties are open at once, spread over the seats and set in another order than the
    // expected one. The result can therefore come only from the fixed order of the kinds of
    // decision.
    state.players[1].giveCardsOwed = 1;
    state.players[2].discardOwed = 1;
    state.players[0].progressDiscardOwed = 1;
    state.players[3].goldOwed = 1;
    state.players[1].defenderRewardOwed = 1;
    state.players[2].citiesToLose = 1;
    state.robberPending = 1;
    const Phase order[] = {Phase::LoseCity, Phase::DefenderReward, Phase::ChooseGold, Phase::DiscardProgress,
                           Phase::Discard, Phase::GiveCards, Phase::Robber};
    for (Phase expected : order) {
        // Each call settles on the first duty still open. The switch then clears just that one, so
        // the next call has to move on to the following kind.
        StateInternals::resolvePendingPhase(state, events);
        EXPECT_EQ(state.phase, expected);
        switch (expected) {
            case Phase::LoseCity: state.players[2].citiesToLose = 0; break;
            case Phase::DefenderReward: state.players[1].defenderRewardOwed = 0; break;
            case Phase::ChooseGold: state.players[3].goldOwed = 0; break;
            case Phase::DiscardProgress: state.players[0].progressDiscardOwed = 0; break;
            case Phase::Discard: state.players[2].discardOwed = 0; break;
            case Phase::GiveCards: state.players[1].giveCardsOwed = 0; break;
            // Robber is the only phase in the list without its own case, so it ends up here.
            default: state.robberPending = 0; break;
        }
    }
    // With nothing left open the call falls back to the return phase. None of the eight calls may
    // emit an event.
    StateInternals::resolvePendingPhase(state, events);
    EXPECT_EQ(state.phase, Phase::Main);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

using namespace rulestest;

TEST(RobberTest, FriendlyRobberSparesSmallPlayersWhileAnotherHexIsOpen) {
    GameState state = mainState();
    state.config.friendlyRobber = 1;
    state.phase = Phase::Robber;
    putBuilding(state, 1, state.board->hexVertices[0][0]);  // seat 1 has 1 point: hex 0 is shielded
    give(state, 1, counts(1, 0, 0, 0, 0));
    // Seat 1 would otherwise be a proper victim, with a building on the hex and a card in hand, so
    // only the option stands in the way.
    expectRefused(state, Action(0, action::MoveRobber{0, 1}), RuleError::FriendlyRobber);
    EXPECT_FALSE(state.check(Action(0, action::MoveRobber{5, kNoSeat})).has_value());
    // The same move on the same state passes once the option is off.
    state.config.friendlyRobber = 0;
    EXPECT_FALSE(state.check(Action(0, action::MoveRobber{0, 1})).has_value());
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

using namespace rulestest;

TEST(ProductionTest, KeldarCitiesAddTheirCommodity) {
    GameState state = mainState();
    state.config.keldar = 1;
    // Slots 5 to 7 hold the commodities. The option is switched on after the state was made, so
    // their bank stock is set here for the cities to draw on.
    for (int slot = 5; slot < 8; ++slot) state.bank[static_cast<std::size_t>(slot)] = 12;
    struct Case {
        Terrain terrain;
        Resource resource;
        // Empty for hills, whose city pays two of the resource and no commodity.
        std::optional<Resource> commodity;
    };
    const Case cases[] = {{Terrain::Forest, Resource::Lumber, Resource::Paper},
                          {Terrain::Pasture, Resource::Wool, Resource::Cloth},
                          {Terrain::Mountains, Resource::Ore, Resource::Coin},
                          {Terrain::Hills, Resource::Brick, std::nullopt}};
    for (const auto& c : cases) {
        // A copy for each terrain keeps the cards and the city of one case out of the next.
        GameState trial = state;
        std::uint16_t hex = hexOf(trial, c.terrain);
        putBuilding(trial, 0, trial.board->hexVertices[hex][0], 2);
        EventList events;
        StateInternals::produce(trial, trial.hexNumber(hex), false, events);
        ResourceCounts expected;
        expected[c.resource] += 1;
        // Without a commodity the second card falls back to the resource: forest expects 1 lumber
        // and 1 paper, hills expect 1 + 1 = 2 brick.
        expected[c.commodity.value_or(c.resource)] += 1;
        EXPECT_EQ(trial.players[0].hand, expected) << static_cast<int>(c.terrain);
    }
}

TEST(ProductionTest, GoldPicksAreServedFromSeatZeroWhileTheBankLasts) {
    BoardSpec spec = mixedBoard();
    // Only the terrain is replaced, so the hex keeps its number and can still be rolled.
    spec.hexes[0].terrain = Terrain::Gold;
    GameState state = mainState(4, spec);
    putBuilding(state, 2, state.board->hexVertices[0][0], 2);  // a city: 2 picks
    putBuilding(state, 1, state.board->hexVertices[0][3]);     // a settlement: 1 pick
    EventList events;
    auto picks = StateInternals::produce(state, state.hexNumber(0), false, events);
    EXPECT_EQ(picks, (std::vector<std::int32_t>{0, 1, 2, 0}));
    EXPECT_TRUE(events.empty());  // picks are not cards: no production event
    // The bank is cut to two cards after the picks were counted, so three picks meet two cards.
    // Seat 1 is served first and takes one, and seat 2 gets the one that is left of its two.
    state.bank = counts(0, 0, 2, 0, 0);
    StateInternals::requireGoldChoice(state, picks, Phase::Main, events);
    EXPECT_EQ(state.players[1].goldOwed, 1);
    EXPECT_EQ(state.players[2].goldOwed, 1);
    EXPECT_EQ(state.phase, Phase::ChooseGold);
    auto required = eventsOf<event::GoldChoiceRequired>(events);
    ASSERT_EQ(required.size(), 1u);
    // The event reports the reduced numbers, not the picks that were passed in.
    EXPECT_EQ(required[0].owed, (std::vector<std::int32_t>{0, 1, 1, 0}));
}

}  // namespace
}  // namespace pelmora::engine
