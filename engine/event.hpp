// Event: the 58 alternatives of what an applied action caused. The alternative order is the wire index
// of the event codec and must never change. Five events carry a secret behind a known flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "engine/types.hpp"

namespace pelmora::engine {

namespace event {

// Defines plain value structs for the things an action can cause and joins them in the variant
// Event, so that a list of events tells in order what happened. Seats are bytes, board positions
// are 16-bit numbers, and lists with one entry per seat use the seat as index. The defaulted
// comparisons cover every field, so two events are equal only if they hold the same alternative
// with the same contents. An event is made once with its full contents, and redactEvent() derives
// from it the copy for one viewer.
struct TurnStarted {
    std::uint8_t seat = 0;
    std::int32_t turn = 0;
    friend bool operator==(const TurnStarted&, const TurnStarted&) = default;
};

// The dice stay separate because the sum alone would lose information: (1, 6) and (3, 4) both make
// seven.
struct DiceRolled {
    std::uint8_t seat = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    friend bool operator==(const DiceRolled&, const DiceRolled&) = default;
};

// There is no seat field, since one roll can pay several seats; the position in gains says who
// receives the cards.
struct Production {
    std::vector<ResourceCounts> gains{};  // one per seat
    // Holds flags in a type made for counts, so its entries must not be added to or subtracted
    // from card totals.
    ResourceCounts blocked{};  // 1 for each resource the bank could not pay
    friend bool operator==(const Production&, const Production&) = default;
};

struct StartingResources {
    std::uint8_t seat = 0;
    ResourceCounts cards{};
    friend bool operator==(const StartingResources&, const StartingResources&) = default;
};

struct SettlementBuilt {
    std::uint8_t seat = 0;
    // Vertices, edges and hexes all use uint16_t, so the compiler does not notice when one is
    // passed for another. Vertex 0 is a real position and not a mark for an unset field.
    std::uint16_t vertex = 0;
    friend bool operator==(const SettlementBuilt&, const SettlementBuilt&) = default;
};

struct CityBuilt {
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    friend bool operator==(const CityBuilt&, const CityBuilt&) = default;
};

struct RoadBuilt {
    std::uint8_t seat = 0;
    std::uint16_t edge = 0;
    // A flag held in a byte, like the known flags. It takes part in the comparison, so a free road
    // and a paid one on the same edge are different events.
    std::uint8_t free = 0;
    friend bool operator==(const RoadBuilt&, const RoadBuilt&) = default;
};

struct DevelopmentCardBought {
    std::uint8_t seat = 0;
    // Test known before reading this. DevCard{} has the value 0, which is also a real card, so the
    // card value alone cannot show that it is hidden.
    DevCard card{};  // secret
    // Starts at 1, so an event is complete when it is made and becomes hidden only in a redacted
    // copy. Because the flag is compared too, such a copy does not equal its original.
    std::uint8_t known = 1;
    friend bool operator==(const DevelopmentCardBought&, const DevelopmentCardBought&) = default;
};

struct DevelopmentCardPlayed {
    std::uint8_t seat = 0;
    DevCard card{};
    friend bool operator==(const DevelopmentCardPlayed&, const DevelopmentCardPlayed&) = default;
};

// One event carries the debts of the whole table, while each answer is a Discarded event of its
// own that names its seat.
struct DiscardRequired {
    std::vector<std::int32_t> owed{};  // cards owed per seat
    friend bool operator==(const DiscardRequired&, const DiscardRequired&) = default;
};

struct Discarded {
    std::uint8_t seat = 0;
    // Has no known flag, so the discarded cards are open to all seats.
    ResourceCounts cards{};
    friend bool operator==(const Discarded&, const Discarded&) = default;
};

struct RobberMoved {
    std::uint8_t seat = 0;
    std::uint16_t hex = 0;
    friend bool operator==(const RobberMoved&, const RobberMoved&) = default;
};

struct CardStolen {
    // Thief and victim are not marked secret: a viewer who may not see the resource still learns
    // that a card passed between these two seats.
    std::uint8_t thief = 0;
    std::uint8_t victim = 0;
    Resource resource{};  // secret
    std::uint8_t known = 1;
    friend bool operator==(const CardStolen&, const CardStolen&) = default;
};

struct YearOfPlentyTaken {
    std::uint8_t seat = 0;
    ResourceCounts cards{};
    friend bool operator==(const YearOfPlentyTaken&, const YearOfPlentyTaken&) = default;
};

struct MonopolyTaken {
    std::uint8_t seat = 0;
    Resource resource{};
    // Because the player's own entry is 0, the sum of the list is the player's gain. For seat 0,
    // {0, 2, 1} means three cards gained, two of them from seat 1.
    std::vector<std::int32_t> taken{};  // from each seat; the player's own entry 0
    friend bool operator==(const MonopolyTaken&, const MonopolyTaken&) = default;
};

struct BankTraded {
    std::uint8_t seat = 0;
    ResourceCounts give{};
    ResourceCounts get{};
    friend bool operator==(const BankTraded&, const BankTraded&) = default;
};

struct TradeProposed {
    // Carries the whole offer. The events for accepting, rejecting and withdrawing hold only its
    // id, so a reader must keep the offer to know the terms they refer to.
    TradeOffer offer{};
    friend bool operator==(const TradeProposed&, const TradeProposed&) = default;
};

// Accepting and exchanging are separate events. This one names no cards, so card counts must be
// changed on TradeExecuted and not here.
struct TradeAccepted {
    std::uint32_t offerId = 0;
    std::uint8_t seat = 0;
    friend bool operator==(const TradeAccepted&, const TradeAccepted&) = default;
};

struct TradeRejected {
    std::uint32_t offerId = 0;
    std::uint8_t seat = 0;
    friend bool operator==(const TradeRejected&, const TradeRejected&) = default;
};

// Names no seat; whose offer it was can be found only through the offer with this id.
struct TradeWithdrawn {
    std::uint32_t offerId = 0;
    friend bool operator==(const TradeWithdrawn&, const TradeWithdrawn&) = default;
};

// Repeats both seats and both sets of cards, so the exchange can be applied without looking up the
// offer.
struct TradeExecuted {
    std::uint32_t offerId = 0;
    std::uint8_t author = 0;
    std::uint8_t partner = 0;
    // Both sets are seen from the author's side, so the partner's change is the reverse: the
    // partner gains give and loses get.
    ResourceCounts give{};  // what the author gave
    ResourceCounts get{};  // what the author received
    friend bool operator==(const TradeExecuted&, const TradeExecuted&) = default;
};

struct LongestRoadChanged {
    // The default 0 is a real seat, so an event that leaves the award without a holder must set
    // kNoSeat explicitly.
    std::uint8_t seat = 0;  // kNoSeat none
    std::int32_t length = 0;
    friend bool operator==(const LongestRoadChanged&, const LongestRoadChanged&) = default;
};

struct LargestArmyChanged {
    std::uint8_t seat = 0;  // kNoSeat none
    std::int32_t size = 0;
    friend bool operator==(const LargestArmyChanged&, const LargestArmyChanged&) = default;
};

struct GameWon {
    std::uint8_t seat = 0;
    std::int32_t points = 0;
    friend bool operator==(const GameWon&, const GameWon&) = default;
};

struct SpecialBuildStarted {
    std::uint8_t seat = 0;
    friend bool operator==(const SpecialBuildStarted&, const SpecialBuildStarted&) = default;
};

struct ShipBuilt {
    std::uint8_t seat = 0;
    std::uint16_t edge = 0;
    std::uint8_t free = 0;
    friend bool operator==(const ShipBuilt&, const ShipBuilt&) = default;
};

struct ShipMoved {
    std::uint8_t seat = 0;
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    friend bool operator==(const ShipMoved&, const ShipMoved&) = default;
};

struct PirateMoved {
    std::uint8_t seat = 0;
    std::uint16_t hex = 0;
    friend bool operator==(const PirateMoved&, const PirateMoved&) = default;
};

struct GoldChoiceRequired {
    // Indexed by seat, like the debts in DiscardRequired. Each seat's answer comes as its own
    // GoldChosen event.
    std::vector<std::int32_t> owed{};  // gold picks owed per seat
    friend bool operator==(const GoldChoiceRequired&, const GoldChoiceRequired&) = default;
};

struct GoldChosen {
    std::uint8_t seat = 0;
    ResourceCounts picks{};
    friend bool operator==(const GoldChosen&, const GoldChosen&) = default;
};

struct IslandSettled {
    std::uint8_t seat = 0;
    std::int32_t points = 0;
    friend bool operator==(const IslandSettled&, const IslandSettled&) = default;
};

struct EventDieRolled {
    std::uint8_t seat = 0;
    // A Track is found by subtracting 2, so faces 2, 3 and 4 give the track values 0, 1 and 2.
    // Face 1 must be handled first, as the subtraction would give -1. The default 0 is not a face
    // at all.
    std::uint8_t face = 0;  // 1 the barbarian ship, 2..4 the gate of Track face - 2
    friend bool operator==(const EventDieRolled&, const EventDieRolled&) = default;
};

struct BarbariansAdvanced {
    std::int32_t position = 0;
    friend bool operator==(const BarbariansAdvanced&, const BarbariansAdvanced&) = default;
};

// Holds the two totals that are compared. What follows for a single seat is told by separate
// events, CityLost and DefenderRewarded.
struct BarbarianAttackResolved {
    std::int32_t strength = 0;  // cities on the board
    std::int32_t defence = 0;  // active knight strength of all seats
    // Splits defence by seat, so the entries add up to it: {2, 0, 1} belongs to a defence of 3.
    std::vector<std::int32_t> defenceBySeat{};
    friend bool operator==(const BarbarianAttackResolved&, const BarbarianAttackResolved&) = default;
};

struct CityLost {
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    friend bool operator==(const CityLost&, const CityLost&) = default;
};

struct DefenderRewarded {
    std::uint8_t seat = 0;
    friend bool operator==(const DefenderRewarded&, const DefenderRewarded&) = default;
};

struct KnightBuilt {
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    friend bool operator==(const KnightBuilt&, const KnightBuilt&) = default;
};

struct KnightActivated {
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    friend bool operator==(const KnightActivated&, const KnightActivated&) = default;
};

struct KnightPromoted {
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    std::int32_t level = 0;
    friend bool operator==(const KnightPromoted&, const KnightPromoted&) = default;
};

struct KnightMoved {
    std::uint8_t seat = 0;
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    friend bool operator==(const KnightMoved&, const KnightMoved&) = default;
};

struct KnightRemoved {
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    // Must be set on purpose, since the default 0 would place the knight on vertex 0. Compare it
    // with 0xFFFF before using it as an index into a vertex table.
    std::uint16_t newVertex = 0;  // 0xFFFF: back to the owner's stock
    friend bool operator==(const KnightRemoved&, const KnightRemoved&) = default;
};

struct CityWallBuilt {
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    friend bool operator==(const CityWallBuilt&, const CityWallBuilt&) = default;
};

struct CityImproved {
    std::uint8_t seat = 0;
    Track track{};
    std::int32_t level = 0;
    friend bool operator==(const CityImproved&, const CityImproved&) = default;
};

struct MetropolisChanged {
    Track track{};
    std::uint8_t seat = 0;
    std::uint16_t vertex = 0;
    // Lets a reader take the metropolis from its old holder without keeping a record of its own.
    // When it passes from seat 2 to seat 0, seat is 0 and previous is 2; the default would wrongly
    // name seat 0 as the old holder.
    std::uint8_t previous = 0;  // kNoSeat none
    friend bool operator==(const MetropolisChanged&, const MetropolisChanged&) = default;
};

struct ProgressCardDrawn {
    std::uint8_t seat = 0;
    // Not part of the secret: a viewer who may not see the card still learns which of the progress
    // decks it came from.
    Track track{};
    ProgressCard card{};  // secret
    std::uint8_t known = 1;
    friend bool operator==(const ProgressCardDrawn&, const ProgressCardDrawn&) = default;
};

struct ProgressCardPlayed {
    std::uint8_t seat = 0;
    ProgressCard card{};
    friend bool operator==(const ProgressCardPlayed&, const ProgressCardPlayed&) = default;
};

// Unlike a drawn or stolen progress card, a discarded one has no known flag and is open to all
// seats.
struct ProgressCardDiscarded {
    std::uint8_t seat = 0;
    ProgressCard card{};
    friend bool operator==(const ProgressCardDiscarded&, const ProgressCardDiscarded&) = default;
};

struct ProgressCardStolen {
    std::uint8_t thief = 0;
    std::uint8_t victim = 0;
    ProgressCard card{};  // secret
    std::uint8_t known = 1;
    friend bool operator==(const ProgressCardStolen&, const ProgressCardStolen&) = default;
};

struct NumbersSwapped {
    std::uint8_t seat = 0;
    // The comparison respects order, so a swap of 3 and 7 does not equal a swap of 7 and 3,
    // although the effect on the board is the same.
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    friend bool operator==(const NumbersSwapped&, const NumbersSwapped&) = default;
};

struct MerchantPlaced {
    std::uint8_t seat = 0;
    std::uint16_t hex = 0;
    friend bool operator==(const MerchantPlaced&, const MerchantPlaced&) = default;
};

struct CardsGiven {
    std::uint8_t giver = 0;
    std::uint8_t receiver = 0;
    // The secret here is a whole set of counts and not a single card. As with the other secrets,
    // read known first, because an empty set does not prove that nothing was given.
    ResourceCounts cards{};  // secret
    std::uint8_t known = 1;
    friend bool operator==(const CardsGiven&, const CardsGiven&) = default;
};

struct CardsReceived {
    std::uint8_t seat = 0;
    ProgressCard card{};
    ResourceCounts cards{};
    friend bool operator==(const CardsReceived&, const CardsReceived&) = default;
};

struct GiveCardsRequired {
    std::uint8_t receiver = 0;
    // The debts run towards one receiver, who is named once; the index is the seat that has to
    // give.
    std::vector<std::int32_t> owed{};  // cards owed to the receiver per seat
    friend bool operator==(const GiveCardsRequired&, const GiveCardsRequired&) = default;
};

struct RoadRemoved {
    std::uint8_t seat = 0;
    std::uint16_t edge = 0;
    friend bool operator==(const RoadRemoved&, const RoadRemoved&) = default;
};

struct EventCardDrawn {
    std::uint8_t seat = 0;
    // Stored as a table position because the kind of card alone would lose its number. Position
    // 21, for example, stands for number 8 with the Epidemic card. Position 36 has the number 0,
    // so it must not be counted as a dice result.
    std::uint8_t card = 0;  // 0..35 position in the event-card table, 36 the new-year card
    friend bool operator==(const EventCardDrawn&, const EventCardDrawn&) = default;
};

// Damage and repair are events of their own, apart from RoadRemoved, so a damaged road must not be
// treated as taken off its edge.
struct RoadDamaged {
    std::uint8_t seat = 0;
    std::uint16_t edge = 0;
    friend bool operator==(const RoadDamaged&, const RoadDamaged&) = default;
};

struct RoadRepaired {
    std::uint8_t seat = 0;
    std::uint16_t edge = 0;
    friend bool operator==(const RoadRepaired&, const RoadRepaired&) = default;
};

struct HarborMasterChanged {
    std::uint8_t seat = 0;  // kNoSeat none
    std::int32_t points = 0;
    friend bool operator==(const HarborMasterChanged&, const HarborMasterChanged&) = default;
};

}  // namespace event

using Event = std::variant<
    event::TurnStarted,
    event::DiceRolled,
    event::Production,
    event::StartingResources,
    event::SettlementBuilt,
    event::CityBuilt,
    event::RoadBuilt,
    event::DevelopmentCardBought,
    event::DevelopmentCardPlayed,
    event::DiscardRequired,
    event::Discarded,
    event::RobberMoved,
    event::CardStolen,
    event::YearOfPlentyTaken,
    event::MonopolyTaken,
    event::BankTraded,
    event::TradeProposed,
    event::TradeAccepted,
    event::TradeRejected,
    event::TradeWithdrawn,
    event::TradeExecuted,
    event::LongestRoadChanged,
    event::LargestArmyChanged,
    event::GameWon,
    event::SpecialBuildStarted,
    event::ShipBuilt,
    event::ShipMoved,
    event::PirateMoved,
    event::GoldChoiceRequired,
    event::GoldChosen,
    event::IslandSettled,
    event::EventDieRolled,
    event::BarbariansAdvanced,
    event::BarbarianAttackResolved,
    event::CityLost,
    event::DefenderRewarded,
    event::KnightBuilt,
    event::KnightActivated,
    event::KnightPromoted,
    event::KnightMoved,
    event::KnightRemoved,
    event::CityWallBuilt,
    event::CityImproved,
    event::MetropolisChanged,
    event::ProgressCardDrawn,
    event::ProgressCardPlayed,
    event::ProgressCardDiscarded,
    event::ProgressCardStolen,
    event::NumbersSwapped,
    event::MerchantPlaced,
    event::CardsGiven,
    event::CardsReceived,
    event::GiveCardsRequired,
    event::RoadRemoved,
    event::EventCardDrawn,
    event::RoadDamaged,
    event::RoadRepaired,
    event::HarborMasterChanged>;

// Taken from the variant itself, so code that uses this count follows the list.
inline constexpr std::size_t kEventAlternatives = std::variant_size_v<Event>;
// Stops the build when an alternative is added or dropped without changing the number here. It
// does not notice a changed order: swapping two entries still gives 58 but alters both wire
// indices, so a new event belongs at the end.
static_assert(kEventAlternatives == 58);

using EventList = std::vector<Event>;

// A copy of the event as `viewer` may see it: the known flag of a secret is cleared for other seats.
Event redactEvent(const Event& event, std::uint8_t viewer);

}  // namespace pelmora::engine
