// Read-only state queries: victory points, longest road, trade ratio, hex numbers, knights, hand limit,
// robber victims and owed decisions. Every index read from the state is checked against its table, so
// a state that came from outside can give odd answers but never an out-of-bounds read.
#include "engine/state.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <vector>

#include "engine/keldar_common.hpp"
#include "engine/rules_common.hpp"

namespace pelmora::engine {

namespace {

using keldar::byteAt;
using keldar::closedFor;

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
        // The ends are numbered as they are met: the search is exhaustive, so the longest trail does not
        // depend on the order of the ends.
        auto numberEnd = [&](std::uint16_t vertex) {
            if (endNumber[vertex] != 0) return;
            ends_[endCount_++] = vertex;
            endNumber[vertex] = static_cast<std::uint8_t>(endCount_);
        };
        for (std::uint16_t edge : pieces) {
            if (edge == damaged || edgeCount_ == kMaxPieces) continue;
            edges_[edgeCount_] = edge;
            pieceNumber[edge] = static_cast<std::uint8_t>(++edgeCount_);
            numberEnd(board.edges[edge].a);
            numberEnd(board.edges[edge].b);
        }
        for (std::size_t local = 0; local < endCount_; ++local) {
            const std::uint16_t vertex = ends_[local];
            Node& node = nodes_[local];
            node.blocked = closedFor(state, seat, vertex);
            node.own = byteAt(state.vertexOwner, vertex, kNoSeat) == seat;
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
            // A trail turns from road to ship or back only at the seat's own settlement or city.
            for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
                const auto bit = static_cast<std::uint8_t>(1u << slot);
                node.next[static_cast<std::size_t>(TrailPiece::None)] |= bit;
                for (TrailPiece previous : {TrailPiece::Road, TrailPiece::Ship})
                    if (node.own || node.links[slot].piece == previous)
                        node.next[static_cast<std::size_t>(previous)] |= bit;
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
            best = std::max(best, lengthFrom(start, TrailPiece::None, 0));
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
        // By the piece the trail arrived on (None at its start): the links it may leave by, a bit each.
        std::array<std::uint8_t, 3> next{};
        std::uint8_t degree = 0;
        bool blocked = false;
        bool own = false;
    };

    static bool mayBegin(const Node& node) {
        return node.degree != 2 || node.blocked || (node.links[0].piece != node.links[1].piece && !node.own);
    }

    // The longest continuation of a trail that reached `at` on `previous` with the pieces `used`: at a
    // start any end is open, after it another seat's building or knight ends the trail.
    std::int32_t lengthFrom(std::size_t at, TrailPiece previous, std::uint32_t used) const {
        const Node& node = nodes_[at];
        std::int32_t best = 0;
        for (std::uint32_t open = node.next[static_cast<std::size_t>(previous)]; open != 0; open &= open - 1) {
            const Link& link = node.links[static_cast<std::size_t>(std::countr_zero(open))];
            if (used & link.bit) continue;
            std::int32_t length = 1;
            if (!nodes_[link.to].blocked) length += lengthFrom(link.to, link.piece, used | link.bit);
            best = std::max(best, length);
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

namespace {

// The longest continuation, on the board itself, of a trail of the seat that reached `vertex` on a piece
// of kind `previous`, with the pieces marked in `used` behind it: the trail graph's search from one end.
std::int32_t trailOnBoard(const GameState& state, std::uint8_t seat, std::uint16_t vertex, TrailPiece previous,
                          std::uint16_t damaged, std::vector<std::uint8_t>& used) {
    const Board::Vertex& corner = state.board->vertices[vertex];
    const bool own = byteAt(state.vertexOwner, vertex, kNoSeat) == seat;
    std::int32_t best = 0;
    for (std::uint8_t slot = 0; slot < corner.degree; ++slot) {
        const std::uint16_t edge = corner.edges[slot];
        if (byteAt(state.edgeOwner, edge, kNoSeat) != seat || edge == damaged || used[edge]) continue;
        const TrailPiece piece = byteAt(state.edgeIsShip, edge, 0) ? TrailPiece::Ship : TrailPiece::Road;
        // A trail turns from road to ship or back only at the seat's own settlement or city.
        if (piece != previous && !own) continue;
        std::int32_t length = 1;
        const std::uint16_t next = corner.neighbours[slot];
        if (!closedFor(state, seat, next)) {
            used[edge] = 1;
            length += trailOnBoard(state, seat, next, piece, damaged, used);
            used[edge] = 0;
        }
        best = std::max(best, length);
    }
    return best;
}

}  // namespace

// A new piece changes no building, knight or other piece, so every trail without it was there before and
// the longest trail is the remembered one or one through the new piece. Where one end of the piece
// holds no other piece of the seat, a trail through it ends there: it is the piece and the longest
// continuation from its other end, one search from one end instead of the whole network's. Anything
// else (both ends joined, a network the trail search does not measure) forgets the length.
void GameState::roadExtended(std::uint8_t seat, std::uint16_t edge) {
    const bool known = seat < kMaxPlayers && (roadLengthKnown_ & (1u << seat));
    if (!known || !board || edge >= board->edgeCount() || byteAt(edgeOwner, edge, kNoSeat) != seat ||
        edge == players[seat].damagedRoad) {
        roadsChanged(seat);
        return;
    }
    const Board::Edge& side = board->edges[edge];
    auto otherPieceAt = [&](std::uint16_t vertex) {
        const Board::Vertex& corner = board->vertices[vertex];
        for (std::uint8_t slot = 0; slot < corner.degree; ++slot)
            if (corner.edges[slot] != edge && byteAt(edgeOwner, corner.edges[slot], kNoSeat) == seat) return true;
        return false;
    };
    std::uint16_t from = side.a;
    if (otherPieceAt(side.b)) {
        if (otherPieceAt(side.a)) {
            roadsChanged(seat);
            return;
        }
        from = side.b;
    }
    std::size_t pieces = 0;
    forEachIndexOf(edgeOwner, board->edgeCount(), seat, [&](std::size_t) { ++pieces; });
    if (pieces > TrailGraph::kMaxPieces) {
        roadsChanged(seat);
        return;
    }
    std::int32_t through = 1;
    if (!closedFor(*this, seat, from)) {
        thread_local std::vector<std::uint8_t> used;
        if (used.size() < board->edgeCount()) used.resize(board->edgeCount(), 0);
        used[edge] = 1;
        const TrailPiece piece = byteAt(edgeIsShip, edge, 0) ? TrailPiece::Ship : TrailPiece::Road;
        through += trailOnBoard(*this, seat, from, piece, players[seat].damagedRoad, used);
        used[edge] = 0;
    }
    roadLength_[seat] = std::max(roadLength_[seat], through);
}

std::uint32_t portTypesHeld(const GameState& state, std::uint8_t seat) {
    std::uint32_t held = 0;
    const Board* board = state.board.get();
    if (!board) return held;
    const std::size_t vertexCount = std::min(board->vertexCount(), state.vertexOwner.size());
    const std::size_t ports = std::min(board->portVertices.size(), board->portVertexTypes.size());
    const std::uint16_t* vertices = board->portVertices.data();
    const PortType* types = board->portVertexTypes.data();
    const std::uint8_t* owners = state.vertexOwner.data();
    for (std::size_t port = 0; port < ports; ++port) {
        const std::uint16_t v = vertices[port];
        if (v >= vertexCount || owners[v] != seat) continue;
        const auto type = static_cast<std::uint8_t>(types[port]);
        if (type <= 5) held |= 1u << type;
    }
    return held;
}

std::int32_t tradeRatioWithPorts(const GameState& state, std::uint8_t seat, Resource resource, std::uint32_t ports) {
    const auto slot = static_cast<std::uint8_t>(resource);
    // A port of the resource's own type (its slot plus one) gives 2, a generic one (type 0) 3.
    std::int32_t ratio = slot < 5 && (ports & (1u << (slot + 1))) ? 2 : (ports & 1u) ? 3 : 4;
    if (!state.config.keldar || !state.isSeat(seat)) return ratio;
    if (slot >= 5 && slot <= 7 && state.players[seat].improvements[static_cast<std::size_t>(Track::Trade)] >= 3)
        ratio = 2;
    const Board* board = state.board.get();
    if (state.merchantOwner == seat && board && state.merchantHex < board->hexCount()) {
        const auto terrain = static_cast<std::uint8_t>(board->hexes[state.merchantHex].terrain);
        if (terrain >= 1 && terrain <= 5 && slot == terrain - 1) ratio = 2;
    }
    if (seat == state.currentPlayer && slot == state.fleetResource) ratio = 2;
    return ratio;
}

std::int32_t GameState::tradeRatio(std::uint8_t seat, Resource resource) const {
    return tradeRatioWithPorts(*this, seat, resource, portTypesHeld(*this, seat));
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
