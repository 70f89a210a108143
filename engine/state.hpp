// GameState, the complete copyable state of one game, and PlayerState, one seat's counters. The data
// members and their order are what the snapshot format writes. The public operations are what sessions,
// the host, the renderer, the screens and the bots call; the rules' own steps are private. All are defined
// in the files of their subsystem (rules_*.cpp, queries.cpp, view.cpp, new_game.cpp ...).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/action.hpp"
#include "engine/board.hpp"
#include "engine/config.hpp"
#include "engine/event.hpp"
#include "engine/inline_vector.hpp"
#include "engine/pcg32.hpp"
#include "engine/rule_error.hpp"
#include "engine/types.hpp"

namespace pelmora::engine {

inline constexpr int kMaxPlayers = 6;

// The tables of a state keep their elements inside it up to these sizes, which every generated board and
// deck stays within (the largest sea map has 238 vertices and 336 edges; knights and walls stand on the
// land boards, at most 80 vertices), so that a copy of a state allocates nothing. A larger custom board
// keeps its tables on the heap instead.
using VertexTable = InlineVector<std::uint8_t, 256>;  // V entries
using EdgeTable = InlineVector<std::uint8_t, 352>;    // E entries
using KnightTable = InlineVector<std::uint8_t, 80>;   // V entries, keldar only
using HexTable = InlineVector<std::uint8_t, 104>;     // H entries
using EdgeList = InlineVector<std::uint16_t, 16>;
using DevDeck = InlineVector<std::uint8_t, 40>;       // 25, or 34 with five or six players
using ProgressDeck = InlineVector<std::uint8_t, 24>;  // 18 a track
using EventDeck = InlineVector<std::uint8_t, 40>;     // 36 event cards and the new-year card
using OfferList = InlineVector<TradeOffer, 4>;

// 72 signed counters followed by four bytes. Several rules and the snapshot address the counters by
// index (counterAt), so the order of the fields is binding.
struct PlayerState {
    static constexpr int kCounterCount = 72;

    ResourceCounts hand;                               // 0-7
    std::int32_t hiddenHand = 0;                       // 8: cards of hand folded away in a view
    std::array<std::int32_t, kDevCardKinds> devCards{};     // 9-13: playable, by DevCard
    std::array<std::int32_t, kDevCardKinds> newDevCards{};  // 14-18: bought this turn
    std::int32_t hiddenDevCards = 0;                   // 19
    std::array<std::int32_t, kDevCardKinds> playedDevCards{};  // 20-24; index 20 (Knight) is the army
    std::int32_t roadsLeft = 15;                       // 25
    std::int32_t settlementsLeft = 5;                  // 26
    std::int32_t citiesLeft = 4;                       // 27
    std::int32_t discardOwed = 0;                      // 28
    std::int32_t shipsLeft = 15;                       // 29
    std::int32_t goldOwed = 0;                         // 30
    std::int32_t homeIslands = 0;                      // 31: bit mask of the set-up islands
    std::int32_t bonusIslands = 0;                     // 32: bit mask of islands already rewarded
    std::int32_t islandPoints = 0;                     // 33
    std::array<std::int32_t, kTracks> improvements{};  // 34-36: level per Track
    std::array<std::int32_t, kProgressCardKinds> progressCards{};  // 37-61: held, by ProgressCard
    std::int32_t hiddenProgressCards = 0;              // 62
    std::int32_t progressPoints = 0;                   // 63: points of progress cards kept face up
    std::int32_t defenderPoints = 0;                   // 64
    std::int32_t wallsLeft = 3;                        // 65
    std::array<std::int32_t, 3> knightsLeft{2, 2, 2};  // 66-68: stock at levels 1, 2, 3
    std::int32_t progressDiscardOwed = 0;              // 69
    std::int32_t giveCardsOwed = 0;                    // 70
    std::int32_t citiesToLose = 0;                     // 71
    std::uint8_t defenderRewardOwed = 0;
    std::uint8_t giveCardsTo = kNoSeat;
    std::uint16_t damagedRoad = kNoIndex;

    // Counter by index 0..71; an index outside reads 0 and writes nothing.
    std::int32_t counterAt(int index) const;
    void setCounter(int index, std::int32_t value);

    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

enum class NewGameError : std::uint8_t { InvalidConfig = 0, InvalidBoard = 1 };

class GameState {
public:
    // --- New game, views and formats ---
    static Expected<GameState, NewGameError> newGame(const GameConfig& config, std::uint64_t seed);
    GameState viewFor(std::uint8_t viewer) const;
    std::uint64_t resultDigest() const;
    std::vector<std::string> checkInvariants() const;

    // --- Actions: validation, application, the legal list and who acts ---
    std::optional<RuleError> check(const Action& action) const;
    Expected<EventList, RuleError> apply(const Action& action);
    Expected<std::pair<GameState, EventList>, RuleError> applied(const Action& action) const;
    std::vector<Action> legalActions(std::uint8_t seat) const;
    // The same list into a vector the caller keeps, so that a game loop reuses its storage.
    void legalActions(std::uint8_t seat, std::vector<Action>& out) const;
    std::uint8_t seatToAct() const;
    bool canSeatAct(std::uint8_t seat) const;

    // --- Queries (all tolerate any seat, hex or vertex value: impossible ones give 0 / false) ---
    std::int32_t publicVictoryPoints(std::uint8_t seat) const;
    std::int32_t totalVictoryPoints(std::uint8_t seat) const;
    std::int32_t longestRoad(std::uint8_t seat) const;
    std::int32_t tradeRatio(std::uint8_t seat, Resource resource) const;
    std::int32_t hexNumber(std::uint16_t hex) const;
    std::int32_t activeKnightStrength(std::uint8_t seat) const;
    std::int32_t citiesOnBoard() const;
    std::int32_t handLimit(std::uint8_t seat) const;
    std::vector<std::uint8_t> robberVictims(std::uint16_t hex, std::uint8_t mover) const;
    std::uint8_t nextSeat(std::uint8_t seat) const;
    bool mustDiscard(std::uint8_t seat) const;
    bool mustChooseGold(std::uint8_t seat) const;
    bool owesDecision(std::uint8_t seat) const;
    bool seaRules() const;
    // The seat's card count: the eight hand counts plus the cards folded away in a view; 0 for no seat.
    std::int64_t cardCount(std::uint8_t seat) const;
    // Whether seat is one of the game's seats (below the number of player records).
    bool isSeat(std::uint8_t seat) const { return seat < players.size(); }

    // Copies share the board; moves leave the source without lists and without a board.
    GameState() = default;
    GameState(const GameState&) = default;
    GameState(GameState&&) noexcept = default;
    GameState& operator=(const GameState&) = default;
    GameState& operator=(GameState&&) noexcept = default;
    ~GameState() = default;

    // Every member equal; the boards are compared by content, not by pointer.
    friend bool operator==(const GameState& left, const GameState& right);

    // --- The state: read by the renderer, the screens and the bots; the bots change only their copies ---
    GameConfig config;
    BoardPtr board;  // immutable, shared by every copy
    Pcg32 rng;       // the game stream (seed, stream 2); state 0, increment 1 in a view
    std::uint8_t isView = 0;
    std::uint8_t viewer = kNoSeat;
    Phase phase = Phase::SetupSettlement;
    std::uint8_t currentPlayer = 0;
    std::uint8_t firstPlayer = 0;
    std::uint32_t turn = 0;
    std::uint16_t setupVertex = kNoIndex;
    InlineVector<PlayerState, kMaxPlayers> players;
    ResourceCounts bank;
    DevDeck devDeck;  // DevCard values, drawn from the back
    std::int32_t devDeckHidden = 0;
    VertexTable vertexOwner;     // V entries, kNoSeat none
    VertexTable vertexBuilding;  // V entries: 0 nothing, 1 settlement, 2 city
    EdgeTable edgeOwner;         // E entries, kNoSeat none
    EdgeTable edgeIsShip;        // E entries (empty: no ship anywhere)
    std::uint16_t robberHex = 0;
    std::uint16_t pirateHex = kNoIndex;
    std::uint8_t shipMovedThisTurn = 0;
    EdgeList shipsBuiltThisTurn;
    KnightTable knightOwner;  // keldar only: V entries, kNoSeat none
    KnightTable knightLevel;  // keldar only: 1..3
    KnightTable knightFlags;  // keldar only: the kKnight* bits
    KnightTable cityWall;     // keldar only
    std::array<std::uint16_t, kTracks> metropolis{kNoIndex, kNoIndex, kNoIndex};
    HexTable numberOverride;  // empty until the first swap, then H entries
    std::int32_t barbarianPosition = 0;
    std::uint8_t robberActive = 0;
    std::uint8_t eventDie = 0;
    std::array<ProgressDeck, kTracks> progressDecks;  // ProgressCard values, drawn from the back
    std::array<std::int32_t, kTracks> progressDecksHidden{};
    std::uint16_t merchantHex = kNoIndex;
    std::uint8_t merchantOwner = kNoSeat;
    std::uint8_t improvementDiscount = 0;
    std::uint8_t fleetResource = 255;  // Resource, 255 none
    std::uint8_t robberPending = 0;
    std::uint8_t pendingSeat = kNoSeat;
    ProgressCard pendingCard = ProgressCard::Alchemist;
    std::uint8_t giveCommoditiesOnly = 0;
    std::uint32_t harborDoneMask = 0;
    std::uint8_t displacedKnightOwner = kNoSeat;
    std::uint8_t displacedKnightLevel = 0;
    std::uint8_t displacedKnightFlags = 0;
    std::uint16_t displacedKnightVertex = kNoIndex;
    std::uint8_t harborMasterHolder = kNoSeat;
    EventDeck eventDeck;  // event cards, or the 36 dice combinations; drawn from the back
    std::int32_t eventDeckHidden = 0;
    EventDeck eventDrawn;  // drawn since the last refill
    std::uint8_t longestRoadHolder = kNoSeat;
    std::uint8_t largestArmyHolder = kNoSeat;
    std::uint8_t specialBuildSeat = kNoSeat;
    std::uint8_t devCardPlayed = 0;
    std::int32_t freeRoads = 0;
    Phase returnPhase = Phase::Main;
    std::array<std::int32_t, 2> dice{0, 0};
    OfferList offers;  // in the order opened
    std::uint32_t offerCounter = 1;
    std::uint8_t winner = kNoSeat;

private:
    // The rules among themselves. Engine sources and engine tests that reach these from outside a member
    // go through StateInternals (engine/state_internals.hpp), the one access point.
    friend struct StateInternals;

    // --- Dispatch, turn order and victory ---
    void recheckOffers(EventList& events);
    void checkVictory(EventList& events);

    // Validator and applier of each alternative. A validator changes nothing; an applier runs only after
    // its validator accepted the same action on the same state, cannot fail and appends its events.
#define PELMORA_ACTION_RULES(Alternative)                                                        \
    std::optional<RuleError> checkAction(std::uint8_t seat, const action::Alternative& a) const; \
    void applyAction(std::uint8_t seat, const action::Alternative& a, EventList& events);
    PELMORA_ACTION_RULES(RollDice)
    PELMORA_ACTION_RULES(BuildSettlement)
    PELMORA_ACTION_RULES(BuildRoad)
    PELMORA_ACTION_RULES(BuildCity)
    PELMORA_ACTION_RULES(BuyDevelopmentCard)
    PELMORA_ACTION_RULES(PlayKnight)
    PELMORA_ACTION_RULES(PlayRoadBuilding)
    PELMORA_ACTION_RULES(PlayYearOfPlenty)
    PELMORA_ACTION_RULES(PlayMonopoly)
    PELMORA_ACTION_RULES(Discard)
    PELMORA_ACTION_RULES(MoveRobber)
    PELMORA_ACTION_RULES(BankTrade)
    PELMORA_ACTION_RULES(ProposeTrade)
    PELMORA_ACTION_RULES(CounterOffer)
    PELMORA_ACTION_RULES(AcceptOffer)
    PELMORA_ACTION_RULES(DeclineOffer)
    PELMORA_ACTION_RULES(ConfirmTrade)
    PELMORA_ACTION_RULES(WithdrawOffer)
    PELMORA_ACTION_RULES(EndTurn)
    PELMORA_ACTION_RULES(BuildShip)
    PELMORA_ACTION_RULES(MoveShip)
    PELMORA_ACTION_RULES(ChooseGold)
    PELMORA_ACTION_RULES(BuildKnight)
    PELMORA_ACTION_RULES(ActivateKnight)
    PELMORA_ACTION_RULES(PromoteKnight)
    PELMORA_ACTION_RULES(MoveKnight)
    PELMORA_ACTION_RULES(ChaseRobber)
    PELMORA_ACTION_RULES(BuildCityWall)
    PELMORA_ACTION_RULES(ImproveCity)
    PELMORA_ACTION_RULES(PlayProgressCard)
    PELMORA_ACTION_RULES(ChooseVertex)
    PELMORA_ACTION_RULES(ChooseCards)
    PELMORA_ACTION_RULES(ChooseProgressCard)
    PELMORA_ACTION_RULES(ChooseProgressDeck)
    PELMORA_ACTION_RULES(HarborExchange)
    PELMORA_ACTION_RULES(RepairRoad)
#undef PELMORA_ACTION_RULES

    // --- Set-up and building ---
    std::optional<RuleError> checkSettlementSpot(std::uint16_t vertex) const;
    bool roadConnects(std::uint8_t seat, std::uint16_t edge) const;
    bool canPlaceRoad(std::uint8_t seat) const;
    bool canPlaceFreePiece(std::uint8_t seat) const;
    void freeRoadPlaced(std::uint8_t seat, EventList& events);
    void placeRoad(std::uint8_t seat, std::uint16_t edge, bool free, EventList& events);
    void advanceSetup(EventList& events);
    void updateLongestRoad(EventList& events);
    // The longest trail of a seat as the rules measure it: remembered for the seats below kMaxPlayers
    // until roadsChanged forgets it, which every applier that changes a road, a ship, a building, a
    // knight or a damaged road calls for the seats whose trails it may change.
    std::int32_t measuredRoad(std::uint8_t seat) const;
    void roadsChanged(std::uint8_t seat) {
        if (seat < kMaxPlayers) roadLengthKnown_ &= static_cast<std::uint8_t>(~(1u << seat));
    }
    void roadsChanged() { roadLengthKnown_ = 0; }
    // In place of roadsChanged(seat) when the only change was the seat's new road or ship on `edge`.
    void roadExtended(std::uint8_t seat, std::uint16_t edge);

    // --- Dice, production, discard and robber ---
    void refillDiceDeck();
    std::array<std::int32_t, 2> rollDice();
    // Pays the hexes of a number; returns the gold picks owed per seat.
    std::vector<std::int32_t> produce(std::int32_t number, bool single, EventList& events);
    void requireDiscards(EventList& events);
    void assignGoldPicks(const std::vector<std::int32_t>& picks, EventList& events);
    void resolveKeldarRoll(std::uint8_t seat, std::int32_t first, std::int32_t second, EventList& events);
    void resolvePendingPhase(EventList& events);

    // --- Development cards ---
    void playDevCard(std::uint8_t seat, DevCard card, EventList& events);
    void updateLargestArmy(EventList& events);

    // --- End of turn and special build ---
    bool nextSpecialBuilder(std::uint8_t after, EventList& events);
    bool canSpecialBuild(std::uint8_t seat) const;

    // --- Trading ---
    void openOffer(std::uint8_t author, std::uint32_t targets, const ResourceCounts& give,
                   const ResourceCounts& get, std::uint32_t counters, EventList& events);
    // Takes the offer by value: it is removed from the open offers.
    void executeTrade(TradeOffer offer, std::uint8_t partner, EventList& events);
    bool canPay(std::uint8_t seat, const ResourceCounts& counts) const;

    // --- Sea rules ---
    bool pirateBorders(std::uint16_t edge) const;
    bool shipConnects(std::uint8_t seat, std::uint16_t edge, std::uint16_t ignoredEdge) const;
    bool canPlaceShip(std::uint8_t seat) const;
    void settleIsland(std::uint8_t seat, std::uint16_t vertex, bool setup, EventList& events);
    void requireGoldChoice(const std::vector<std::int32_t>& picks, Phase returnTo, EventList& events);

    // --- Knights ---
    std::vector<std::uint8_t> knightReach(std::uint8_t seat, std::uint16_t start) const;
    std::vector<std::uint16_t> knightRetreats(std::uint8_t seat, std::uint16_t vertex) const;
    void promoteKnight(std::uint8_t seat, std::uint16_t vertex, EventList& events);
    void displaceKnight(std::uint16_t vertex, EventList& events);

    // --- City walls, improvements, metropolises and barbarians ---
    std::optional<RuleError> canBuildWall(std::uint8_t seat, std::uint16_t vertex) const;
    void buildWall(std::uint8_t seat, std::uint16_t vertex, EventList& events);
    void loseCity(std::uint8_t seat, std::uint16_t vertex, EventList& events);
    void drawProgressCard(std::uint8_t seat, Track track, EventList& events);
    void drawGateCards(std::uint8_t eventDieValue, std::int32_t firstDie, EventList& events);
    void advanceBarbarians(EventList& events);

    // --- Progress cards ---
    void requireProgressDiscards();
    ResourceCounts harvestCards(std::uint8_t seat, Terrain terrain) const;
    void receiveFromBank(std::uint8_t seat, ProgressCard card, const ResourceCounts& counts, EventList& events);
    void takeFromEach(std::uint8_t seat, Resource resource, std::int32_t most, EventList& events);

    // --- Event-card variant ---
    void rebuildEventDeck();
    void buildEventDeck();
    // Returns the number of the roll (2..12) and the single flag (set for an epidemic).
    std::pair<std::int32_t, bool> drawEventCard(std::uint8_t seat, std::vector<std::int32_t>& extraPicks,
                                                EventList& events);
    std::optional<RuleError> checkRepairRoad(std::uint8_t seat, const action::RepairRoad& repair) const;
    void applyRepairRoad(std::uint8_t seat, const action::RepairRoad& repair, EventList& events);

    // --- Harbour master and friendly robber ---
    void updateHarborMaster(EventList& events);
    bool friendlyRobberProtects(std::uint8_t mover, std::uint16_t hex) const;
    bool friendlyRobberForbids(std::uint8_t mover, std::uint16_t hex) const;

    // Remembered by measuredRoad; not part of the state's value (copies take it, comparisons and the
    // formats ignore it, a state read from outside starts without it).
    mutable std::array<std::int32_t, kMaxPlayers> roadLength_{};
    mutable std::uint8_t roadLengthKnown_ = 0;  // bit per seat
};

// The decks a new game starts from, before shuffling: the development cards in DevCard order (the larger
// totals with five or more players) and the three progress decks in card-value order, indexed by Track.
DevDeck newDevelopmentDeck(std::int32_t players);
std::array<ProgressDeck, kTracks> newProgressDecks();

}  // namespace pelmora::engine
