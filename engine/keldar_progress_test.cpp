// Progress cards: the common refusals of a play, one table of cases per card with its main path and its
// refusals, the decisions that the cards open (Deserter, Spy, Master Merchant, Wedding, Harbor,
// Saboteur), the progress-card limit, and the card-play enumeration.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>
#include <string>

#include "engine/keldar_common.hpp"
#include "engine/keldar_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace testing;

using Play = action::PlayProgressCard;

// A play with every argument at its neutral value.
Play play(ProgressCard card) {
    Play p;
    p.card = card;
    p.target = kNoSeat;
    p.resource = Resource::Brick;
    p.hex = p.secondHex = p.vertex = p.secondVertex = p.edge = kNoIndex;
    p.firstDie = p.secondDie = 0;
    return p;
}

std::size_t slot(ProgressCard card) { return static_cast<std::size_t>(card); }

// Three seats on the varied board; seat 0 holds one of the card and plays in the main phase.
struct Table {
    GameState state = keldarState(3, keldarBoard());
    std::vector<std::uint16_t> path;
    Table() {
        path = walk(state, state.board->hexVertices[9][0], 5);
        roadAlong(state, 0, path);
    }
    std::uint16_t corner(std::uint16_t hex, int i) const { return state.board->hexVertices[hex][static_cast<std::size_t>(i)]; }
};

struct CardCase {
    std::string name;
    std::function<void(Table&)> setup;
    std::function<void(const Table&, Play&)> args;
    std::optional<RuleError> expected;
    std::function<void(const Table&, const EventList&)> verify;  // for an accepted play
};

void runCases(ProgressCard card, const std::vector<CardCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        t.state.players[0].progressCards[slot(card)] = 1;
        if (c.setup) c.setup(t);
        Play p = play(card);
        if (c.args) c.args(t, p);
        EXPECT_EQ(checkOf(t.state, 0, p), c.expected);
        if (c.expected) continue;
        std::size_t deckSize = t.state.progressDecks[static_cast<std::size_t>(kProgressCardInfo[slot(card)].deck)].size();
        auto events = applyOk(t.state, 0, p);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), (Event{event::ProgressCardPlayed{0, card}}));
        EXPECT_EQ(t.state.players[0].progressCards[slot(card)], 0);
        const auto& deck = t.state.progressDecks[static_cast<std::size_t>(kProgressCardInfo[slot(card)].deck)];
        ASSERT_EQ(deck.size(), deckSize + 1);
        EXPECT_EQ(deck.front(), static_cast<std::uint8_t>(card)) << "the card goes under its deck";
        if (c.verify) c.verify(t, events);
    }
}

TEST(PlayProgressCard, CommonRefusals) {
    Table t;
    t.state.players[0].progressCards[slot(ProgressCard::Crane)] = 1;
    t.state.players[0].progressCards[slot(ProgressCard::Alchemist)] = 1;
    Play crane = play(ProgressCard::Crane);
    Play alchemist = play(ProgressCard::Alchemist);
    alchemist.firstDie = alchemist.secondDie = 1;
    EXPECT_EQ(checkOf(t.state, 1, crane), RuleError::NotYourTurn);
    EXPECT_EQ(checkOf(t.state, 0, alchemist), RuleError::WrongPhase);
    EXPECT_EQ(checkOf(t.state, 0, play(ProgressCard::Bishop)), RuleError::NoSuchProgressCard);
    EXPECT_EQ(checkOf(t.state, 0, play(static_cast<ProgressCard>(25))), RuleError::NoSuchProgressCard);
    GameState preRoll = t.state;
    preRoll.phase = Phase::PreRoll;
    EXPECT_EQ(checkOf(preRoll, 0, crane), RuleError::WrongPhase);
    EXPECT_EQ(checkOf(preRoll, 0, alchemist), std::nullopt);
    GameState plain = t.state;
    plain.config.keldar = 0;
    EXPECT_EQ(checkOf(plain, 0, crane), RuleError::ActionNotAvailable);
}

TEST(PlayProgressCard, Alchemist) {
    auto dice = [](int a, int b) { return [a, b](const Table&, Play& p) { p.firstDie = static_cast<std::uint8_t>(a); p.secondDie = static_cast<std::uint8_t>(b); }; };
    auto preRoll = [](Table& t) { t.state.phase = Phase::PreRoll; };
    runCases(ProgressCard::Alchemist, {
        {"die of 0", preRoll, dice(0, 3), RuleError::ActionNotAvailable, nullptr},
        {"die of 7", preRoll, dice(2, 7), RuleError::ActionNotAvailable, nullptr},
        {"chosen dice", preRoll, dice(2, 4), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.dice, (std::array<std::int32_t, 2>{2, 4}));
             EXPECT_EQ(events[1], (Event{event::DiceRolled{0, 2, 4}}));
             EXPECT_TRUE(std::holds_alternative<event::EventDieRolled>(events[2])) << "the event die is still drawn";
             EXPECT_NE(t.state.phase, Phase::PreRoll);
         }},
    });
}

TEST(PlayProgressCard, Inventor) {
    auto numbers = [](Table& t) {
        t.state.numberOverride.assign(t.state.board->hexes.size(), 6);
        t.state.numberOverride[1] = 3;
        t.state.numberOverride[2] = 11;
        t.state.numberOverride[3] = 2;
        t.state.numberOverride[18] = 0;
    };
    auto hexes = [](std::uint16_t a, std::uint16_t b) { return [a, b](const Table&, Play& p) { p.hex = a; p.secondHex = b; }; };
    runCases(ProgressCard::Inventor, {
        {"same hex", numbers, hexes(1, 1), RuleError::InvalidHex, nullptr},
        {"no first hex", numbers, hexes(99, 1), RuleError::InvalidHex, nullptr},
        {"no second hex", numbers, hexes(1, 99), RuleError::InvalidHex, nullptr},
        {"a six", numbers, hexes(1, 0), RuleError::InvalidNumber, nullptr},
        {"a two", numbers, hexes(3, 2), RuleError::InvalidNumber, nullptr},
        {"the desert", numbers, hexes(18, 2), RuleError::InvalidNumber, nullptr},
        {"three and eleven, either order", numbers, hexes(2, 1), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.hexNumber(1), 11);
             EXPECT_EQ(t.state.hexNumber(2), 3);
             EXPECT_EQ(events.back(), (Event{event::NumbersSwapped{0, 2, 1}}));
         }},
    });
    // Without swaps so far the table is filled from the board first.
    Table t;
    t.state.players[0].progressCards[slot(ProgressCard::Inventor)] = 1;
    EXPECT_EQ(checkOf(t.state, 0, [] { Play p = play(ProgressCard::Inventor); p.hex = 0; p.secondHex = 1; return p; }()),
              RuleError::InvalidNumber);
}

TEST(PlayProgressCard, CraneEngineerAndMedicine) {
    runCases(ProgressCard::Crane, {{"discount", nullptr, nullptr, std::nullopt, [](const Table& t, const EventList&) {
                                        EXPECT_EQ(t.state.improvementDiscount, 1);
                                    }}});
    auto at = [](int i) { return [i](const Table& t, Play& p) { p.vertex = t.path[static_cast<std::size_t>(i)]; }; };
    auto city = [](Table& t) { putBuilding(t.state, 0, t.path[0], 2); };
    runCases(ProgressCard::Engineer, {
        {"on a settlement", [](Table& t) { putBuilding(t.state, 0, t.path[0], 1); }, at(0), RuleError::NoCity, nullptr},
        {"no walls left", [&](Table& t) { city(t); t.state.players[0].wallsLeft = 0; }, at(0), RuleError::NoPiecesLeft, nullptr},
        {"free wall", city, at(0), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.cityWall[t.path[0]], 1);
             EXPECT_EQ(t.state.players[0].hand.total(), 0);
             EXPECT_NE(findEvent<event::CityWallBuilt>(events), nullptr);
         }},
    });
    auto settlement = [](Table& t) {
        putBuilding(t.state, 0, t.path[0], 1);
        t.state.players[0].hand[Resource::Grain] = 1;
        t.state.players[0].hand[Resource::Ore] = 2;
    };
    runCases(ProgressCard::Medicine, {
        {"no vertex", settlement, [](const Table&, Play& p) { p.vertex = 9999; }, RuleError::InvalidVertex, nullptr},
        {"on a city", [&](Table& t) { settlement(t); t.state.vertexBuilding[t.path[0]] = 2; }, at(0), RuleError::NotYourSettlement, nullptr},
        {"another's settlement", [](Table& t) { putBuilding(t.state, 1, t.path[0], 1); }, at(0), RuleError::NotYourSettlement, nullptr},
        {"no city left", [&](Table& t) { settlement(t); t.state.players[0].citiesLeft = 0; }, at(0), RuleError::NoPiecesLeft, nullptr},
        {"one ore short", [&](Table& t) { settlement(t); t.state.players[0].hand[Resource::Ore] = 1; }, at(0), RuleError::NotEnoughResources, nullptr},
        {"city for less", settlement, at(0), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.vertexBuilding[t.path[0]], 2);
             EXPECT_EQ(t.state.players[0].hand.total(), 0);
             EXPECT_EQ(t.state.players[0].citiesLeft, 3);
             EXPECT_EQ(t.state.players[0].settlementsLeft, 5);
             EXPECT_EQ(events.back(), (Event{event::CityBuilt{0, t.path[0]}}));
         }},
    });
}

TEST(PlayProgressCard, IrrigationAndMining) {
    auto received = [](ProgressCard card, Resource r, std::int32_t n) {
        return [card, r, n](const Table& t, const EventList& events) {
            ResourceCounts expected;
            expected[r] = n;
            EXPECT_EQ(events.back(), (Event{event::CardsReceived{0, card, expected}}));
            EXPECT_EQ(t.state.players[0].hand, expected);
        };
    };
    // The middle hex is Mountains; its first corner touches two Fields hexes as well.
    auto settled = [](Table& t) { putBuilding(t.state, 0, t.corner(9, 0), 1); };
    runCases(ProgressCard::Irrigation, {
        {"two fields", settled, nullptr, std::nullopt, received(ProgressCard::Irrigation, Resource::Grain, 4)},
        {"bank short", [&](Table& t) { settled(t); t.state.bank[Resource::Grain] = 3; }, nullptr, std::nullopt,
         received(ProgressCard::Irrigation, Resource::Grain, 3)},
        {"no building", nullptr, nullptr, std::nullopt, received(ProgressCard::Irrigation, Resource::Grain, 0)},
    });
    runCases(ProgressCard::Mining, {
        {"one mountain, city or not", [](Table& t) { putBuilding(t.state, 0, t.corner(9, 0), 2); putBuilding(t.state, 0, t.corner(9, 3), 1); },
         nullptr, std::nullopt, received(ProgressCard::Mining, Resource::Ore, 2)},
    });
}

TEST(PlayProgressCard, PrintingAndConstitutionAreNeverPlayed) {
    runCases(ProgressCard::Printing, {{"printing", nullptr, nullptr, RuleError::NoSuchProgressCard, nullptr}});
    runCases(ProgressCard::Constitution, {{"constitution", nullptr, nullptr, RuleError::NoSuchProgressCard, nullptr}});
}

TEST(PlayProgressCard, RoadsAndDiplomat) {
    runCases(ProgressCard::Roads, {
        {"no road left", [](Table& t) { t.state.players[0].roadsLeft = 0; }, nullptr, RuleError::NoPiecesLeft, nullptr},
        {"nowhere to build", [](Table& t) { std::fill(t.state.edgeOwner.begin(), t.state.edgeOwner.end(), kNoSeat); },
         nullptr, RuleError::ActionNotAvailable, nullptr},
        {"one road left", [](Table& t) { t.state.players[0].roadsLeft = 1; }, nullptr, std::nullopt, [](const Table& t, const EventList&) {
             EXPECT_EQ(t.state.phase, Phase::RoadBuilding);
             EXPECT_EQ(t.state.freeRoads, 1);
         }},
        {"two free roads", nullptr, nullptr, std::nullopt, [](const Table& t, const EventList&) { EXPECT_EQ(t.state.freeRoads, 2); }},
    });
    auto edge = [](int a, int b) {
        return [a, b](const Table& t, Play& p) { p.edge = edgeBetween(t.state, t.path[static_cast<std::size_t>(a)], t.path[static_cast<std::size_t>(b)]); };
    };
    runCases(ProgressCard::Diplomat, {
        {"no edge", nullptr, [](const Table&, Play& p) { p.edge = 9999; }, RuleError::InvalidEdge, nullptr},
        {"empty edge", [](Table& t) { t.state.edgeOwner[edgeBetween(t.state, t.path[1], t.path[2])] = kNoSeat; }, edge(1, 2),
         RuleError::InvalidEdge, nullptr},
        {"a ship", [](Table& t) { t.state.edgeIsShip[edgeBetween(t.state, t.path[0], t.path[1])] = 1; }, edge(0, 1),
         RuleError::InvalidEdge, nullptr},
        {"between two roads", nullptr, edge(1, 2), RuleError::InvalidTarget, nullptr},
        {"end at own settlement", [](Table& t) { putBuilding(t.state, 0, t.path[0], 1); }, edge(0, 1), RuleError::InvalidTarget, nullptr},
        {"own open road", nullptr, edge(0, 1), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.edgeOwner[edgeBetween(t.state, t.path[0], t.path[1])], kNoSeat);
             EXPECT_EQ(t.state.players[0].roadsLeft, 12);
             EXPECT_NE(findEvent<event::RoadRemoved>(events), nullptr);
             EXPECT_EQ(t.state.phase, Phase::RoadBuilding);
             EXPECT_EQ(t.state.freeRoads, 1);
         }},
        {"another's open road", [](Table& t) {
             for (std::size_t i = 1; i < t.path.size(); ++i) t.state.edgeOwner[edgeBetween(t.state, t.path[i - 1], t.path[i])] = 1;
         }, edge(3, 4), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(*findEvent<event::RoadRemoved>(events), (event::RoadRemoved{1, edgeBetween(t.state, t.path[3], t.path[4])}));
             EXPECT_EQ(t.state.players[1].roadsLeft, 16);
             EXPECT_EQ(t.state.phase, Phase::Main);
         }},
    });
}

TEST(PlayProgressCard, SmithWarlordAndIntrigue) {
    auto knights = [](Table& t) {
        putKnight(t.state, 0, t.path[1], 1, 1);
        putKnight(t.state, 0, t.path[3], 1, 0);
    };
    auto at = [](std::size_t a, std::size_t b) {
        return [a, b](const Table& t, Play& p) {
            p.vertex = t.path[a];
            p.secondVertex = b < t.path.size() ? t.path[b] : kNoIndex;
        };
    };
    runCases(ProgressCard::Smith, {
        {"no knight", knights, at(0, 9), RuleError::NotYourKnight, nullptr},
        {"no vertex", knights, [](const Table&, Play& p) { p.vertex = 9999; }, RuleError::InvalidVertex, nullptr},
        {"same knight twice", knights, at(1, 1), RuleError::KnightAlreadyPromoted, nullptr},
        {"stock for one only", [&](Table& t) { knights(t); t.state.players[0].knightsLeft[1] = 1; }, at(1, 3),
         RuleError::NoPiecesLeft, nullptr},
        {"one knight", knights, at(1, 9), std::nullopt, [](const Table& t, const EventList&) {
             EXPECT_EQ(t.state.knightLevel[t.path[1]], 2);
             EXPECT_EQ(t.state.knightLevel[t.path[3]], 1);
         }},
        {"two knights free of cost", knights, at(3, 1), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.knightLevel[t.path[1]], 2);
             EXPECT_EQ(t.state.knightLevel[t.path[3]], 2);
             EXPECT_EQ(t.state.players[0].knightsLeft, (std::array<std::int32_t, 3>{2, 0, 2}));
             EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) {
                           return std::holds_alternative<event::KnightPromoted>(e);
                       }), 2);
         }},
    });
    runCases(ProgressCard::Warlord, {
        {"activates the inactive", knights, nullptr, std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.knightFlags[t.path[1]], 1);
             EXPECT_EQ(t.state.knightFlags[t.path[3]], 3);
             EXPECT_EQ(events.back(), (Event{event::KnightActivated{0, t.path[3]}}));
             EXPECT_EQ(events.size(), 2u);
         }},
    });
    runCases(ProgressCard::Intrigue, {
        {"no knight", nullptr, at(2, 9), RuleError::InvalidTarget, nullptr},
        {"own knight", knights, at(1, 9), RuleError::InvalidTarget, nullptr},
        {"not at the player's road", [](Table& t) { putKnight(t.state, 1, t.corner(0, 0), 1, 0); },
         [](const Table& t, Play& p) { p.vertex = t.corner(0, 0); }, RuleError::NotConnected, nullptr},
        {"no retreat: back to the stock", [](Table& t) { putKnight(t.state, 1, t.path[2], 2, 1); }, at(2, 9), std::nullopt,
         [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.back(), (Event{event::KnightRemoved{1, t.path[2], kNoIndex}}));
             EXPECT_EQ(t.state.players[1].knightsLeft, (std::array<std::int32_t, 3>{2, 2, 2}));
             EXPECT_EQ(t.state.phase, Phase::Main);
         }},
    });
}

TEST(PlayProgressCard, BishopMovesTheRobberAndRobsEveryNeighbour) {
    auto active = [](Table& t) {
        t.state.robberActive = 1;
        t.state.robberHex = 0;
        putBuilding(t.state, 1, t.corner(4, 0), 1);
        putBuilding(t.state, 2, t.corner(4, 3), 2);
        putBuilding(t.state, 0, t.corner(4, 1), 1);
        t.state.players[1].hand[Resource::Wool] = 1;
        t.state.players[2].hand[Resource::Ore] = 3;
    };
    auto hex = [](std::uint16_t h) { return [h](const Table&, Play& p) { p.hex = h; }; };
    runCases(ProgressCard::Bishop, {
        {"robber not yet active", [&](Table& t) { active(t); t.state.robberActive = 0; }, hex(4), RuleError::RobberInactive, nullptr},
        {"no hex", active, hex(99), RuleError::InvalidHex, nullptr},
        {"robber's own hex", active, hex(0), RuleError::RobberMustMove, nullptr},
        {"both robbed", active, hex(4), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(t.state.robberHex, 4);
             EXPECT_EQ(events[1], (Event{event::RobberMoved{0, 4}}));
             EXPECT_EQ(events[2], (Event{event::CardStolen{0, 1, Resource::Wool, 1}}));
             EXPECT_EQ(events[3], (Event{event::CardStolen{0, 2, Resource::Ore, 1}}));
             EXPECT_EQ(t.state.players[0].hand[Resource::Wool], 1);
             EXPECT_EQ(t.state.players[0].hand[Resource::Ore], 1);
             EXPECT_EQ(t.state.phase, Phase::Main);
         }},
    });
}

TEST(PlayProgressCard, MerchantFleetAndMonopolies) {
    auto hex = [](std::uint16_t h) { return [h](const Table&, Play& p) { p.hex = h; }; };
    runCases(ProgressCard::Merchant, {
        {"the desert", [](Table& t) { putBuilding(t.state, 0, t.corner(18, 0), 1); }, hex(18), RuleError::InvalidHex, nullptr},
        {"no hex", nullptr, hex(99), RuleError::InvalidHex, nullptr},
        {"no building there", nullptr, hex(10), RuleError::NotConnected, nullptr},
        {"hills", [](Table& t) { putBuilding(t.state, 0, t.corner(10, 2), 1); }, hex(10), std::nullopt,
         [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.back(), (Event{event::MerchantPlaced{0, 10}}));
             EXPECT_EQ(t.state.merchantOwner, 0);
             EXPECT_EQ(t.state.tradeRatio(0, Resource::Brick), 2);
             EXPECT_EQ(t.state.publicVictoryPoints(0), 2);
         }},
    });
    auto resource = [](int r) { return [r](const Table&, Play& p) { p.resource = static_cast<Resource>(r); }; };
    runCases(ProgressCard::Fleet, {
        {"no such resource", nullptr, resource(8), RuleError::ActionNotAvailable, nullptr},
        {"coin", nullptr, resource(7), std::nullopt, [](const Table& t, const EventList&) {
             EXPECT_EQ(t.state.fleetResource, 7);
             EXPECT_EQ(t.state.tradeRatio(0, Resource::Coin), 2);
         }},
    });
    auto hands = [](Table& t) {
        t.state.players[1].hand[Resource::Grain] = 5;
        t.state.players[2].hand[Resource::Grain] = 1;
        t.state.players[1].hand[Resource::Cloth] = 3;
    };
    runCases(ProgressCard::ResourceMonopoly, {
        {"a commodity", hands, resource(5), RuleError::ActionNotAvailable, nullptr},
        {"at most two each", hands, resource(3), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.back(), (Event{event::MonopolyTaken{0, Resource::Grain, {0, 2, 1}}}));
             EXPECT_EQ(t.state.players[0].hand[Resource::Grain], 3);
             EXPECT_EQ(t.state.players[1].hand[Resource::Grain], 3);
         }},
    });
    runCases(ProgressCard::TradeMonopoly, {
        {"a resource", hands, resource(4), RuleError::ActionNotAvailable, nullptr},
        {"at most one each", hands, resource(6), std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.back(), (Event{event::MonopolyTaken{0, Resource::Cloth, {0, 1, 0}}}));
             EXPECT_EQ(t.state.players[1].hand[Resource::Cloth], 2);
         }},
    });
}

// Seat 1 is ahead of seat 0 by a point, seat 2 level with it.
void standings(Table& t) {
    t.state.players[1].defenderPoints = 1;
    t.state.players[1].hand[Resource::Ore] = 6;
    t.state.players[1].hand[Resource::Cloth] = 1;
    t.state.players[2].hand[Resource::Wool] = 3;
}

TEST(PlayProgressCard, SaboteurAndWeddingAskTheLeaders) {
    runCases(ProgressCard::Saboteur, {
        {"half of each hand at or above", standings, nullptr, std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.back(), (Event{event::DiscardRequired{{0, 3, 1}}}));
             EXPECT_EQ(t.state.phase, Phase::Discard);
         }},
        {"a single card owes nothing", [](Table& t) { t.state.players[1].hand[Resource::Brick] = 1; }, nullptr, std::nullopt,
         [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.size(), 1u);
             EXPECT_EQ(t.state.phase, Phase::Main);
         }},
    });
    runCases(ProgressCard::Wedding, {
        {"only those ahead give", standings, nullptr, std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.back(), (Event{event::GiveCardsRequired{0, {0, 2, 0}}}));
             EXPECT_EQ(t.state.phase, Phase::GiveCards);
             EXPECT_EQ(t.state.players[1].giveCardsTo, 0);
             // Any two cards: the listed ways of giving them, in order.
             auto legal = t.state.legalActions(1);
             ASSERT_EQ(legal.size(), 2u);
             ResourceCounts two;
             two[Resource::Ore] = 2;
             EXPECT_EQ(legal[0], Action(1, action::ChooseCards{two}));
             EXPECT_EQ(t.state.legalActions(2), std::vector<Action>{});
         }},
        {"nobody ahead", nullptr, nullptr, std::nullopt, [](const Table& t, const EventList& events) {
             EXPECT_EQ(events.size(), 1u);
             EXPECT_EQ(t.state.phase, Phase::Main);
         }},
    });
    // The gift itself: a wrong count, then the two cards, then back to the main phase.
    Table t;
    t.state.players[0].progressCards[slot(ProgressCard::Wedding)] = 1;
    standings(t);
    applyOk(t.state, 0, play(ProgressCard::Wedding));
    ResourceCounts one;
    one[Resource::Ore] = 1;
    EXPECT_EQ(checkOf(t.state, 1, action::ChooseCards{one}), RuleError::WrongDiscardCount);
    EXPECT_EQ(checkOf(t.state, 2, action::ChooseCards{one}), RuleError::NotYourTurn);
    ResourceCounts negative;
    negative[Resource::Ore] = 3;
    negative[Resource::Wool] = -1;
    EXPECT_EQ(checkOf(t.state, 1, action::ChooseCards{negative}), RuleError::InvalidTrade);
    ResourceCounts gift;
    gift[Resource::Ore] = 1;
    gift[Resource::Cloth] = 1;
    auto events = applyOk(t.state, 1, action::ChooseCards{gift});
    EXPECT_EQ(events.front(), (Event{event::CardsGiven{1, 0, gift, 1}}));
    EXPECT_EQ(t.state.players[0].hand, gift);
    EXPECT_EQ(t.state.phase, Phase::Main);
}

TEST(PlayProgressCard, SpyTakesANamedCardAndCountsHiddenCards) {
    auto held = [](Table& t) { t.state.players[1].progressCards[slot(ProgressCard::Bishop)] = 1; };
    auto target = [](std::uint8_t s) { return [s](const Table&, Play& p) { p.target = s; }; };
    runCases(ProgressCard::Spy, {
        {"itself", held, target(0), RuleError::InvalidTarget, nullptr},
        {"no seat", held, target(3), RuleError::InvalidTarget, nullptr},
        {"nothing held", held, target(2), RuleError::InvalidTarget, nullptr},
        {"peek", held, target(1), std::nullopt, [](const Table& t, const EventList&) {
             EXPECT_EQ(t.state.phase, Phase::Peek);
             EXPECT_EQ(t.state.pendingSeat, 1);
             EXPECT_EQ(t.state.legalActions(0),
                       (std::vector<Action>{Action(0, action::ChooseProgressCard{ProgressCard::Bishop})}));
         }},
    });
    // On seat 0's view the target's cards are a hidden total: the play is still listed, as on the host.
    Table t;
    t.state.players[0].progressCards[slot(ProgressCard::Spy)] = 1;
    held(t);
    auto view = t.state.viewFor(0);
    EXPECT_EQ(view.players[1].hiddenProgressCards, 1);
    Play spy = play(ProgressCard::Spy);
    spy.target = 1;
    EXPECT_EQ(checkOf(view, 0, spy), std::nullopt);
    auto listed = [&](const GameState& s) {
        auto all = s.legalActions(0);
        return std::count(all.begin(), all.end(), Action(0, spy));
    };
    EXPECT_EQ(listed(view), 1);
    EXPECT_EQ(listed(t.state), 1);

    applyOk(t.state, 0, spy);
    EXPECT_EQ(checkOf(t.state, 0, action::ChooseProgressCard{ProgressCard::Spy}), RuleError::NoSuchProgressCard);
    EXPECT_EQ(checkOf(t.state, 1, action::ChooseProgressCard{ProgressCard::Bishop}), RuleError::NotYourTurn);
    auto events = applyOk(t.state, 0, action::ChooseProgressCard{ProgressCard::Bishop});
    EXPECT_EQ(events.front(), (Event{event::ProgressCardStolen{0, 1, ProgressCard::Bishop, 1}}));
    EXPECT_EQ(t.state.players[0].progressCards[slot(ProgressCard::Bishop)], 1);
    EXPECT_EQ(t.state.players[1].progressCards[slot(ProgressCard::Bishop)], 0);
    EXPECT_EQ(t.state.phase, Phase::Main);
}

TEST(PlayProgressCard, MasterMerchantTakesTwoCardsFromALeader) {
    auto target = [](std::uint8_t s) { return [s](const Table&, Play& p) { p.target = s; }; };
    runCases(ProgressCard::MasterMerchant, {
        {"level on points", standings, target(2), RuleError::InvalidTarget, nullptr},
        {"leader without cards", [](Table& t) { t.state.players[1].defenderPoints = 2; }, target(1), RuleError::InvalidTarget, nullptr},
        {"leader", standings, target(1), std::nullopt, [](const Table& t, const EventList&) {
             EXPECT_EQ(t.state.phase, Phase::Peek);
             auto legal = t.state.legalActions(0);
             ASSERT_EQ(legal.size(), 2u);  // {Ore, Ore} and {Ore, Cloth}
         }},
    });
    Table t;
    t.state.players[0].progressCards[slot(ProgressCard::MasterMerchant)] = 1;
    t.state.players[1].defenderPoints = 1;
    t.state.players[1].hand[Resource::Cloth] = 1;
    Play merchant = play(ProgressCard::MasterMerchant);
    merchant.target = 1;
    applyOk(t.state, 0, merchant);
    ResourceCounts two;
    two[Resource::Cloth] = 2;
    ResourceCounts one;
    one[Resource::Cloth] = 1;
    EXPECT_EQ(checkOf(t.state, 0, action::ChooseCards{two}), RuleError::WrongDiscardCount);  // only one card there
    auto events = applyOk(t.state, 0, action::ChooseCards{one});
    EXPECT_EQ(events.front(), (Event{event::CardsGiven{1, 0, one, 1}}));
    EXPECT_EQ(t.state.phase, Phase::Main);
}

TEST(PlayProgressCard, HarborExchangesAResourceForACommodity) {
    Table t;
    t.state.players[0].progressCards[slot(ProgressCard::Harbor)] = 1;
    t.state.players[0].hand[Resource::Wool] = 2;
    t.state.players[1].hand[Resource::Coin] = 1;
    t.state.players[2].hand[Resource::Ore] = 4;
    applyOk(t.state, 0, play(ProgressCard::Harbor));
    EXPECT_EQ(t.state.phase, Phase::Harbor);
    EXPECT_EQ(t.state.legalActions(0).front(), Action(0, action::HarborExchange{kNoSeat, Resource::Brick}));
    EXPECT_EQ(checkOf(t.state, 0, action::HarborExchange{0, Resource::Wool}), RuleError::InvalidTarget);
    EXPECT_EQ(checkOf(t.state, 0, action::HarborExchange{1, Resource::Paper}), RuleError::ActionNotAvailable);
    EXPECT_EQ(checkOf(t.state, 0, action::HarborExchange{1, Resource::Ore}), RuleError::NotEnoughResources);

    // A target without commodities is marked done and nothing else happens.
    GameState before = t.state;
    auto events = applyOk(t.state, 0, action::HarborExchange{2, Resource::Wool});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(t.state.harborDoneMask, 4u);
    EXPECT_EQ(t.state.players, before.players);
    EXPECT_EQ(checkOf(t.state, 0, action::HarborExchange{2, Resource::Wool}), RuleError::InvalidTarget);

    events = applyOk(t.state, 0, action::HarborExchange{1, Resource::Wool});
    EXPECT_EQ(t.state.phase, Phase::GiveCards);
    EXPECT_EQ(t.state.giveCommoditiesOnly, 1);
    ResourceCounts coin;
    coin[Resource::Coin] = 1;
    EXPECT_EQ(t.state.legalActions(1), (std::vector<Action>{Action(1, action::ChooseCards{coin})}));
    applyOk(t.state, 1, action::ChooseCards{coin});
    EXPECT_EQ(t.state.phase, Phase::Harbor);
    EXPECT_EQ(t.state.players[0].hand[Resource::Coin], 1);
    EXPECT_EQ(t.state.players[1].hand[Resource::Wool], 1);
    applyOk(t.state, 0, action::HarborExchange{kNoSeat, Resource::Brick});
    EXPECT_EQ(t.state.phase, Phase::Main);
    EXPECT_EQ(t.state.giveCommoditiesOnly, 0);
}

TEST(PlayProgressCard, DeserterRemovesAKnightAndThePlayerPlacesOneFromStock) {
    auto target = [](std::uint8_t s) { return [s](const Table&, Play& p) { p.target = s; }; };
    auto theirs = [](Table& t) { putKnight(t.state, 1, t.corner(0, 0), 2, 1); };
    runCases(ProgressCard::Deserter, {
        {"itself", theirs, target(0), RuleError::InvalidTarget, nullptr},
        {"no knight", theirs, target(2), RuleError::InvalidTarget, nullptr},
        {"a knight", theirs, target(1), std::nullopt, [](const Table& t, const EventList&) {
             EXPECT_EQ(t.state.phase, Phase::RemoveKnight);
             EXPECT_EQ(t.state.pendingSeat, 1);
         }},
    });
    Table t;
    t.state.players[0].progressCards[slot(ProgressCard::Deserter)] = 1;
    theirs(t);
    t.state.players[0].knightsLeft = {2, 0, 2};  // no strong knight: a basic one takes its place
    Play deserter = play(ProgressCard::Deserter);
    deserter.target = 1;
    applyOk(t.state, 0, deserter);
    EXPECT_EQ(checkOf(t.state, 0, action::ChooseVertex{t.corner(0, 0)}), RuleError::NotYourTurn);
    EXPECT_EQ(checkOf(t.state, 1, action::ChooseVertex{t.path[0]}), RuleError::NotYourKnight);
    auto events = applyOk(t.state, 1, action::ChooseVertex{t.corner(0, 0)});
    EXPECT_EQ(events.front(), (Event{event::KnightRemoved{1, t.corner(0, 0), kNoIndex}}));
    EXPECT_EQ(t.state.players[1].knightsLeft, (std::array<std::int32_t, 3>{2, 2, 2}));
    ASSERT_EQ(t.state.phase, Phase::PlaceKnight);
    EXPECT_EQ(t.state.displacedKnightOwner, 0);
    EXPECT_EQ(t.state.displacedKnightLevel, 1);
    EXPECT_EQ(checkOf(t.state, 0, action::ChooseVertex{t.corner(0, 0)}), RuleError::NotConnected);
    events = applyOk(t.state, 0, action::ChooseVertex{t.path[2]});
    EXPECT_EQ(events.front(), (Event{event::KnightBuilt{0, t.path[2]}}));
    EXPECT_EQ(t.state.knightFlags[t.path[2]], 1);  // the removed knight's active state
    EXPECT_EQ(t.state.players[0].knightsLeft, (std::array<std::int32_t, 3>{1, 0, 2}));
    EXPECT_EQ(t.state.phase, Phase::Main);
}

TEST(ProgressCardLimit, DiscardsInTheMainPhaseAndAfterARoll) {
    Table t;
    auto& cards = t.state.players[0].progressCards;
    cards[slot(ProgressCard::Crane)] = 3;
    cards[slot(ProgressCard::Spy)] = 2;
    EXPECT_EQ(checkOf(t.state, 0, action::EndTurn{}), RuleError::TooManyProgressCards);
    EXPECT_EQ(checkOf(t.state, 0, action::ChooseProgressCard{ProgressCard::Bishop}), RuleError::NoSuchProgressCard);
    auto legal = t.state.legalActions(0);
    EXPECT_EQ(std::count_if(legal.begin(), legal.end(), [](const Action& a) { return a.is<action::ChooseProgressCard>(); }), 2);
    EXPECT_EQ(std::count_if(legal.begin(), legal.end(), [](const Action& a) { return a.is<action::EndTurn>(); }), 0);
    auto events = applyOk(t.state, 0, action::ChooseProgressCard{ProgressCard::Spy});
    EXPECT_EQ(events.front(), (Event{event::ProgressCardDiscarded{0, ProgressCard::Spy}}));
    EXPECT_EQ(t.state.progressDecks[1].front(), static_cast<std::uint8_t>(ProgressCard::Spy));
    EXPECT_EQ(checkOf(t.state, 0, action::ChooseProgressCard{ProgressCard::Crane}), RuleError::ActionNotAvailable);
    EXPECT_EQ(checkOf(t.state, 0, action::EndTurn{}), std::nullopt);

    // After a roll the other seats discard down to four, the current one keeps its cards.
    t.state.players[1].progressCards[slot(ProgressCard::Wedding)] = 6;
    t.state.players[0].progressCards[slot(ProgressCard::Crane)] = 6;
    StateInternals::requireProgressDiscards(t.state);
    EXPECT_EQ(t.state.players[0].progressDiscardOwed, 0);
    EXPECT_EQ(t.state.players[1].progressDiscardOwed, 2);
    EventList ignored;
    StateInternals::resolvePendingPhase(t.state, ignored);
    ASSERT_EQ(t.state.phase, Phase::DiscardProgress);
    EXPECT_EQ(checkOf(t.state, 2, action::ChooseProgressCard{ProgressCard::Wedding}), RuleError::NotYourTurn);
    EXPECT_EQ(checkOf(t.state, 1, action::ChooseProgressCard{ProgressCard::Spy}), RuleError::NoSuchProgressCard);
    applyOk(t.state, 1, action::ChooseProgressCard{ProgressCard::Wedding});
    EXPECT_EQ(t.state.phase, Phase::DiscardProgress);
    applyOk(t.state, 1, action::ChooseProgressCard{ProgressCard::Wedding});
    EXPECT_EQ(t.state.phase, Phase::Main);
}

// The count of held cards is summed four kinds at a time while the counts are small: hands with counts
// at and over that bound, negative counts (a state read from outside) and the last kind alone must give
// the plain sum in 64 bits.
TEST(ProgressCardLimit, HeldCountsMatchThePlainSum) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::int32_t>> counts;
        std::int32_t hidden;
    };
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::vector<Case> cases = {
        {"none", {}, 0},
        {"one of each kind", {{0, 1}, {5, 1}, {12, 1}, {23, 1}, {24, 1}}, 2},
        {"the last kind only", {{24, 7}}, 0},
        {"just under the bound", {{0, (1 << 26) - 1}, {7, (1 << 26) - 1}, {24, (1 << 26) - 1}}, 0},
        {"at the bound", {{3, 1 << 26}, {4, 1 << 26}}, 0},
        {"the largest counts", {{0, big}, {1, big}, {2, big}, {3, big}, {20, big}}, big},
        {"a negative count", {{2, -1}, {9, 5}}, 1},
        {"negative counts that cancel", {{1, -5}, {2, 5}}, -3},
    };
    for (const auto& c : cases) {
        PlayerState player;
        for (auto [kind, count] : c.counts) player.progressCards[kind] = count;
        player.hiddenProgressCards = c.hidden;
        std::int64_t plain = c.hidden;
        for (auto count : player.progressCards) plain += count;
        EXPECT_EQ(keldar::progressCardsHeld(player), plain) << c.name;
    }
}

TEST(ProgressCardPlays, EnumerationOrderAndFilters) {
    Table t;
    auto& cards = t.state.players[0].progressCards;
    cards[slot(ProgressCard::Alchemist)] = 1;
    cards[slot(ProgressCard::Printing)] = 1;
    cards[slot(ProgressCard::Smith)] = 1;
    putKnight(t.state, 0, t.path[1], 1, 0);
    putKnight(t.state, 0, t.path[3], 1, 0);
    t.state.players[0].knightsLeft[1] = 1;  // enough for one promotion only: no pair passes
    auto plays = [](const GameState& s) {
        std::vector<Play> found;
        for (const auto& a : s.legalActions(0))
            if (const auto* p = a.as<Play>()) found.push_back(*p);
        return found;
    };
    auto main = plays(t.state);
    ASSERT_EQ(main.size(), 2u);
    std::uint16_t low = std::min(t.path[1], t.path[3]), high = std::max(t.path[1], t.path[3]);
    EXPECT_EQ(main[0].vertex, low);
    EXPECT_EQ(main[0].secondVertex, kNoIndex);
    EXPECT_EQ(main[1].vertex, high);
    EXPECT_EQ(main[0].target, kNoSeat);
    EXPECT_EQ(main[0].hex, kNoIndex);

    t.state.phase = Phase::PreRoll;
    auto pre = plays(t.state);
    ASSERT_EQ(pre.size(), 36u);
    EXPECT_EQ(pre[0].firstDie, 1);
    EXPECT_EQ(pre[1].secondDie, 2);
    EXPECT_EQ(pre[35].firstDie, 6);
    for (const auto& p : pre) EXPECT_EQ(p.card, ProgressCard::Alchemist);
}

// The decision actions outside the phase that asks for them, and without the rule set.
TEST(KeldarDecisions, RefusedOutsideTheirPhase) {
    struct Case {
        std::string name;
        std::function<void(GameState&)> setup;
        Action action;
        RuleError expected;
    };
    auto plain = [](GameState& s) { s.config.keldar = 0; };
    auto phase = [](Phase p, ProgressCard pending = ProgressCard::Alchemist) {
        return [p, pending](GameState& s) {
            s.phase = p;
            s.pendingCard = pending;
            s.pendingSeat = 1;
        };
    };
    ResourceCounts one;
    one[Resource::Wool] = 1;
    const std::vector<Case> cases = {
        {"cards without keldar or events", plain, Action(0, action::ChooseCards{one}), RuleError::ActionNotAvailable},
        {"cards in the main phase", nullptr, Action(0, action::ChooseCards{one}), RuleError::WrongPhase},
        {"cards for the spy", phase(Phase::Peek, ProgressCard::Spy), Action(0, action::ChooseCards{one}), RuleError::WrongPhase},
        {"progress card without keldar", plain, Action(0, action::ChooseProgressCard{ProgressCard::Spy}), RuleError::ActionNotAvailable},
        {"no such progress card", nullptr, Action(0, action::ChooseProgressCard{static_cast<ProgressCard>(25)}),
         RuleError::NoSuchProgressCard},
        {"progress card for the master merchant", phase(Phase::Peek, ProgressCard::MasterMerchant),
         Action(0, action::ChooseProgressCard{ProgressCard::Spy}), RuleError::WrongPhase},
        {"progress card while robbing", phase(Phase::Robber), Action(0, action::ChooseProgressCard{ProgressCard::Spy}),
         RuleError::WrongPhase},
        {"harbor without keldar", plain, Action(0, action::HarborExchange{1, Resource::Wool}), RuleError::ActionNotAvailable},
        {"harbor in the main phase", nullptr, Action(0, action::HarborExchange{1, Resource::Wool}), RuleError::WrongPhase},
        {"harbor by another seat", phase(Phase::Harbor), Action(1, action::HarborExchange{kNoSeat, Resource::Brick}),
         RuleError::NotYourTurn},
        {"deck without keldar", plain, Action(0, action::ChooseProgressDeck{Track::Trade}), RuleError::ActionNotAvailable},
        {"deck in the main phase", nullptr, Action(0, action::ChooseProgressDeck{Track::Trade}), RuleError::WrongPhase},
        {"vertex without keldar", plain, Action(0, action::ChooseVertex{0}), RuleError::ActionNotAvailable},
        {"vertex off the board", phase(Phase::LoseCity), Action(0, action::ChooseVertex{9999}), RuleError::InvalidVertex},
        {"vertex in the main phase", nullptr, Action(0, action::ChooseVertex{0}), RuleError::WrongPhase},
        {"knight without keldar", plain, Action(0, action::BuildKnight{0}), RuleError::ActionNotAvailable},
        {"wall without keldar", plain, Action(0, action::BuildCityWall{0}), RuleError::ActionNotAvailable},
        {"improvement before the roll", phase(Phase::PreRoll), Action(0, action::ImproveCity{Track::Trade, kNoIndex}),
         RuleError::WrongPhase},
    };
    for (const auto& c : cases) {
        GameState s = keldarState(3);
        if (c.setup) c.setup(s);
        EXPECT_EQ(s.check(c.action), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace pelmora::engine
