// Read-only state queries: victory points, longest road, trade ratio, hex numbers, knights, hand limit,
// robber victims and owed decisions. Every index read from the state is checked against its table, so
// a state that came from outside can give odd answers but never an out-of-bounds read.
#include "engine/state.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "engine/rules_common.hpp"

namespace pelmora::engine {

namespace {

std::uint8_t byteAt(std::span<const std::uint8_t> table, std::size_t index, std::uint8_t missing) {
    return index < table.size() ? table[index] : missing;
}

// The kind of piece on the edge that reached a vertex in the longest-road search.
enum class TrailPiece : std::uint8_t { None = 0, Road = 1, Ship = 2 };

// One seat's roads and ships as a small graph of their own (at most 30 pieces, so that a trail's used
// pieces fit one mask), with what the search asks of each end taken from the state once: whether another
// seat's building or knight ends a trail there, and whether the seat's own building lets it turn from road
// to ship. The search is exhaustive from every end: the longest trail in any order of ends.
class TrailGraph {
public:
    static constexpr std::size_t kMaxPieces = 30;

    // `pieces`: the seat's edges in increasing order, at most kMaxPieces; a damaged road is no part of a
    // trail.
    TrailGraph(const GameState& state, std::uint8_t seat, const std::vector<std::uint16_t>& pieces) {
        const Board& board = *state.board;
        const std::uint16_t damaged = state.players[seat].damagedRoad;
        // Local numbers of the pieces and of their ends, one above the number (0: none), in tables kept
        // per thread and cleared again before the constructor returns.
        thread_local std::vector<std::uint8_t> pieceNumber;
        thread_local std::vector<std::uint8_t> endNumber;
        if (pieceNumber.size() < board.edgeCount()) pieceNumber.resize(board.edgeCount(), 0);
        if (endNumber.size() < board.vertexCount()) endNumber.resize(board.vertexCount(), 0);
        for (std::uint16_t edge : pieces) {
            if (edge == damaged || edgeCount_ == kMaxPieces) continue;
            edges_[edgeCount_] = edge;
            pieceNumber[edge] = static_cast<std::uint8_t>(++edgeCount_);
            ends_[endCount_++] = board.edges[edge].a;
            ends_[endCount_++] = board.edges[edge].b;
        }
        std::sort(ends_.begin(), ends_.begin() + endCount_);
        endCount_ = static_cast<std::size_t>(std::unique(ends_.begin(), ends_.begin() + endCount_) - ends_.begin());
        for (std::size_t local = 0; local < endCount_; ++local) endNumber[ends_[local]] = static_cast<std::uint8_t>(local + 1);
        for (std::size_t local = 0; local < endCount_; ++local) {
            const std::uint16_t vertex = ends_[local];
            Node& node = nodes_[local];
            const std::uint8_t owner = byteAt(state.vertexOwner, vertex, kNoSeat);
            const std::uint8_t knight = byteAt(state.knightOwner, vertex, kNoSeat);
            node.blocked = (owner != kNoSeat && owner != seat) || (knight != kNoSeat && knight != seat);
            node.own = owner == seat;
            const Board::Vertex& corner = board.vertices[vertex];
            for (std::uint8_t slot = 0; slot < corner.degree; ++slot) {
                const std::uint16_t edge = corner.edges[slot];
                const std::uint8_t number = pieceNumber[edge];
                if (number == 0) continue;
                Link& link = node.links[node.degree++];
                link.bit = std::uint32_t{1} << (number - 1);
                link.to = static_cast<std::uint8_t>(endNumber[corner.neighbours[slot]] - 1);
                link.piece = byteAt(state.edgeIsShip, edge, 0) ? TrailPiece::Ship : TrailPiece::Road;
            }
        }
        for (std::size_t piece = 0; piece < edgeCount_; ++piece) pieceNumber[edges_[piece]] = 0;
        for (std::size_t local = 0; local < endCount_; ++local) endNumber[ends_[local]] = 0;
    }

    // The search starts only where a longest trail can begin. A trail that begins at an end with two
    // pieces, open to pass and without a turn between road and ship that the end forbids, and that
    // leaves the second piece unused, grows by that piece; if it uses it, it comes back to its start,
    // and the same closed trail begun at any other of its ends is as long. So the starts are the ends of
    // one, three or more pieces, those that another seat's building or knight closes, those with a
    // forbidden turn, and one end of each group of connected ends that has none of these (a plain ring).
    std::int32_t longest() const {
        std::array<std::uint8_t, 2 * kMaxPieces> group{};
        std::array<bool, 2 * kMaxPieces> grouped{};
        std::array<bool, 2 * kMaxPieces> groupHasStart{};
        std::array<std::uint8_t, 2 * kMaxPieces> pending{};
        std::uint8_t groups = 0;
        for (std::size_t first = 0; first < endCount_; ++first) {
            if (grouped[first]) continue;
            std::size_t waiting = 0;
            pending[waiting++] = static_cast<std::uint8_t>(first);
            grouped[first] = true;
            while (waiting > 0) {
                const std::uint8_t at = pending[--waiting];
                group[at] = groups;
                if (mayBegin(nodes_[at])) groupHasStart[groups] = true;
                const Node& node = nodes_[at];
                for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
                    const std::uint8_t to = node.links[slot].to;
                    if (grouped[to]) continue;
                    grouped[to] = true;
                    pending[waiting++] = to;
                }
            }
            ++groups;
        }
        std::array<bool, 2 * kMaxPieces> groupSearched{};
        std::int32_t best = 0;
        for (std::size_t start = 0; start < endCount_; ++start) {
            const std::uint8_t own = group[start];
            if (!mayBegin(nodes_[start]) && (groupHasStart[own] || groupSearched[own])) continue;
            groupSearched[own] = true;
            best = std::max(best, depthFrom(start, 0, TrailPiece::None, 0));
        }
        return best;
    }

private:
    struct Link {
        std::uint32_t bit = 0;  // the piece's bit in the mask of used pieces
        std::uint8_t to = 0;    // the end across it
        TrailPiece piece = TrailPiece::Road;
    };
    struct Node {
        std::array<Link, 3> links{};
        std::uint8_t degree = 0;
        bool blocked = false;
        bool own = false;
    };

    static bool mayBegin(const Node& node) {
        return node.degree != 2 || node.blocked || (node.links[0].piece != node.links[1].piece && !node.own);
    }

    std::int32_t depthFrom(std::size_t at, std::int32_t depth, TrailPiece previous, std::uint32_t used) const {
        const Node& node = nodes_[at];
        if (depth > 0 && node.blocked) return depth;
        std::int32_t best = depth;
        for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
            const Link& link = node.links[slot];
            if (used & link.bit) continue;
            // A trail turns from road to ship or back only at the seat's own settlement or city.
            if (previous != TrailPiece::None && previous != link.piece && !node.own) continue;
            best = std::max(best, depthFrom(link.to, depth + 1, link.piece, used | link.bit));
        }
        return best;
    }

    std::array<std::uint16_t, kMaxPieces> edges_{};
    std::array<std::uint16_t, 2 * kMaxPieces> ends_{};
    std::array<Node, 2 * kMaxPieces> nodes_{};
    std::size_t edgeCount_ = 0;
    std::size_t endCount_ = 0;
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
    thread_local std::vector<std::uint16_t> pieces;
    pieces.clear();
    forEachIndexOf(edgeOwner, edgeCount, seat,
                   [&](std::size_t edge) { pieces.push_back(static_cast<std::uint16_t>(edge)); });
    if (pieces.size() > TrailGraph::kMaxPieces) return 0;
    return TrailGraph(*this, seat, pieces).longest();
}

std::int32_t GameState::measuredRoad(std::uint8_t seat) const {
    if (seat >= kMaxPlayers) return longestRoad(seat);
    const auto bit = static_cast<std::uint8_t>(1u << seat);
    if (!(roadLengthKnown_ & bit)) {
        roadLength_[seat] = longestRoad(seat);
        roadLengthKnown_ |= bit;
    }
    return roadLength_[seat];
}

std::int32_t GameState::tradeRatio(std::uint8_t seat, Resource resource) const {
    std::int32_t ratio = 4;
    if (board) {
        const std::size_t vertexCount = std::min(board->vertexCount(), vertexOwner.size());
        const auto matchingPort = static_cast<std::uint8_t>(static_cast<std::uint8_t>(resource) + 1);
        const std::size_t ports = std::min(board->portVertices.size(), board->portVertexTypes.size());
        for (std::size_t port = 0; port < ports && ratio > 2; ++port) {
            const std::uint16_t v = board->portVertices[port];
            if (v >= vertexCount || vertexOwner[v] != seat) continue;
            const auto type = static_cast<std::uint8_t>(board->portVertexTypes[port]);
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

SeatSet robberVictimSet(const GameState& state, std::uint16_t hex, std::uint8_t mover) {
    SeatSet victims;
    const Board* board = state.board.get();
    if (!board || hex >= board->hexCount()) return victims;
    auto consider = [&](std::uint8_t seat) {
        if (seat == kNoSeat || seat == mover || !state.isSeat(seat) || victims.contains(seat)) return;
        if (state.cardCount(seat) > 0) victims.insert(seat);
    };
    if (board->hexes[hex].terrain == Terrain::Sea) {
        if (state.edgeIsShip.empty()) return victims;
        for (std::uint16_t edge : board->hexEdges[hex])
            if (byteAt(state.edgeIsShip, edge, 0)) consider(byteAt(state.edgeOwner, edge, kNoSeat));
    } else {
        for (std::uint16_t vertex : board->hexVertices[hex]) consider(byteAt(state.vertexOwner, vertex, kNoSeat));
    }
    return victims;
}

std::vector<std::uint8_t> GameState::robberVictims(std::uint16_t hex, std::uint8_t mover) const {
    std::vector<std::uint8_t> victims;
    robberVictimSet(*this, hex, mover).forEach([&](std::uint8_t seat) { victims.push_back(seat); });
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
