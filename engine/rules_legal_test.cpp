// The legal-action lists: what each phase offers and in which order.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// Picks out the actions of one alternative and keeps their order in the list, so a test can check
// both which entries appear and in which sequence. The payloads are copied, which lets callers
// pass the temporary that legalActions returns and keep the result after it is gone.
template <class Alternative>
std::vector<Alternative> only(const std::vector<Action>& legal) {
    std::vector<Alternative> found;
    for (const auto& action : legal)
        if (auto* typed = action.as<Alternative>()) found.push_back(*typed);
    return found;
}

// Every listed action passes check; none is refused.
void expectAllLegal(const GameState& state, const std::vector<Action>& legal, std::uint8_t seat) {
    // An empty list passes this loop without a single check, so a test that expects entries has to
    // assert the size on its own.
    for (const auto& action : legal) {
        EXPECT_EQ(action.player, seat);
        EXPECT_FALSE(state.check(action).has_value()) << "alternative " << action.index();
    }
}

TEST(LegalActionsTest, EmptyLists) {
    GameState state = mainState();
    EXPECT_TRUE(state.legalActions(4).empty());
    EXPECT_TRUE(state.legalActions(1).empty());  // not current, no offers
    // Seat 1 owes two cards and two gold picks here, yet its list stays empty: these decisions are
    // checked when submitted but are not enumerated. The phase and the debts are set on a copy, so
    // the state used further down keeps its main phase.
    for (Phase phase : {Phase::Discard, Phase::ChooseGold, Phase::GameOver}) {
        GameState other = state;
        other.phase = phase;
        other.players[1].discardOwed = 2;
        other.players[1].goldOwed = 2;
        for (std::uint8_t seat = 0; seat < 4; ++seat) EXPECT_TRUE(other.legalActions(seat).empty());
    }
    // Setup roads start from setupVertex. With kNoIndex there is no vertex to start from, and the
    // list must come back empty rather than index the board with it.
    GameState setupRoad = state;
    setupRoad.phase = Phase::SetupRoad;
    setupRoad.setupVertex = kNoIndex;
    EXPECT_TRUE(setupRoad.legalActions(0).empty());
}

TEST(LegalActionsTest, MainListEndsWithEndTurnAndListsSmallBankTrades) {
    GameState state = mainState();
    give(state, 0, counts(8, 0, 0, 3, 0));
    auto legal = state.legalActions(0);
    expectAllLegal(state, legal, 0);
    ASSERT_FALSE(legal.empty());
    EXPECT_TRUE(legal.back().is<action::EndTurn>());
    auto trades = only<action::BankTrade>(legal);
    // Brick at ratio 4 for each of the four other resources; grain at 3 cards is short of its ratio.
    ASSERT_EQ(trades.size(), 4u);
    // Trade i receives resource i + 1 because resource 0 is the one given away and is not traded
    // for itself. The four entries therefore ask for resources 1, 2, 3 and 4 in that order.
    for (std::size_t i = 0; i < trades.size(); ++i) {
        EXPECT_EQ(trades[i].give, counts(4, 0, 0, 0, 0));
        EXPECT_EQ(trades[i].get.total(), 1);
        EXPECT_EQ(trades[i].get[i + 1], 1);
    }
    // The two-unit trade passes check but is never listed.
    EXPECT_FALSE(state.check(Action(0, action::BankTrade{counts(8, 0, 0, 0, 0), counts(0, 0, 0, 0, 2)})).has_value());
}

TEST(LegalActionsTest, BankTradeCandidatesUseEachRatio) {
    BoardSpec spec = mixedBoard();
    spec.ports.push_back({0, -2, 5, PortType::Generic});
    GameState state = mainState(4, spec);
    // The building at one end of the harbour's edge gives seat 0 the 3:1 rate. Without it, three
    // cards of a kind would be short of the bank's ratio of 4 and no trade would be listed.
    putBuilding(state, 0, state.board->edges[state.board->harbours[0].edge].a);
    give(state, 0, counts(3, 3, 3, 3, 3));
    auto trades = only<action::BankTrade>(state.legalActions(0));
    // Five resources to give times four others to get makes 20. The given resource is the outer
    // order and the received one the inner, so the list runs from 0 for 1 to 4 for 3; 4 for 4 is
    // skipped.
    EXPECT_EQ(trades.size(), 20u);  // every ordered pair of the five resources at 3:1
    EXPECT_EQ(trades.front().give, counts(3, 0, 0, 0, 0));
    EXPECT_EQ(trades.front().get, counts(0, 1, 0, 0, 0));
    EXPECT_EQ(trades.back().give, counts(0, 0, 0, 0, 3));
    EXPECT_EQ(trades.back().get, counts(0, 0, 0, 1, 0));
}

TEST(LegalActionsTest, PreRollRollsFirstThenCardPlaysInOrder) {
    GameState state = mainState();
    state.phase = Phase::PreRoll;
    // One card of every kind is held, but the total at the end (1 roll, 2 single plays, 5
    // monopolies, 15 pairs, 23 in all) leaves room for four playable kinds. The fifth slot must
    // add no action.
    state.players[0].devCards = {1, 1, 1, 1, 1};
    putBuilding(state, 0, 20);
    auto legal = state.legalActions(0);
    expectAllLegal(state, legal, 0);
    ASSERT_GE(legal.size(), 3u);
    EXPECT_TRUE(legal[0].is<action::RollDice>());
    EXPECT_TRUE(legal[1].is<action::PlayKnight>());
    EXPECT_TRUE(legal[2].is<action::PlayRoadBuilding>());
    auto monopolies = only<action::PlayMonopoly>(legal);
    ASSERT_EQ(monopolies.size(), 5u);
    for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(monopolies[r].resource, static_cast<Resource>(r));
    auto plenty = only<action::PlayYearOfPlenty>(legal);
    ASSERT_EQ(plenty.size(), 15u);
    // The two picks are unordered, so b starts at a: 5 + 4 + 3 + 2 + 1 = 15 pairs, doubles
    // included. Pair (1, 0) is absent because (0, 1) already stands for it. The index i advances
    // with the inner loop and runs on across rows.
    std::size_t i = 0;
    for (std::uint8_t a = 0; a < 5; ++a)
        for (std::uint8_t b = a; b < 5; ++b, ++i) {
            EXPECT_EQ(plenty[i].first, static_cast<Resource>(a));
            EXPECT_EQ(plenty[i].second, static_cast<Resource>(b));
        }
    EXPECT_EQ(legal.size(), 1u + 2u + 5u + 15u);
}

TEST(LegalActionsTest, RobberListsVictimsAscending) {
    GameState state = mainState();
    state.phase = Phase::Robber;
    std::uint16_t hex = 0;
    // Seat 3 at corner 0, seat 1 at corner 3 and with two buildings on the hex; seat 2 has no cards.
    putBuilding(state, 3, state.board->hexVertices[hex][0]);
    // Seat 1 stands on corners 2 and 4 but must be listed once. Seat 3 on corner 0 would come
    // first in corner order, so the expected {1, 3} shows that victims are sorted by seat and that
    // duplicates are merged.
    putBuilding(state, 1, state.board->hexVertices[hex][2]);
    putBuilding(state, 1, state.board->hexVertices[hex][4]);
    // The mover's own building on the hex must not make seat 0 a victim of itself.
    putBuilding(state, 0, state.board->hexVertices[hex][3]);
    give(state, 1, counts(1, 0, 0, 0, 0));
    give(state, 3, counts(1, 0, 0, 0, 0));
    auto moves = only<action::MoveRobber>(state.legalActions(0));
    // One bucket for each hex of the board, so a hex without any move shows up as an empty bucket
    // instead of going unnoticed.
    std::vector<std::vector<std::uint8_t>> byHex(state.board->hexes.size());
    std::uint16_t previousHex = 0;
    for (const auto& move : moves) {
        EXPECT_GE(move.hex, previousHex);  // hexes ascending, the victims of one hex together
        previousHex = move.hex;
        byHex[move.hex].push_back(move.victim);
    }
    EXPECT_EQ(byHex[hex], (std::vector<std::uint8_t>{1, 3}));
    EXPECT_TRUE(byHex[kDesertHex].empty());  // the robber must move
    // Every hex but the robber's own must offer a move. With nobody to steal from, that is a
    // single entry with kNoSeat; otherwise there is one entry for each victim, in the order
    // robberVictims gives.
    for (std::uint16_t h = 0; h < byHex.size(); ++h) {
        if (h == kDesertHex) continue;
        ASSERT_FALSE(byHex[h].empty()) << h;
        auto expected = state.robberVictims(h, 0);
        if (expected.empty()) EXPECT_EQ(byHex[h], std::vector<std::uint8_t>{kNoSeat}) << h;
        else EXPECT_EQ(byHex[h], expected) << h;
    }
}

TEST(LegalActionsTest, OffersComeFirstForEverySeat) {
    GameState state = mainState();
    give(state, 0, counts(1, 0, 0, 0, 0));
    give(state, 1, counts(0, 1, 0, 0, 0));
    // The mask names the seats asked, one bit each: 0b0110 has bits 1 and 2 set. Seat 1 holds the
    // wanted card and may accept or decline; seat 2 holds none and may just decline.
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 1, 0, 0, 0), 0b0110}));
    auto target = state.legalActions(1);
    ASSERT_EQ(target.size(), 2u);
    EXPECT_TRUE(target[0].is<action::AcceptOffer>());
    EXPECT_TRUE(target[1].is<action::DeclineOffer>());
    auto poor = state.legalActions(2);
    ASSERT_EQ(poor.size(), 1u);
    EXPECT_TRUE(poor[0].is<action::DeclineOffer>());
    auto author = state.legalActions(0);
    EXPECT_TRUE(author[0].is<action::WithdrawOffer>());
    EXPECT_TRUE(author.back().is<action::EndTurn>());
    applyOk(state, Action(1, action::AcceptOffer{1}));
    // The list is fetched again because the acceptance changes it: a confirmation naming seat 1 as
    // partner now follows the withdrawal. The assertion on its type comes before as, whose pointer
    // would be null for another alternative.
    author = state.legalActions(0);
    EXPECT_TRUE(author[0].is<action::WithdrawOffer>());
    ASSERT_TRUE(author[1].is<action::ConfirmTrade>());
    EXPECT_EQ(author[1].as<action::ConfirmTrade>()->partner, 1);
}

TEST(LegalActionsTest, SetupRoadsFromTheSetupVertexOnly) {
    GameState state = mainState();
    state.phase = Phase::SetupSettlement;
    // The settlement is applied through the rules rather than placed by hand, so that the step to
    // the road and the setup vertex are set as in a real game.
    applyOk(state, Action(0, action::BuildSettlement{20}));
    auto legal = state.legalActions(0);
    const auto& node = state.board->vertices[20];
    // The size is asserted before the loop, as the loop indexes the list by slot. The roads follow
    // the vertex's own edge order, not ascending edge numbers.
    ASSERT_EQ(legal.size(), node.degree);
    for (std::uint8_t slot = 0; slot < node.degree; ++slot)
        EXPECT_EQ(legal[slot].as<action::BuildRoad>()->edge, node.edges[slot]);
}

TEST(LegalActionsTest, SameListOnTheSeatsView) {
    GameState state = mainState();
    give(state, 0, counts(4, 4, 2, 3, 3));
    // Seat 1 gets cards so that there is something for seat 0's view to hide; the list must not
    // depend on them. The same comparison ties the overload that fills a given vector to the one
    // that returns a new one.
    give(state, 1, counts(2, 2, 2, 2, 2));
    putBuilding(state, 0, 20);
    putRoad(state, 0, state.board->vertices[20].edges[0]);
    state.players[0].devCards[0] = 1;
    std::vector<Action> reused;
    state.legalActions(0, reused);
    EXPECT_EQ(reused, state.viewFor(0).legalActions(0));
    EXPECT_EQ(reused, state.legalActions(0));
}

}  // namespace
}  // namespace pelmora::engine

namespace pelmora::engine {
namespace {

using namespace rulestest;

TEST(LegalActionsTest, SpecialBuildOffersBuildingBuyingAndTheEndOfTheStep) {
    GameState state = mainState(5);
    state.phase = Phase::SpecialBuild;
    state.currentPlayer = 3;
    // The current player and specialBuildSeat differ on purpose: seat 3 gets the list and seat 2,
    // although named here, gets none.
    state.specialBuildSeat = 2;
    putBuilding(state, 3, 20);
    give(state, 3, counts(1, 1, 1, 3, 3));
    auto legal = state.legalActions(3);
    ASSERT_GE(legal.size(), 4u);
    EXPECT_TRUE(legal[0].is<action::BuildCity>());
    // Everything between the city in front and the last two entries must be a road. With five
    // entries, i takes 1 and 2; indexes 3 and 4 are the card purchase and the end of the step.
    for (std::size_t i = 1; i + 2 < legal.size(); ++i) EXPECT_TRUE(legal[i].is<action::BuildRoad>()) << i;
    EXPECT_TRUE(legal[legal.size() - 2].is<action::BuyDevelopmentCard>());
    EXPECT_TRUE(legal.back().is<action::EndTurn>());
    EXPECT_TRUE(state.legalActions(2).empty());  // only the special builder acts
}

}  // namespace
}  // namespace pelmora::engine
