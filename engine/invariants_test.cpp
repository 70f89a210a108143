// State invariants: a consistent position yields nothing, each broken rule its exact French message,
// and states with indices far out of range are reported without reading outside a table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/state.hpp"
#include "engine/state_fixture.hpp"

namespace pelmora::engine {
namespace {

using Messages = std::vector<std::string>;

// A position at the start of a game: full bank, full decks, every piece in stock.
GameState consistentState(int players = 4, bool keldar = false) {
    // The tests change this state by hand and expect only the messages they cause, so it must
    // satisfy every check by itself.
    GameState s = testing::stateOn(testing::landBoard(), players, keldar);
    const bool large = players >= 5;
    // The bank takes all the copies, 19 or 24 of each, which leaves the hands empty. Tests rely on
    // that when an offer must not be covered.
    for (std::size_t r = 0; r < 5; ++r) s.bank[r] = large ? 24 : 19;
    if (keldar) {
        for (std::size_t r = 5; r < 8; ++r) s.bank[r] = large ? 15 : 12;
        // Each card goes into the deck its table entry names, as often as it has copies, so both
        // the composition and the deck test of progressCards() hold. The development deck stays
        // empty because the keldar rules allow no such card.
        for (std::size_t card = 0; card < kProgressCardInfo.size(); ++card)
            for (int copy = 0; copy < kProgressCardInfo[card].copies; ++copy)
                s.progressDecks[static_cast<std::size_t>(kProgressCardInfo[card].deck)].push_back(
                    static_cast<std::uint8_t>(card));
    } else {
        // The deck is filled kind by kind, so its front holds the cards of kind 0 that count for
        // the army. Cases that erase from the beginning depend on this order.
        const std::array<int, 5> cards = large ? std::array<int, 5>{20, 5, 3, 3, 3} : std::array<int, 5>{14, 5, 2, 2, 2};
        for (std::size_t kind = 0; kind < cards.size(); ++kind)
            s.devDeck.insert(s.devDeck.end(), static_cast<std::size_t>(cards[kind]), static_cast<std::uint8_t>(kind));
    }
    return s;
}

// Builds `length` connected roads for seat from vertex `start`, walking to unvisited vertices.
void buildRoadPath(GameState& s, std::uint8_t seat, std::uint16_t start, int length) {
    // The walk takes the first free slot at each vertex and does not return to a visited one, so
    // the roads form one unbranched trail of the asked length.
    std::vector<bool> visited(s.board->vertexCount(), false);
    std::uint16_t at = start;
    visited[at] = true;
    for (int step = 0; step < length; ++step) {
        const Board::Vertex& vertex = s.board->vertices[at];
        bool moved = false;
        for (std::uint8_t slot = 0; slot < vertex.degree && !moved; ++slot) {
            std::uint16_t next = vertex.neighbours[slot];
            // The same slot gives the neighbour and the edge that leads to it.
            std::uint16_t edge = vertex.edges[slot];
            if (visited[next] || s.edgeOwner[edge] != kNoSeat) continue;
            s.edgeOwner[edge] = seat;
            // The stock falls with each road laid, otherwise seatStocks() would add a message to
            // every test that uses this helper.
            --s.players[seat].roadsLeft;
            visited[next] = true;
            at = next;
            moved = true;
        }
        // A dead end fails the test, but the assertion only returns from this helper; the caller
        // goes on with a shorter path.
        ASSERT_TRUE(moved);
    }
}

// Covers both sizes of the card sets, up to four seats and from five on, each with and without the
// keldar rules.
TEST(Invariants, ConsistentPositionsYieldNothing) {
    EXPECT_EQ(consistentState(4).checkInvariants(), Messages{});
    EXPECT_EQ(consistentState(2).checkInvariants(), Messages{});
    EXPECT_EQ(consistentState(5).checkInvariants(), Messages{});  // 24 of each basic resource
    EXPECT_EQ(consistentState(6, true).checkInvariants(), Messages{});
    EXPECT_EQ(consistentState(3, true).checkInvariants(), Messages{});
}

// Every case starts from a fresh consistent state, makes one change and compares the full list, so
// an extra message, a missing one or a changed order fails.
TEST(Invariants, EachBrokenRuleGivesItsMessage) {
    struct Case {
        const char* name;
        std::function<void(GameState&)> change;
        Messages expected;
        // Cases that touch knights, walls, progress decks or metropolises set this to true. The
        // others leave it out and run under the basic rules.
        bool keldar = false;
    };
    const std::vector<Case> cases = {
        {"wool missing", [](GameState& s) { s.bank[Resource::Wool] = 18; }, {"ressource 2 : total 18"}},
        {"negative bank and hand",
         [](GameState& s) {
             // -1 in the bank and 20 in a hand still make 19, so the total is right and only the
             // sign is reported.
             s.bank[Resource::Ore] = -1;
             s.players[1].hand[Resource::Ore] = 20;
         },
         {"banque négative"}},
        {"negative hand", [](GameState& s) {
             // The same balance the other way round: 20 in the bank covers the -1 in the hand.
             s.players[2].hand[Resource::Brick] = -1;
             s.bank[Resource::Brick] = 20;
         },
         {"main négative"}},
        {"development card lost", [](GameState& s) { s.devDeck.pop_back(); },
         {"paquet de cartes développement incohérent"}},
        {"neighbouring settlements",
         [](GameState& s) {
             // Both stocks are lowered to 4 so that the settlements add up. What remains is the
             // distance rule, reported once from each of the two vertices.
             std::uint16_t a = 0;
             std::uint16_t b = s.board->vertices[0].neighbours[0];
             s.vertexOwner[a] = 0;
             s.vertexBuilding[a] = 1;
             s.vertexOwner[b] = 1;
             s.vertexBuilding[b] = 1;
             s.players[0].settlementsLeft = 4;
             s.players[1].settlementsLeft = 4;
         },
         {"règle de distance violée", "règle de distance violée"}},
        {"city not counted", [](GameState& s) {
             // The phase Main switches on the check for a win not taken, and the single expected
             // message shows that one city does not set it off. The city stock stays at 4, and 4 +
             // 1 is not 4.
             s.currentPlayer = 2;
             s.phase = Phase::Main;
             s.vertexOwner[3] = 2;
             s.vertexBuilding[3] = 2;
         },
         {"villes incohérentes"}},
        {"road stock", [](GameState& s) { s.players[3].roadsLeft = 14; }, {"routes incohérentes"}},
        {"ship table shorter", [](GameState& s) { s.edgeIsShip.pop_back(); }, {"bateaux : taille incohérente"}},
        {"ship without owner", [](GameState& s) { s.edgeIsShip[0] = 1; }, {"bateau sans propriétaire"}},
        {"ship on a land board",
         [](GameState& s) {
             // The stock of 14 and the ship on the board make 15, so only the terrain and the
             // missing sea rules are reported.
             s.edgeOwner[0] = 0;
             s.edgeIsShip[0] = 1;
             s.players[0].shipsLeft = 14;
         },
         {"bateau hors de la mer", "bateau hors Ondrel"}},
        {"discard outside its phase", [](GameState& s) { s.players[0].discardOwed = 4; },
         {"défausse en attente hors phase"}},
        {"gold outside its phase", [](GameState& s) { s.players[0].goldOwed = 1; }, {"or en attente hors phase"}},
        {"gold phase without gold", [](GameState& s) { s.phase = Phase::ChooseGold; },
         {"choix de l'or sans or en attente"}},
        {"island points", [](GameState& s) { s.players[1].bonusIslands = 0b101; s.players[1].islandPoints = 2; },
         {"points des îles incohérents"}},
        {"winner outside game over", [](GameState& s) { s.winner = 1; }, {"vainqueur incohérent"}},
        {"game over without winner", [](GameState& s) { s.phase = Phase::GameOver; }, {"vainqueur incohérent"}},
        {"three knights each, no holder",
         [](GameState& s) {
             // Six cards of kind 0 leave the front of the deck to match the 3 + 3 played, which
             // keeps the composition right.
             s.players[0].playedDevCards[0] = 3;
             s.players[1].playedDevCards[0] = 3;
             s.devDeck.erase(s.devDeck.begin(), s.devDeck.begin() + 6);
         },
         {"armée la plus puissante non attribuée", "armée la plus puissante non attribuée"}},
        {"army holder too small and outdone",
         [](GameState& s) {
             // The holder's 2 is below the minimum of 3, and the other seat's 3 is above the
             // holder's 2, so one state gives both messages. The five cards played are taken from
             // the deck.
             s.largestArmyHolder = 0;
             s.players[0].playedDevCards[0] = 2;
             s.players[1].playedDevCards[0] = 3;
             s.devDeck.erase(s.devDeck.begin(), s.devDeck.begin() + 5);
         },
         {"armée insuffisante", "armée la plus puissante mal attribuée"}},
        {"road holder with no road", [](GameState& s) { s.longestRoadHolder = 2; },
         {"détenteur de la route incohérent"}},
        {"special build without seat", [](GameState& s) { s.phase = Phase::SpecialBuild; },
         {"construction spéciale incohérente", "construction spéciale incohérente"}},
        {"offer in the set-up",
         [](GameState& s) {
             // Author and accepting seat both have empty hands. The mask 0b10 is seat 1, who would
             // have to pay the wool, while seat 0 would have to pay the brick.
             TradeOffer offer;
             offer.author = 0;
             offer.give[Resource::Brick] = 1;
             offer.get[Resource::Wool] = 1;
             offer.accepted = 0b10;
             s.offers.push_back(offer);
         },
         {"offres d'échange hors phase", "offre non couverte par son auteur", "acceptation non couverte"}},
        {"harbour master off", [](GameState& s) { s.harborMasterHolder = 0; }, {"maître du port hors variante"}},
        {"damaged road not owned", [](GameState& s) { s.players[1].damagedRoad = 4; }, {"route abîmée incohérente"}},
        {"keldar pieces without keldar", [](GameState& s) { s.knightOwner.assign(s.vertexOwner.size(), kNoSeat); },
         {"pièces K&D hors de l'extension"}},
        {"progress card in another deck",
         [](GameState& s) {
             // The card changes decks without being lost, so every count still fits and only its
             // place is wrong.
             s.progressDecks[0].push_back(s.progressDecks[2].back());
             s.progressDecks[2].pop_back();
         },
         {"carte progrès dans le mauvais paquet"}, true},
        {"progress card lost",
         [](GameState& s) { s.progressDecks[1].erase(std::find(s.progressDecks[1].begin(), s.progressDecks[1].end(), 16)); },
         {"cartes progrès incohérentes", "nombre de cartes progrès incohérent"}, true},
        {"knight on a settlement",
         [](GameState& s) {
             // Settlement and knight are both taken from stock, the knight at index 1 because its
             // level is 2. That leaves the shared vertex as the only fault.
             s.vertexOwner[0] = 1;
             s.vertexBuilding[0] = 1;
             s.players[1].settlementsLeft = 4;
             s.knightOwner[0] = 1;
             s.knightLevel[0] = 2;
             s.players[1].knightsLeft[1] = 1;
         },
         {"chevalier sur un bâtiment"}, true},
        {"ghost knight and bad level",
         [](GameState& s) {
             // The messages follow the vertex numbers, 5 before 6. The level 4 knight is not
             // counted, so the untouched stock of seat 0 still fits.
             s.knightFlags[5] = 1;
             s.knightOwner[6] = 0;
             s.knightLevel[6] = 4;
         },
         {"chevalier fantôme", "niveau de chevalier invalide"}, true},
        {"wall without city, walls stock",
         [](GameState& s) {
             // The wall on a vertex without a city is not counted for anyone, so seat 0 has 0 + 2
             // walls instead of 3 and a second message follows.
             s.cityWall[2] = 1;
             s.players[0].wallsLeft = 2;
         },
         {"rempart sans ville", "remparts incohérents"}, true},
        {"metropolis on nothing", [](GameState& s) { s.metropolis = {7, 7, kNoIndex}; },
         {"métropole sans ville", "deux métropoles sur une ville", "métropole sans ville"}, true},
        {"improvement level 6", [](GameState& s) { s.players[0].improvements[2] = 6; }, {"amélioration hors bornes"},
         true},
        {"barbarians off the track", [](GameState& s) { s.barbarianPosition = 7; }, {"barbares hors piste"}, true},
        {"merchant without owner", [](GameState& s) { s.merchantHex = 3; }, {"marchand sans propriétaire"}, true},
        {"knight table short",
         [](GameState& s) {
             // The short table ends the run before lastChecks(), so the harbour master set below
             // stays out of the expected list.
             s.cityWall.pop_back();
             s.harborMasterHolder = 0;  // later checks are not made
         },
         {"K&D : tailles incohérentes"}, true},
    };
    // EXPECT_EQ lets the loop go on after a failure, and the case name tells which entry it was.
    for (const Case& c : cases) {
        GameState state = consistentState(4, c.keldar);
        c.change(state);
        EXPECT_EQ(state.checkInvariants(), c.expected) << c.name;
    }
}

TEST(Invariants, ViewsAndBrokenTables) {
    // Only the first message is pinned down, because the checks continue on a view.
    GameState view = consistentState();
    view.isView = 1;
    Messages messages = view.checkInvariants();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "checkInvariants exige l'état complet");

    GameState noBoard = consistentState();
    noBoard.board.reset();
    EXPECT_EQ(noBoard.checkInvariants(), Messages{"plateau absent"});

    GameState shortTable = consistentState();
    shortTable.vertexBuilding.pop_back();
    // An empty bank slot would be reported by cards(); its absence from the expected list shows
    // that the wrong table size returned first.
    shortTable.bank[0] = 0;
    EXPECT_EQ(shortTable.checkInvariants(), Messages{"tailles de plateau incohérentes"});
}

TEST(Invariants, LongestRoadAward) {
    GameState s = consistentState();
    // The two paths start at the first and the last vertex number to keep them apart. The
    // assertions below confirm that both measure 5 before the award is judged.
    buildRoadPath(s, 0, 0, 5);
    buildRoadPath(s, 1, static_cast<std::uint16_t>(s.board->vertexCount() - 1), 5);
    ASSERT_EQ(s.longestRoad(0), 5);
    ASSERT_EQ(s.longestRoad(1), 5);
    s.longestRoadHolder = 0;  // a holder who ties keeps the award
    EXPECT_EQ(s.checkInvariants(), Messages{});
    s.longestRoadHolder = kNoSeat;  // a tie leaves it unassigned
    EXPECT_EQ(s.checkInvariants(), Messages{});

    GameState four = consistentState();
    buildRoadPath(four, 2, 0, 4);
    // Four roads are the best length here, but below the minimum of 5, so even the leader may not
    // hold the award.
    four.longestRoadHolder = 2;
    EXPECT_EQ(four.checkInvariants(), Messages{"détenteur de la route incohérent"});
    // Now 5 stands against 4: one single leader has reached the minimum, so an award left open is
    // an error.
    buildRoadPath(four, 3, static_cast<std::uint16_t>(four.board->vertexCount() - 1), 5);
    four.longestRoadHolder = kNoSeat;
    EXPECT_EQ(four.checkInvariants(), Messages{"route la plus longue non attribuée"});
}

TEST(Invariants, EventDeck) {
    GameState s = consistentState();
    s.config.eventCards = 1;
    // Multiples of 3 go to the drawn pile, 12 cards, and the other 24 to the deck. Neither list is
    // complete alone, so the test passes only if both are counted together.
    for (std::uint8_t card = 0; card < 36; ++card) (card % 3 ? s.eventDeck : s.eventDrawn).push_back(card);
    s.eventDrawn.push_back(36);
    EXPECT_EQ(s.checkInvariants(), Messages{});

    GameState swapped = s;
    // The deck starts with cards 1 and 2, so 1 is now missing and 2 is there twice: two messages.
    swapped.eventDeck[0] = swapped.eventDeck[1];
    EXPECT_EQ(swapped.checkInvariants(), (Messages{"cartes événements incohérentes", "cartes événements incohérentes"}));

    GameState twoNewYears = s;
    // The first new-year card is already in the drawn pile, so the limit must hold across both
    // lists.
    twoNewYears.eventDeck.push_back(36);
    EXPECT_EQ(twoNewYears.checkInvariants(), Messages{"plusieurs cartes Nouvel an"});

    // A balanced-dice deck of nothing but sevens is reported: 35 combinations missing, one 36 times over.
    GameState sevens = consistentState();
    // The event cards stay off, which shows that balanced dice alone are enough for the deck to be
    // checked.
    sevens.config.balancedDice = 1;
    sevens.eventDeck.assign(36, 5);  // the combination 1 + 6
    EXPECT_EQ(sevens.checkInvariants(), Messages(36, "cartes événements incohérentes"));
}

// Values far outside their tables are reported; the sanitizer build checks that no table is overrun.
TEST(Invariants, SafeOnAnyState) {
    // The keldar rules are on so that the knight, progress and metropolis steps run on the broken
    // values too.
    GameState s = consistentState(4, true);
    s.pirateHex = 60000;
    s.robberHex = 60000;
    // The first index lies beyond the vertices, the other two are valid ones without a city.
    s.metropolis = {60000, 0, 1};
    s.phase = Phase::PlaceKnight;
    s.displacedKnightVertex = 3;
    // Neither owner nor level is within range, so the waiting knight must be left out of the
    // counts instead of being used as an index.
    s.displacedKnightOwner = 200;
    s.displacedKnightLevel = 9;
    s.players[0].damagedRoad = 60000;
    // A holder beyond the seats counts as an army of 0, which is below 3.
    s.largestArmyHolder = 77;
    s.longestRoadHolder = 77;
    // PlaceKnight is not among the phases exempt from the win check, so totalVictoryPoints() is
    // called with this seat.
    s.currentPlayer = 77;
    // The city, the road and the knight of seat 99 are on the board, but no per-seat count may be
    // indexed with that owner.
    s.vertexOwner[4] = 99;
    s.vertexBuilding[4] = 2;
    s.edgeOwner[4] = 99;
    s.knightOwner[8] = 99;
    s.knightLevel[8] = 1;
    // Code 200 is beyond the kinds and is reported as a card in the wrong deck.
    s.progressDecks[0].push_back(200);
    // Code 250 is above the new-year card, so it counts as unknown, and all 36 regular cards are
    // missing as well.
    s.eventDeck = {250};
    s.config.eventCards = 1;
    TradeOffer offer;
    offer.author = 99;
    // All 32 bits are set, yet only those of the four seats may lead to a hand being read.
    offer.accepted = 0xFFFFFFFF;
    s.offers.push_back(offer);
    Messages messages = s.checkInvariants();
    // Looks for single messages instead of the full list, since this many faults at once also set
    // off others.
    auto has = [&messages](const char* text) { return std::find(messages.begin(), messages.end(), text) != messages.end(); };
    EXPECT_TRUE(has("pirate hors de la mer"));
    EXPECT_TRUE(has("voleur hors plateau"));
    EXPECT_TRUE(has("métropole sans ville"));
    EXPECT_TRUE(has("route abîmée incohérente"));
    EXPECT_TRUE(has("armée insuffisante"));
    EXPECT_TRUE(has("détenteur de la route incohérent"));
    EXPECT_TRUE(has("offre non couverte par son auteur"));
    EXPECT_TRUE(has("carte progrès dans le mauvais paquet"));
    EXPECT_TRUE(has("cartes événements incohérentes"));
}

}  // namespace
}  // namespace pelmora::engine
