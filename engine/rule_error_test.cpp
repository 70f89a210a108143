// Rule-error identifiers: every code and the values outside the table.
#include "engine/rule_error.hpp"

#include <gtest/gtest.h>

namespace pelmora::engine {
namespace {

TEST(RuleError, IdentifierOfEveryCode) {
    const char* names[] = {
        "GameOver", "InvalidPlayer", "NotYourTurn", "WrongPhase", "InvalidVertex", "InvalidEdge", "InvalidHex",
        "Occupied", "TooCloseToSettlement", "NotConnected", "NotAdjacentToSetupSettlement", "NotYourSettlement",
        "NoPiecesLeft", "NotEnoughResources", "BankEmpty", "DeckEmpty", "NoSuchDevCard", "DevCardBoughtThisTurn",
        "DevCardAlreadyPlayed", "RobberMustMove", "InvalidVictim", "VictimRequired", "NotRequiredToDiscard",
        "WrongDiscardCount", "InvalidTrade", "InvalidTradeRatio", "NoSuchOffer", "NotOfferTarget",
        "NotOfferAuthor", "AlreadyResponded", "PartnerHasNotAccepted", "ActionNotAvailable",
        "NotStartingIsland", "NotNextToSea", "PirateBlocks", "ShipCannotMove", "ShipAlreadyMoved",
        "NoGoldToChoose", "WrongGoldCount", "NoCity", "MaxImprovement", "NeedsFortress", "NotYourKnight",
        "KnightInactive", "KnightAlreadyActive", "KnightJustActivated", "KnightAlreadyPromoted", "NotReachable",
        "CannotDisplace", "RobberInactive", "NotNextToRobber", "WallAlreadyBuilt", "TooManyProgressCards",
        "NoSuchProgressCard", "InvalidTarget", "InvalidNumber", "RoadBroken", "FriendlyRobber",
    };
    static_assert(std::size(names) == kRuleErrorCount);
    for (int code = 0; code < kRuleErrorCount; ++code)
        EXPECT_EQ(ruleErrorName(static_cast<RuleError>(code)), names[code]) << code;
    EXPECT_EQ(ruleErrorName(RuleError::FriendlyRobber), "FriendlyRobber");
    EXPECT_EQ(static_cast<int>(RuleError::InvalidNumber), 55);
    EXPECT_EQ(ruleErrorName(static_cast<RuleError>(58)), "Unknown");
    EXPECT_EQ(ruleErrorName(static_cast<RuleError>(255)), "Unknown");
}

}  // namespace
}  // namespace pelmora::engine
