// Identifier strings of the rule errors, indexed by code.
#include "engine/rule_error.hpp"

#include <array>

namespace pelmora::engine {

namespace {
constexpr std::array<std::string_view, kRuleErrorCount> kNames{
    "GameOver",
    "InvalidPlayer",
    "NotYourTurn",
    "WrongPhase",
    "InvalidVertex",
    "InvalidEdge",
    "InvalidHex",
    "Occupied",
    "TooCloseToSettlement",
    "NotConnected",
    "NotAdjacentToSetupSettlement",
    "NotYourSettlement",
    "NoPiecesLeft",
    "NotEnoughResources",
    "BankEmpty",
    "DeckEmpty",
    "NoSuchDevCard",
    "DevCardBoughtThisTurn",
    "DevCardAlreadyPlayed",
    "RobberMustMove",
    "InvalidVictim",
    "VictimRequired",
    "NotRequiredToDiscard",
    "WrongDiscardCount",
    "InvalidTrade",
    "InvalidTradeRatio",
    "NoSuchOffer",
    "NotOfferTarget",
    "NotOfferAuthor",
    "AlreadyResponded",
    "PartnerHasNotAccepted",
    "ActionNotAvailable",
    "NotStartingIsland",
    "NotNextToSea",
    "PirateBlocks",
    "ShipCannotMove",
    "ShipAlreadyMoved",
    "NoGoldToChoose",
    "WrongGoldCount",
    "NoCity",
    "MaxImprovement",
    "NeedsFortress",
    "NotYourKnight",
    "KnightInactive",
    "KnightAlreadyActive",
    "KnightJustActivated",
    "KnightAlreadyPromoted",
    "NotReachable",
    "CannotDisplace",
    "RobberInactive",
    "NotNextToRobber",
    "WallAlreadyBuilt",
    "TooManyProgressCards",
    "NoSuchProgressCard",
    "InvalidTarget",
    "InvalidNumber",
    "RoadBroken",
    "FriendlyRobber",
};
}  // namespace

std::string_view ruleErrorName(RuleError code) {
    auto index = static_cast<std::size_t>(code);
    return index < kNames.size() ? kNames[index] : std::string_view("Unknown");
}

}  // namespace pelmora::engine
