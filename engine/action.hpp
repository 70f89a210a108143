// Action: the acting seat and one of the 36 alternatives of what a player can do. The alternative order
// is the wire index of every format that carries actions and must never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "engine/types.hpp"

namespace pelmora::engine {

// Fields that are not set are 0 (bots build some alternatives with only the named fields filled).
namespace action {

// No fields, so the whole action on the wire is two bytes: the seat and index 0. As the first
// alternative it is also what a default-constructed ActionPayload holds.
struct RollDice {
    // Two empty structs compare equal. The operator still has to exist, because comparing the
    // variant needs one from each alternative.
    friend bool operator==(const RollDice&, const RollDice&) = default;
};

// Several alternatives below carry just a vertex too, yet each is a type of its own. The variant
// is searched by type, so folding two of them into one struct or alias would make is() and as()
// ill-formed for that type.
struct BuildSettlement {
    std::uint16_t vertex = 0;
    friend bool operator==(const BuildSettlement&, const BuildSettlement&) = default;
};

struct BuildRoad {
    std::uint16_t edge = 0;
    friend bool operator==(const BuildRoad&, const BuildRoad&) = default;
};

struct BuildCity {
    std::uint16_t vertex = 0;
    friend bool operator==(const BuildCity&, const BuildCity&) = default;
};

struct BuyDevelopmentCard {
    friend bool operator==(const BuyDevelopmentCard&, const BuyDevelopmentCard&) = default;
};

struct PlayKnight {
    friend bool operator==(const PlayKnight&, const PlayKnight&) = default;
};

struct PlayRoadBuilding {
    friend bool operator==(const PlayRoadBuilding&, const PlayRoadBuilding&) = default;
};

// Equality depends on the order: first 1 with second 2 differs from first 2 with second 1. The
// same resource may stand in both fields.
struct PlayYearOfPlenty {
    Resource first{};
    Resource second{};
    friend bool operator==(const PlayYearOfPlenty&, const PlayYearOfPlenty&) = default;
};

struct PlayMonopoly {
    Resource resource{};
    friend bool operator==(const PlayMonopoly&, const PlayMonopoly&) = default;
};

struct Discard {
    ResourceCounts cards{};
    friend bool operator==(const Discard&, const Discard&) = default;
};

struct MoveRobber {
    std::uint16_t hex = 0;
    // The default 0 is seat 0, so code that means nobody has to store kNoSeat explicitly.
    std::uint8_t victim = 0;  // kNoSeat none
    friend bool operator==(const MoveRobber&, const MoveRobber&) = default;
};

struct BankTrade {
    ResourceCounts give{};
    ResourceCounts get{};
    friend bool operator==(const BankTrade&, const BankTrade&) = default;
};

struct ProposeTrade {
    ResourceCounts give{};
    ResourceCounts get{};
    // Seats 1 and 3 together give 2 + 8 = 10. The 32 bits can hold seats 0 to 31, and the default
    // 0 selects no seat.
    std::uint32_t targets = 0;  // bit n for seat n
    friend bool operator==(const ProposeTrade&, const ProposeTrade&) = default;
};

struct CounterOffer {
    std::uint32_t offerId = 0;
    ResourceCounts give{};
    ResourceCounts get{};
    friend bool operator==(const CounterOffer&, const CounterOffer&) = default;
};

// Has the same layout as DeclineOffer and WithdrawOffer, and the codec handles the three in one
// walk overload. A field added to just one of them needs an overload of its own there.
struct AcceptOffer {
    std::uint32_t offerId = 0;
    friend bool operator==(const AcceptOffer&, const AcceptOffer&) = default;
};

struct DeclineOffer {
    std::uint32_t offerId = 0;
    friend bool operator==(const DeclineOffer&, const DeclineOffer&) = default;
};

struct ConfirmTrade {
    std::uint32_t offerId = 0;
    std::uint8_t partner = 0;
    friend bool operator==(const ConfirmTrade&, const ConfirmTrade&) = default;
};

struct WithdrawOffer {
    std::uint32_t offerId = 0;
    friend bool operator==(const WithdrawOffer&, const WithdrawOffer&) = default;
};

struct EndTurn {
    friend bool operator==(const EndTurn&, const EndTurn&) = default;
};

struct BuildShip {
    std::uint16_t edge = 0;
    friend bool operator==(const BuildShip&, const BuildShip&) = default;
};

// Both ends are edges of the same width, so swapping them still compiles and encodes; only the
// field order tells the source from the destination.
struct MoveShip {
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    friend bool operator==(const MoveShip&, const MoveShip&) = default;
};

struct ChooseGold {
    ResourceCounts picks{};
    friend bool operator==(const ChooseGold&, const ChooseGold&) = default;
};

struct BuildKnight {
    std::uint16_t vertex = 0;
    friend bool operator==(const BuildKnight&, const BuildKnight&) = default;
};

struct ActivateKnight {
    std::uint16_t vertex = 0;
    friend bool operator==(const ActivateKnight&, const ActivateKnight&) = default;
};

struct PromoteKnight {
    std::uint16_t vertex = 0;
    friend bool operator==(const PromoteKnight&, const PromoteKnight&) = default;
};

struct MoveKnight {
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    friend bool operator==(const MoveKnight&, const MoveKnight&) = default;
};

struct ChaseRobber {
    std::uint16_t vertex = 0;
    friend bool operator==(const ChaseRobber&, const ChaseRobber&) = default;
};

struct BuildCityWall {
    std::uint16_t vertex = 0;
    friend bool operator==(const BuildCityWall&, const BuildCityWall&) = default;
};

struct ImproveCity {
    Track track{};
    // Vertex 0 is a real value here and also the default, so leaving the field unset is not the
    // same as none.
    std::uint16_t metropolisVertex = 0;  // 0xFFFF none
    friend bool operator==(const ImproveCity&, const ImproveCity&) = default;
};

// One flat struct serves every progress card, so a card's arguments sit beside fields it may not
// use. Equality compares all of them: two plays of the same card differ if a leftover field
// differs, which is why unused fields should stay 0.
struct PlayProgressCard {
    ProgressCard card{};
    std::uint8_t target = 0;
    Resource resource{};
    std::uint16_t hex = 0;
    std::uint16_t secondHex = 0;
    std::uint16_t vertex = 0;
    std::uint16_t secondVertex = 0;
    std::uint16_t edge = 0;
    std::uint8_t firstDie = 0;
    std::uint8_t secondDie = 0;
    friend bool operator==(const PlayProgressCard&, const PlayProgressCard&) = default;
};

struct ChooseVertex {
    std::uint16_t vertex = 0;
    friend bool operator==(const ChooseVertex&, const ChooseVertex&) = default;
};

struct ChooseCards {
    ResourceCounts cards{};
    friend bool operator==(const ChooseCards&, const ChooseCards&) = default;
};

struct ChooseProgressCard {
    ProgressCard card{};
    friend bool operator==(const ChooseProgressCard&, const ChooseProgressCard&) = default;
};

struct ChooseProgressDeck {
    Track track{};
    friend bool operator==(const ChooseProgressDeck&, const ChooseProgressDeck&) = default;
};

struct HarborExchange {
    // A finishing action still carries a resource byte on the wire, and the default 0 is accepted
    // there.
    std::uint8_t target = 0;  // kNoSeat: finished
    Resource resource{};  // given
    friend bool operator==(const HarborExchange&, const HarborExchange&) = default;
};

struct RepairRoad {
    std::uint16_t edge = 0;
    friend bool operator==(const RepairRoad&, const RepairRoad&) = default;
};

}  // namespace action

using ActionPayload = std::variant<
    action::RollDice,
    action::BuildSettlement,
    action::BuildRoad,
    action::BuildCity,
    action::BuyDevelopmentCard,
    action::PlayKnight,
    action::PlayRoadBuilding,
    action::PlayYearOfPlenty,
    action::PlayMonopoly,
    action::Discard,
    action::MoveRobber,
    action::BankTrade,
    action::ProposeTrade,
    action::CounterOffer,
    action::AcceptOffer,
    action::DeclineOffer,
    action::ConfirmTrade,
    action::WithdrawOffer,
    action::EndTurn,
    action::BuildShip,
    action::MoveShip,
    action::ChooseGold,
    action::BuildKnight,
    action::ActivateKnight,
    action::PromoteKnight,
    action::MoveKnight,
    action::ChaseRobber,
    action::BuildCityWall,
    action::ImproveCity,
    action::PlayProgressCard,
    action::ChooseVertex,
    action::ChooseCards,
    action::ChooseProgressCard,
    action::ChooseProgressDeck,
    action::HarborExchange,
    action::RepairRoad>;

// Also sizes the codec's table of readers, so the variant and the table grow together.
inline constexpr std::size_t kActionAlternatives = std::variant_size_v<ActionPayload>;
// Stops the build when an alternative is added or removed. It can't notice two alternatives
// changing places, which would keep the count at 36 but alter the wire index of both.
static_assert(kActionAlternatives == 36);

// Pairs the seat with exactly one alternative. The payload's position in the variant serves as the
// type tag, so there is no separate tag to keep in step.
struct Action {
    std::uint8_t player = 0;  // the acting seat
    ActionPayload payload;

    // Gives seat 0 rolling the dice, a legitimate-looking action. A default Action therefore can't
    // serve as a marker for no action.
    Action() = default;
    // The variant picks its alternative from the argument's type, so Action(2,
    // action::BuildRoad{7}) has index 2 and edge 7. The argument is taken by value and moved in.
    template <class Alternative>
    Action(std::uint8_t seat, Alternative alternative) : player(seat), payload(std::move(alternative)) {}

    // The wire index of the alternative (0 RollDice ... 35 RepairRoad).
    std::size_t index() const { return payload.index(); }
    // Compiles only for types that occur exactly once in ActionPayload.
    template <class Alternative>
    bool is() const { return std::holds_alternative<Alternative>(payload); }
    // Returns null when another alternative is held, so test the result before using it. The
    // pointer refers into this Action and is no longer valid once the payload is replaced or the
    // Action ends.
    template <class Alternative>
    const Alternative* as() const { return std::get_if<Alternative>(&payload); }
    // Lets a caller change fields in place; the alternative and its wire index stay the same.
    template <class Alternative>
    Alternative* as() { return std::get_if<Alternative>(&payload); }

    // Compares the seat, then the payload. Payloads with different indexes are unequal even when
    // their fields match, such as BuildSettlement and BuildCity on the same vertex.
    friend bool operator==(const Action&, const Action&) = default;
};

}  // namespace pelmora::engine
