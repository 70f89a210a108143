// One builder per event alternative. An event that a host stripped of its secret (known flag 0) gives
// the neutral line; every code read from the event is checked before it names anything.
#include "client/game/event_log_text.hpp"

#include <type_traits>

#include "client/game/game_text_keys.hpp"
#include "client/game/text_format.hpp"

namespace pelmora::client {

namespace {

// Turns an engine event into its log text through the text table. eventLogText visits the event
// with a Builder, whose overload for that alternative picks a key and fills in seat names,
// resource lists and numbers. Seat names and resource lists come from two functions that callers
// can also use directly. An empty result means the event has nothing to log, and a production
// event can give several lines separated by newlines.
constexpr std::string_view kUnknownSeat = "?";

namespace ev = engine::event;
using engine::ResourceCounts;

// Tests for nonzero, just as resourceListText does when it skips a slot. A set that passes here
// therefore never ends up as the "nothing" text.
bool anyCount(const ResourceCounts& counts) {
    for (auto count : counts.counts)
        if (count != 0) return true;
    return false;
}

// No table is indexed here: the raw byte goes to resourceKey, the same path that resourceListText
// takes with a slot number.
std::string_view nameOfResource(const TextTable& texts, engine::Resource resource) {
    return translateKey(texts, resourceKey(static_cast<std::uint8_t>(resource)));
}
std::string_view nameOfTrack(const TextTable& texts, engine::Track track) {
    return translateKey(texts, trackKey(static_cast<std::uint8_t>(track)));
}
std::string_view nameOfProgressCard(const TextTable& texts, engine::ProgressCard card) {
    return translateKey(texts, progressCardKey(static_cast<std::uint8_t>(card)));
}

// The visitor for std::visit. It needs an overload for every alternative of the event, including
// those that log nothing, or the visit does not compile. The overloads are const and build their
// own strings, so nothing passes from one event to the next.
class Builder {
public:
    Builder(const TextTable& texts, std::span<const std::string> names) : t(texts), names_(names) {}

    std::string_view name(std::uint8_t seat) const { return seatNameOf(names_, seat); }
    std::string list(const ResourceCounts& counts) const { return resourceListText(t, counts); }

    std::string operator()(const ev::TurnStarted& e) const {
        return textWith(t, "log.turn", {decimal(e.turn), name(e.seat)});
    }
    std::string operator()(const ev::DiceRolled& e) const {
        // The first die is widened to 64 bits before the addition, so the sum cannot overflow
        // whatever values the event holds.
        return textWith(t, "log.dice", {name(e.seat), decimal(std::int64_t{e.first} + e.second)});
    }
    // Gives one line for each seat that gained something, in seat order, and then one for the
    // blocked resources. If seats 0 and 2 gain and nothing is blocked, the result is two lines; if
    // nothing was gained or blocked, it is empty.
    std::string operator()(const ev::Production& e) const {
        std::string text;
        // Puts the newline in front of later lines only, so the text neither starts nor ends with
        // one.
        auto addLine = [&text](const std::string& line) {
            if (!text.empty()) text += '\n';
            text += line;
        };
        for (std::size_t seat = 0; seat < e.gains.size(); ++seat) {
            if (!anyCount(e.gains[seat])) continue;
            // A seat index past 255 cannot be named; it reads as an unknown seat.
            const auto byte = seat < 255 ? static_cast<std::uint8_t>(seat) : engine::kNoSeat;
            addLine(textWith(t, "log.produced", {name(byte), list(e.gains[seat])}));
        }
        if (anyCount(e.blocked)) addLine(textWith(t, "log.blocked", {list(e.blocked)}));
        return text;
    }
    std::string operator()(const ev::StartingResources& e) const {
        // Without this check a seat that received no cards would get a line saying it produced
        // nothing. The wording is shared with production after a roll.
        if (!anyCount(e.cards)) return {};
        return textWith(t, "log.produced", {name(e.seat), list(e.cards)});
    }
    std::string operator()(const ev::SettlementBuilt& e) const { return textWith(t, "log.settlement", {name(e.seat)}); }
    std::string operator()(const ev::CityBuilt& e) const { return textWith(t, "log.city", {name(e.seat)}); }
    std::string operator()(const ev::RoadBuilt& e) const { return textWith(t, "log.road", {name(e.seat)}); }
    std::string operator()(const ev::DevelopmentCardBought& e) const {
        return textWith(t, "log.devcard_bought", {name(e.seat)});
    }
    std::string operator()(const ev::DevelopmentCardPlayed& e) const {
        return textWith(t, "log.devcard_played",
                        {name(e.seat), translateKey(t, devCardKey(static_cast<std::uint8_t>(e.card)))});
    }
    // The line speaks to the whole table and names no seat, so the event's contents are not used.
    std::string operator()(const ev::DiscardRequired&) const {
        return std::string(translateKey(t, "log.discard_required"));
    }
    std::string operator()(const ev::Discarded& e) const {
        return textWith(t, "log.discarded", {name(e.seat), list(e.cards)});
    }
    std::string operator()(const ev::RobberMoved& e) const { return textWith(t, "log.robber", {name(e.seat)}); }
    std::string operator()(const ev::CardStolen& e) const {
        // When known is 0 the resource field says nothing about the card that was taken, so it
        // must not reach the text. Thief and victim are named in both forms.
        if (e.known != 0)
            return textWith(t, "log.stolen_known", {name(e.thief), name(e.victim), nameOfResource(t, e.resource)});
        return textWith(t, "log.stolen", {name(e.thief), name(e.victim)});
    }
    std::string operator()(const ev::YearOfPlentyTaken& e) const {
        return textWith(t, "log.year_of_plenty", {name(e.seat), list(e.cards)});
    }
    std::string operator()(const ev::MonopolyTaken& e) const {
        std::int64_t total = 0;  // 64 bits: the amounts come from outside and may be large
        for (auto amount : e.taken) total += amount;
        // The total goes in twice, as text for the placeholder and as the count that
        // countedTextWith works from. Taken amounts of 2, 0 and 3 give 5 for both.
        return countedTextWith(t, "log.monopoly", {name(e.seat), decimal(total), nameOfResource(t, e.resource)}, total);
    }
    std::string operator()(const ev::BankTraded& e) const {
        return textWith(t, "log.bank", {name(e.seat), list(e.give), list(e.get)});
    }
    std::string operator()(const ev::TradeProposed& e) const {
        return textWith(t, "log.trade_proposed", {name(e.offer.author), list(e.offer.give), list(e.offer.get)});
    }
    std::string operator()(const ev::TradeAccepted& e) const {
        return textWith(t, "log.trade_accepted", {name(e.seat)});
    }
    std::string operator()(const ev::TradeRejected& e) const {
        return textWith(t, "log.trade_rejected", {name(e.seat)});
    }
    // An offer that is taken back leaves no line. GoldChoiceRequired and GiveCardsRequired return
    // an empty string in the same way.
    std::string operator()(const ev::TradeWithdrawn&) const { return {}; }
    std::string operator()(const ev::TradeExecuted& e) const {
        return textWith(t, "log.trade_executed", {name(e.author), name(e.partner), list(e.give), list(e.get)});
    }
    std::string operator()(const ev::LongestRoadChanged& e) const {
        // Checked before name() is used: nobody holding the road has its own sentence, where
        // name() would print an unknown seat. The harbor master below follows the same pattern.
        if (e.seat == engine::kNoSeat) return std::string(translateKey(t, "log.longest_road_none"));
        return textWith(t, "log.longest_road", {name(e.seat), decimal(e.length)});
    }
    std::string operator()(const ev::LargestArmyChanged& e) const {
        return textWith(t, "log.largest_army", {name(e.seat), decimal(e.size)});
    }
    std::string operator()(const ev::GameWon& e) const {
        return textWith(t, "log.won", {name(e.seat), decimal(e.points)});
    }
    std::string operator()(const ev::SpecialBuildStarted& e) const {
        return textWith(t, "log.special_build", {name(e.seat)});
    }
    std::string operator()(const ev::ShipBuilt& e) const { return textWith(t, "log.ship", {name(e.seat)}); }
    std::string operator()(const ev::ShipMoved& e) const { return textWith(t, "log.ship_moved", {name(e.seat)}); }
    std::string operator()(const ev::PirateMoved& e) const { return textWith(t, "log.pirate", {name(e.seat)}); }
    std::string operator()(const ev::GoldChoiceRequired&) const { return {}; }
    std::string operator()(const ev::GoldChosen& e) const {
        return textWith(t, "log.gold", {name(e.seat), list(e.picks)});
    }
    std::string operator()(const ev::IslandSettled& e) const {
        return countedTextWith(t, "log.island", {name(e.seat), decimal(e.points)}, e.points);
    }
    std::string operator()(const ev::EventDieRolled& e) const {
        // Face 1 is the ship and returns before a track is chosen. Of the remaining values 3 gives
        // Politics, 4 gives Science and all others give Trade, so a track is named whatever the
        // face holds.
        if (e.face == 1) return textWith(t, "log.event_ship", {name(e.seat)});
        const engine::Track track =
            e.face == 3 ? engine::Track::Politics : e.face == 4 ? engine::Track::Science : engine::Track::Trade;
        return textWith(t, "log.event_gate", {name(e.seat), nameOfTrack(t, track)});
    }
    std::string operator()(const ev::BarbariansAdvanced& e) const {
        // The second number is fixed text and does not come from the event: position 3 is reported
        // with 3 and 7.
        return textWith(t, "log.barbarians", {decimal(e.position), "7"});
    }
    std::string operator()(const ev::BarbarianAttackResolved& e) const {
        // A tie counts as repelled: strength 4 against defence 4 takes the second line, and
        // defence 3 takes the first.
        if (e.defence < e.strength)
            return textWith(t, "log.attack_won", {decimal(e.strength), decimal(e.defence)});
        return textWith(t, "log.attack_repelled", {decimal(e.strength), decimal(e.defence)});
    }
    std::string operator()(const ev::CityLost& e) const { return textWith(t, "log.city_lost", {name(e.seat)}); }
    std::string operator()(const ev::DefenderRewarded& e) const { return textWith(t, "log.defender", {name(e.seat)}); }
    std::string operator()(const ev::KnightBuilt& e) const { return textWith(t, "log.knight_built", {name(e.seat)}); }
    std::string operator()(const ev::KnightActivated& e) const {
        return textWith(t, "log.knight_activated", {name(e.seat)});
    }
    std::string operator()(const ev::KnightPromoted& e) const {
        return textWith(t, "log.knight_promoted", {name(e.seat), decimal(e.level)});
    }
    std::string operator()(const ev::KnightMoved& e) const { return textWith(t, "log.knight_moved", {name(e.seat)}); }
    std::string operator()(const ev::KnightRemoved& e) const {
        // With no new corner the knight has left the board. Otherwise it was put on another
        // corner, and the line says so without naming the corner.
        if (e.newVertex == engine::kNoIndex) return textWith(t, "log.knight_removed", {name(e.seat)});
        return textWith(t, "log.knight_replaced", {name(e.seat)});
    }
    std::string operator()(const ev::CityWallBuilt& e) const { return textWith(t, "log.wall", {name(e.seat)}); }
    std::string operator()(const ev::CityImproved& e) const {
        return textWith(t, "log.improvement", {name(e.seat), nameOfTrack(t, e.track), decimal(e.level)});
    }
    std::string operator()(const ev::MetropolisChanged& e) const {
        return textWith(t, "log.metropolis", {name(e.seat), nameOfTrack(t, e.track)});
    }
    std::string operator()(const ev::ProgressCardDrawn& e) const {
        // The hidden form still names the track from e.track and leaves out just the card.
        if (e.known != 0) return textWith(t, "log.progress_drawn", {name(e.seat), nameOfProgressCard(t, e.card)});
        return textWith(t, "log.progress_drawn_hidden", {name(e.seat), nameOfTrack(t, e.track)});
    }
    std::string operator()(const ev::ProgressCardPlayed& e) const {
        return textWith(t, "log.progress_played", {name(e.seat), nameOfProgressCard(t, e.card)});
    }
    std::string operator()(const ev::ProgressCardDiscarded& e) const {
        return textWith(t, "log.progress_discarded", {name(e.seat), nameOfProgressCard(t, e.card)});
    }
    std::string operator()(const ev::ProgressCardStolen& e) const {
        // A hidden theft tells less than a hidden draw: neither the card nor its track is named.
        if (e.known != 0)
            return textWith(t, "log.progress_stolen", {name(e.thief), name(e.victim), nameOfProgressCard(t, e.card)});
        return textWith(t, "log.progress_stolen_hidden", {name(e.thief), name(e.victim)});
    }
    std::string operator()(const ev::NumbersSwapped& e) const {
        return textWith(t, "log.numbers_swapped", {name(e.seat)});
    }
    std::string operator()(const ev::MerchantPlaced& e) const { return textWith(t, "log.merchant", {name(e.seat)}); }
    std::string operator()(const ev::CardsGiven& e) const {
        // Giver and receiver are named either way; the known flag decides only whether the cards
        // are listed.
        if (e.known != 0)
            return textWith(t, "log.cards_given", {name(e.giver), name(e.receiver), list(e.cards)});
        return textWith(t, "log.cards_given_hidden", {name(e.giver), name(e.receiver)});
    }
    std::string operator()(const ev::CardsReceived& e) const {
        return textWith(t, "log.cards_received", {name(e.seat), list(e.cards), nameOfProgressCard(t, e.card)});
    }
    std::string operator()(const ev::GiveCardsRequired&) const { return {}; }
    std::string operator()(const ev::RoadRemoved& e) const { return textWith(t, "log.road_removed", {name(e.seat)}); }
    std::string operator()(const ev::EventCardDrawn& e) const {
        // This test and the next must come before the table lookup. Together they leave only
        // values below kNewYearCard, so a number taken from the event cannot index past the end of
        // eventCardInfo.
        if (e.card == engine::kNewYearCard) return textWith(t, "log.new_year", {name(e.seat)});
        // A card past the table (only a foreign host can send one) names no number and no event.
        if (e.card > engine::kNewYearCard) return textWith(t, "log.event_card", {name(e.seat), kUnknownSeat});
        const engine::EventCardInfo& info = engine::eventCardInfo[e.card];
        // A card without an event gives just its number, through the last return; the others add
        // the translated event name to the same number.
        if (info.card != engine::EventCard::None)
            return textWith(t, "log.event_card_event",
                            {name(e.seat), decimal(info.number),
                             translateKey(t, eventCardKey(static_cast<std::uint8_t>(info.card)))});
        return textWith(t, "log.event_card", {name(e.seat), decimal(info.number)});
    }
    std::string operator()(const ev::RoadDamaged& e) const { return textWith(t, "log.road_damaged", {name(e.seat)}); }
    std::string operator()(const ev::RoadRepaired& e) const {
        return textWith(t, "log.road_repaired", {name(e.seat)});
    }
    std::string operator()(const ev::HarborMasterChanged& e) const {
        if (e.seat == engine::kNoSeat) return std::string(translateKey(t, "log.harbormaster_none"));
        return textWith(t, "log.harbormaster", {name(e.seat), decimal(e.points)});
    }

private:
    // Borrowed, not owned: the table and the strings behind names_ must outlive the Builder. That
    // holds in eventLogText, where it is a temporary that ends with the call.
    const TextTable& t;
    std::span<const std::string> names_;
};

}  // namespace

// A seat past the list gives the question mark instead of an error: with three names, seat 2 gives
// the third and seat 3 gives "?". The returned view points into the caller's strings, so it must
// not be kept after they change or go away.
std::string_view seatNameOf(std::span<const std::string> names, std::uint8_t seat) {
    if (seat < names.size()) return names[seat];
    return kUnknownSeat;
}

// Lists the nonzero slots in slot order, the slot number serving as the resource code. Counts of
// 2, 0 and 1 give the first resource with 2 and the third with 1, separated by a comma.
std::string resourceListText(const TextTable& texts, const ResourceCounts& counts) {
    std::string text;
    for (std::size_t slot = 0; slot < counts.counts.size(); ++slot) {
        if (counts[slot] == 0) continue;
        if (!text.empty()) text += ", ";
        text += translateKey(texts, resourceKey(static_cast<std::uint8_t>(slot)));
        text += " \xC3\x97";  // the multiplication sign U+00D7
        text += decimal(counts[slot]);
    }
    // Reached when every slot is zero. Sentences such as the bank trade insert this text directly,
    // so an empty side still reads as a word and not as a gap.
    if (text.empty()) return std::string(translateKey(texts, "common.nothing"));
    return text;
}

std::string eventLogText(const TextTable& texts, const engine::Event& event, std::span<const std::string> names) {
    // The visit calls the overload that matches the alternative the event holds now. A variant
    // left without a value would make std::visit throw std::bad_variant_access.
    return std::visit(Builder(texts, names), event);
}

}  // namespace pelmora::client
