// Views hide other seats' cards, the decks and the game stream; redaction clears the known flags.
#include <gtest/gtest.h>

#include "engine/state.hpp"
#include "engine/state_fixture.hpp"

namespace pelmora::engine {
namespace {

using testing::landBoard;
using testing::stateOn;

// Seat s holds s + 1 brick and 2 coin, so hand totals run 3, 4, 5, 6 and a count credited to the
// wrong seat shows up. Each seat also has one old and one new development card and two progress
// cards.
GameState cardsInHand() {
    GameState state = stateOn(landBoard(), 4, /*keldar=*/true);
    state.phase = Phase::Main;
    state.rng = Pcg32(99, 2);
    for (std::size_t seat = 0; seat < 4; ++seat) {
        PlayerState& p = state.players[seat];
        p.hand[Resource::Brick] = static_cast<std::int32_t>(seat) + 1;
        p.hand[Resource::Coin] = 2;
        p.devCards[static_cast<std::size_t>(DevCard::Knight)] = 1;
        p.newDevCards[static_cast<std::size_t>(DevCard::Monopoly)] = 1;
        p.progressCards[static_cast<std::size_t>(ProgressCard::Spy)] = 2;
        // Played cards and progress points are public, so they are set here to prove that hiding a
        // hand leaves them alone.
        p.playedDevCards[0] = 3;
        p.progressPoints = 1;
    }
    state.devDeck = {0, 0, 1};
    // Decks of different sizes, one of them empty, show that each track keeps its own hidden
    // count.
    state.progressDecks = {std::vector<std::uint8_t>{19, 20}, std::vector<std::uint8_t>{10},
                           std::vector<std::uint8_t>{}};
    state.eventDeck = {1, 2, 3, 4};
    // Drawn event cards are public, unlike the four still in the deck.
    state.eventDrawn = {7};
    return state;
}

TEST(ViewFor, HidesOtherSeatsCardsDecksAndStream) {
    const GameState state = cardsInHand();
    const GameState view = state.viewFor(1);
    EXPECT_EQ(view.isView, 1);
    EXPECT_EQ(view.viewer, 1);
    EXPECT_EQ(view.rng.state, 0u);
    EXPECT_EQ(view.rng.inc, 1u);
    EXPECT_TRUE(view.devDeck.empty());
    EXPECT_EQ(view.devDeckHidden, 3);
    EXPECT_EQ(view.progressDecksHidden, (std::array<std::int32_t, 3>{2, 1, 0}));
    for (const auto& deck : view.progressDecks) EXPECT_TRUE(deck.empty());
    EXPECT_TRUE(view.eventDeck.empty());
    EXPECT_EQ(view.eventDeckHidden, 4);
    EXPECT_EQ(view.eventDrawn, state.eventDrawn);

    // Comparing the whole record also proves that the viewer's own hidden counters stayed at zero.
    EXPECT_EQ(view.players[1], state.players[1]);
    for (std::size_t seat : {0u, 2u, 3u}) {
        const PlayerState& p = view.players[seat];
        EXPECT_EQ(p.hand.total(), 0) << seat;
        // Seat 2, for example, has 3 brick and 2 coin, which become 5 hidden cards.
        EXPECT_EQ(p.hiddenHand, static_cast<std::int32_t>(seat) + 3) << seat;
        EXPECT_EQ(p.hiddenDevCards, 2) << seat;
        EXPECT_EQ(p.devCards, (std::array<std::int32_t, 5>{})) << seat;
        EXPECT_EQ(p.newDevCards, (std::array<std::int32_t, 5>{})) << seat;
        EXPECT_EQ(p.hiddenProgressCards, 2) << seat;
        EXPECT_EQ(p.progressCards[static_cast<std::size_t>(ProgressCard::Spy)], 0) << seat;
        EXPECT_EQ(p.playedDevCards[0], 3) << seat;  // played cards stay public
        EXPECT_EQ(p.progressPoints, 1) << seat;
        // The card count must be the same in the view, so it has to include hidden cards as well
        // as visible ones.
        EXPECT_EQ(view.cardCount(static_cast<std::uint8_t>(seat)), state.cardCount(static_cast<std::uint8_t>(seat)));
    }
    // Everything public is untouched.
    EXPECT_EQ(view.vertexOwner, state.vertexOwner);
    EXPECT_EQ(view.bank, state.bank);
    // Comparing pointers shows that the view shares the board with the state and does not copy it.
    EXPECT_EQ(view.board.get(), state.board.get());
}

// Hiding twice must neither lose nor double a count: the second pass finds empty piles and adds 0
// to the totals. Viewer 255 covers someone who is no seat at all.
TEST(ViewFor, ViewOfAViewIsTheSameView) {
    const GameState state = cardsInHand();
    for (std::uint8_t viewer : {0, 2, 255}) {
        const GameState view = state.viewFor(viewer);
        EXPECT_TRUE(view.viewFor(viewer) == view) << int(viewer);
    }
}

TEST(ViewFor, NoSeatHidesEveryHand) {
    const GameState view = cardsInHand().viewFor(kNoSeat);
    for (const PlayerState& p : view.players) {
        EXPECT_EQ(p.hand.total(), 0);
        // Even the smallest hand, 3 cards at seat 0, must still be reported as a count.
        EXPECT_GT(p.hiddenHand, 0);
    }
}

TEST(ViewFor, GameOverShowsHandsButNotDecks) {
    GameState state = cardsInHand();
    state.phase = Phase::GameOver;
    const GameState view = state.viewFor(0);
    // Equality of whole records means no card was moved into a hidden total, for the viewer or for
    // the others.
    for (std::size_t seat = 0; seat < 4; ++seat) EXPECT_EQ(view.players[seat], state.players[seat]);
    EXPECT_TRUE(view.devDeck.empty());
    EXPECT_EQ(view.devDeckHidden, 3);
    EXPECT_EQ(view.rng.state, 0u);
}

// Seat 0 is the current player and peeks at seat 2. The pending card decides which pile opens: Spy
// the progress cards, MasterMerchant the hand. Everything else stays hidden.
TEST(ViewFor, PeekShowsOnlyWhatTheCardReveals) {
    GameState state = cardsInHand();
    state.phase = Phase::Peek;
    state.currentPlayer = 0;
    state.pendingSeat = 2;
    state.pendingCard = ProgressCard::Spy;

    GameState spy = state.viewFor(0);
    EXPECT_EQ(spy.players[2].progressCards, state.players[2].progressCards);
    EXPECT_EQ(spy.players[2].hiddenProgressCards, 0);
    EXPECT_EQ(spy.players[2].hand.total(), 0);
    EXPECT_EQ(spy.players[2].hiddenDevCards, 2);
    // The peek covers the pending seat only, so seat 3 keeps its progress cards hidden from the
    // same viewer.
    EXPECT_EQ(spy.players[3].hiddenProgressCards, 2);
    // A seat that is neither peeking nor peeked at sees the usual counts.
    GameState third = state.viewFor(3);
    EXPECT_EQ(third.players[2].hand.total(), 0);
    EXPECT_EQ(third.players[2].hiddenProgressCards, 2);

    state.pendingCard = ProgressCard::MasterMerchant;
    GameState merchant = state.viewFor(0);
    EXPECT_EQ(merchant.players[2].hand, state.players[2].hand);
    EXPECT_EQ(merchant.players[2].hiddenHand, 0);
    EXPECT_EQ(merchant.players[2].hiddenProgressCards, 2);
    // Seat 1 is not the pending seat, so its hand stays closed to the peeking player.
    EXPECT_EQ(merchant.players[1].hand.total(), 0);
    // Only the current player peeks.
    EXPECT_EQ(state.viewFor(2).players[0].hand.total(), 0);
}

TEST(RedactEvent, ClearsSecretsForOtherSeats) {
    struct Case {
        Event event;
        std::vector<std::uint8_t> parties;  // seats that keep the secret
    };
    // Every event starts with known at 1, so a 0 afterwards can only come from the redaction. The
    // Printing and Constitution rows list all viewers because those cards are shown face up, while
    // Merchant stays with its drawer.
    const Case cases[] = {
        {event::DevelopmentCardBought{1, DevCard::Monopoly, 1}, {1}},
        {event::CardStolen{2, 0, Resource::Ore, 1}, {2, 0}},
        {event::ProgressCardDrawn{3, Track::Trade, ProgressCard::Merchant, 1}, {3}},
        {event::ProgressCardDrawn{3, Track::Science, ProgressCard::Printing, 1}, {0, 1, 2, 3, 255}},
        {event::ProgressCardDrawn{1, Track::Politics, ProgressCard::Constitution, 1}, {0, 1, 2, 3, 255}},
        {event::ProgressCardStolen{0, 3, ProgressCard::Wedding, 1}, {0, 3}},
        {event::CardsGiven{1, 2, ResourceCounts{{1, 0, 0, 0, 0, 0, 2, 0}}, 1}, {1, 2}},
    };
    auto knownOf = [](const Event& e) {
        return std::visit(
            [](const auto& alt) -> int {
                // Event types without the flag give -1, which equals neither expected value, so
                // such an event in the table would fail instead of passing unnoticed.
                if constexpr (requires { alt.known; }) return alt.known;
                else return -1;
            },
            e);
    };
    for (const Case& c : cases) {
        // 255 stands for a viewer without a seat, who learns only the face-up cards.
        for (std::uint8_t viewer : {0, 1, 2, 3, 255}) {
            Event redacted = redactEvent(c.event, viewer);
            bool party = std::find(c.parties.begin(), c.parties.end(), viewer) != c.parties.end();
            EXPECT_EQ(knownOf(redacted), party ? 1 : 0) << c.event.index() << " viewer " << int(viewer);
            EXPECT_EQ(redacted.index(), c.event.index());
            // Only the flag changes: seats and the secret itself stay in the record.
            std::visit([](auto& alt) { if constexpr (requires { alt.known; }) alt.known = 1; }, redacted);
            // With the flag set back to 1 the event must equal its source, so a change to any
            // other field fails here.
            EXPECT_EQ(redacted, c.event);
        }
    }
    // Events with no branch in the redaction, such as production and trade offers, must come back
    // equal for any viewer.
    const Event plain = event::Production{{ResourceCounts{{1}}, ResourceCounts{}}, ResourceCounts{}};
    EXPECT_EQ(redactEvent(plain, 3), plain);
    const Event offer = event::TradeProposed{TradeOffer{4, 1, 0b110, {}, {}, 0, 0, 0}};
    EXPECT_EQ(redactEvent(offer, 0), offer);
}

}  // namespace
}  // namespace pelmora::engine
