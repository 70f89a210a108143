// The evaluation functions of the strategic bot: every valuation of sites, production, ports, hands and
// reachable ground that the decisions build on.
#include "ai/eval.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

namespace pelmora::ai {

using engine::GameState;
using engine::kNoSeat;
using engine::ResourceCounts;
using engine::Terrain;

// The range test comes before the formula because the formula fails outside it: a hex without a
// token (number 0) would give 6 - 7 = -1, and a 7 would give 6.
int pipCount(std::int32_t number) {
    if (number < 2 || number > 12 || number == 7) return 0;
    return 6 - std::abs(7 - number);
}

// The results index ResourceCounts and Scarcity, and siteValueWith relies on the same order for
// port types. Callers must test for a negative result before using it as an index.
int terrainResource(Terrain terrain) {
    switch (terrain) {
        case Terrain::Hills: return 0;
        case Terrain::Forest: return 1;
        case Terrain::Pasture: return 2;
        case Terrain::Fields: return 3;
        case Terrain::Mountains: return 4;
        default: return -1;
    }
}

// A missing board or a vertex beyond it gives all zeros. Gold adds nothing here, so siteValueWith
// counts it separately.
ResourceCounts vertexPips(const GameState& state, std::uint16_t vertex, bool skipRobber) {
    ResourceCounts pips;
    if (!state.board || vertex >= state.board->vertexCount()) return pips;
    const auto& record = state.board->vertices[vertex];
    for (std::uint8_t slot = 0; slot < record.hexCount; ++slot) {
        std::uint16_t hex = record.hexes[slot];
        if (skipRobber && hex == state.robberHex) continue;
        int resource = terrainResource(state.board->hexes[hex].terrain);
        if (resource < 0) continue;
        pips[static_cast<std::size_t>(resource)] += pipCount(state.hexNumber(hex));
    }
    return pips;
}

ResourceCounts playerPips(const GameState& state, std::uint8_t seat) {
    ResourceCounts pips;
    for (std::size_t vertex = 0; vertex < state.vertexOwner.size(); ++vertex) {
        if (state.vertexOwner[vertex] != seat) continue;
        ResourceCounts around = vertexPips(state, static_cast<std::uint16_t>(vertex), true);
        pips += around;
        // Adding the same counts a second time makes the city double; a hex skipped for the robber
        // stays out of both additions.
        if (vertex < state.vertexBuilding.size() && state.vertexBuilding[vertex] == 2) pips += around;
    }
    return pips;
}

bool isOpenSite(const GameState& state, std::uint16_t vertex) {
    if (!state.board || vertex >= state.board->vertexCount() || vertex >= state.vertexOwner.size()) return false;
    const auto& record = state.board->vertices[vertex];
    // Any owner closes the site, the asking seat included, here and in the neighbour loop below.
    if (!record.touchesLand || state.vertexOwner[vertex] != kNoSeat) return false;
    for (std::uint8_t slot = 0; slot < record.degree; ++slot) {
        std::uint16_t neighbour = record.neighbours[slot];
        if (neighbour < state.vertexOwner.size() && state.vertexOwner[neighbour] != kNoSeat) return false;
    }
    return true;
}

// Each weight is the square root of average pips over the resource's own pips, held within the
// limits. With pips 8, 4, 4, 2 and 2 the average is 4, so the weights are 0.75 (from 0.71), 1, 1,
// 1.41 and 1.41.
Scarcity resourceScarcity(const GameState& state) {
    std::array<double, engine::kBasicResources> produced{};
    if (state.board) {
        for (const auto& hex : state.board->hexes) {
            int resource = terrainResource(hex.terrain);
            if (resource >= 0) produced[static_cast<std::size_t>(resource)] += pipCount(hex.number);
        }
    }
    double average = 0;
    for (double pips : produced) average += pips / 5;
    Scarcity weights{};
    for (std::size_t r = 0; r < weights.size(); ++r) {
        // A resource with no pips takes the average itself as its quotient, which avoids dividing
        // by zero.
        double q = produced[r] >= 1 ? average / produced[r] : average;
        weights[r] = std::clamp(std::sqrt(q), 0.75, 1.5);
    }
    return weights;
}

double resourceWeight(const GameState& state, std::uint8_t resource) {
    // Each call scans the whole board again; loops should fetch resourceScarcity once and index
    // it, as expansionValue does.
    if (resource < engine::kBasicResources) return resourceScarcity(state)[resource];
    return 1.15;
}

bool givesIslandBonus(const GameState& state, std::uint8_t seat, std::uint16_t vertex) {
    if (!state.config.usesSeaRules() || !state.board || !state.isSeat(seat)) return false;
    if (state.phase == engine::Phase::SetupSettlement || state.phase == engine::Phase::SetupRoad) return false;
    std::uint8_t island = state.board->vertexIsland(vertex);
    // The island number becomes a shift of a 32-bit value, which is undefined from 32 upwards.
    if (island == 255 || island >= 32) return false;
    const auto& player = state.players[seat];
    std::uint32_t bit = 1u << island;
    return (static_cast<std::uint32_t>(player.homeIslands) & bit) == 0 &&
           (static_cast<std::uint32_t>(player.bonusIslands) & bit) == 0;
}

// Adds up weighted pips, a bonus for new resources, gold, the island bonus and a port. It does not
// ask whether the vertex is open; expansionValue tests that first.
double siteValueWith(const GameState& state, std::uint8_t seat, std::uint16_t vertex, const Scarcity& scarcity,
                     const ResourceCounts& mine) {
    if (!state.board || vertex >= state.board->vertexCount()) return 0;
    // The robber's hex is counted here, so where the robber stands does not lower the pips of the
    // site itself.
    ResourceCounts here = vertexPips(state, vertex, false);
    double value = 0;
    for (std::size_t r = 0; r < scarcity.size(); ++r) value += scarcity[r] * here[r];
    // A resource the seat does not yet produce earns a flat 2 plus a quarter of its pips. As
    // playerPips skips the robber's hex, a resource whose only source is robbed counts as new
    // again.
    for (std::size_t r = 0; r < scarcity.size(); ++r)
        if (here[r] > 0 && mine[r] == 0) value += 0.25 * here[r] + 2;

    const auto& record = state.board->vertices[vertex];
    int gold = 0;
    for (std::uint8_t slot = 0; slot < record.hexCount; ++slot) {
        const auto& hex = state.board->hexes[record.hexes[slot]];
        if (hex.terrain == Terrain::Gold) gold += pipCount(hex.number);
    }
    value += 1.3 * gold;

    if (givesIslandBonus(state, seat, vertex)) value += 6;

    if (record.hasPort) {
        auto type = static_cast<std::size_t>(record.portType);
        // Types 1 to 5 are resource index plus one. The port's worth jumps with the pips behind
        // it: 4 pips give 0.3, 5 give 2.75.
        if (type >= 1 && type <= 5) {
            double sum = mine[type - 1] + here[type - 1];
            value += sum <= 4 ? 0.3 : 0.35 * sum + 1;
        } else {
            value += 0.04 * static_cast<double>(mine.total() + here.total()) + 1;
        }
    }
    return value;
}

double siteValue(const GameState& state, std::uint8_t seat, std::uint16_t vertex) {
    return siteValueWith(state, seat, vertex, resourceScarcity(state), playerPips(state, seat));
}

// Surpluses are divided by the trade ratio one resource at a time, so remainders are lost. At
// ratio 4, 9 Grain against a cost of 1 Grain and 3 Ore leaves 8 over, hence 2 trades for 3 missing
// cards: the result is 1.
int cardsShort(const GameState& state, std::uint8_t seat, const ResourceCounts& hand, const ResourceCounts& cost) {
    std::int64_t missing = 0;
    std::int64_t trades = 0;
    for (std::size_t r = 0; r < engine::kResourceSlots; ++r) {
        std::int64_t difference = static_cast<std::int64_t>(hand[r]) - cost[r];
        if (difference < 0) {
            missing -= difference;
        } else {
            std::int32_t ratio = state.tradeRatio(seat, static_cast<engine::Resource>(r));
            trades += difference / std::max<std::int32_t>(ratio, 1);
        }
    }
    return static_cast<int>(std::max<std::int64_t>(0, missing - trades));
}

// A breadth-first search from all the seat's starting points at once, where its own edges cost 0
// and free edges cost 1.
std::vector<std::int32_t> roadDistances(const GameState& state, std::uint8_t seat, int maxRoads) {
    std::vector<std::int32_t> dist;
    if (!state.board) return dist;
    const engine::Board& board = *state.board;
    const std::size_t vertices = std::min(board.vertexCount(), state.vertexOwner.size());
    dist.assign(board.vertexCount(), -1);
    const bool sea = state.config.usesSeaRules();
    auto edgeOwner = [&](std::uint16_t edge) {
        return edge < state.edgeOwner.size() ? state.edgeOwner[edge] : kNoSeat;
    };

    std::deque<std::uint16_t> queue;
    for (std::size_t v = 0; v < vertices; ++v) {
        const auto& record = board.vertices[v];
        bool source = state.vertexOwner[v] == seat;
        // A road's end is a source only while nobody has built on it; another seat's building
        // there cuts the road off.
        if (!source && state.vertexOwner[v] == kNoSeat) {
            for (std::uint8_t slot = 0; slot < record.degree && !source; ++slot)
                source = edgeOwner(record.edges[slot]) == seat;
        }
        if (source) {
            dist[v] = 0;
            queue.push_back(static_cast<std::uint16_t>(v));
        }
    }
    while (!queue.empty()) {
        std::uint16_t v = queue.front();
        queue.pop_front();
        // Vertices without an owner entry can receive a distance but are not expanded, which keeps
        // the vertexOwner reads below in range.
        if (v >= vertices) continue;
        // Another player's building blocks the way; the vertex keeps its distance.
        if (state.vertexOwner[v] != kNoSeat && state.vertexOwner[v] != seat) continue;
        const auto& record = board.vertices[v];
        for (std::uint8_t slot = 0; slot < record.degree; ++slot) {
            std::uint16_t edge = record.edges[slot];
            if (edge >= board.edgeCount()) continue;
            if (!board.edges[edge].touchesLand && !(sea && board.edgeTouchesSea(edge))) continue;
            std::uint8_t owner = edgeOwner(edge);
            int cost;
            if (owner == seat)
                cost = 0;
            else if (owner == kNoSeat)
                cost = 1;
            else
                continue;
            std::uint16_t w = record.neighbours[slot];
            if (w >= dist.size()) continue;
            std::int32_t g = dist[v] + cost;
            if (g > maxRoads) continue;
            // Only a strictly shorter way is accepted, so loops of the seat's own free-to-cross
            // edges cannot keep the search running.
            if (dist[w] >= 0 && dist[w] <= g) continue;
            dist[w] = g;
            // Zero-cost steps go to the front so that nearer vertices are expanded before farther
            // ones.
            if (cost == 1)
                queue.push_back(w);
            else
                queue.push_front(w);
        }
    }
    return dist;
}

double expansionValue(const GameState& state, std::uint8_t seat) {
    int maxRoads = state.config.usesSeaRules() ? 6 : 3;
    std::vector<std::int32_t> dist = roadDistances(state, seat, maxRoads);
    Scarcity scarcity = resourceScarcity(state);
    ResourceCounts mine = playerPips(state, seat);
    double best = 0;
    for (std::size_t v = 0; v < dist.size(); ++v) {
        // Distances also exist for occupied vertices and those next to buildings, so reach alone
        // does not make a site.
        if (dist[v] < 0 || !isOpenSite(state, static_cast<std::uint16_t>(v))) continue;
        // A site at distance 0 keeps its full value; one worth 11 at distance 2 counts 11 / 2.2 =
        // 5.
        double value = siteValueWith(state, seat, static_cast<std::uint16_t>(v), scarcity, mine) / (0.6 * dist[v] + 1);
        best = std::max(best, value);
    }
    return best;
}

}  // namespace pelmora::ai
