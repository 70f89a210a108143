// Why an action is refused: the 58 rule-error codes and their identifier strings.
// Which rule returns which code belongs to the rule files.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora::engine {

enum class RuleError : std::uint8_t {
    GameOver = 0,
    InvalidPlayer = 1,
    NotYourTurn = 2,
    WrongPhase = 3,
    InvalidVertex = 4,
    InvalidEdge = 5,
    InvalidHex = 6,
    Occupied = 7,
    TooCloseToSettlement = 8,
    NotConnected = 9,
    NotAdjacentToSetupSettlement = 10,
    NotYourSettlement = 11,
    NoPiecesLeft = 12,
    NotEnoughResources = 13,
    BankEmpty = 14,
    DeckEmpty = 15,
    NoSuchDevCard = 16,
    DevCardBoughtThisTurn = 17,
    DevCardAlreadyPlayed = 18,
    RobberMustMove = 19,
    InvalidVictim = 20,
    VictimRequired = 21,
    NotRequiredToDiscard = 22,
    WrongDiscardCount = 23,
    InvalidTrade = 24,
    InvalidTradeRatio = 25,
    NoSuchOffer = 26,
    NotOfferTarget = 27,
    NotOfferAuthor = 28,
    AlreadyResponded = 29,
    PartnerHasNotAccepted = 30,
    ActionNotAvailable = 31,
    NotStartingIsland = 32,
    NotNextToSea = 33,
    PirateBlocks = 34,
    ShipCannotMove = 35,
    ShipAlreadyMoved = 36,
    NoGoldToChoose = 37,
    WrongGoldCount = 38,
    NoCity = 39,
    MaxImprovement = 40,
    NeedsFortress = 41,
    NotYourKnight = 42,
    KnightInactive = 43,
    KnightAlreadyActive = 44,
    KnightJustActivated = 45,
    KnightAlreadyPromoted = 46,
    NotReachable = 47,
    CannotDisplace = 48,
    RobberInactive = 49,
    NotNextToRobber = 50,
    WallAlreadyBuilt = 51,
    TooManyProgressCards = 52,
    NoSuchProgressCard = 53,
    InvalidTarget = 54,
    InvalidNumber = 55,
    RoadBroken = 56,
    FriendlyRobber = 57,
};
inline constexpr int kRuleErrorCount = 58;

// The identifier of a code ("GameOver" ... "FriendlyRobber"); "Unknown" for codes 58 and above.
std::string_view ruleErrorName(RuleError code);

}  // namespace pelmora::engine
