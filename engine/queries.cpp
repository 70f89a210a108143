// Read-only state queries: victory points, longest road, trade ratio, hex numbers, knights, hand limit,
// robber victims and owed decisions. Every index read from the state is checked against its table, so
// a state that came from outside can give odd answers but never an out-of-bounds read.
#include "engine/state.hpp"

#include <algorithm>

#include "engine/rules_common.hpp"

namespace pelmora::engine {

namespace {

std::uint8_t byteAt(const std::vector<std::uint8_t>& table, std::size_t index, std::uint8_t missing) {
    return index < table.size() ? table[index] : missing;
}

// A checked read of a byte table held as pointer and size.
struct ByteTable {
    const std::uint8_t* data;
    std::size_t size;
    explicit ByteTable(const std::vector<std::uint8_t>& table) : data(table.data()), size(table.size()) {}
    std::uint8_t at(std::size_t index, std::uint8_t missing) const { return index < size ? data[index] : missing; }
};

// The longest-road search of one seat, with the tables it reads taken once rather than on every step.
struct TrailSearch {
    const Board& board;
    ByteTable vertexOwner;
    ByteTable knightOwner;
    ByteTable edgeOwner;
    ByteTable edgeIsShip;
    std::uint8_t* marks;
    std::size_t markCount;
    std::uint8_t seat;
    std::uint16_t damaged;

    std::int32_t depthFrom(std::uint16_t vertex, std::int32_t depth, TrailPiece previous) const {
        if (vertex >= board.vertexCount()) return depth;
        const std::uint8_t owner = vertexOwner.at(vertex, kNoSeat);
        if (depth > 0) {
            if (owner != kNoSeat && owner != seat) return depth;
            const std::uint8_t knight = knightOwner.at(vertex, kNoSeat);
            if (knight != kNoSeat && knight != seat) return depth;
        }
        const Board::Vertex& node = board.vertices[vertex];
        std::int32_t best = depth;
        for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
            const std::uint16_t edge = node.edges[slot];
            if (edgeOwner.at(edge, kNoSeat) != seat || edge >= markCount || marks[edge] || edge == damaged) continue;
            const TrailPiece piece = edgeIsShip.at(edge, 0) ? TrailPiece::Ship : TrailPiece::Road;
            // A trail turns from road to ship or back only at the seat's own settlement or city.
            if (previous != TrailPiece::None && previous != piece && owner != seat) continue;
            marks[edge] = 1;
            best = std::max(best, depthFrom(node.neighbours[slot], depth + 1, piece));
            marks[edge] = 0;
        }
        return best;
    }
};

}  // namespace

std::int64_t GameState::cardCount(std::uint8_t seat) const {
    if (!isSeat(seat)) return 0;
    const PlayerState& player = players[seat];
    return player.hand.total() + player.hiddenHand;
}

std::int32_t GameState::publicVictoryPoints(std::uint8_t seat) const {
    if (!isSeat(seat)) return 0;
    std::int32_t points = 0;
    forEachIndexOf(vertexOwner, vertexBuilding.size(), seat,
                   [&](std::size_t vertex) { points += vertexBuilding[vertex] == 2 ? 2 : 1; });
    for (std::uint16_t vertex : metropolis)
        if (vertex != kNoIndex && byteAt(vertexOwner, vertex, kNoSeat) == seat) points += 2;
    const PlayerState& player = players[seat];
    points += player.islandPoints + player.progressPoints + player.defenderPoints;
    if (merchantOwner == seat) points += 1;
    if (harborMasterHolder == seat) points += 2;
    if (longestRoadHolder == seat) points += 2;
    if (largestArmyHolder == seat) points += 2;
    return points;
}

std::int32_t GameState::totalVictoryPoints(std::uint8_t seat) const {
    if (!isSeat(seat)) return 0;
    const auto card = static_cast<std::size_t>(DevCard::VictoryPoint);
    return publicVictoryPoints(seat) + players[seat].devCards[card] + players[seat].newDevCards[card];
}

std::int32_t GameState::longestRoad(std::uint8_t seat) const {
    if (!board || !isSeat(seat)) return 0;
    const std::size_t edgeCount = std::min(board->edgeCount(), edgeOwner.size());
    // The search is exhaustive and so exponential in the seat's pieces: a network larger than the 15 roads
    // and 15 ships a seat owns cannot come from play (only from a snapshot) and has no trail to measure.
    constexpr std::size_t kMaxTrailPieces = 30;
    // The trails start at every end of the seat's pieces; the longest is the same in any order of starts.
    thread_local std::vector<std::uint16_t> starts;
    starts.clear();
    forEachIndexOf(edgeOwner, edgeCount, seat, [&](std::size_t edge) {
        starts.push_back(board->edges[edge].a);
        starts.push_back(board->edges[edge].b);
    });
    if (starts.size() > 2 * kMaxTrailPieces) return 0;
    if (starts.empty()) return 0;
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // Every search leaves the marks as it found them, all clear, so they are kept between calls.
    thread_local std::vector<std::uint8_t> marks;
    if (marks.size() < board->edgeCount()) marks.assign(board->edgeCount(), 0);
    std::int32_t best = 0;
    for (std::uint16_t start : starts) best = std::max(best, roadDepth(seat, start, marks, 0, TrailPiece::None));
    return best;
}

std::int32_t GameState::roadDepth(std::uint8_t seat, std::uint16_t vertex, std::vector<std::uint8_t>& marks,
                                  std::int32_t depth, TrailPiece previous) const {
    if (!board || !isSeat(seat)) return depth;
    const TrailSearch search{*board,          ByteTable(vertexOwner), ByteTable(knightOwner),
                             ByteTable(edgeOwner), ByteTable(edgeIsShip), marks.data(),
                             marks.size(),    seat,                   players[seat].damagedRoad};
    return search.depthFrom(vertex, depth, previous);
}

std::int32_t GameState::tradeRatio(std::uint8_t seat, Resource resource) const {
    std::int32_t ratio = 4;
    if (board) {
        const std::size_t vertexCount = std::min(board->vertexCount(), vertexOwner.size());
        const auto matchingPort = static_cast<std::uint8_t>(static_cast<std::uint8_t>(resource) + 1);
        for (std::uint16_t v : board->portVertices) {
            const Board::Vertex& vertex = board->vertices[v];
            if (v >= vertexCount || vertexOwner[v] != seat) continue;
            const auto type = static_cast<std::uint8_t>(vertex.portType);
            if (type == 0) {
                if (ratio == 4) ratio = 3;
            } else if (type <= 5 && type == matchingPort) {
                ratio = 2;
            }
        }
    }
    if (!config.keldar || !isSeat(seat)) return ratio;
    const auto slot = static_cast<std::uint8_t>(resource);
    if (slot >= 5 && slot <= 7 && players[seat].improvements[static_cast<std::size_t>(Track::Trade)] >= 3) ratio = 2;
    if (merchantOwner == seat && board && merchantHex < board->hexCount()) {
        const auto terrain = static_cast<std::uint8_t>(board->hexes[merchantHex].terrain);
        if (terrain >= 1 && terrain <= 5 && slot == terrain - 1) ratio = 2;
    }
    if (seat == currentPlayer && slot == fleetResource) ratio = 2;
    return ratio;
}

std::int32_t GameState::hexNumber(std::uint16_t hex) const {
    if (!numberOverride.empty()) return byteAt(numberOverride, hex, 0);
    if (!board || hex >= board->hexCount()) return 0;
    return board->hexes[hex].number;
}

std::int32_t GameState::activeKnightStrength(std::uint8_t seat) const {
    const std::size_t count = std::min({knightOwner.size(), knightLevel.size(), knightFlags.size()});
    std::int32_t strength = 0;
    for (std::size_t v = 0; v < count; ++v)
        if (knightOwner[v] == seat && seat != kNoSeat && (knightFlags[v] & 1u)) strength += knightLevel[v];
    return strength;
}

std::int32_t GameState::citiesOnBoard() const {
    return static_cast<std::int32_t>(std::count(vertexBuilding.begin(), vertexBuilding.end(), std::uint8_t{2}));
}

std::int32_t GameState::handLimit(std::uint8_t seat) const {
    std::int32_t limit = config.discardLimit;
    const std::size_t count = std::min(cityWall.size(), vertexOwner.size());
    for (std::size_t v = 0; v < count; ++v)
        if (cityWall[v] && vertexOwner[v] == seat && seat != kNoSeat) limit += 2;
    return limit;
}

std::vector<std::uint8_t> GameState::robberVictims(std::uint16_t hex, std::uint8_t mover) const {
    std::vector<std::uint8_t> victims;
    if (!board || hex >= board->hexCount()) return victims;
    auto consider = [&](std::uint8_t seat) {
        if (seat == kNoSeat || seat == mover || !isSeat(seat) || cardCount(seat) <= 0) return;
        if (std::find(victims.begin(), victims.end(), seat) == victims.end()) victims.push_back(seat);
    };
    if (board->hexes[hex].terrain == Terrain::Sea) {
        if (edgeIsShip.empty()) return victims;
        for (std::uint16_t edge : board->hexEdges[hex])
            if (byteAt(edgeIsShip, edge, 0)) consider(byteAt(edgeOwner, edge, kNoSeat));
    } else {
        for (std::uint16_t vertex : board->hexVertices[hex]) consider(byteAt(vertexOwner, vertex, kNoSeat));
    }
    std::sort(victims.begin(), victims.end());  // distinct values: the order is total
    return victims;
}

std::uint8_t GameState::nextSeat(std::uint8_t seat) const {
    if (players.empty()) return 0;
    return static_cast<std::uint8_t>((static_cast<std::size_t>(seat) + 1) % players.size());
}

bool GameState::mustDiscard(std::uint8_t seat) const {
    return phase == Phase::Discard && isSeat(seat) && players[seat].discardOwed > 0;
}

bool GameState::mustChooseGold(std::uint8_t seat) const {
    return phase == Phase::ChooseGold && isSeat(seat) && players[seat].goldOwed > 0;
}

bool GameState::owesDecision(std::uint8_t seat) const {
    if (!isSeat(seat)) return false;
    const PlayerState& player = players[seat];
    switch (phase) {
        case Phase::LoseCity: return player.citiesToLose > 0;
        case Phase::DefenderReward: return player.defenderRewardOwed != 0;
        case Phase::DiscardProgress: return player.progressDiscardOwed > 0;
        case Phase::GiveCards: return player.giveCardsOwed > 0;
        case Phase::RemoveKnight: return seat == pendingSeat;
        case Phase::PlaceKnight: return seat == displacedKnightOwner;
        default: return false;
    }
}

bool GameState::seaRules() const { return config.usesSeaRules(); }

}  // namespace pelmora::engine
