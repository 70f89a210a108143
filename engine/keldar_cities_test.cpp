// City walls, city improvements and metropolises, lost cities, gate draws and the barbarian attack with
// its defender rewards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/keldar_fixture.hpp"
#include "engine/pcg32.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace testing;

// The first corner of a hex: a distinct vertex for each hex that these tests build on.
std::uint16_t site(const GameState& state, std::uint16_t hex) { return state.board->hexVertices[hex][0]; }

// Walks one state through the errors in the order the checks run, then uses the wall it built to
// follow the loss of that city.
TEST(CityWall, PlacementRulesCostAndTheWallOfALostCity) {
    GameState state = keldarState();
    // One settlement and three cities, so the same seat can show a refused vertex and several
    // allowed ones.
    putBuilding(state, 0, site(state, 0), 1);
    for (std::uint16_t hex : {2, 10, 16}) putBuilding(state, 0, site(state, hex), 2);
    state.players[0].hand[Resource::Brick] = 8;
    EXPECT_EQ(checkOf(state, 0, action::BuildCityWall{site(state, 0)}), RuleError::NoCity);
    // 9999 lies beyond the board's vertices and must be caught before any lookup by vertex.
    EXPECT_EQ(checkOf(state, 0, action::BuildCityWall{9999}), RuleError::InvalidVertex);
    // Seat 1 also has no city there, but the turn is checked first, so the error is NotYourTurn.
    EXPECT_EQ(checkOf(state, 1, action::BuildCityWall{site(state, 2)}), RuleError::NotYourTurn);
    auto events = applyOk(state, 0, action::BuildCityWall{site(state, 2)});
    ASSERT_NE(findEvent<event::CityWallBuilt>(events), nullptr);
    EXPECT_EQ(state.players[0].hand[Resource::Brick], 6);
    // One wall stands at this point, which puts the hand limit at 9.
    EXPECT_EQ(state.handLimit(0), 9);
    EXPECT_EQ(checkOf(state, 0, action::BuildCityWall{site(state, 2)}), RuleError::WallAlreadyBuilt);
    applyOk(state, 0, action::BuildCityWall{site(state, 10)});
    // One brick is one short of the cost, while the vertex itself would be allowed.
    state.players[0].hand[Resource::Brick] = 1;
    EXPECT_EQ(checkOf(state, 0, action::BuildCityWall{site(state, 16)}), RuleError::NotEnoughResources);
    // The hand is still one brick short, yet the empty stock is reported because it is checked
    // before the payment.
    state.players[0].wallsLeft = 0;
    EXPECT_EQ(checkOf(state, 0, action::BuildCityWall{site(state, 16)}), RuleError::NoPiecesLeft);

    // Losing the walled city: the wall goes back to the stock and the city becomes a settlement.
    state.phase = Phase::LoseCity;
    // The debt is set by hand together with the phase, in place of a lost barbarian attack.
    state.players[0].citiesToLose = 1;
    events = applyOk(state, 0, action::ChooseVertex{site(state, 2)});
    ASSERT_NE(findEvent<event::CityLost>(events), nullptr);
    EXPECT_EQ(state.cityWall[site(state, 2)], 0);
    // The stock was set to 0 above, so the 1 is the returned wall.
    EXPECT_EQ(state.players[0].wallsLeft, 1);
    EXPECT_EQ(state.vertexBuilding[site(state, 2)], 1);
    // The loss moves one piece each way: cities in stock go from 1 to 2, settlements from 4 to 3.
    EXPECT_EQ(state.players[0].citiesLeft, 2);
    EXPECT_EQ(state.players[0].settlementsLeft, 3);
    // No debt is left, so play returns to the main phase.
    EXPECT_EQ(state.phase, Phase::Main);
}

// Seat 1 owes a city while seat 0 is the current player, so the debt and not the turn decides who
// may act.
TEST(LoseCity, OnlyTheOwingSeatsNonMetropolisCitiesAndNoSettlementInStock) {
    GameState state = keldarState();
    putBuilding(state, 1, site(state, 2), 2);
    putBuilding(state, 1, site(state, 10), 2);
    putBuilding(state, 1, site(state, 16), 1);
    // This leaves seat 1 one city it can lose, the one on hex 2.
    state.metropolis[0] = site(state, 10);
    state.phase = Phase::LoseCity;
    state.players[1].citiesToLose = 1;
    // With no settlement in stock the lost city cannot be replaced, which leads to the freed
    // vertex checked at the end.
    state.players[1].settlementsLeft = 0;
    EXPECT_EQ(checkOf(state, 0, action::ChooseVertex{site(state, 2)}), RuleError::NotYourTurn);
    // A metropolis and a settlement get the same error as a vertex without a city.
    EXPECT_EQ(checkOf(state, 1, action::ChooseVertex{site(state, 10)}), RuleError::NoCity);
    EXPECT_EQ(checkOf(state, 1, action::ChooseVertex{site(state, 16)}), RuleError::NoCity);
    // The legal list must agree with the single checks above and offer the one remaining vertex.
    EXPECT_EQ(state.legalActions(1), (std::vector<Action>{Action(1, action::ChooseVertex{site(state, 2)})}));
    applyOk(state, 1, action::ChooseVertex{site(state, 2)});
    EXPECT_EQ(state.vertexOwner[site(state, 2)], kNoSeat);
    EXPECT_EQ(state.vertexBuilding[site(state, 2)], 0);
    EXPECT_EQ(state.players[1].citiesToLose, 0);
}

TEST(ImproveCity, CostsDiscountAndMaximum) {
    // An expected error ends the case after the check; otherwise paid is the amount of paper that
    // must leave the hand.
    struct Case {
        std::string name;
        std::int32_t level;
        std::uint8_t discount;
        std::int32_t paper;
        std::optional<RuleError> expected;
        std::int32_t paid;
    };
    // The price is the new level less the discount. Level 3 to 4 costs 4, so 3 paper is short;
    // with a discount of 1, level 0 to 1 costs nothing and 2 to 3 costs 2. At level 5 the maximum
    // is reported, although 9 paper is plenty.
    const std::vector<Case> cases = {
        {"0 to 1", 0, 0, 1, std::nullopt, 1},
        {"3 to 4 short", 3, 0, 3, RuleError::NotEnoughResources, 0},
        {"0 to 1 with the crane", 0, 1, 0, std::nullopt, 0},
        {"2 to 3 with the crane", 2, 1, 2, std::nullopt, 2},
        {"at the top", 5, 0, 9, RuleError::MaxImprovement, 0},
    };
    for (const auto& c : cases) {
        GameState state = keldarState();
        putBuilding(state, 0, site(state, 2), 2);
        state.metropolis[2] = site(state, 2);  // no metropolis to gain on this track
        auto& player = state.players[0];
        player.improvements[2] = c.level;
        player.hand[Resource::Paper] = c.paper;
        state.improvementDiscount = c.discount;
        EXPECT_EQ(checkOf(state, 0, action::ImproveCity{Track::Science, kNoIndex}), c.expected) << c.name;
        if (c.expected) continue;
        auto events = applyOk(state, 0, action::ImproveCity{Track::Science, kNoIndex});
        EXPECT_EQ(state.players[0].hand[Resource::Paper], c.paper - c.paid) << c.name;
        EXPECT_EQ(state.players[0].improvements[2], c.level + 1) << c.name;
        // The discount is spent even in the case where nothing had to be paid.
        EXPECT_EQ(state.improvementDiscount, 0) << c.name;
        ASSERT_NE(findEvent<event::CityImproved>(events), nullptr);
        EXPECT_EQ(findEvent<event::CityImproved>(events)->level, c.level + 1);
    }
    // A fresh state without cities: 5 cloth would pay, but the missing city is reported.
    GameState state = keldarState();
    state.players[0].hand[Resource::Cloth] = 5;
    EXPECT_EQ(checkOf(state, 0, action::ImproveCity{Track::Trade, kNoIndex}), RuleError::NoCity);
    // Track value 3 is out of range and is refused before the search for a city, so the error
    // differs from the line above.
    EXPECT_EQ(checkOf(state, 0, action::ImproveCity{static_cast<Track>(3), kNoIndex}), RuleError::ActionNotAvailable);
}

TEST(ImproveCity, MetropolisToTheFirstAtFourAndFromAHolderBelowFive) {
    GameState state = keldarState();
    // A free city of seat 0, a settlement of seat 0 and a city of seat 1: one valid place for the
    // metropolis and two wrong ones.
    std::uint16_t mine = site(state, 2), other = site(state, 10), theirs = site(state, 16);
    putBuilding(state, 0, mine, 2);
    putBuilding(state, 0, other, 1);
    putBuilding(state, 1, theirs, 2);
    state.players[0].hand[Resource::Coin] = 20;
    // The next step reaches level 4, where the unclaimed metropolis falls due.
    state.players[0].improvements[1] = 3;

    // Naming no vertex is an error here, because a metropolis is due and needs a place. A
    // settlement and another seat's city are refused too.
    EXPECT_EQ(checkOf(state, 0, action::ImproveCity{Track::Politics, kNoIndex}), RuleError::InvalidVertex);
    EXPECT_EQ(checkOf(state, 0, action::ImproveCity{Track::Politics, other}), RuleError::InvalidVertex);
    EXPECT_EQ(checkOf(state, 0, action::ImproveCity{Track::Politics, theirs}), RuleError::InvalidVertex);
    auto events = applyOk(state, 0, action::ImproveCity{Track::Politics, mine});
    ASSERT_NE(findEvent<event::MetropolisChanged>(events), nullptr);
    EXPECT_EQ(*findEvent<event::MetropolisChanged>(events), (event::MetropolisChanged{Track::Politics, 0, mine, kNoSeat}));
    EXPECT_EQ(state.metropolis[1], mine);
    EXPECT_EQ(state.publicVictoryPoints(0), 5);  // city 2, settlement 1, metropolis 2

    // Seat 1 at level 4 gains nothing; at 5 it takes the metropolis from a holder at level 4.
    state.currentPlayer = 1;
    state.players[1].hand[Resource::Coin] = 20;
    // Starting at 3, two improvements take seat 1 to 4 and then 5, for 4 + 5 = 9 of its 20 coins.
    state.players[1].improvements[1] = 3;
    // At level 4 the metropolis is already held, so naming a vertex is refused, and the next call
    // passes with kNoIndex.
    EXPECT_EQ(checkOf(state, 1, action::ImproveCity{Track::Politics, theirs}), RuleError::InvalidVertex);
    applyOk(state, 1, action::ImproveCity{Track::Politics, kNoIndex});
    events = applyOk(state, 1, action::ImproveCity{Track::Politics, theirs});
    // The last field names seat 0 as the previous holder, where the first award above gave
    // kNoSeat.
    EXPECT_EQ(*findEvent<event::MetropolisChanged>(events), (event::MetropolisChanged{Track::Politics, 1, theirs, 0}));
    EXPECT_EQ(state.vertexBuilding[mine], 2);  // the city that lost it stays a city

    // A holder at level 5 keeps it for good.
    GameState kept = keldarState();
    putBuilding(kept, 0, mine, 2);
    putBuilding(kept, 1, theirs, 2);
    kept.metropolis[1] = theirs;
    kept.players[1].improvements[1] = 5;
    // Seat 0 would reach 5 with exactly the 5 coins needed, but the holder is at 5 as well. So a
    // named vertex is refused and the plain improvement is allowed.
    kept.players[0].improvements[1] = 4;
    kept.players[0].hand[Resource::Coin] = 5;
    EXPECT_EQ(checkOf(kept, 0, action::ImproveCity{Track::Politics, mine}), RuleError::InvalidVertex);
    EXPECT_EQ(checkOf(kept, 0, action::ImproveCity{Track::Politics, kNoIndex}), std::nullopt);
}

// A state whose next ship step brings the barbarians: seat 0 has the given cities and knights.
struct Attack {
    GameState state = keldarState(3);
    EventList events;
    // Position 6 is the last one before an attack, so a single advance starts it.
    Attack() { state.barbarianPosition = 6; }
    // The attack itself only records debts; resolving the pending phase afterwards turns them into
    // LoseCity or DefenderReward.
    void run() {
        StateInternals::advanceBarbarians(state, events);
        StateInternals::resolvePendingPhase(state, events);
    }
};

// The defence stays at 3 in both cases while the number of cities goes from 3 to 4, which tests
// both sides of the tie rule.
TEST(Barbarians, AttackStrengthAgainstActiveKnights) {
    struct Case {
        std::string name;
        int cities;
        bool repelled;
    };
    for (const auto& c : std::vector<Case>{{"three cities", 3, true}, {"four cities", 4, false}}) {
        Attack attack;
        auto& s = attack.state;
        const std::uint16_t hexes[] = {2, 10, 16, 7};
        // Cities alternate between seats 0 and 1, so both have something to lose: three cities
        // split 2 and 1, four split 2 and 2.
        for (int i = 0; i < c.cities; ++i) putBuilding(s, static_cast<std::uint8_t>(i % 2), site(s, hexes[i]), 2);
        putKnight(s, 0, site(s, 0), 2, 1);
        putKnight(s, 1, site(s, 18), 1, 1);
        putKnight(s, 2, s.board->hexVertices[5][3], 3, 0);  // inactive: no defence
        attack.run();
        auto* resolved = findEvent<event::BarbarianAttackResolved>(attack.events);
        ASSERT_NE(resolved, nullptr) << c.name;
        // The active knights give 2 + 1 = 3, and the level 3 knight of seat 2 shows up as 0.
        EXPECT_EQ(*resolved, (event::BarbarianAttackResolved{c.cities, 3, {2, 1, 0}})) << c.name;
        EXPECT_EQ(s.barbarianPosition, 0);
        EXPECT_EQ(s.robberActive, 1);
        EXPECT_EQ(s.activeKnightStrength(0) + s.activeKnightStrength(1), 0) << "every knight is inactive";
        if (c.repelled) {
            // Seat 0 alone has the highest strength, 2, so it gets the point directly and no deck
            // choice follows.
            EXPECT_EQ(s.players[0].defenderPoints, 1) << c.name;
            EXPECT_NE(findEvent<event::DefenderRewarded>(attack.events), nullptr);
            EXPECT_EQ(s.phase, Phase::Main);
        } else {
            // Seat 2 owns no city; of seats 0 and 1, seat 1 is the weaker.
            EXPECT_EQ(s.players[0].citiesToLose, 0);
            EXPECT_EQ(s.players[1].citiesToLose, 1);
            EXPECT_EQ(s.players[2].citiesToLose, 0);
            EXPECT_EQ(s.phase, Phase::LoseCity);
        }
    }
    Attack early;
    // A step from 2 to 3 must report the advance and nothing else, with no attack event.
    early.state.barbarianPosition = 2;
    early.run();
    EXPECT_EQ(early.events, (EventList{event::BarbariansAdvanced{3}}));
}

// Three cities face no knights at all, so all seats tie at strength 0. Seat 0 is spared because
// its one city is a metropolis, and the other two both owe a city.
TEST(Barbarians, MetropolisOwnersAreNeverOfferedAndTiesShareTheLoss) {
    Attack attack;
    auto& s = attack.state;
    putBuilding(s, 0, site(s, 2), 2);
    s.metropolis[0] = site(s, 2);
    putBuilding(s, 1, site(s, 10), 2);
    putBuilding(s, 2, site(s, 16), 2);
    attack.run();
    EXPECT_EQ(s.players[0].citiesToLose, 0);
    EXPECT_EQ(s.players[1].citiesToLose, 1);
    EXPECT_EQ(s.players[2].citiesToLose, 1);
    EXPECT_EQ(s.phase, Phase::LoseCity);
}

TEST(Barbarians, TiedDefendersEachChooseADeckUnlessAllDecksAreEmpty) {
    Attack attack;
    auto& s = attack.state;
    // One city against two active knights of level 1: the attack is repelled 2 to 1, with seats 0
    // and 2 tied at 1.
    putBuilding(s, 0, site(s, 2), 2);
    putKnight(s, 0, site(s, 0), 1, 1);
    putKnight(s, 2, site(s, 18), 1, 1);
    // Copied before the attack, so the same position can be played again with empty decks.
    GameState empty = s;
    attack.run();
    EXPECT_EQ(s.phase, Phase::DefenderReward);
    EXPECT_EQ(s.players[0].defenderRewardOwed, 1);
    EXPECT_EQ(s.players[1].defenderRewardOwed, 0);
    EXPECT_EQ(s.players[2].defenderRewardOwed, 1);
    EXPECT_EQ(checkOf(s, 1, action::ChooseProgressDeck{Track::Trade}), RuleError::NotYourTurn);
    // Emptying one deck must show up both as an error and as a gap in the legal list below.
    s.progressDecks[0].clear();
    EXPECT_EQ(checkOf(s, 0, action::ChooseProgressDeck{Track::Trade}), RuleError::DeckEmpty);
    EXPECT_EQ(s.legalActions(0), (std::vector<Action>{Action(0, action::ChooseProgressDeck{Track::Politics}),
                                                       Action(0, action::ChooseProgressDeck{Track::Science})}));
    // The top card is read before the draw takes it off the deck.
    auto top = s.progressDecks[2].back();
    auto events = applyOk(s, 2, action::ChooseProgressDeck{Track::Science});
    EXPECT_EQ(*findEvent<event::ProgressCardDrawn>(events),
              (event::ProgressCardDrawn{2, Track::Science, static_cast<ProgressCard>(top), 1}));
    // Seat 0 still owes its choice, so the phase must not move on yet.
    EXPECT_EQ(s.phase, Phase::DefenderReward);
    // The last reward asks the other seats to discard down to four progress cards.
    s.players[1].progressCards[static_cast<std::size_t>(ProgressCard::Spy)] = 6;
    applyOk(s, 0, action::ChooseProgressDeck{Track::Politics});
    // Six cards are two above the limit of four.
    EXPECT_EQ(s.players[1].progressDiscardOwed, 2);
    EXPECT_EQ(s.phase, Phase::DiscardProgress);

    for (auto& deck : empty.progressDecks) deck.clear();
    // The variable s refers to attack.state, so this assignment replaces the state behind it too;
    // the checks below use attack.state directly.
    attack.state = empty;
    attack.events.clear();
    attack.run();
    // The tie is the same as before, but with nothing to draw no reward is owed and play goes on.
    EXPECT_EQ(attack.state.players[0].defenderRewardOwed, 0);
    EXPECT_EQ(attack.state.phase, Phase::Main);
}

TEST(GateDraws, LevelPlusOneAtLeastTheFirstDieFromTheCurrentPlayerOn) {
    GameState s = keldarState(3);
    s.currentPlayer = 1;
    s.players[0].improvements[0] = 2;
    s.players[1].improvements[0] = 1;
    s.players[2].improvements[0] = 5;
    // The deck is copied first, so the expected cards can be read from its end after the draws.
    auto deck = s.progressDecks[0];
    EventList events;
    // Event die 2 means track 0, with 3 on the first die. Seat 1 goes first but 1 + 1 is below 3;
    // seat 2 has 5 + 1, and seat 0 just passes with 2 + 1. The events therefore come in the order
    // 2, 0.
    StateInternals::drawGateCards(s, 2, 3, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<event::ProgressCardDrawn>(events[0]).seat, 2);
    EXPECT_EQ(std::get<event::ProgressCardDrawn>(events[0]).card, static_cast<ProgressCard>(deck[deck.size() - 1]));
    EXPECT_EQ(std::get<event::ProgressCardDrawn>(events[1]).seat, 0);
    EXPECT_EQ(s.progressDecks[0].size(), deck.size() - 2);

    // Printing and Constitution are kept face up as a point, never held.
    GameState printing = keldarState(3);
    // The deck holds this one card, so the second draw below meets an empty deck and must add no
    // event.
    printing.progressDecks[2] = {static_cast<std::uint8_t>(ProgressCard::Printing)};
    StateInternals::drawProgressCard(printing, 1, Track::Science, events);
    EXPECT_EQ(printing.players[1].progressPoints, 1);
    EXPECT_EQ(printing.players[1].progressCards[static_cast<std::size_t>(ProgressCard::Printing)], 0);
    events.clear();
    StateInternals::drawProgressCard(printing, 1, Track::Science, events);
    EXPECT_TRUE(events.empty());
}

// A game stream whose next event die shows the ship (draws 0 to 2) or a gate (3 Trade, 4 Politics; the
// Science gate, draw 5, is left out so that no Science level owes gold picks).
Pcg32 streamFor(bool ship) {
    // Tries seeds until the first draw fits. The draw is made on a copy and the untouched stream
    // is returned, so the game's own first draw gives the same value. This relies on the event die
    // being the first thing the roll takes from the stream.
    for (std::uint64_t seed = 1;; ++seed) {
        Pcg32 probe(seed, 2);
        Pcg32 copy = probe;
        std::uint32_t draw = copy.below(6);
        if (ship ? draw < 3 : draw == 3 || draw == 4) return probe;
    }
}

// The keldar roll through the Alchemist's chosen dice: the ship sails before production, and a seven
// rolled with the first attack already moves the robber; before any attack a seven does not.
TEST(KeldarRoll, ShipBeforeProductionAndTheRobberFromTheFirstAttackOn) {
    struct Case {
        std::string name;
        bool ship;
        std::int32_t position;
        Phase expected;
    };
    // All three cases roll a seven with chosen dice. From position 6 the ship reaches 7 and
    // attacks, which frees the robber in time for that seven. From position 2 it merely advances,
    // and at a gate it does not move, so the robber stays out of play.
    const std::vector<Case> cases = {
        {"seven with the first attack", true, 6, Phase::Robber},
        {"seven before any attack", true, 2, Phase::Main},
        {"seven at a gate", false, 6, Phase::Main},
    };
    for (const auto& c : cases) {
        GameState s = keldarState(3);
        s.phase = Phase::PreRoll;
        // There are no cities or knights here, so an attack ends 0 to 0 without a lost city or a
        // reward, and the phase shows the effect of the seven alone.
        s.barbarianPosition = c.position;
        s.rng = streamFor(c.ship);
        s.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Alchemist)] = 1;
        action::PlayProgressCard alchemist{};
        alchemist.card = ProgressCard::Alchemist;
        alchemist.firstDie = 3;
        alchemist.secondDie = 4;
        auto events = applyOk(s, 0, alchemist);
        EXPECT_EQ(s.phase, c.expected) << c.name;
        EXPECT_EQ(s.dice, (std::array<std::int32_t, 2>{3, 4})) << c.name;
        auto* die = findEvent<event::EventDieRolled>(events);
        ASSERT_NE(die, nullptr) << c.name;
        EXPECT_EQ(die->face == 1, c.ship) << c.name;
        EXPECT_EQ(s.eventDie, die->face) << c.name;
        EXPECT_EQ(findEvent<event::BarbariansAdvanced>(events) != nullptr, c.ship) << c.name;
        // The robber flag is set by the attack itself, so it is expected in the first case alone.
        EXPECT_EQ(s.robberActive, c.ship && c.position == 6 ? 1 : 0) << c.name;
    }

    // A gate draws for the players whose level allows it, and the others then owe their excess cards.
    GameState s = keldarState(3);
    s.phase = Phase::PreRoll;
    s.rng = streamFor(false);
    // A copy foretells the event die without advancing the game's stream: draw 3 gives track 0 and
    // draw 4 gives track 1.
    Pcg32 copy = s.rng;
    auto track = static_cast<std::size_t>(copy.below(6) - 3);
    // Level 5 is needed because the first die is 6 below, and 5 + 1 just reaches it.
    for (auto& player : s.players) player.improvements[track] = 5;
    // Four cards are exactly the limit, so the one drawn at the gate puts seat 1 one over.
    s.players[1].progressCards[static_cast<std::size_t>(ProgressCard::Wedding)] = 4;
    s.players[0].progressCards[static_cast<std::size_t>(ProgressCard::Alchemist)] = 1;
    action::PlayProgressCard alchemist{};
    alchemist.card = ProgressCard::Alchemist;
    alchemist.firstDie = 6;
    alchemist.secondDie = 6;
    auto events = applyOk(s, 0, alchemist);
    // All three seats draw, one card each.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) {
                  return std::holds_alternative<event::ProgressCardDrawn>(e);
              }), 3);
    EXPECT_EQ(s.players[1].progressDiscardOwed, 1);
    EXPECT_EQ(s.phase, Phase::DiscardProgress);
}

}  // namespace
}  // namespace pelmora::engine
