// Trading with the bank and between players, and the re-check of offers after every action.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

TEST(BankTradeTest, RatiosAndErrors) {
    GameState state = mainState();
    // Seat 0 on a wool 2:1 harbour trades 4 brick and 2 wool for 2 ore.
    BoardSpec spec = mixedBoard();
    // The port has to be in the specification before the state is made, since the harbours are
    // read from the finished board.
    spec.ports.push_back({0, -2, 5, PortType::Wool});
    GameState ported = mainState(4, spec);
    // A harbour lies on an edge, and a building on an end of that edge gives its owner the ratio.
    // Either end would do, and this takes the first.
    std::uint16_t harbourVertex = ported.board->edges[ported.board->harbours[0].edge].a;
    putBuilding(ported, 0, harbourVertex);
    give(state, 0, counts(8, 0, 2, 0, 0));
    give(ported, 0, counts(8, 0, 2, 0, 0));
    // 4 brick at 4:1 and 2 wool at 2:1 make two units, so different ratios may be combined in one
    // trade.
    applyOk(ported, Action(0, action::BankTrade{counts(4, 0, 2, 0, 0), counts(0, 0, 0, 0, 2)}));
    EXPECT_EQ(ported.players[0].hand, counts(4, 0, 0, 0, 2));

    struct Case {
        const char* name;
        ResourceCounts give;
        ResourceCounts get;
        RuleError error;
    };
    // Seat 0 has no harbour here and trades at 4:1. Some rows break more than one rule and so fix
    // the order of the checks: 44 brick is more than seat 0 holds, yet the shape error is reported
    // and not the missing cards.
    const Case cases[] = {
        {"not a multiple", counts(5, 0, 0, 0, 0), counts(0, 0, 0, 0, 1), RuleError::InvalidTradeRatio},
        {"units differ", counts(4, 0, 0, 0, 0), counts(0, 0, 0, 0, 2), RuleError::InvalidTradeRatio},
        {"same resource", counts(4, 0, 0, 0, 0), counts(1, 0, 0, 0, 0), RuleError::InvalidTrade},
        {"nothing given", counts(0, 0, 0, 0, 0), counts(0, 0, 0, 0, 1), RuleError::InvalidTrade},
        {"negative", counts(4, 0, 0, 0, -1), counts(0, 0, 0, 1, 0), RuleError::InvalidTrade},
        {"over 40", counts(44, 0, 0, 0, 0), counts(0, 0, 0, 0, 11), RuleError::InvalidTrade},
        {"not held", counts(0, 4, 0, 0, 0), counts(0, 0, 0, 0, 1), RuleError::NotEnoughResources},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(state, Action(0, action::BankTrade{c.give, c.get}), c.error);
    }
    // Only the ore stock is changed on a copy, so the trade is sound in every other respect and
    // the bank is the one cause.
    GameState empty = state;
    empty.bank[Resource::Ore] = 0;
    expectRefused(empty, Action(0, action::BankTrade{counts(4, 0, 0, 0, 0), counts(0, 0, 0, 0, 1)}),
                  RuleError::BankEmpty);
    expectRefused(state, Action(1, action::BankTrade{counts(4, 0, 0, 0, 0), counts(0, 0, 0, 0, 1)}),
                  RuleError::NotYourTurn);
    GameState special = state;
    // Seat 0 is still the current player, so this refusal comes from the phase alone.
    special.phase = Phase::SpecialBuild;
    expectRefused(special, Action(0, action::BankTrade{counts(4, 0, 0, 0, 0), counts(0, 0, 0, 0, 1)}),
                  RuleError::WrongPhase);
    // Eight brick for two ore is valid even though only the one-unit form is ever listed.
    applyOk(state, Action(0, action::BankTrade{counts(8, 0, 0, 0, 0), counts(0, 0, 0, 0, 2)}));
    // The 8 brick are gone and the 2 wool, which were not part of the trade, remain.
    EXPECT_EQ(state.players[0].hand, counts(0, 0, 2, 0, 2));
}

TEST(OfferTest, ProposalTargets) {
    GameState state = mainState();
    give(state, 0, counts(1, 0, 0, 0, 0));
    give(state, 2, counts(0, 1, 0, 0, 0));
    const ResourceCounts brick = counts(1, 0, 0, 0, 0);
    const ResourceCounts lumber = counts(0, 1, 0, 0, 0);
    // Targets are a mask with bit 0 for seat 0. The three refused masks name nobody, the author
    // itself, and seat 4, which a game of four does not have.
    expectRefused(state, Action(0, action::ProposeTrade{brick, lumber, 0}), RuleError::InvalidTrade);
    expectRefused(state, Action(0, action::ProposeTrade{brick, lumber, 0b0001}), RuleError::InvalidTrade);
    expectRefused(state, Action(0, action::ProposeTrade{brick, lumber, 0b10000}), RuleError::InvalidTrade);
    // Seat 2 is not the current player and may address only seat 0, so the mask for seat 1 is
    // refused.
    expectRefused(state, Action(2, action::ProposeTrade{lumber, brick, 0b0010}), RuleError::InvalidTrade);
    expectRefused(state, Action(0, action::ProposeTrade{lumber, brick, 0b0010}), RuleError::NotEnoughResources);
    expectRefused(state, Action(0, action::ProposeTrade{brick, brick, 0b0010}), RuleError::InvalidTrade);
    // This offer stays open and is the first of the sixteen counted below.
    applyOk(state, Action(2, action::ProposeTrade{lumber, brick, 0b0001}));
    GameState pre = state;
    pre.phase = Phase::PreRoll;
    expectRefused(pre, Action(0, action::ProposeTrade{brick, lumber, 0b0010}), RuleError::WrongPhase);

    // At most sixteen offers are open at once.
    for (int i = 1; i < 16; ++i) applyOk(state, Action(0, action::ProposeTrade{brick, lumber, 0b0010}));
    // The loop adds fifteen to the offer of seat 2. Seat 0 backs its fifteen with one and the same
    // brick, since an open offer reserves nothing.
    ASSERT_EQ(state.offers.size(), 16u);
    expectRefused(state, Action(0, action::ProposeTrade{brick, lumber, 0b0010}), RuleError::InvalidTrade);
}

TEST(OfferTest, OneTargetTradesAtOnceSeveralWaitForConfirmation) {
    GameState state = mainState();
    give(state, 0, counts(2, 0, 0, 0, 0));
    give(state, 1, counts(0, 1, 0, 0, 0));
    give(state, 3, counts(0, 1, 0, 0, 0));
    const ResourceCounts brick = counts(1, 0, 0, 0, 0);
    const ResourceCounts lumber = counts(0, 1, 0, 0, 0);

    applyOk(state, Action(0, action::ProposeTrade{brick, lumber, 0b0010}));
    // Seat 1 is the only target, so accepting trades at once. The single event is the executed
    // trade, with no separate one for the acceptance.
    auto events = applyOk(state, Action(1, action::AcceptOffer{1}));
    ASSERT_EQ(events.size(), 1u);
    auto executed = std::get<event::TradeExecuted>(events[0]);
    EXPECT_EQ(executed.author, 0);
    EXPECT_EQ(executed.partner, 1);
    EXPECT_TRUE(state.offers.empty());
    // Seat 0 pays one of its two brick and receives a lumber.
    EXPECT_EQ(state.players[0].hand, counts(1, 1, 0, 0, 0));
    EXPECT_EQ(state.players[1].hand, counts(1, 0, 0, 0, 0));

    applyOk(state, Action(0, action::ProposeTrade{brick, lumber, 0b1100}));
    std::uint32_t id = state.offers[0].id;
    // Numbering goes on although the first offer is closed and the list was empty.
    EXPECT_EQ(id, 2u);
    expectRefused(state, Action(1, action::AcceptOffer{id}), RuleError::NotOfferTarget);
    // Seat 2 is a target but has no lumber. It can still decline, which needs no cards.
    expectRefused(state, Action(2, action::AcceptOffer{id}), RuleError::NotEnoughResources);
    expectRefused(state, Action(3, action::AcceptOffer{99}), RuleError::NoSuchOffer);
    applyOk(state, Action(2, action::DeclineOffer{id}));
    expectRefused(state, Action(2, action::DeclineOffer{id}), RuleError::AlreadyResponded);
    expectRefused(state, Action(0, action::ConfirmTrade{id, 2}), RuleError::PartnerHasNotAccepted);
    // There is no seat 9, and the error is the same as for a seat that has not accepted.
    expectRefused(state, Action(0, action::ConfirmTrade{id, 9}), RuleError::PartnerHasNotAccepted);
    // Two seats were addressed, so this acceptance is only recorded and no cards move until seat 0
    // confirms.
    events = applyOk(state, Action(3, action::AcceptOffer{id}));
    ASSERT_EQ(eventsOf<event::TradeAccepted>(events).size(), 1u);
    expectRefused(state, Action(3, action::AcceptOffer{id}), RuleError::AlreadyResponded);
    expectRefused(state, Action(3, action::ConfirmTrade{id, 3}), RuleError::NotOfferAuthor);
    expectRefused(state, Action(3, action::WithdrawOffer{id}), RuleError::NotOfferAuthor);
    events = applyOk(state, Action(0, action::ConfirmTrade{id, 3}));
    ASSERT_EQ(eventsOf<event::TradeExecuted>(events).size(), 1u);
    EXPECT_EQ(state.players[3].hand, counts(1, 0, 0, 0, 0));
    EXPECT_TRUE(state.offers.empty());
}

TEST(OfferTest, CounterOfferAndAcceptAfterDecline) {
    GameState state = mainState();
    give(state, 0, counts(1, 0, 0, 0, 0));
    give(state, 1, counts(0, 1, 1, 0, 0));
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 1, 0, 0, 0), 0b0110}));
    auto events = applyOk(state, Action(1, action::CounterOffer{1, counts(0, 0, 1, 0, 0), counts(1, 0, 0, 0, 0)}));
    ASSERT_EQ(events.size(), 1u);
    auto proposed = std::get<event::TradeProposed>(events[0]).offer;
    EXPECT_EQ(proposed.author, 1);
    // The counter is addressed to the author of the first offer, seat 0, and to no one else.
    EXPECT_EQ(proposed.targets, 0b0001u);
    EXPECT_EQ(proposed.counters, 1u);
    // The decline that comes with a counter shows only in the mask. The single event is the new
    // proposal.
    EXPECT_EQ(state.offers[0].declined, 0b0010u);
    expectRefused(state, Action(3, action::CounterOffer{1, counts(0, 0, 1, 0, 0), counts(1, 0, 0, 0, 0)}),
                  RuleError::NotOfferTarget);
    // Seat 2 is a target of the offer but has no wool to give, unlike seat 3, which was not asked
    // at all.
    expectRefused(state, Action(2, action::CounterOffer{1, counts(0, 0, 1, 0, 0), counts(1, 0, 0, 0, 0)}),
                  RuleError::NotEnoughResources);
    // Seat 1 declined by countering but may still accept.
    events = applyOk(state, Action(1, action::AcceptOffer{1}));
    ASSERT_EQ(eventsOf<event::TradeAccepted>(events).size(), 1u);
    // The bit of seat 1 moves from one mask to the other, so a seat has one answer at a time.
    EXPECT_EQ(state.offers[0].accepted, 0b0010u);
    EXPECT_EQ(state.offers[0].declined, 0u);
    events = applyOk(state, Action(0, action::WithdrawOffer{1}));
    ASSERT_EQ(eventsOf<event::TradeWithdrawn>(events).size(), 1u);
    ASSERT_EQ(state.offers.size(), 1u);
    // The counter-offer remains after the offer it answers is withdrawn, because removal goes by
    // id and does not follow the link between them.
    EXPECT_EQ(state.offers[0].id, 2u);
}

TEST(OfferTest, RecheckDropsWhatCanNoLongerBePaid) {
    GameState state = mainState();
    give(state, 0, counts(1, 1, 0, 0, 0));
    give(state, 2, counts(0, 0, 0, 0, 1));
    give(state, 3, counts(0, 0, 0, 0, 1));
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 0, 0, 0, 1), 0b1100}));
    applyOk(state, Action(2, action::AcceptOffer{1}));
    // Seat 2 then gives its ore away in a second trade.
    applyOk(state, Action(0, action::ProposeTrade{counts(0, 1, 0, 0, 0), counts(0, 0, 0, 0, 1), 0b0100}));
    // Seat 2 is the only target, so the trade happens now and its one ore, already promised to
    // offer 1, is gone.
    applyOk(state, Action(2, action::AcceptOffer{2}));
    EXPECT_EQ(state.offers.size(), 1u);
    // Offer 1 itself stays, as seat 0 still has the brick it offers. Only the acceptance is
    // dropped.
    EXPECT_EQ(state.offers[0].accepted, 0u);  // seat 2 can no longer pay its acceptance

    // The author spends the brick: the offer goes with an event.
    putBuilding(state, 0, 20);
    // Seat 0 traded its lumber away and needs one for the road. It is taken from the bank so that
    // the number of cards in the game stays the same.
    state.players[0].hand += counts(0, 1, 0, 0, 0);
    state.bank -= counts(0, 1, 0, 0, 0);
    // The road uses up the only brick, which was what offer 1 promised.
    auto events = applyOk(state, Action(0, action::BuildRoad{state.board->vertices[20].edges[0]}));
    auto withdrawn = eventsOf<event::TradeWithdrawn>(events);
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_EQ(withdrawn[0].offerId, 1u);
    EXPECT_TRUE(state.offers.empty());
}

TEST(OfferTest, OffersSurviveOnAViewWhereHandsAreHidden) {
    GameState state = mainState();
    give(state, 0, counts(1, 0, 0, 0, 0));
    give(state, 2, counts(0, 0, 0, 0, 1));
    give(state, 3, counts(0, 0, 0, 0, 1));
    applyOk(state, Action(0, action::ProposeTrade{counts(1, 0, 0, 0, 0), counts(0, 0, 0, 0, 1), 0b1100}));
    applyOk(state, Action(2, action::AcceptOffer{1}));
    // Seat 3's view: seat 0's brick and seat 2's ore are hidden, yet the offer and the acceptance stay
    // through an action of seat 3, and seat 0 can be trusted to pay.
    GameState view = state.viewFor(3);
    // Any action starts the re-check, and declining moves no cards, so a change to the other
    // answers could come only from the hidden hands.
    auto events = applyOk(view, Action(3, action::DeclineOffer{1}));
    ASSERT_EQ(view.offers.size(), 1u);
    // The bit of seat 2 is still set although its ore does not appear in this view.
    EXPECT_EQ(view.offers[0].accepted, 0b0100u);
    EXPECT_TRUE(eventsOf<event::TradeWithdrawn>(events).empty());
    // On seat 2's view seat 3's ore is hidden; its acceptance is still judged possible.
    GameState view2 = state.viewFor(2);
    // Only the check is run. It passes because a view takes any seat other than its own as able to
    // pay.
    EXPECT_FALSE(view2.check(Action(3, action::AcceptOffer{1})).has_value());
}

}  // namespace
}  // namespace pelmora::engine
