// The engine's closed vocabularies (resources, terrain, cards, tracks, board kinds, phases), the
// eight-slot resource count record, the trade-offer record and the engine's product-or-error result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

namespace pelmora::engine {

// Every enumeration is one byte in records and formats; the numeric values are part of the formats.

enum class Resource : std::uint8_t { Brick = 0, Lumber = 1, Wool = 2, Grain = 3, Ore = 4, Paper = 5, Cloth = 6, Coin = 7 };
inline constexpr int kResourceSlots = 8;   // five resources and three commodities
inline constexpr int kBasicResources = 5;  // Brick .. Ore
// The cards of each resource and, in keldar, of each commodity in a new game's bank; `large` with five or
// more players.
constexpr std::int32_t resourceCardCopies(bool large) { return large ? 24 : 19; }
constexpr std::int32_t commodityCardCopies(bool large) { return large ? 15 : 12; }

enum class Terrain : std::uint8_t { Desert = 0, Hills = 1, Forest = 2, Pasture = 3, Fields = 4, Mountains = 5, Sea = 6, Gold = 7 };

// 0 is the generic 3:1 port; type t in 1..5 is the 2:1 port of Resource (t - 1).
enum class PortType : std::uint8_t { Generic = 0, Brick = 1, Lumber = 2, Wool = 3, Grain = 4, Ore = 5 };

enum class DevCard : std::uint8_t { Knight = 0, VictoryPoint = 1, RoadBuilding = 2, YearOfPlenty = 3, Monopoly = 4 };
inline constexpr int kDevCardKinds = 5;
// The copies of each development card in a new game's deck, by DevCard: up to four players, and five or
// more.
inline constexpr std::array<std::int32_t, kDevCardKinds> kDevCardCopies{14, 5, 2, 2, 2};
inline constexpr std::array<std::int32_t, kDevCardKinds> kDevCardCopiesLarge{20, 5, 3, 3, 3};

// The value is also the index of the track's progress-card deck.
enum class Track : std::uint8_t { Trade = 0, Politics = 1, Science = 2 };
inline constexpr int kTracks = 3;

enum class ProgressCard : std::uint8_t {
    Alchemist = 0, Inventor = 1, Crane = 2, Engineer = 3, Irrigation = 4, Medicine = 5, Mining = 6,
    Printing = 7, Roads = 8, Smith = 9,
    Bishop = 10, Constitution = 11, Deserter = 12, Diplomat = 13, Intrigue = 14, Saboteur = 15, Spy = 16,
    Warlord = 17, Wedding = 18,
    Harbor = 19, MasterMerchant = 20, Merchant = 21, Fleet = 22, ResourceMonopoly = 23, TradeMonopoly = 24,
};
inline constexpr int kProgressCardKinds = 25;

enum class EventCard : std::uint8_t {
    None = 0, Epidemic = 1, Earthquake = 2, GoodNeighbors = 3, Tournament = 4, TradeAdvantage = 5,
    CalmSea = 6, NeighborlyAssistance = 7, Conflict = 8, PlentifulYear = 9,
};
// The event-card deck holds the cards 0..35, each a position in the event-card table, and the new-year
// card; the balanced-dice deck holds the 36 combinations of two dice, in the same state lists.
inline constexpr std::size_t kEventCards = 36;
inline constexpr std::uint8_t kNewYearCard = 36;
inline constexpr std::size_t kNewYearPosition = 5;  // five cards lie below it and are never drawn
inline constexpr std::size_t kDiceCombinations = 36;

enum class BoardKind : std::uint8_t { Random = 0, Beginner = 1, Custom = 2, Tolvane = 3, Brisquel = 4, Archipelago = 5 };

enum class Phase : std::uint8_t {
    SetupSettlement = 0, SetupRoad = 1, PreRoll = 2, Discard = 3, Robber = 4, Main = 5, RoadBuilding = 6,
    GameOver = 7, SpecialBuild = 8, ChooseGold = 9, LoseCity = 10, DefenderReward = 11, DiscardProgress = 12,
    GiveCards = 13, Peek = 14, RemoveKnight = 15, PlaceKnight = 16, Harbor = 17,
};

inline constexpr std::uint8_t kNoSeat = 255;
inline constexpr std::uint16_t kNoIndex = 0xFFFF;  // no hex, vertex or edge

// The bits of GameState::knightFlags: the knight is active; it was activated this turn; it was promoted
// this turn.
inline constexpr std::uint8_t kKnightActive = 0x01;
inline constexpr std::uint8_t kKnightActivated = 0x02;
inline constexpr std::uint8_t kKnightPromoted = 0x04;

// The deck of each progress card and the copies a new game puts into it (18 per deck).
struct ProgressCardInfo {
    Track deck;
    std::uint8_t copies;
};
inline constexpr std::array<ProgressCardInfo, kProgressCardKinds> kProgressCardInfo{{
    {Track::Science, 2}, {Track::Science, 2}, {Track::Science, 2}, {Track::Science, 1}, {Track::Science, 2},
    {Track::Science, 2}, {Track::Science, 2}, {Track::Science, 1}, {Track::Science, 2}, {Track::Science, 2},
    {Track::Politics, 2}, {Track::Politics, 1}, {Track::Politics, 2}, {Track::Politics, 2},
    {Track::Politics, 2}, {Track::Politics, 2}, {Track::Politics, 3}, {Track::Politics, 2},
    {Track::Politics, 2},
    {Track::Trade, 2}, {Track::Trade, 2}, {Track::Trade, 6}, {Track::Trade, 2}, {Track::Trade, 4},
    {Track::Trade, 2},
}};

// The event-card table: cards 0..35 carry the 36 sums of two dice in ascending order, card 36 is the
// new-year card (number 0).
struct EventCardInfo {
    std::uint8_t number;
    EventCard card;
};
inline constexpr std::array<EventCardInfo, 37> eventCardInfo = [] {
    std::array<EventCardInfo, 37> table{};
    const std::uint8_t numbers[] = {2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7,
                                    7, 7, 7, 8, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 11, 11, 12};
    for (std::size_t i = 0; i < 36; ++i) table[i] = {numbers[i], EventCard::None};
    table[36] = {0, EventCard::None};
    table[3].card = EventCard::CalmSea;
    table[6].card = EventCard::Tournament;
    table[7].card = EventCard::NeighborlyAssistance;
    table[10].card = EventCard::Epidemic;
    table[11].card = EventCard::Earthquake;
    table[21].card = EventCard::Epidemic;
    table[22].card = EventCard::GoodNeighbors;
    table[26].card = EventCard::TradeAdvantage;
    table[27].card = EventCard::Conflict;
    table[30].card = EventCard::CalmSea;
    table[33].card = EventCard::PlentifulYear;
    return table;
}();

// The commodity that pays for each track: Trade with Cloth, Politics with Coin, Science with Paper.
constexpr Resource trackCommodity(Track track) {
    switch (track) {
        case Track::Trade: return Resource::Cloth;
        case Track::Politics: return Resource::Coin;
        case Track::Science: return Resource::Paper;
    }
    return Resource::Paper;
}

// Terrains 1..5 and Gold carry a number token.
constexpr bool isProducingTerrain(Terrain terrain) {
    auto value = static_cast<std::uint8_t>(terrain);
    return (value >= 1 && value <= 5) || terrain == Terrain::Gold;
}

// Eight signed counts indexed by Resource; slots 5..7 stay zero outside keldar.
struct ResourceCounts {
    std::array<std::int32_t, kResourceSlots> counts{};

    constexpr std::int32_t& operator[](Resource resource) { return counts[static_cast<std::size_t>(resource)]; }
    constexpr std::int32_t operator[](Resource resource) const { return counts[static_cast<std::size_t>(resource)]; }
    constexpr std::int32_t& operator[](std::size_t slot) { return counts[slot]; }
    constexpr std::int32_t operator[](std::size_t slot) const { return counts[slot]; }

    // Sum of all eight slots, in 64 bits so that counts read from outside cannot overflow it.
    constexpr std::int64_t total() const {
        std::int64_t sum = 0;
        for (auto count : counts) sum += count;
        return sum;
    }
    // A hand covers a cost when each of the eight counts is at least the cost's count.
    constexpr bool covers(const ResourceCounts& cost) const {
        for (std::size_t slot = 0; slot < counts.size(); ++slot)
            if (counts[slot] < cost.counts[slot]) return false;
        return true;
    }
    constexpr bool anyNegative() const {
        for (auto count : counts)
            if (count < 0) return true;
        return false;
    }
    constexpr ResourceCounts& operator+=(const ResourceCounts& other) {
        for (std::size_t slot = 0; slot < counts.size(); ++slot) counts[slot] += other.counts[slot];
        return *this;
    }
    constexpr ResourceCounts& operator-=(const ResourceCounts& other) {
        for (std::size_t slot = 0; slot < counts.size(); ++slot) counts[slot] -= other.counts[slot];
        return *this;
    }
    friend constexpr ResourceCounts operator+(ResourceCounts left, const ResourceCounts& right) { return left += right; }
    friend constexpr ResourceCounts operator-(ResourceCounts left, const ResourceCounts& right) { return left -= right; }
    friend constexpr bool operator==(const ResourceCounts&, const ResourceCounts&) = default;
};

// The five basic counts in the order the costs are usually written; the other slots stay zero.
constexpr ResourceCounts makeCounts(std::int32_t brick, std::int32_t lumber, std::int32_t wool, std::int32_t grain,
                                    std::int32_t ore) {
    ResourceCounts counts;
    counts[Resource::Brick] = brick;
    counts[Resource::Lumber] = lumber;
    counts[Resource::Wool] = wool;
    counts[Resource::Grain] = grain;
    counts[Resource::Ore] = ore;
    return counts;
}

// One open trade offer. A target has responded when its bit is set in accepted or declined.
struct TradeOffer {
    std::uint32_t id = 0;        // taken from GameState::offerCounter
    std::uint8_t author = 0;     // seat
    std::uint32_t targets = 0;   // bit per seat addressed
    ResourceCounts give;         // what the author gives
    ResourceCounts get;          // what the author receives
    std::uint32_t accepted = 0;  // bit per target that accepted
    std::uint32_t declined = 0;  // bit per target that declined
    std::uint32_t counters = 0;  // id of the offer this one answers, 0 for a fresh proposal
    friend bool operator==(const TradeOffer&, const TradeOffer&) = default;
};

// Either a product or an error code, never both (the engine's result convention).
template <class T, class E>
class Expected {
public:
    Expected(T value) : content_(std::in_place_index<0>, std::move(value)) {}
    Expected(E error) : content_(std::in_place_index<1>, error) {}

    bool hasValue() const { return content_.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    T& value() { return std::get<0>(content_); }
    const T& value() const { return std::get<0>(content_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    E error() const { return std::get<1>(content_); }

private:
    std::variant<T, E> content_;
};

}  // namespace pelmora::engine
