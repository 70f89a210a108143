// Tests of the event-card variant: the draw with the new-year card and the no-early-seven put-back, the
// effect of every event card, the roll that uses them, and the repair of a damaged road.
#include <gtest/gtest.h>

#include <numeric>
#include <span>

#include "engine/rules_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;


// Builds a four-seat state on the mixed board unless told otherwise, with the variant switched on.
// The generator is seeded before the deck is built, so whatever the build draws from it repeats
// from run to run and the tests can rely on a stable deck.
GameState eventState(int players = 4, BoardSpec spec = mixedBoard()) {
    GameState state = mainState(players, std::move(spec));
    state.config.eventCards = 1;
    state.rng.seed(7, 2);
    StateInternals::buildEventDeck(state);
    return state;
}

// Moves `card` to the top of the deck.
void putOnTop(GameState& state, std::uint8_t card) {
    // The top of the deck is the back of the vector, where turnEventCard takes its cards. The card
    // is moved rather than added, so the deck still holds one copy of it and expectCardsAccounted
    // keeps working afterwards.
    auto& deck = state.eventDeck;
    auto at = std::find(deck.begin(), deck.end(), card);
    // A fatal assertion leaves only this helper, not the calling test; it keeps erase from being
    // given the end iterator when the card has already been drawn.
    ASSERT_NE(at, deck.end());
    deck.erase(at);
    deck.push_back(card);
}

// What one direct draw yields: the number that stands in for the dice, the epidemic flag, the
// picks counted per seat and the events in the order they were emitted.
struct Draw {
    std::int32_t number;
    bool single;
    std::vector<std::int32_t> picks;
    EventList events;
};

// Calls the draw without the roll around it, so no dice event, production or phase change follows
// and a test sees the card's own effect alone. The seat only labels the drawn-card events; the
// effects read the current player and the holders from the state.
Draw draw(GameState& state, std::uint8_t seat = 0) {
    Draw result{};
    result.picks.assign(state.players.size(), 0);
    auto [number, single] = StateInternals::drawEventCard(state, seat, result.picks, result.events);
    result.number = number;
    result.single = single;
    return result;
}

// A lower index lies deeper in the deck, since cards leave from the back. A card that is absent
// yields deck.size().
std::size_t indexIn(std::span<const std::uint8_t> deck, std::uint8_t card) {
    return static_cast<std::size_t>(std::find(deck.begin(), deck.end(), card) - deck.begin());
}

// Every card 0..35 is held exactly once by the deck and the drawn list together, card 36 never drawn.
void expectCardsAccounted(const GameState& state) {
    // One slot per card value 0..36. Indexing is unchecked, so the state passed in must hold no
    // value above 36.
    std::vector<int> seen(37, 0);
    for (auto card : state.eventDeck) seen[card] += 1;
    for (auto card : state.eventDrawn) {
        EXPECT_NE(card, kNewYearCard);
        seen[card] += 1;
    }
    // Stops at card 35 because the new-year card belongs to neither count: it sits in the deck
    // until it is turned and is then discarded without entering the drawn list.
    for (int card = 0; card < 36; ++card) EXPECT_EQ(seen[card], 1) << "card " << card;
}

// --- The table and the deck ---

TEST(EventCards, TableReproducesTheDiceFrequencies) {
    // Indexed directly by the number, so slots 0 and 1 stay zero and the eleven others add up to
    // 36. The loop leaves out card 36, whose number 0 would otherwise land in slot 0.
    std::array<int, 13> perNumber{};
    for (int card = 0; card < 36; ++card) perNumber[eventCardInfo[card].number] += 1;
    EXPECT_EQ(perNumber, (std::array<int, 13>{0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(eventCardInfo[kNewYearCard].number, 0);
    EXPECT_EQ(eventCardInfo[kNewYearCard].card, EventCard::None);
}

TEST(EventCards, NewYearCardIsTheThirtySecondDrawnAndRebuildsTheDeck) {
    GameState state = eventState();
    ASSERT_EQ(state.eventDeck.size(), 37u);
    EXPECT_EQ(state.eventDeck[5], kNewYearCard);
    // The deck has 37 cards with the new-year card at index 5, so indices 6..36 lie above it: 31
    // ordinary draws before it surfaces. The single event per draw proves that it does not turn up
    // sooner.
    for (int i = 0; i < 31; ++i) {
        Draw plain = draw(state);
        ASSERT_EQ(eventsOf<event::EventCardDrawn>(plain.events).size(), 1u) << "draw " << i;
        const std::uint8_t card = eventsOf<event::EventCardDrawn>(plain.events)[0].card;
        EXPECT_EQ(plain.number, eventCardInfo[card].number);
        EXPECT_EQ(state.eventDrawn.back(), card);
    }
    expectCardsAccounted(state);
    ASSERT_EQ(state.eventDeck.size(), 6u);
    ASSERT_EQ(state.eventDeck.back(), kNewYearCard);

    // The 32nd draw announces the new year, then takes the top card of a fresh deck.
    GameState expected = state;
    // Repeats on a copy what the draw will do: take off the new-year card, then rebuild. The copy
    // carries the same generator state, so its shuffle gives the same top card as the real draw.
    expected.eventDeck.pop_back();
    StateInternals::rebuildEventDeck(expected);
    const std::uint8_t fresh = expected.eventDeck.back();

    // Drawn for seat 2 rather than the default, so that both events, the new-year card and its
    // successor, are seen to carry the seat that was passed in.
    Draw newYear = draw(state, 2);
    EXPECT_EQ(eventsOf<event::EventCardDrawn>(newYear.events),
              (std::vector<event::EventCardDrawn>{{2, kNewYearCard}, {2, fresh}}));
    EXPECT_EQ(newYear.number, eventCardInfo[fresh].number);
    // The 31 cards drawn in the old year are gone from the list: the rebuild starts it afresh, and
    // only the successor is added. The deck then holds 37 - 1 = 36 cards.
    EXPECT_EQ(state.eventDrawn, (std::vector<std::uint8_t>{fresh}));
    EXPECT_EQ(state.eventDeck.size(), 36u);
    expectCardsAccounted(state);
}

// With three players the rule lasts through turn 2 * 3 = 6. Card 15 comes off first, is a seven
// and is put back, and the loop then takes card 0 with number 2.
TEST(EventCards, NoEarlySevenPutsTheSevenBelowTheNewYearCard) {
    GameState state = eventState(3);
    state.config.noEarlySeven = 1;
    putOnTop(state, 0);   // number 2
    putOnTop(state, 15);  // number 7
    state.turn = 6;       // twice the player count: still early

    Draw early = draw(state);
    EXPECT_EQ(early.number, 2);
    EXPECT_EQ(eventsOf<event::EventCardDrawn>(early.events), (std::vector<event::EventCardDrawn>{{0, 0}}));
    // The put-back inserts at index 1, just above the bottom card, so the seven ends up among the
    // cards under the new-year card that are not reached before the rebuild.
    EXPECT_EQ(state.eventDeck[1], 15);
    EXPECT_LT(indexIn(state.eventDeck, 15), indexIn(state.eventDeck, kNewYearCard));
    EXPECT_EQ(state.eventDrawn, (std::vector<std::uint8_t>{0}));
    expectCardsAccounted(state);

    // Turn 7 is past the limit of 6, so the same kind of card now stands as drawn.
    putOnTop(state, 16);
    state.turn = 7;
    EXPECT_EQ(draw(state).number, 7);
}

TEST(EventCards, NoEarlySevenDrawingTheNewYearCardRebuilds) {
    GameState state = eventState(4);
    state.config.noEarlySeven = 1;
    state.turn = 1;
    // Only the new-year card and the five cards below it remain, with a seven on top of them.
    state.eventDeck = {1, 2, 3, 4, 5, kNewYearCard, 15};
    // Card 15 goes back to index 1, which leaves the new-year card on top. Taking that rebuilds
    // the deck inside the put-back loop, and the loop goes on until a card other than a seven
    // appears.
    Draw result = draw(state);
    EXPECT_NE(result.number, 7);
    EXPECT_EQ(eventsOf<event::EventCardDrawn>(result.events).size(), 1u);  // the put-back announces nothing
    // A fresh deck of 37 minus the one card kept. Any seven met after the rebuild is put back as
    // well, so the size does not depend on the shuffle.
    EXPECT_EQ(state.eventDeck.size(), 36u);
    expectCardsAccounted(state);
}

TEST(EventCards, DecksFromOutsideAreRebuiltRatherThanReadPastTheTable) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> deck;
        std::uint8_t noEarlySeven;
    };
    // The first two decks are replaced as soon as the top is read. The sevens-only decks first
    // cycle until the put-backs outnumber the cards: {15, 16, 17} is rebuilt at the fourth
    // put-back, {20} at the second.
    const Case cases[] = {
        {"empty, as in a view", {}, 0},
        {"a card past the table", {3, 200}, 0},
        {"nothing but sevens, no new-year card", {15, 16, 17}, 1},
        {"a single seven", {20}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = eventState();
        state.config.noEarlySeven = test.noEarlySeven;
        // With four players the early turns run to 8, so turn 2 brings the put-back into play in
        // the cases that switch the rule on.
        state.turn = 2;
        state.eventDeck = test.deck;
        state.eventDrawn.clear();
        Draw result = draw(state);
        EXPECT_GE(result.number, 2);
        EXPECT_LE(result.number, 12);
        if (test.noEarlySeven) {
            EXPECT_NE(result.number, 7);
        }
        // Must be fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(state.eventDrawn.empty());
        EXPECT_LT(state.eventDrawn.back(), kNewYearCard);
    }
}

// --- The effects ---

TEST(EventCards, EpidemicSetsTheSingleFlag) {
    // Goes through the whole table, so every effect runs once on a fresh state. Cards 15 to 20 are
    // expected to return their seven, which requires the no-early-seven rule to be off here.
    for (std::uint8_t card = 0; card < 36; ++card) {
        GameState state = eventState();
        putOnTop(state, card);
        Draw result = draw(state);
        EXPECT_EQ(result.single, card == 10 || card == 21) << "card " << int(card);
        EXPECT_EQ(result.number, eventCardInfo[card].number);
    }
}

TEST(EventCards, EarthquakeDamagesTheRoadWhoseLossCostsLeast) {
    GameState state = eventState();
    // Seat 0: a trail of five roads holding the longest road; seat 1 only ships; seat 2 a road already
    // damaged; seat 3 nothing.
    auto trail = rowRim(state, -2, 5);
    roads(state, 0, trail, 5);
    state.longestRoadHolder = 0;
    auto ships = rowRim(state, 2, 2);
    for (auto edge : ships) {
        // A ship has an owner in edgeOwner just as a road does; only the edgeIsShip mark keeps it
        // out of the earthquake. Seat 1 therefore has nothing to damage.
        state.edgeOwner[edge] = 1;
        state.edgeIsShip[edge] = 1;
    }
    auto other = rowRim(state, 0, 2);
    roads(state, 2, other, 2);
    // A seat whose road is already broken is passed over, so seat 2 keeps this edge and no second
    // RoadDamaged event is emitted for it.
    state.players[2].damagedRoad = other[1];
    putOnTop(state, 11);

    Draw result = draw(state);
    // Losing either end of the trail leaves four; the first of them in index order is kept.
    const std::uint16_t expected = std::min(trail.front(), trail.back());
    // Taking out the middle road of five would leave a run of two, an end leaves four. Only a
    // strictly greater length replaces the current choice, so of the two ends the lower edge index
    // wins.
    EXPECT_EQ(eventsOf<event::RoadDamaged>(result.events), (std::vector<event::RoadDamaged>{{0, expected}}));
    EXPECT_EQ(state.players[0].damagedRoad, expected);
    EXPECT_EQ(state.players[1].damagedRoad, kNoIndex);
    EXPECT_EQ(state.players[2].damagedRoad, other[1]);
    EXPECT_EQ(state.players[3].damagedRoad, kNoIndex);
    EXPECT_EQ(state.longestRoad(0), 4);
    // The award is re-examined after the damage: four roads no longer hold it.
    EXPECT_EQ(eventsOf<event::LongestRoadChanged>(result.events),
              (std::vector<event::LongestRoadChanged>{{kNoSeat, 4}}));
    EXPECT_EQ(state.longestRoadHolder, kNoSeat);
    EXPECT_EQ(state.edgeOwner[expected], 0);  // the road stays on the board
    EXPECT_FALSE(result.single);

    // A damaged road blocks new roads until it is repaired.
    give(state, 0, counts(1, 1, 0, 0, 0));
    // The hand covers a road, and the refusal has to name the broken road rather than the edge,
    // which means that damage is checked before the edge itself.
    expectRefused(state, Action(0, action::BuildRoad{9999}), RuleError::RoadBroken);
    auto legal = state.legalActions(0);
    EXPECT_NE(std::find(legal.begin(), legal.end(), Action(0, action::RepairRoad{expected})), legal.end());
    for (const Action& candidate : legal) EXPECT_FALSE(std::holds_alternative<action::BuildRoad>(candidate.payload));
}

TEST(EventCards, GoodNeighborsEveryHandGivesOneToTheNextSeat) {
    GameState state = eventState();
    give(state, 0, counts(1, 0, 0, 0, 0));
    // Only the count is known, as in a view of another player's hand. The debt is based on
    // cardCount, not on the visible hand, so seat 2 owes a card too.
    state.players[2].hiddenHand = 2;  // a hidden hand still counts
    give(state, 3, counts(0, 0, 0, 0, 3));
    putOnTop(state, 22);
    draw(state);
    // Seat 1 has no cards and owes nothing, seat 3 owes one although it holds three, and its
    // receiver wraps round to seat 0. The draw records only the debts; no card changes hands yet.
    const std::int32_t owed[] = {1, 0, 1, 1};
    const std::uint8_t to[] = {1, kNoSeat, 3, 0};
    for (std::uint8_t seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(state.players[seat].giveCardsOwed, owed[seat]) << "seat " << int(seat);
        EXPECT_EQ(state.players[seat].giveCardsTo, to[seat]) << "seat " << int(seat);
    }
}

TEST(EventCards, PickCardsGoToTheLeaders) {
    struct Case {
        const char* name;
        std::uint8_t card;
        // A plain function pointer, so the lambdas in the table cannot capture; each finds what it
        // needs through the state it is given.
        void (*prepare)(GameState&);
        std::vector<std::int32_t> picks;
    };
    const Case cases[] = {
        {"tournament: the largest armies", 6,
         [](GameState& s) {
             // Slot 0 is DevCard::Knight. Seats 0 and 3 tie at two knights and both get a pick,
             // while seat 1 with one knight gets none.
             s.players[0].playedDevCards[0] = 2;
             s.players[1].playedDevCards[0] = 1;
             s.players[3].playedDevCards[0] = 2;
         },
         {1, 0, 0, 1}},
        {"tournament: no knight played", 6, [](GameState&) {}, {0, 0, 0, 0}},
        {"calm sea: most harbour buildings, a city counting once", 3,
         [](GameState& s) {
             std::vector<std::uint16_t> corners;
             for (std::uint16_t v = 0; v < s.board->vertices.size(); ++v)
                 if (s.board->vertices[v].hasPort) corners.push_back(v);
             ASSERT_GE(corners.size(), 4u);
             // Seats 1 and 3 each have a single harbour city, seat 2 has two harbour settlements.
             // Counting buildings gives 1, 2, 1; weighting cities double would make a three-way
             // tie.
             putBuilding(s, 1, corners[0], 2);
             putBuilding(s, 2, corners[1]);
             putBuilding(s, 2, corners[2]);
             putBuilding(s, 3, corners[3], 2);
         },
         {0, 0, 1, 0}},
        {"calm sea: tie", 30,
         [](GameState& s) {
             std::vector<std::uint16_t> corners;
             for (std::uint16_t v = 0; v < s.board->vertices.size(); ++v)
                 if (s.board->vertices[v].hasPort) corners.push_back(v);
             putBuilding(s, 1, corners[0], 2);
             putBuilding(s, 3, corners[3]);
         },
         {0, 1, 0, 1}},
        {"calm sea: no harbour built", 3, [](GameState&) {}, {0, 0, 0, 0}},
        {"plentiful year: everyone", 33, [](GameState&) {}, {1, 1, 1, 1}},
        {"a plain number card", 35, [](GameState&) {}, {0, 0, 0, 0}},
    };
    BoardSpec ported = mixedBoard();
    // Two ports provide the four harbour corners that the calm-sea cases build on.
    ported.ports = {{0, -2, 5, PortType::Generic}, {-2, 2, 3, PortType::Ore}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = eventState(4, ported);
        test.prepare(state);
        putOnTop(state, test.card);
        const GameState before = state;
        Draw result = draw(state);
        EXPECT_EQ(result.picks, test.picks);
        // Picks are only counted here; the roll hands them to the gold choice.
        EXPECT_EQ(state.phase, before.phase);
        EXPECT_EQ(state.bank, before.bank);
    }
}

TEST(EventCards, TradeAdvantageAndConflictTakeFromTheRichestAfterTheHolder) {
    struct Case {
        const char* name;
        // 26 is trade advantage and looks at roadHolder, 27 is conflict and looks at armyHolder.
        // The first two cases fill only the other holder, to show that it is not consulted.
        std::uint8_t card;
        std::uint8_t roadHolder, armyHolder;
        // With nothing but ore in the hands, the stolen resource is certain whatever the generator
        // yields. In the tie case the search from seat 1 meets 3, 5 and 5 at seats 2, 3 and 0, and
        // the first five, at seat 3, stays the victim.
        std::array<std::int32_t, 4> ore;  // each seat's hand, all ore
        std::uint8_t victim;              // 255: nothing taken
    };
    const Case cases[] = {
        {"trade advantage without a road holder", 26, kNoSeat, 2, {0, 3, 3, 3}, kNoSeat},
        {"conflict without an army holder", 27, 2, kNoSeat, {0, 3, 3, 3}, kNoSeat},
        {"everybody else empty-handed", 26, 1, kNoSeat, {0, 4, 0, 0}, kNoSeat},
        {"the earlier seat after the holder keeps a tie", 26, 1, kNoSeat, {5, 0, 3, 5}, 3},
        {"wrapping past the last seat", 27, kNoSeat, 2, {4, 9, 1, 3}, 1},
        {"conflict, a single richer seat", 27, kNoSeat, 0, {1, 1, 2, 1}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = eventState();
        state.longestRoadHolder = test.roadHolder;
        state.largestArmyHolder = test.armyHolder;
        for (std::uint8_t seat = 0; seat < 4; ++seat) give(state, seat, counts(0, 0, 0, 0, test.ore[seat]));
        putOnTop(state, test.card);
        // Taken after the deck was arranged, so a difference in the generator can only come from
        // the draw, and of its steps only the steal uses random numbers here.
        const GameState before = state;
        Draw result = draw(state);
        auto stolen = eventsOf<event::CardStolen>(result.events);
        const std::uint8_t receiver = test.card == 26 ? test.roadHolder : test.armyHolder;
        if (test.victim == kNoSeat) {
            EXPECT_TRUE(stolen.empty());
            EXPECT_TRUE(state.rng == before.rng);  // no draw without a victim
            for (std::uint8_t seat = 0; seat < 4; ++seat) EXPECT_EQ(state.players[seat].hand, before.players[seat].hand);
            continue;
        }
        EXPECT_EQ(stolen, (std::vector<event::CardStolen>{{receiver, test.victim, Resource::Ore, 1}}));
        EXPECT_EQ(state.players[test.victim].hand[Resource::Ore], test.ore[test.victim] - 1);
        EXPECT_EQ(state.players[receiver].hand[Resource::Ore], test.ore[receiver] + 1);
        EXPECT_FALSE(state.rng == before.rng);
    }
}

TEST(EventCards, StealTakesAResourceInProportionAndNothingFromAHiddenHand) {
    // The drawn index picks the first resource whose running total exceeds it: with one brick and
    // one wool both are possible and nothing else is.
    std::array<int, kResourceSlots> taken{};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        GameState state = eventState();
        // Reseeded once the deck exists, so the seed varies the steal and not the deck.
        state.rng.seed(seed, 2);
        state.longestRoadHolder = 0;
        give(state, 1, counts(1, 0, 1, 0, 0));
        putOnTop(state, 26);
        auto stolen = eventsOf<event::CardStolen>(draw(state).events);
        ASSERT_EQ(stolen.size(), 1u);
        taken[static_cast<std::size_t>(stolen[0].resource)] += 1;
    }
    EXPECT_GT(taken[0], 0);
    EXPECT_GT(taken[2], 0);
    // Brick and wool together account for all 40 steals, so no resource missing from the hand was
    // ever taken.
    EXPECT_EQ(taken[0] + taken[2], 40);

    // In a view every card of the victim may be hidden: it is still the victim, but nothing is taken.
    GameState view = eventState();
    view.longestRoadHolder = 0;
    // The hidden cards count towards cardCount and make seat 1 the richest, but its visible hand
    // is all zero, so the weighted draw returns nothing and the steal ends there.
    view.players[1].hiddenHand = 4;
    putOnTop(view, 26);
    const GameState before = view;
    EXPECT_TRUE(eventsOf<event::CardStolen>(draw(view).events).empty());
    EXPECT_EQ(view.players[0].hand, before.players[0].hand);
}

TEST(EventCards, NeighborlyAssistanceHelpsThePoorestSeat) {
    struct Case {
        const char* name;
        // The search for the poorest starts at this seat and only a strictly lower score replaces
        // the choice. With points 3, 1, 3, 1 it finds seat 3 from seat 2, but seat 1 from seat 0.
        std::uint8_t current;
        std::array<int, 4> settlements;
        std::array<bool, 4> cards;
        std::array<std::uint8_t, 4> giveTo;  // 255: owes nothing
    };
    const Case cases[] = {
        {"all equal", 0, {2, 2, 2, 2}, {true, true, true, true}, {kNoSeat, kNoSeat, kNoSeat, kNoSeat}},
        {"nobody has points", 0, {0, 0, 0, 0}, {true, true, true, true}, {kNoSeat, kNoSeat, kNoSeat, kNoSeat}},
        {"the first poorest from the current seat", 2, {3, 1, 3, 1}, {true, true, true, true}, {3, kNoSeat, 3, kNoSeat}},
        {"from seat 0", 0, {3, 1, 3, 1}, {true, true, true, true}, {1, kNoSeat, 1, kNoSeat}},
        {"a leader without cards gives nothing", 0, {3, 1, 3, 2}, {true, true, false, true}, {1, kNoSeat, kNoSeat, kNoSeat}},
        {"only the leaders give", 1, {4, 1, 3, 2}, {true, true, true, true}, {1, kNoSeat, kNoSeat, kNoSeat}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = eventState();
        state.currentPlayer = test.current;
        // Settlements on vertices far enough apart that counts stay plain.
        std::uint16_t vertex = 0;
        // The vertex index carries on from seat to seat, so each settlement goes to the next
        // vertex without an owner and is worth one point to its seat.
        for (std::uint8_t seat = 0; seat < 4; ++seat) {
            for (int i = 0; i < test.settlements[seat]; ++i) {
                while (state.vertexOwner[vertex] != kNoSeat) ++vertex;
                putBuilding(state, seat, vertex);
            }
            if (test.cards[seat]) give(state, seat, counts(0, 1, 0, 0, 0));
        }
        putOnTop(state, 7);
        draw(state);
        for (std::uint8_t seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(state.players[seat].giveCardsTo, test.giveTo[seat]) << "seat " << int(seat);
            EXPECT_EQ(state.players[seat].giveCardsOwed, test.giveTo[seat] == kNoSeat ? 0 : 1) << "seat " << int(seat);
        }
    }
}

// --- The roll ---

TEST(EventCards, RollShowsTheCardsNumberAsDiceAfterTheCardsEvents) {
    GameState state = eventState();
    state.phase = Phase::PreRoll;
    putOnTop(state, 33);  // plentiful year, number 11
    EventList events = applyOk(state, Action(0, action::RollDice{}));
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(std::get<event::EventCardDrawn>(events[0]), (event::EventCardDrawn{0, 33}));
    // The card's 11 is shown as 6 and 5, and the 2 further down as 1 and 1, so a reader of
    // DiceRolled sees two dice that add up to the card's number.
    EXPECT_EQ(std::get<event::DiceRolled>(events[1]), (event::DiceRolled{0, 6, 5}));
    EXPECT_EQ(eventsOf<event::GoldChoiceRequired>(events),
              (std::vector<event::GoldChoiceRequired>{{std::vector<std::int32_t>{1, 1, 1, 1}}}));
    EXPECT_EQ(state.phase, Phase::ChooseGold);
    // Each seat has one pick to settle, and the phase returns to Main only after the last of the
    // four has chosen.
    for (std::uint8_t seat = 0; seat < 4; ++seat) applyOk(state, Action(seat, action::ChooseGold{counts(0, 0, 0, 1, 0)}));
    EXPECT_EQ(state.phase, Phase::Main);

    GameState low = eventState();
    low.phase = Phase::PreRoll;
    putOnTop(low, 0);
    EXPECT_EQ(eventsOf<event::DiceRolled>(applyOk(low, Action(0, action::RollDice{}))),
              (std::vector<event::DiceRolled>{{0, 1, 1}}));

    // Good neighbours opens the card giving once the roll is done.
    GameState neighbours = eventState();
    neighbours.phase = Phase::PreRoll;
    give(neighbours, 1, counts(1, 0, 0, 0, 0));
    putOnTop(neighbours, 22);
    applyOk(neighbours, Action(0, action::RollDice{}));
    EXPECT_EQ(neighbours.phase, Phase::GiveCards);
    EXPECT_EQ(neighbours.players[1].giveCardsOwed, 1);
}

TEST(EventCards, EpidemicMakesCitiesPayLikeSettlements) {
    // Hex 4 of the mixed board is a mountain numbered 6; cards 10 (epidemic) and 12 both carry a 6.
    struct Case {
        std::uint8_t card;
        std::int32_t ore;
    };
    // Both cards produce on 6, so the difference in ore comes from the epidemic flag alone: one
    // for the city with card 10, the usual two with card 12.
    for (const Case test : {Case{10, 1}, Case{12, 2}}) {
        SCOPED_TRACE(int(test.card));
        GameState state = eventState();
        state.phase = Phase::PreRoll;
        ASSERT_EQ(state.hexNumber(4), 6);
        putBuilding(state, 1, state.board->hexVertices[4][0], 2);
        putOnTop(state, test.card);
        applyOk(state, Action(0, action::RollDice{}));
        // Compares the entire hand, so the other hexes at that corner must pay nothing on a 6.
        EXPECT_EQ(state.players[1].hand, counts(0, 0, 0, 0, test.ore));
    }
}

// --- RepairRoad ---

TEST(RepairRoad, ValidatorReportsTheFirstFailingRule) {
    // The base state satisfies every rule of the repair. Each case spoils it in its own way,
    // listed in the order in which checkRepairRoad tests the rules.
    GameState base = eventState();
    auto trail = rowRim(base, -2, 2);
    roads(base, 0, trail, 2);
    base.players[0].damagedRoad = trail[1];
    give(base, 0, counts(1, 1, 0, 0, 0));
    struct Case {
        const char* name;
        void (*prepare)(GameState&);
        std::uint8_t seat;
        std::uint16_t edge;
        RuleError error;
    };
    const std::uint16_t damaged = trail[1];
    const Case cases[] = {
        {"variant off", [](GameState& s) { s.config.eventCards = 0; }, 0, damaged, RuleError::ActionNotAvailable},
        {"other seat", [](GameState&) {}, 1, damaged, RuleError::NotYourTurn},
        {"before the roll", [](GameState& s) { s.phase = Phase::PreRoll; }, 0, damaged, RuleError::WrongPhase},
        {"another edge", [](GameState&) {}, 0, static_cast<std::uint16_t>(damaged + 1), RuleError::InvalidEdge},
        {"nothing damaged, cards in hand", [](GameState& s) { s.players[0].damagedRoad = kNoIndex; }, 0, damaged,
         RuleError::InvalidEdge},
        {"the none edge", [](GameState& s) { s.players[0].damagedRoad = kNoIndex; }, 0, kNoIndex,
         RuleError::InvalidEdge},
        {"no lumber", [](GameState& s) { give(s, 0, counts(0, -1, 0, 0, 0)); }, 0, damaged,
         RuleError::NotEnoughResources},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = base;
        test.prepare(state);
        expectRefused(state, Action(test.seat, action::RepairRoad{test.edge}), test.error);
    }
    GameState special = base;
    // The special building phase is the only one besides Main that admits a repair; the base state
    // is otherwise unchanged.
    special.phase = Phase::SpecialBuild;
    EXPECT_FALSE(special.check(Action(0, action::RepairRoad{damaged})).has_value());
}

TEST(RepairRoad, RepairPaysAndTheRoadCountsAgain) {
    GameState state = eventState();
    auto trail = rowRim(state, -2, 5);
    roads(state, 0, trail, 5);
    state.players[0].damagedRoad = trail[0];
    give(state, 0, counts(1, 1, 0, 0, 0));
    // Recorded after the cards were handed out, so the later comparison measures only the payment
    // for the repair.
    const ResourceCounts bankBefore = state.bank;
    ASSERT_EQ(state.longestRoad(0), 4);

    EventList events = applyOk(state, Action(0, action::RepairRoad{trail[0]}));
    EXPECT_EQ(eventsOf<event::RoadRepaired>(events), (std::vector<event::RoadRepaired>{{0, trail[0]}}));
    // Five roads earn the award only if the damage is cleared before the longest road is
    // re-examined. In the opposite order the length would still be four and no event would appear.
    EXPECT_EQ(eventsOf<event::LongestRoadChanged>(events), (std::vector<event::LongestRoadChanged>{{0, 5}}));
    EXPECT_EQ(state.players[0].damagedRoad, kNoIndex);
    EXPECT_EQ(state.players[0].hand.total(), 0);
    EXPECT_EQ(state.bank, bankBefore + counts(1, 1, 0, 0, 0));
    EXPECT_EQ(state.longestRoadHolder, 0);
}

}  // namespace
}  // namespace pelmora::engine
