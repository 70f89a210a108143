// The game log's lines for every event, hidden variants that name no secret, and empty-table fallbacks.
#include "client/game/event_log_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "client/game/text_fixture.hpp"

namespace pelmora::client {
namespace {

namespace ev = engine::event;
using engine::Event;
using engine::Resource;
using engine::ResourceCounts;

// Seats 0 to 3 in order. Expectations about a missing name rely on there being exactly four, so
// seat 4 is the first one without a name.
const std::vector<std::string> kNames{"Ann", "Ben", "Cleo", "Dan"};

// A kind that is not listed keeps the value of a default-built ResourceCounts. A kind listed twice
// takes its last count, since the loop assigns and does not add.
ResourceCounts counts(std::initializer_list<std::pair<Resource, std::int32_t>> entries) {
    ResourceCounts result;
    for (auto [resource, count] : entries) result[resource] = count;
    return result;
}

// The echo entries make a line print its own key and four slots, so a test sees which key was
// chosen and which arguments were passed. A slot that got no argument stays as its placeholder:
// "log.turn[12|?|{2}|{3}]" means two arguments, 12 and "?".
class EventLogText : public ::testing::Test {
protected:
    EventLogText() : table(testing::namedTable()) {
        testing::addEcho(table, {
            "log.turn", "log.dice", "log.produced", "log.blocked", "log.stolen", "log.stolen_known",
            "log.monopoly", "log.progress_drawn", "log.progress_drawn_hidden", "log.event_ship", "log.event_gate",
            "log.attack_won", "log.attack_repelled", "log.barbarians", "log.new_year", "log.event_card",
            "log.event_card_event", "log.longest_road", "log.longest_road_none", "log.cards_given",
            "log.cards_given_hidden", "log.progress_stolen", "log.progress_stolen_hidden", "log.metropolis",
            "log.knight_removed", "log.knight_replaced", "log.harbormaster", "log.harbormaster_none",
            "log.trade_executed", "log.devcard_played", "log.cards_received", "log.discard_required",
            "log.improvement", "log.progress_played",
        });
    }
    std::string text(const Event& event) const { return eventLogText(table, event, kNames); }

    TextTable table;
};

TEST_F(EventLogText, ResourceListsUseTheMultiplicationSign) {
    // The literals are split after \x97 because a hex escape takes in all the hex digits that
    // follow: "\x972" would be read as one value too large for a char.
    EXPECT_EQ(resourceListText(table, counts({{Resource::Brick, 2}, {Resource::Ore, 1}})),
              "brick \xC3\x97" "2, ore \xC3\x97" "1");
    EXPECT_EQ(resourceListText(table, {}), "nothing");
    EXPECT_EQ(resourceListText(table, counts({{Resource::Paper, 3}})), "paper \xC3\x97" "3");
    // A negative count is not zero, so it is listed with its minus sign. The literal needs no
    // split here, as '-' is not a hex digit.
    EXPECT_EQ(resourceListText(table, counts({{Resource::Wool, -1}})), "wool \xC3\x97-1");
    // Coin is given first but printed last: the list follows the resource codes, not the order of
    // the entries.
    EXPECT_EQ(resourceListText(table, counts({{Resource::Coin, 1}, {Resource::Lumber, 4}})),
              "lumber \xC3\x97" "4, coin \xC3\x97" "1");
    // The sign is the two bytes C3 97 with nothing between it and the count.
    const std::string one = resourceListText(table, counts({{Resource::Grain, 12}}));
    // "grain " takes 6 bytes, the sign 2 and "12" 2 more, 10 in all, which puts the sign at
    // indexes 6 and 7.
    ASSERT_EQ(one.size(), std::string("grain ").size() + 2 + 2);
    // Plain char may be signed, and then the byte C3 would compare as a negative number; the cast
    // keeps it at 0xC3.
    EXPECT_EQ(static_cast<unsigned char>(one[6]), 0xC3);
    EXPECT_EQ(static_cast<unsigned char>(one[7]), 0x97);
}

TEST_F(EventLogText, SeatNamesBeyondTheListAreAQuestionMark) {
    EXPECT_EQ(seatNameOf(kNames, 3), "Dan");
    EXPECT_EQ(seatNameOf(kNames, 4), "?");
    EXPECT_EQ(seatNameOf(kNames, 255), "?");
    // With no names at all even seat 0 is out of range and must not be read.
    EXPECT_EQ(seatNameOf({}, 0), "?");
    // The line puts the turn number before the name, the reverse of the event's fields.
    EXPECT_EQ(text(ev::TurnStarted{7, 12}), "log.turn[12|?|{2}|{3}]");
    // The two dice reach the line as their sum, 6 + 6 = 12.
    EXPECT_EQ(text(ev::DiceRolled{255, 6, 6}), "log.dice[?|12|{2}|{3}]");
    EXPECT_EQ(text(ev::CardStolen{255, 1, Resource::Wool, 0}), "log.stolen[?|Ben|{2}|{3}]");
}

TEST_F(EventLogText, ProductionGivesOneLinePerProducingSeatAndTheBlockedLine) {
    ev::Production production;
    // The index into gains is the seat. Seat 1 has an empty entry, so the text goes straight from
    // Ann to Cleo, with one line feed between the two lines and none at the end. Wool comes before
    // ore although ore is entered first.
    production.gains = {counts({{Resource::Brick, 1}}), {}, counts({{Resource::Ore, 2}, {Resource::Wool, 1}})};
    EXPECT_EQ(text(production),
              "log.produced[Ann|brick \xC3\x97" "1|{2}|{3}]\n"
              "log.produced[Cleo|wool \xC3\x97" "1, ore \xC3\x97" "2|{2}|{3}]");

    production.blocked = counts({{Resource::Grain, 1}});
    // Only the last line is compared, cut out after the final line feed. Without a line feed rfind
    // gives npos, and adding 1 wraps to 0, so the whole text would be compared.
    EXPECT_EQ(text(production).substr(text(production).rfind('\n') + 1), "log.blocked[grain \xC3\x97" "1|{1}|{2}|{3}]");

    ev::Production blockedOnly;
    // Four seats with no gains must leave no empty lines or line feed ahead of the blocked line.
    blockedOnly.gains.resize(4);
    blockedOnly.blocked = counts({{Resource::Ore, 1}});
    EXPECT_EQ(text(blockedOnly), "log.blocked[ore \xC3\x97" "1|{1}|{2}|{3}]");

    ev::Production nothing;
    nothing.gains.resize(4);
    EXPECT_EQ(text(nothing), "");

    ev::Production beyondNames;  // a sixth seat the names list does not cover
    beyondNames.gains.resize(6);
    // Index 5 lies beyond the four names but still gets its line, under "?".
    beyondNames.gains[5] = counts({{Resource::Lumber, 2}});
    EXPECT_EQ(text(beyondNames), "log.produced[?|lumber \xC3\x97" "2|{2}|{3}]");
}

TEST_F(EventLogText, HiddenVariantsNameNoSecret) {
    struct Case {
        Event event;
        std::string line;
    };
    // The last field of these events decides the line: 1 names the card or the resources, 0 hides
    // them. The hidden cases still carry the real value, such as Wool or Wedding, so the text has
    // to go by the flag and not by whether a value is present. In the hidden lines the secret's
    // slot is left unfilled or, for a drawn card, holds only the track.
    const Case cases[] = {
        {ev::CardStolen{1, 3, Resource::Wool, 1}, "log.stolen_known[Ben|Dan|wool|{3}]"},
        {ev::CardStolen{1, 3, Resource::Wool, 0}, "log.stolen[Ben|Dan|{2}|{3}]"},
        {ev::ProgressCardDrawn{0, engine::Track::Science, engine::ProgressCard::Printing, 1},
         "log.progress_drawn[Ann|printing|{2}|{3}]"},
        {ev::ProgressCardDrawn{2, engine::Track::Politics, engine::ProgressCard::Spy, 0},
         "log.progress_drawn_hidden[Cleo|politics|{2}|{3}]"},
        {ev::ProgressCardStolen{0, 1, engine::ProgressCard::Wedding, 1}, "log.progress_stolen[Ann|Ben|wedding|{3}]"},
        {ev::ProgressCardStolen{0, 1, engine::ProgressCard::Wedding, 0}, "log.progress_stolen_hidden[Ann|Ben|{2}|{3}]"},
        {ev::CardsGiven{2, 0, counts({{Resource::Grain, 2}}), 1}, "log.cards_given[Cleo|Ann|grain \xC3\x97" "2|{3}]"},
        {ev::CardsGiven{2, 0, counts({{Resource::Grain, 2}}), 0}, "log.cards_given_hidden[Cleo|Ann|{2}|{3}]"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.event), c.line);
}

TEST_F(EventLogText, LinesWithChoicesAndNumbers) {
    struct Case {
        Event event;
        std::string line;
    };
    // The cases sit on the borders of each choice. Die face 1 is the ship, 2 to 4 are the gates,
    // and 0 falls back to trade. An attack of 3 against 3 is repelled, against 2 it is won. Event
    // card 36 is the new year and 37 is already past the known cards, so its number becomes "?".
    // Seat 255 means that nobody holds the title, and 0xFFFF that no knight takes the removed
    // one's place. Codes without a name give "?card" or "?progress".
    const Case cases[] = {
        {ev::EventDieRolled{1, 1}, "log.event_ship[Ben|{1}|{2}|{3}]"},
        {ev::EventDieRolled{1, 2}, "log.event_gate[Ben|trade|{2}|{3}]"},
        {ev::EventDieRolled{1, 3}, "log.event_gate[Ben|politics|{2}|{3}]"},
        {ev::EventDieRolled{1, 4}, "log.event_gate[Ben|science|{2}|{3}]"},
        {ev::EventDieRolled{1, 0}, "log.event_gate[Ben|trade|{2}|{3}]"},
        {ev::BarbarianAttackResolved{3, 3, {}}, "log.attack_repelled[3|3|{2}|{3}]"},
        {ev::BarbarianAttackResolved{3, 2, {}}, "log.attack_won[3|2|{2}|{3}]"},
        {ev::BarbariansAdvanced{4}, "log.barbarians[4|7|{2}|{3}]"},
        {ev::EventCardDrawn{0, 36}, "log.new_year[Ann|{1}|{2}|{3}]"},
        {ev::EventCardDrawn{0, 22}, "log.event_card_event[Ann|8|good neighbours|{3}]"},
        {ev::EventCardDrawn{0, 15}, "log.event_card[Ann|7|{2}|{3}]"},
        {ev::EventCardDrawn{0, 37}, "log.event_card[Ann|?|{2}|{3}]"},
        {ev::EventCardDrawn{0, 255}, "log.event_card[Ann|?|{2}|{3}]"},
        {ev::LongestRoadChanged{255, 0}, "log.longest_road_none[{0}|{1}|{2}|{3}]"},
        {ev::LongestRoadChanged{2, 6}, "log.longest_road[Cleo|6|{2}|{3}]"},
        {ev::HarborMasterChanged{255, 2}, "log.harbormaster_none[{0}|{1}|{2}|{3}]"},
        {ev::HarborMasterChanged{3, 4}, "log.harbormaster[Dan|4|{2}|{3}]"},
        {ev::MetropolisChanged{engine::Track::Science, 1, 40, 255}, "log.metropolis[Ben|science|{2}|{3}]"},
        {ev::KnightRemoved{0, 12, 0xFFFF}, "log.knight_removed[Ann|{1}|{2}|{3}]"},
        {ev::KnightRemoved{0, 12, 13}, "log.knight_replaced[Ann|{1}|{2}|{3}]"},
        {ev::TradeExecuted{5, 0, 1, counts({{Resource::Brick, 1}}), counts({{Resource::Ore, 1}})},
         "log.trade_executed[Ann|Ben|brick \xC3\x97" "1|ore \xC3\x97" "1]"},
        {ev::DevelopmentCardPlayed{1, static_cast<engine::DevCard>(9)}, "log.devcard_played[Ben|?card|{2}|{3}]"},
        {ev::CardsReceived{0, engine::ProgressCard::Wedding, counts({{Resource::Coin, 1}})},
         "log.cards_received[Ann|coin \xC3\x97" "1|wedding|{3}]"},
        {ev::CityImproved{2, engine::Track::Politics, 3}, "log.improvement[Cleo|politics|3|{3}]"},
        {ev::ProgressCardPlayed{0, static_cast<engine::ProgressCard>(25)}, "log.progress_played[Ann|?progress|{2}|{3}]"},
        {ev::DiscardRequired{{4, 0}}, "log.discard_required[{0}|{1}|{2}|{3}]"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.event), c.line);
}

TEST_F(EventLogText, EventsWithoutALine) {
    EXPECT_EQ(text(ev::TradeWithdrawn{3}), "");
    EXPECT_EQ(text(ev::GoldChoiceRequired{{1, 0}}), "");
    EXPECT_EQ(text(ev::GiveCardsRequired{0, {1}}), "");
    // Starting resources with zero counts give no line at all, not one that says "nothing"; the
    // next check shows that a single grain is enough to bring the line back.
    EXPECT_EQ(text(ev::StartingResources{1, {}}), "");
    EXPECT_FALSE(text(ev::StartingResources{1, counts({{Resource::Grain, 1}})}).empty());
}

TEST_F(EventLogText, MonopolyTotalIsSummedIn64Bits) {
    // The counts taken from the seats are added up for the line: 2 + 0 + 3 = 5.
    EXPECT_EQ(text(ev::MonopolyTaken{0, Resource::Grain, {2, 0, 3}}), "log.monopoly[Ann|5|grain|{3}]");
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    // 2147483647 + 2147483647 + 2 is 4294967296, which is 2 to the power 32. A 32-bit sum would
    // overflow, and one that wraps would show 0.
    EXPECT_EQ(text(ev::MonopolyTaken{0, Resource::Ore, {most, most, 2}}), "log.monopoly[Ann|4294967296|ore|{3}]");
    // Resource code 12 has no name; the line still appears, with "?res" in its place.
    EXPECT_EQ(text(ev::MonopolyTaken{0, static_cast<Resource>(12), {1}}), "log.monopoly[Ann|1|?res|{3}]");
}

// The counted lines in the real language files: English takes the singular for one only, French for
// zero and one.
TEST(EventLogCounts, MonopolyAndIslandLinesAgreeWithTheirCount) {
    const TextTable en = testing::languageFile("en");
    const TextTable fr = testing::languageFile("fr");
    struct Case {
        const TextTable* table;
        Event event;
        const char* line;
    };
    const Case cases[] = {
        {&en, ev::MonopolyTaken{0, Resource::Ore, {0, 0}}, "Ann collects 0 cards of Ore"},
        {&en, ev::MonopolyTaken{0, Resource::Ore, {0, 1, 0}}, "Ann collects 1 card of Ore"},
        {&en, ev::MonopolyTaken{0, Resource::Ore, {0, 1, 1}}, "Ann collects 2 cards of Ore"},
        {&fr, ev::MonopolyTaken{0, Resource::Ore, {0, 0}}, "Ann rafle 0 carte de Minerai"},
        {&fr, ev::MonopolyTaken{0, Resource::Ore, {0, 1, 0}}, "Ann rafle 1 carte de Minerai"},
        {&fr, ev::MonopolyTaken{0, Resource::Ore, {0, 1, 1}}, "Ann rafle 2 cartes de Minerai"},
        {&en, ev::IslandSettled{1, 0}, "Ben reaches a new island: +0 points"},
        {&en, ev::IslandSettled{1, 1}, "Ben reaches a new island: +1 point"},
        {&en, ev::IslandSettled{1, 2}, "Ben reaches a new island: +2 points"},
        {&fr, ev::IslandSettled{1, 0}, "Ben atteint une nouvelle \u00eele\u00a0: +0 point"},
        {&fr, ev::IslandSettled{1, 1}, "Ben atteint une nouvelle \u00eele\u00a0: +1 point"},
        {&fr, ev::IslandSettled{1, 2}, "Ben atteint une nouvelle \u00eele\u00a0: +2 points"},
    };
    for (const Case& c : cases) EXPECT_EQ(eventLogText(*c.table, c.event, kNames), c.line);
}

TEST_F(EventLogText, EveryAlternativeHasABuilderThatReadsAnEmptyTable) {
    const TextTable empty;
    // Default-built events of every alternative, seats 0: a line or no line, never a crash.
    auto visitAll = [&]<std::size_t... I>(std::index_sequence<I...>) {
        (static_cast<void>(eventLogText(empty, Event(std::in_place_index<I>), {})), ...);
    };
    // The range comes from the engine's own count of alternatives, so the test grows with that
    // constant and needs no list of events here.
    visitAll(std::make_index_sequence<engine::kEventAlternatives>{});
    // A key missing from the table is shown as the key itself, without its arguments.
    EXPECT_EQ(eventLogText(empty, ev::TurnStarted{0, 3}, {}), "log.turn");
}

}  // namespace
}  // namespace pelmora::client
