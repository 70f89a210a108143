// State record: counter addressing, initial values, copy and move, equality, alternative order.
#include "engine/state.hpp"

#include <gtest/gtest.h>

namespace pelmora::engine {
namespace {

// Checks that a fresh player record, copied and moved states, and the numeric positions of
// counters, actions and events stay as other code expects them. The tests share no objects: each
// GameState test calls smallState, which builds a new board and a small filled position every
// time. Event positions are computed from the type alone by alternativeIndex, while action
// positions are read at run time from constructed values. A change in field or alternative order
// therefore shows up here as a wrong index.
template <class Variant, class Alternative, std::size_t I = 0>
constexpr std::size_t alternativeIndex() {
    // The search stops at the first match, so DiceRolled fails at I = 0 and returns 1 at I = 1.
    // The else branch must belong to the constexpr if, since otherwise the next step would be
    // instantiated even after a match. A type that the variant lacks runs past the last
    // alternative and fails to compile.
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, Alternative>) return I;
    else return alternativeIndex<Variant, Alternative, I + 1>();
}

TEST(PlayerState, InitialValues) {
    PlayerState p;
    EXPECT_EQ(p.roadsLeft, 15);
    EXPECT_EQ(p.settlementsLeft, 5);
    EXPECT_EQ(p.citiesLeft, 4);
    EXPECT_EQ(p.shipsLeft, 15);
    EXPECT_EQ(p.wallsLeft, 3);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(p.knightsLeft, (std::array<std::int32_t, 3>{2, 2, 2}));
    // This field and damagedRoad start at a nonzero value, so zeroing a record does not produce a
    // fresh player.
    EXPECT_EQ(p.giveCardsTo, 255);
    EXPECT_EQ(p.damagedRoad, 0xFFFF);
    EXPECT_EQ(p.defenderRewardOwed, 0);
    EXPECT_EQ(p.hand.total(), 0);
}

TEST(PlayerState, CountersByIndex) {
    PlayerState p;
    // Each index gets its own value, 1007 for index 7, so two swapped or overlapping counters
    // cannot pass.
    for (int i = 0; i < PlayerState::kCounterCount; ++i) p.setCounter(i, 1000 + i);
    // Arrays are pinned mostly by their first and last elements: progressCards fills 37 to 61,
    // which is 25 counters. A counter added in the middle would shift all later indices.
    const std::pair<int, std::int32_t*> table[] = {
        {0, &p.hand[Resource::Brick]},   {7, &p.hand[Resource::Coin]},     {8, &p.hiddenHand},
        {9, &p.devCards[0]},             {13, &p.devCards[4]},              {14, &p.newDevCards[0]},
        {18, &p.newDevCards[4]},         {19, &p.hiddenDevCards},           {20, &p.playedDevCards[0]},
        {24, &p.playedDevCards[4]},      {25, &p.roadsLeft},                {26, &p.settlementsLeft},
        {27, &p.citiesLeft},             {28, &p.discardOwed},              {29, &p.shipsLeft},
        {30, &p.goldOwed},               {31, &p.homeIslands},              {32, &p.bonusIslands},
        {33, &p.islandPoints},           {34, &p.improvements[0]},          {36, &p.improvements[2]},
        {37, &p.progressCards[0]},       {61, &p.progressCards[24]},        {62, &p.hiddenProgressCards},
        {63, &p.progressPoints},         {64, &p.defenderPoints},           {65, &p.wallsLeft},
        {66, &p.knightsLeft[0]},         {68, &p.knightsLeft[2]},           {69, &p.progressDiscardOwed},
        {70, &p.giveCardsOwed},          {71, &p.citiesToLose},
    };
    // The pair is copied, but its pointer still refers to p. The first check proves that
    // setCounter reached the field, and the write then goes the other way, from field to
    // counterAt.
    for (auto [index, field] : table) {
        EXPECT_EQ(*field, 1000 + index) << index;
        *field = -index;
        EXPECT_EQ(p.counterAt(index), -index) << index;
    }
    // The highest valid index is 71, so -1 and 72 sit just outside the range; such reads give 0.
    EXPECT_EQ(p.counterAt(-1), 0);
    EXPECT_EQ(p.counterAt(72), 0);
    // Comparing with a full copy shows that an out-of-range write changes no field at all, not
    // merely that it misses one counter.
    PlayerState before = p;
    p.setCounter(72, 5);
    p.setCounter(-3, 5);
    EXPECT_EQ(p, before);
}

// Two neighbouring hexes share an edge, which gives 6 + 6 - 2 = 10 vertices. The deck, players and
// offers are filled so that a later check for emptiness after a move means something.
GameState smallState() {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Hills, 5}};
    auto board = Board::build(spec);
    EXPECT_TRUE(board.hasValue());
    GameState state;
    state.board = *board;
    state.players.resize(3);
    state.devDeck = {0, 1, 2};
    // The board must be set first, because both owner tables take their size from it.
    state.vertexOwner.assign(state.board->vertexCount(), 255);
    state.edgeOwner.assign(state.board->edgeCount(), 255);
    state.offers.push_back({});
    return state;
}

TEST(GameState, CopiesShareTheBoardAndStayIndependent) {
    // Held by pointer so that the source can be destroyed in the middle of the test while the copy
    // lives on.
    auto source = std::make_unique<GameState>(smallState());
    GameState copy = *source;
    EXPECT_EQ(copy.board.get(), source->board.get());
    EXPECT_TRUE(copy == *source);
    copy.vertexOwner[3] = 1;
    copy.players[0].hand[Resource::Ore] = 2;
    EXPECT_EQ(source->vertexOwner[3], 255);
    EXPECT_EQ(source->players[0].hand[Resource::Ore], 0);
    EXPECT_FALSE(copy == *source);

    const Board* shared = copy.board.get();
    source.reset();  // the copy keeps its share of the board alive
    ASSERT_EQ(copy.board.get(), shared);
    // Reads through the board after the source is gone, so the copy's share alone must keep it
    // alive.
    EXPECT_EQ(copy.board->vertexCount(), 10u);
}

TEST(GameState, MoveLeavesTheSourceEmpty) {
    GameState source = smallState();
    GameState moved = std::move(source);
    EXPECT_EQ(moved.players.size(), 3u);
    EXPECT_TRUE(moved.board);
    // The source is read after the move on purpose: it must be empty, not just in some valid
    // state.
    EXPECT_TRUE(source.players.empty());
    EXPECT_TRUE(source.devDeck.empty());
    EXPECT_TRUE(source.offers.empty());
    EXPECT_FALSE(source.board);

    GameState target = smallState();
    // Five players in the target against three in the source show that move assignment replaces
    // the old contents.
    target.players.resize(5);
    target = std::move(moved);
    EXPECT_EQ(target.players.size(), 3u);
    EXPECT_TRUE(moved.players.empty());
    EXPECT_FALSE(moved.board);
}

TEST(GameState, EqualityComparesBoardsByContent) {
    GameState a = smallState();
    GameState b = smallState();  // a board of its own, built from the same lists
    EXPECT_NE(a.board.get(), b.board.get());
    EXPECT_TRUE(a == b);
    b.winner = 2;
    EXPECT_FALSE(a == b);
    // Resetting b leaves each following inequality with a single cause.
    b = a;
    b.progressDecks[2].push_back(7);
    EXPECT_FALSE(a == b);
    b = a;
    // Drawing a number changes only the generator, so its position counts in equality even when
    // the rest of the state matches.
    b.rng.next();
    EXPECT_FALSE(a == b);
}

TEST(Action, AlternativeOrderIsTheWireIndex) {
    const Action actions[] = {
        {0, action::RollDice{}},          {0, action::BuildSettlement{}},    {0, action::BuildRoad{}},
        {0, action::BuildCity{}},         {0, action::BuyDevelopmentCard{}}, {0, action::PlayKnight{}},
        {0, action::PlayRoadBuilding{}},  {0, action::PlayYearOfPlenty{}},   {0, action::PlayMonopoly{}},
        {0, action::Discard{}},           {0, action::MoveRobber{}},         {0, action::BankTrade{}},
        {0, action::ProposeTrade{}},      {0, action::CounterOffer{}},       {0, action::AcceptOffer{}},
        {0, action::DeclineOffer{}},      {0, action::ConfirmTrade{}},       {0, action::WithdrawOffer{}},
        {0, action::EndTurn{}},           {0, action::BuildShip{}},          {0, action::MoveShip{}},
        {0, action::ChooseGold{}},        {0, action::BuildKnight{}},        {0, action::ActivateKnight{}},
        {0, action::PromoteKnight{}},     {0, action::MoveKnight{}},         {0, action::ChaseRobber{}},
        {0, action::BuildCityWall{}},     {0, action::ImproveCity{}},        {0, action::PlayProgressCard{}},
        {0, action::ChooseVertex{}},      {0, action::ChooseCards{}},        {0, action::ChooseProgressCard{}},
        {0, action::ChooseProgressDeck{}}, {0, action::HarborExchange{}},    {0, action::RepairRoad{}},
    };
    // Adding an action without extending this list stops the build. The 36 entries run from
    // RollDice at 0 to RepairRoad at 35.
    static_assert(std::size(actions) == kActionAlternatives);
    for (std::size_t i = 0; i < std::size(actions); ++i) EXPECT_EQ(actions[i].index(), i);
}

TEST(Action, EqualityComparesSeatAlternativeAndFields) {
    Action a{2, action::MoveRobber{7, 1}};
    EXPECT_EQ(a, (Action{2, action::MoveRobber{7, 1}}));
    EXPECT_NE(a, (Action{1, action::MoveRobber{7, 1}}));
    EXPECT_NE(a, (Action{2, action::MoveRobber{7, 255}}));
    // Both actions hold seat 0 and the field value 4, so only the alternative tells them apart.
    EXPECT_NE((Action{0, action::BuildSettlement{4}}), (Action{0, action::BuildCity{4}}));
    ASSERT_TRUE(a.is<action::MoveRobber>());
    EXPECT_EQ(a.as<action::MoveRobber>()->hex, 7);
    // Asking for an alternative the action does not hold gives a null pointer, so callers can test
    // the result.
    EXPECT_EQ(a.as<action::BuildRoad>(), nullptr);
}

TEST(Event, AlternativeOrderIsTheWireIndex) {
// The doubled parentheses protect the comma in the template arguments, and the streamed name tells
// which event moved.
#define PELMORA_EXPECT_INDEX(name, index) \
    EXPECT_EQ((alternativeIndex<Event, event::name>()), std::size_t{index}) << #name;
    // An event inserted in the middle raises the index of each one after it, while one appended at
    // the end takes 58 and leaves these lines valid.
    PELMORA_EXPECT_INDEX(TurnStarted, 0)
    PELMORA_EXPECT_INDEX(DiceRolled, 1)
    PELMORA_EXPECT_INDEX(Production, 2)
    PELMORA_EXPECT_INDEX(StartingResources, 3)
    PELMORA_EXPECT_INDEX(SettlementBuilt, 4)
    PELMORA_EXPECT_INDEX(CityBuilt, 5)
    PELMORA_EXPECT_INDEX(RoadBuilt, 6)
    PELMORA_EXPECT_INDEX(DevelopmentCardBought, 7)
    PELMORA_EXPECT_INDEX(DevelopmentCardPlayed, 8)
    PELMORA_EXPECT_INDEX(DiscardRequired, 9)
    PELMORA_EXPECT_INDEX(Discarded, 10)
    PELMORA_EXPECT_INDEX(RobberMoved, 11)
    PELMORA_EXPECT_INDEX(CardStolen, 12)
    PELMORA_EXPECT_INDEX(YearOfPlentyTaken, 13)
    PELMORA_EXPECT_INDEX(MonopolyTaken, 14)
    PELMORA_EXPECT_INDEX(BankTraded, 15)
    PELMORA_EXPECT_INDEX(TradeProposed, 16)
    PELMORA_EXPECT_INDEX(TradeAccepted, 17)
    PELMORA_EXPECT_INDEX(TradeRejected, 18)
    PELMORA_EXPECT_INDEX(TradeWithdrawn, 19)
    PELMORA_EXPECT_INDEX(TradeExecuted, 20)
    PELMORA_EXPECT_INDEX(LongestRoadChanged, 21)
    PELMORA_EXPECT_INDEX(LargestArmyChanged, 22)
    PELMORA_EXPECT_INDEX(GameWon, 23)
    PELMORA_EXPECT_INDEX(SpecialBuildStarted, 24)
    PELMORA_EXPECT_INDEX(ShipBuilt, 25)
    PELMORA_EXPECT_INDEX(ShipMoved, 26)
    PELMORA_EXPECT_INDEX(PirateMoved, 27)
    PELMORA_EXPECT_INDEX(GoldChoiceRequired, 28)
    PELMORA_EXPECT_INDEX(GoldChosen, 29)
    PELMORA_EXPECT_INDEX(IslandSettled, 30)
    PELMORA_EXPECT_INDEX(EventDieRolled, 31)
    PELMORA_EXPECT_INDEX(BarbariansAdvanced, 32)
    PELMORA_EXPECT_INDEX(BarbarianAttackResolved, 33)
    PELMORA_EXPECT_INDEX(CityLost, 34)
    PELMORA_EXPECT_INDEX(DefenderRewarded, 35)
    PELMORA_EXPECT_INDEX(KnightBuilt, 36)
    PELMORA_EXPECT_INDEX(KnightActivated, 37)
    PELMORA_EXPECT_INDEX(KnightPromoted, 38)
    PELMORA_EXPECT_INDEX(KnightMoved, 39)
    PELMORA_EXPECT_INDEX(KnightRemoved, 40)
    PELMORA_EXPECT_INDEX(CityWallBuilt, 41)
    PELMORA_EXPECT_INDEX(CityImproved, 42)
    PELMORA_EXPECT_INDEX(MetropolisChanged, 43)
    PELMORA_EXPECT_INDEX(ProgressCardDrawn, 44)
    PELMORA_EXPECT_INDEX(ProgressCardPlayed, 45)
    PELMORA_EXPECT_INDEX(ProgressCardDiscarded, 46)
    PELMORA_EXPECT_INDEX(ProgressCardStolen, 47)
    PELMORA_EXPECT_INDEX(NumbersSwapped, 48)
    PELMORA_EXPECT_INDEX(MerchantPlaced, 49)
    PELMORA_EXPECT_INDEX(CardsGiven, 50)
    PELMORA_EXPECT_INDEX(CardsReceived, 51)
    PELMORA_EXPECT_INDEX(GiveCardsRequired, 52)
    PELMORA_EXPECT_INDEX(RoadRemoved, 53)
    PELMORA_EXPECT_INDEX(EventCardDrawn, 54)
    PELMORA_EXPECT_INDEX(RoadDamaged, 55)
    PELMORA_EXPECT_INDEX(RoadRepaired, 56)
    PELMORA_EXPECT_INDEX(HarborMasterChanged, 57)
#undef PELMORA_EXPECT_INDEX
}

// These events start with known set to 1, so code that hides the secret has to clear the flag
// itself.
TEST(Event, SecretsAreKnownWhenCreated) {
    EXPECT_EQ(event::DevelopmentCardBought{}.known, 1);
    EXPECT_EQ(event::CardStolen{}.known, 1);
    EXPECT_EQ(event::ProgressCardDrawn{}.known, 1);
    EXPECT_EQ(event::ProgressCardStolen{}.known, 1);
    EXPECT_EQ(event::CardsGiven{}.known, 1);
}

}  // namespace
}  // namespace pelmora::engine
