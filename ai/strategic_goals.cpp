// Goals and the position score of the strategic bot.
#include "ai/strategic_goals.hpp"

#include <algorithm>
#include <limits>

#include "ai/eval.hpp"

namespace pelmora::ai {

using engine::GameState;
using engine::kKnightActive;
using engine::kNoIndex;
using engine::kNoSeat;
using engine::Resource;
using engine::ResourceCounts;

namespace {

// Repeated cards add up, which is how the City cost in listGoals, naming Grain twice and Ore three
// times, becomes 2 Grain and 3 Ore.
ResourceCounts costOf(std::initializer_list<Resource> cards) {
    ResourceCounts cost;
    for (Resource card : cards) cost[card] += 1;
    return cost;
}

// Scans the whole vertex table, and a building of any kind counts. listGoals uses the answer to
// price an expansion as a ship or as a road.
bool seatHasBuildingOnIsland(const GameState& state, std::uint8_t seat, std::uint8_t island) {
    for (std::size_t v = 0; v < state.vertexOwner.size(); ++v)
        if (state.vertexOwner[v] == seat && state.board->vertexIsland(static_cast<std::uint16_t>(v)) == island)
            return true;
    return false;
}

// Building value 2 marks a city. The size check comes before the read, so a vertexBuilding table
// shorter than vertexOwner ends the count early instead of being read past its end.
int cityCount(const GameState& state, std::uint8_t seat) {
    int cities = 0;
    for (std::size_t v = 0; v < state.vertexOwner.size(); ++v)
        if (state.vertexOwner[v] == seat && v < state.vertexBuilding.size() && state.vertexBuilding[v] == 2) ++cities;
    return cities;
}

}  // namespace

// Works through cities, settlement sites, the keldar goals and then the card, adding at most one
// City, one Settlement and one Expand goal. The order matters: chooseGoal keeps the earlier of two
// goals with equal scores. Without a board or with an invalid seat the list is empty.
std::vector<Goal> listGoals(const GameState& state, std::uint8_t seat) {
    std::vector<Goal> goals;
    if (!state.board || !state.isSeat(seat)) return goals;
    const engine::PlayerState& player = state.players[seat];
    const Scarcity scarcity = resourceScarcity(state);
    const bool sea = state.config.usesSeaRules();

    if (player.citiesLeft > 0) {
        // Starting from minus infinity lets a settlement that weighs 0 still become the City goal.
        // On equal sums the lowest vertex index stays.
        double bestValue = -std::numeric_limits<double>::infinity();
        std::uint16_t bestVertex = kNoIndex;
        for (std::size_t v = 0; v < state.vertexOwner.size(); ++v) {
            if (state.vertexOwner[v] != seat || state.vertexBuilding[v] != 1) continue;
            ResourceCounts pips = vertexPips(state, static_cast<std::uint16_t>(v), true);
            double u = 0;
            for (std::size_t r = 0; r < scarcity.size(); ++r) u += pips[r] * scarcity[r];
            if (u > bestValue) {
                bestValue = u;
                bestVertex = static_cast<std::uint16_t>(v);
            }
        }
        if (bestVertex != kNoIndex)
            goals.push_back({GoalKind::City, costOf({Resource::Grain, Resource::Grain, Resource::Ore, Resource::Ore,
                                                     Resource::Ore}),
                             bestVertex, engine::Track::Trade, 0.45 * bestValue + 10});
    }

    if (player.settlementsLeft > 0) {
        // A negative distance marks a vertex to skip, 0 a site the seat can settle now, and a
        // larger one a site that needs that many more pieces. The search goes further with sea
        // rules, 6 steps instead of 3.
        std::vector<std::int32_t> dist = roadDistances(state, seat, sea ? 6 : 3);
        const ResourceCounts mine = playerPips(state, seat);
        // Each step of distance uses up one piece, so a site further away than the pieces left is
        // not considered. With 2 roads left and no sea rules, a site at distance 3 drops out.
        const std::int32_t pieces = player.roadsLeft + (sea ? player.shipsLeft : 0);
        double nowValue = -1;
        std::uint16_t nowVertex = kNoIndex;
        double reachValue = -1;
        std::uint16_t reachVertex = kNoIndex;
        std::int32_t reachDistance = 0;
        for (std::size_t v = 0; v < dist.size(); ++v) {
            auto vertex = static_cast<std::uint16_t>(v);
            if (dist[v] < 0 || !isOpenSite(state, vertex)) continue;
            double a = siteValueWith(state, seat, vertex, scarcity, mine);
            // Dividing by 0.45 cancels the factor applied when the goal is valued, so the bonus
            // adds 20 to a Settlement goal. For a distant site it is reduced by the distance
            // discounts like the rest of the value.
            if (givesIslandBonus(state, seat, vertex)) a += 20 / 0.45;
            if (dist[v] == 0) {
                if (a > nowValue) {
                    nowValue = a;
                    nowVertex = vertex;
                }
            } else if (dist[v] <= pieces) {
                // A site worth 22 at distance 2 gives 22 / 2.2 = 10, the same as one worth 16 at
                // distance 1 (16 / 1.6). The comparison is strict, so the lower vertex index wins
                // such a tie.
                double discounted = a / (0.6 * dist[v] + 1);
                if (discounted > reachValue) {
                    reachValue = discounted;
                    reachVertex = vertex;
                    reachDistance = dist[v];
                }
            }
        }
        bool expand = false;
        if (nowVertex != kNoIndex) {
            goals.push_back({GoalKind::Settlement,
                             costOf({Resource::Brick, Resource::Lumber, Resource::Wool, Resource::Grain}), nowVertex,
                             engine::Track::Trade, 0.45 * nowValue + 10});
            // With a site open now, expanding is listed beside it only when the distant site is
            // clearly better after its discount. If the open site is worth 10, the discounted
            // value must exceed 13.
            expand = reachVertex != kNoIndex && reachValue > 1.3 * nowValue;
        } else {
            expand = reachVertex != kNoIndex;
        }
        if (expand) {
            bool byShip = false;
            if (sea) {
                std::uint8_t island = state.board->vertexIsland(reachVertex);
                // The choice between ship and road rests only on the target's island: one where
                // the seat has no building yet is priced as a ship. The route itself is not
                // examined.
                byShip = !seatHasBuildingOnIsland(state, seat, island);
            }
            // The cost is that of one piece, however long the route is. Distance therefore lowers
            // the value a second time: a site worth 22 at distance 2 has reachValue 10 and ends at
            // (4.5 + 10) / 2 = 7.25.
            goals.push_back({GoalKind::Expand,
                             byShip ? costOf({Resource::Lumber, Resource::Wool})
                                    : costOf({Resource::Brick, Resource::Lumber}),
                             reachVertex, engine::Track::Trade, (0.45 * reachValue + 10) / (0.5 * reachDistance + 1)});
        }
    }

    if (state.config.keldar) {
        const int cities = cityCount(state, seat);
        bool inactive = false;
        for (std::size_t v = 0; v < state.knightOwner.size(); ++v)
            if (state.knightOwner[v] == seat && v < state.knightFlags.size() &&
                (state.knightFlags[v] & kKnightActive) == 0)
                inactive = true;
        for (int t = 0; t < engine::kTracks; ++t) {
            const std::int32_t level = player.improvements[static_cast<std::size_t>(t)];
            // Level 5 is the top, so a track there has no next step, and a seat without a city
            // gets no improvement goals.
            if (level > 4 || cities == 0) continue;
            double value = level + 4;
            if (level == 2) value += 4;
            // A metropolis entry of kNoIndex means the track's metropolis is unclaimed. Going from
            // level 3 then has value 3 + 4 + 10 = 17, against 7 once it is claimed; the step from
            // level 2 has value 10 either way and costs 3 commodities.
            if ((level == 3 || level == 4) && state.metropolis[static_cast<std::size_t>(t)] == kNoIndex) value += 10;
            auto track = static_cast<engine::Track>(t);
            ResourceCounts cost;
            cost[engine::trackCommodity(track)] = level + 1;
            goals.push_back({GoalKind::CityImprovement, cost, kNoIndex, track, value});
        }
        // Knights are a goal only while active strength is below the number of cities. The value
        // climbs with the barbarians, from 2 at position 0 to 12 at position 7. Waking an inactive
        // knight for one Grain is listed in place of a new knight, never beside it.
        if (cities > 0 && state.activeKnightStrength(seat) < cities) {
            double value = 2 + state.barbarianPosition * 10.0 / 7;
            if (inactive)
                goals.push_back({GoalKind::Knight, costOf({Resource::Grain}), kNoIndex, engine::Track::Trade, value});
            else if (player.knightsLeft[0] >= 1)
                goals.push_back({GoalKind::Knight, costOf({Resource::Wool, Resource::Ore}), kNoIndex,
                                 engine::Track::Trade, value});
        }
    }

    // The hidden count is added so that a state holding its deck only as a number still offers the
    // card. The value is fixed at 5.5, which makes this a fallback when the dearer goals lack many
    // cards.
    if (static_cast<std::int64_t>(state.devDeck.size()) + state.devDeckHidden > 0)
        goals.push_back({GoalKind::DevelopmentCard, costOf({Resource::Wool, Resource::Grain, Resource::Ore}), kNoIndex,
                         engine::Track::Trade, 5.5});
    return goals;
}

// Weighs each goal's value against its shortfall. A city worth 14.5 that is 2 cards short scores
// 14.5 / 2.6, about 5.58, and just beats an affordable card at 5.5; at 3 short it falls to about
// 4.26 and the card wins.
Goal chooseGoal(const GameState& state, std::uint8_t seat) {
    Goal best;
    if (!state.isSeat(seat)) return best;
    double bestScore = -1;
    const ResourceCounts& hand = state.players[seat].hand;
    for (const Goal& goal : listGoals(state, seat)) {
        double score = goal.value / (0.8 * cardsShort(state, seat, hand, goal.cost) + 1);
        if (score > bestScore) {
            best = goal;
            bestScore = score;
        }
    }
    return best;
}

namespace {

std::int64_t sum(const std::array<std::int32_t, engine::kDevCardKinds>& cards) {
    std::int64_t total = 0;
    for (auto count : cards) total += count;
    return total;
}

// Hidden cards are added to the known ones, so a rival whose progress cards appear only as a
// number still counts in strongestRival.
std::int64_t progressHeld(const engine::PlayerState& player) {
    std::int64_t total = player.hiddenProgressCards;
    for (auto count : player.progressCards) total += count;
    return total;
}

// The terms of positionScore. Each is worked out whole and returned; positionScore adds them in a fixed
// order.

// What the seat's buildings produce, weighed by scarcity, with a bonus for each resource produced at all.
double productionTerm(const ResourceCounts& mine, const Scarcity& scarcity) {
    double production = 0;
    for (std::size_t r = 0; r < scarcity.size(); ++r) production += 0.45 * mine[r] * scarcity[r];
    // The flat bonus favours variety. At scarcity weight 1, 8 pips of one resource give 3.6 + 1.5
    // = 5.1, while 4 pips each of two resources give 3.6 + 3 = 6.6.
    for (std::size_t r = 0; r < scarcity.size(); ++r)
        if (mine[r] > 0) production += 1.5;
    return production;
}

// The pips of the gold hexes next to the seat's buildings (twice for a city), the robber's hex left out.
int goldPips(const GameState& state, std::uint8_t seat) {
    const engine::Board& board = *state.board;
    int gold = 0;
    for (std::size_t v = 0; v < state.vertexOwner.size(); ++v) {
        if (state.vertexOwner[v] != seat) continue;
        const auto& record = board.vertices[v];
        int here = 0;
        // Only the first hexCount slots hold hexes of this vertex; the others must not be used as
        // indices into board.hexes.
        for (std::uint8_t slot = 0; slot < record.hexCount; ++slot) {
            std::uint16_t hex = record.hexes[slot];
            if (hex == state.robberHex || board.hexes[hex].terrain != engine::Terrain::Gold) continue;
            here += pipCount(board.hexes[hex].number);
        }
        gold += state.vertexBuilding[v] == 2 ? 2 * here : here;
    }
    return gold;
}

// Better trade ratios; a 2:1 port is worth as much as the seat produces of its resource.
double portsTerm(const GameState& state, std::uint8_t seat, const ResourceCounts& mine) {
    double ports = 0;
    for (std::size_t r = 0; r < engine::kBasicResources; ++r) {
        std::int32_t ratio = state.tradeRatio(seat, static_cast<Resource>(r));
        // A ratio of 4 adds nothing and a ratio of 3 adds 0.3. A ratio of 2 adds 0.16 for each pip
        // of that resource, so 5 pips give 0.8 and a resource the seat does not produce gives 0.
        if (ratio <= 3) ports += (4 - ratio) * (ratio == 2 ? 0.08 * mine[r] : 0.3);
    }
    return ports;
}

// The cards in hand, resources by scarcity and commodities at a fixed worth.
double handWorth(const ResourceCounts& hand, const Scarcity& scarcity) {
    double worth = 0;
    for (std::size_t r = 0; r < scarcity.size(); ++r) worth += hand[r] * scarcity[r];
    worth += 1.15 * (hand[5] + hand[6] + hand[7]);
    return worth;
}

// The best goal, discounted by the cards it still lacks.
double goalTerm(const GameState& state, std::uint8_t seat, const ResourceCounts& hand) {
    // The discount is steeper than in chooseGoal, so the two can favour different goals. A city
    // worth 14.5 and 2 cards short gives 14.5 / 4, about 3.6, and loses here to an affordable card
    // at 5.5. With no goals the term is 0.
    double best = 0;
    for (const Goal& goal : listGoals(state, seat))
        best = std::max(best, goal.value / (1.5 * cardsShort(state, seat, hand, goal.cost) + 1));
    return best;
}

// The development cards held, the ones bought this turn and the hidden ones included.
double devCardTerm(const engine::PlayerState& player) {
    auto devHeld = [&](engine::DevCard card) {
        auto k = static_cast<std::size_t>(card);
        return static_cast<double>(player.devCards[k] + player.newDevCards[k]);
    };
    return 2.2 * devHeld(engine::DevCard::Knight) + 2.0 * devHeld(engine::DevCard::RoadBuilding) +
           2.4 * devHeld(engine::DevCard::YearOfPlenty) + 2.4 * devHeld(engine::DevCard::Monopoly) +
           2.0 * player.hiddenDevCards;
}

// Keldar: improvements, knights, progress cards, the commodities cities produce and walls, less the
// cities the barbarians threaten.
double keldarTerm(const GameState& state, std::uint8_t seat) {
    const engine::Board& board = *state.board;
    const engine::PlayerState& player = state.players[seat];
    double keldar = 0;
    for (std::int32_t level : player.improvements) {
        keldar += 2.5 * level;
        // The extra 3 comes once per track from level 3 on: level 2 is worth 5, level 3 is worth
        // 10.5 and level 5 is worth 15.5.
        if (level >= 3) keldar += 3;
    }
    int knightLevels = 0;
    for (std::size_t v = 0; v < state.knightOwner.size(); ++v)
        if (state.knightOwner[v] == seat && v < state.knightLevel.size()) knightLevels += state.knightLevel[v];
    // Levels count for active and inactive knights alike. The active strength is then added on
    // top, so activating a knight raises the score without a change in level.
    keldar += 0.6 * knightLevels;
    const std::int32_t strength = state.activeKnightStrength(seat);
    keldar += strength;
    keldar += 2.2 * static_cast<double>(progressHeld(player));
    int cities = 0;
    int commodityPips = 0;
    int walls = 0;
    for (std::size_t v = 0; v < state.vertexOwner.size(); ++v) {
        if (state.vertexOwner[v] != seat || state.vertexBuilding[v] != 2) continue;
        ++cities;
        if (v < state.cityWall.size() && state.cityWall[v]) ++walls;
        const auto& record = board.vertices[v];
        for (std::uint8_t slot = 0; slot < record.hexCount; ++slot) {
            std::uint16_t hex = record.hexes[slot];
            engine::Terrain terrain = board.hexes[hex].terrain;
            if (hex == state.robberHex) continue;
            // These three terrains count as commodity sources. A hex between two of the seat's
            // cities is counted once for each of them.
            if (terrain == engine::Terrain::Forest || terrain == engine::Terrain::Pasture ||
                terrain == engine::Terrain::Mountains)
                commodityPips += pipCount(state.hexNumber(hex));
        }
    }
    keldar += 0.45 * 1.1 * commodityPips;
    keldar += 0.5 * walls;
    // The penalty grows with the barbarians' position and the share of cities not covered by
    // strength. At position 7 with 3 cities and strength 1 it is 6 * 2 / 3 = 4. The check on
    // cities also prevents a division by zero.
    if (cities > 0) keldar -= state.barbarianPosition * 6.0 / 7 * std::max(0, cities - strength) / cities;
    return keldar;
}

// The open sites within two roads, the best at each distance and how many there are.
double siteTerm(const GameState& state, std::uint8_t seat, const Scarcity& scarcity, const ResourceCounts& mine) {
    std::vector<std::int32_t> dist = roadDistances(state, seat, 2);
    std::array<double, 3> best{};
    int count = 0;
    for (std::size_t v = 0; v < dist.size(); ++v) {
        auto vertex = static_cast<std::uint16_t>(v);
        // The upper bound keeps the distance a valid index into the three slots of best.
        if (dist[v] < 0 || dist[v] > 2 || !isOpenSite(state, vertex)) continue;
        ++count;
        auto d = static_cast<std::size_t>(dist[v]);
        best[d] = std::max(best[d], siteValueWith(state, seat, vertex, scarcity, mine));
    }
    // A distance without an open site leaves its slot at 0. The count stops paying at 6 sites:
    // best values of 10, 10 and 0 with 8 sites give 3 + 1.8 + 0 + 1.2 = 6.
    return 0.3 * best[0] + 0.18 * best[1] + 0.08 * best[2] + 0.2 * std::min(count, 6);
}

// The strongest rival by public points, production, cards held and cards in play.
double strongestRival(const GameState& state, std::uint8_t seat, const Scarcity& scarcity) {
    double strongest = 0;
    for (std::size_t o = 0; o < state.players.size(); ++o) {
        if (o == seat) continue;
        auto other = static_cast<std::uint8_t>(o);
        const engine::PlayerState& rival = state.players[o];
        const ResourceCounts theirs = playerPips(state, other);
        double production = 0;
        for (std::size_t r = 0; r < scarcity.size(); ++r) production += theirs[r] * scarcity[r];
        // Hidden cards count by number, so the threat can be worked out from a view that does not
        // show them. A rival with 5 public points, weighted production 20, 4 cards in hand and one
        // development card scores 50 + 9 + 1.2 + 2.5 = 62.7. Only the largest such value is
        // returned, not the sum.
        double threat = 10.0 * state.publicVictoryPoints(other) + 0.45 * production +
                        0.3 * static_cast<double>(rival.hand.total() + rival.hiddenHand) +
                        2.5 * static_cast<double>(sum(rival.devCards) + sum(rival.newDevCards) + rival.hiddenDevCards) +
                        2.2 * static_cast<double>(progressHeld(rival));
        strongest = std::max(strongest, threat);
    }
    return strongest;
}

}  // namespace

// A finished game is settled before any other term. The winner gets the top score, and a loser
// with 8 points gets -99920, so losing positions still rank by points. An invalid seat or a
// missing board gives 0.
double positionScore(const GameState& state, std::uint8_t seat) {
    if (!state.isSeat(seat) || !state.board) return 0;
    if (state.phase == engine::Phase::GameOver)
        return state.winner == seat ? 100000.0 : 10.0 * state.totalVictoryPoints(seat) - 100000.0;

    const engine::PlayerState& player = state.players[seat];
    const ResourceCounts mine = playerPips(state, seat);
    const Scarcity scarcity = resourceScarcity(state);
    const ResourceCounts& hand = player.hand;
    // Each term is worked out whole and then added, in a fixed order: folding a term's parts into the
    // running score would round differently and could change which of two candidates scores higher.
    double score = 10.0 * state.totalVictoryPoints(seat);
    score += productionTerm(mine, scarcity);
    score += 0.54 * goldPips(state, seat);
    score += portsTerm(state, seat, mine);
    score += 0.35 * handWorth(hand, scarcity);
    // Holding exactly the limit costs nothing, while the first card over it costs 1.8 because of
    // the added 1. With 9 cards and a limit of 7 the penalty is 0.9 * 3 = 2.7.
    std::int64_t over = hand.total() + player.hiddenHand - state.handLimit(seat);
    if (over > 0) score -= 0.9 * static_cast<double>(over + 1);
    score += 0.25 * goalTerm(state, seat, hand);
    score += devCardTerm(player);
    if (state.config.keldar) score += keldarTerm(state, seat);
    score += 1.2 * player.playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)];
    // Length beyond 10 adds nothing, so this term stops at 4.5.
    score += 0.45 * std::min(state.longestRoad(seat), 10);
    // Open sites are worth nothing to a seat with no settlement left to place, so the distance
    // search is skipped as well.
    if (player.settlementsLeft > 0) score += siteTerm(state, seat, scarcity, mine);
    score -= 0.35 * strongestRival(state, seat, scarcity);
    return score;
}

}  // namespace pelmora::ai
