// The legal-action enumeration: for each phase a fixed sequence of candidate actions, each kept when its
// validator accepts it. The order of the list is behaviour (bots and the default action take from it), so
// every loop below runs in the fixed order of the candidates, never in the order of some container.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "engine/keldar_common.hpp"
#include "engine/rules_common.hpp"
#include "engine/sea_rules.hpp"
#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {

namespace {

class Enumerator {
public:
    Enumerator(const GameState& state, std::uint8_t seat, std::vector<Action>& out)
        : state_(state), seat_(seat), out_(out) {}

    // The append step: the seat is stamped on the candidate, which is kept when its validator accepts it.
    template <class Alternative>
    void addIfLegal(const Alternative& candidate) {
        if (!StateInternals::checkAction(state_, seat_, candidate)) out_.emplace_back(seat_, candidate);
    }

    void run();
    ~Enumerator();

    // A free sea edge away from the pirate where a ship of the seat joins its network: through a
    // building of the seat at one of its ends, or through the seat's ships at its bare ends.
    struct ShipTarget {
        std::uint16_t edge = 0;
        bool byBuilding = false;
        std::uint8_t ships = 0;  // the seat's ships at the bare ends
        std::array<std::uint16_t, 2> bareEnds{kNoIndex, kNoIndex};
    };

private:
    std::uint16_t vertexCount() const { return static_cast<std::uint16_t>(state_.board->vertices.size()); }
    std::uint16_t edgeCount() const { return static_cast<std::uint16_t>(state_.board->edges.size()); }
    std::uint16_t hexCount() const { return static_cast<std::uint16_t>(state_.board->hexes.size()); }

    template <class Alternative>
    void everyVertex() {
        for (std::uint16_t vertex = 0; vertex < vertexCount(); ++vertex) addIfLegal(Alternative{vertex});
    }
    // The candidates on the vertices where `table` holds the seat (its buildings, its knights), in
    // increasing order: those that a validator asking for the seat's own piece there can accept.
    template <class Alternative>
    void seatVertices(std::span<const std::uint8_t> table) {
        forEachIndexOf(table, vertexCount(), seat_,
                       [&](std::size_t vertex) { addIfLegal(Alternative{static_cast<std::uint16_t>(vertex)}); });
    }
    // A knight is built only next to a road or ship of the seat, so only where its pieces reach. Of those
    // vertices, the ones that no building or knight holds are the ends of the seat's roads and ships,
    // which is what the validator asks of the vertex after the seat's stock and hand.
    void knightBuilds() {
        if (!keldar::mayBuildKnight(state_.players[seat_])) return;
        for (std::uint16_t vertex : reach().vertices)
            if (keldar::ownerAt(state_, vertex) == kNoSeat && keldar::knightAt(state_, vertex) == kNoSeat)
                out_.emplace_back(seat_, action::BuildKnight{vertex});
    }
    void knightMoves();
    // The knight and wall candidates of Main (main) or SpecialBuild, by kind; a kind the seat cannot
    // afford, or has no piece left of, is refused on every vertex and skipped.
    void knightsAndWalls(bool main) {
        const PlayerState& player = state_.players[seat_];
        knightBuilds();
        if (keldar::mayActivateKnight(player)) seatVertices<action::ActivateKnight>(state_.knightOwner);
        if (keldar::mayPromoteKnight(player)) seatVertices<action::PromoteKnight>(state_.knightOwner);
        if (main && state_.robberActive) seatVertices<action::ChaseRobber>(state_.knightOwner);
        if (keldar::mayBuildWall(player)) seatVertices<action::BuildCityWall>(state_.vertexOwner);
        if (main) knightMoves();
    }

    void setupRoad();
    void robber();
    void offers();
    void main();
    void specialBuild();
    void settlementsAndCities();
    void roadsAndShips();
    void developmentCardPlays();
    void progressCardPlays(bool preRoll);
    void cardCombinations(const ResourceCounts& source, std::int32_t count, bool commoditiesOnly);
    void bankTrades(int resources);
    void cityImprovements();
    void shipMoves();

    struct Reach {
        std::vector<std::uint16_t> vertices;
        std::vector<std::uint16_t> edges;
    };
    const Reach& reach();

    // The seat's ships in increasing order, each counted at both its ends in shipsAtVertex.
    const std::vector<std::uint16_t>& seatShips();
    // Every ship target, in increasing order of edges.
    const std::vector<ShipTarget>& shipTargets();
    std::uint8_t ownerAt(std::uint16_t vertex) const {
        return vertex < state_.vertexOwner.size() ? state_.vertexOwner[vertex] : kNoSeat;
    }

    const GameState& state_;
    std::uint8_t seat_;
    std::vector<Action>& out_;
    bool sea_ = false;
    bool reachFound_ = false;
    bool shipsFound_ = false;
    bool targetsFound_ = false;
};

// The ship counts per vertex are kept per thread, as the reach's lists are, and are zero between
// enumerations: the enumerator that counted clears them, also when it ends by an exception.
thread_local std::vector<std::uint16_t> countedShips;
thread_local std::vector<std::uint8_t> shipsAtVertex;
thread_local std::vector<Enumerator::ShipTarget> listedShipTargets;

Enumerator::~Enumerator() {
    if (!shipsFound_) return;
    const Board& board = *state_.board;
    for (std::uint16_t ship : countedShips) shipsAtVertex[board.edges[ship].a] = shipsAtVertex[board.edges[ship].b] = 0;
}

void Enumerator::run() {
    const auto& config = state_.config;
    bool current = seat_ == state_.currentPlayer;
    sea_ = state_.seaRules();
    switch (state_.phase) {
        case Phase::SetupSettlement:
            if (current) everyVertex<action::BuildSettlement>();
            return;
        case Phase::SetupRoad:
            if (current) setupRoad();
            return;
        case Phase::PreRoll:
            if (!current) return;
            addIfLegal(action::RollDice{});
            developmentCardPlays();
            if (config.keldar) progressCardPlays(true);
            return;
        case Phase::Robber:
            if (current) robber();
            return;
        case Phase::Main:
            offers();
            if (current) main();
            return;
        case Phase::RoadBuilding:
            if (current) roadsAndShips();
            return;
        case Phase::SpecialBuild:
            if (current) specialBuild();
            return;
        case Phase::LoseCity:
        case Phase::RemoveKnight:
        case Phase::PlaceKnight:
            everyVertex<action::ChooseVertex>();
            return;
        case Phase::DefenderReward:
            for (std::uint8_t track = 0; track < kTracks; ++track)
                addIfLegal(action::ChooseProgressDeck{static_cast<Track>(track)});
            return;
        case Phase::DiscardProgress:
            for (std::uint8_t card = 0; card < kProgressCardKinds; ++card)
                addIfLegal(action::ChooseProgressCard{static_cast<ProgressCard>(card)});
            return;
        case Phase::GiveCards: {
            const auto& player = state_.players[seat_];
            if (player.giveCardsOwed > 0)
                cardCombinations(player.hand, player.giveCardsOwed, state_.giveCommoditiesOnly != 0);
            return;
        }
        case Phase::Peek: {
            if (!current) return;
            if (state_.pendingCard == ProgressCard::Spy) {
                for (std::uint8_t card = 0; card < kProgressCardKinds; ++card)
                    addIfLegal(action::ChooseProgressCard{static_cast<ProgressCard>(card)});
                return;
            }
            if (!state_.isSeat(state_.pendingSeat)) return;
            const auto& shown = state_.players[state_.pendingSeat];
            std::int64_t total = shown.hand.total() + shown.hiddenHand;
            cardCombinations(shown.hand, static_cast<std::int32_t>(std::min<std::int64_t>(2, total)), false);
            return;
        }
        case Phase::Harbor:
            if (!current) return;
            addIfLegal(action::HarborExchange{kNoSeat, Resource::Brick});
            for (std::uint8_t target = 0; target < state_.players.size(); ++target)
                for (std::uint8_t resource = 0; resource < kBasicResources; ++resource)
                    addIfLegal(action::HarborExchange{target, static_cast<Resource>(resource)});
            return;
        case Phase::Discard:
        case Phase::ChooseGold:
        case Phase::GameOver:
            return;
    }
}

void Enumerator::setupRoad() {
    std::uint16_t vertex = state_.setupVertex;
    if (vertex == kNoIndex || vertex >= vertexCount()) return;
    const auto& node = state_.board->vertices[vertex];
    for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
        addIfLegal(action::BuildRoad{node.edges[slot]});
        if (sea_) addIfLegal(action::BuildShip{node.edges[slot]});
    }
}

// Called for the current player in Robber. A hex the validator refuses whatever the victim (a sea hex
// without the sea rules or with the pirate on it, the robber's own hex, one the friendly robber keeps
// it from) is skipped; on every other the moves are one per victim, or one without a victim. The victims
// of every hex are found in one pass over the pieces of the seats that can be robbed (each building
// marks its land hexes, each ship its sea hexes) instead of one look at the corners or sides of each
// hex: the same sets as robberVictimSet, for the seats a bit mask holds.
void Enumerator::robber() {
    const Board& board = *state_.board;
    const std::size_t seats = state_.players.size();
    thread_local std::vector<std::uint64_t> present;
    const bool masks = seats <= 64;
    if (masks) {
        present.assign(hexCount(), 0);
        for (std::size_t seat = 0; seat < seats; ++seat) {
            const auto victim = static_cast<std::uint8_t>(seat);
            if (victim == seat_ || state_.cardCount(victim) <= 0) continue;
            const std::uint64_t bit = std::uint64_t{1} << seat;
            forEachIndexOf(state_.vertexOwner, vertexCount(), victim, [&](std::size_t vertex) {
                const Board::Vertex& node = board.vertices[vertex];
                for (std::uint8_t slot = 0; slot < node.hexCount; ++slot) {
                    const std::uint16_t hex = node.hexes[slot];
                    if (board.hexes[hex].terrain != Terrain::Sea) present[hex] |= bit;
                }
            });
            if (state_.edgeIsShip.empty()) continue;
            forEachIndexOf(state_.edgeOwner, edgeCount(), victim, [&](std::size_t edge) {
                if (edge >= state_.edgeIsShip.size() || !state_.edgeIsShip[edge]) return;
                const Board::Edge& side = board.edges[edge];
                for (std::uint8_t slot = 0; slot < side.hexCount; ++slot) {
                    const std::uint16_t hex = side.hexes[slot];
                    if (board.hexes[hex].terrain == Terrain::Sea) present[hex] |= bit;
                }
            });
        }
    }
    for (std::uint16_t hex = 0; hex < hexCount(); ++hex) {
        if (board.hexes[hex].terrain == Terrain::Sea) {
            if (!sea_ || hex == state_.pirateHex) continue;
        } else if (hex == state_.robberHex || StateInternals::friendlyRobberForbids(state_, seat_, hex)) {
            continue;
        }
        if (masks) {
            std::uint64_t victims = present[hex];
            if (victims == 0) out_.emplace_back(seat_, action::MoveRobber{hex, kNoSeat});
            for (; victims != 0; victims &= victims - 1)
                out_.emplace_back(seat_, action::MoveRobber{hex, static_cast<std::uint8_t>(std::countr_zero(victims))});
            continue;
        }
        const SeatSet victims = robberVictimSet(state_, hex, seat_);
        if (victims.empty()) {
            out_.emplace_back(seat_, action::MoveRobber{hex, kNoSeat});
            continue;
        }
        victims.forEach([&](std::uint8_t victim) { out_.emplace_back(seat_, action::MoveRobber{hex, victim}); });
    }
}

void Enumerator::offers() {
    for (const auto& offer : state_.offers) {
        addIfLegal(action::AcceptOffer{offer.id});
        addIfLegal(action::DeclineOffer{offer.id});
        addIfLegal(action::WithdrawOffer{offer.id});
        for (std::uint8_t partner = 0; partner < state_.players.size(); ++partner)
            addIfLegal(action::ConfirmTrade{offer.id, partner});
    }
}

void Enumerator::main() {
    const auto& config = state_.config;
    settlementsAndCities();
    roadsAndShips();
    addIfLegal(action::BuyDevelopmentCard{});
    developmentCardPlays();
    if (sea_ && !state_.shipMovedThisTurn) shipMoves();
    if (config.keldar) {
        bankTrades(kResourceSlots);
        knightsAndWalls(true);
        cityImprovements();
        progressCardPlays(false);
        // Cards are given up in Main only from a hand of five or more.
        if (keldar::progressCardsHeld(state_.players[seat_]) >= 5)
            for (std::uint8_t card = 0; card < kProgressCardKinds; ++card)
                addIfLegal(action::ChooseProgressCard{static_cast<ProgressCard>(card)});
    } else {
        bankTrades(kBasicResources);
    }
    if (config.eventCards) addIfLegal(action::RepairRoad{state_.players[seat_].damagedRoad});
    addIfLegal(action::EndTurn{});
}

void Enumerator::specialBuild() {
    const auto& config = state_.config;
    settlementsAndCities();
    roadsAndShips();
    if (config.eventCards) addIfLegal(action::RepairRoad{state_.players[seat_].damagedRoad});
    if (config.keldar) {
        knightsAndWalls(false);
        cityImprovements();
    }
    addIfLegal(action::BuyDevelopmentCard{});
    addIfLegal(action::EndTurn{});
}

// Called for the current player in Main or SpecialBuild.
// What the validators refuse for the seat as a whole (no piece left, a hand that cannot pay) is tested
// once here; only the vertex's own tests run per candidate.
void Enumerator::settlementsAndCities() {
    const PlayerState& player = state_.players[seat_];
    const bool settlements = player.settlementsLeft > 0 && player.hand.covers(kSettlementCost);
    const bool cities = player.citiesLeft > 0 && player.hand.covers(kCityCost);
    if (!settlements && !cities) return;
    for (std::uint16_t vertex : reach().vertices) {
        if (settlements) addIfLegal(action::BuildSettlement{vertex});
        if (cities && state_.vertexOwner[vertex] == seat_ && state_.vertexBuilding[vertex] == 1)
            out_.emplace_back(seat_, action::BuildCity{vertex});
    }
}

// Called for the current player in Main, RoadBuilding or SpecialBuild, where a ship that the seat cannot
// afford or has no more of is refused on every edge.
void Enumerator::roadsAndShips() {
    const PlayerState& player = state_.players[seat_];
    const bool roads = player.roadsLeft > 0 && player.damagedRoad == kNoIndex &&
                       (state_.phase == Phase::RoadBuilding || player.hand.covers(kRoadCost));
    // With the seat's tests passed, what is left of each validator is the edge's own tests, in its order.
    const Board& board = *state_.board;
    const auto& owners = state_.edgeOwner;
    if (roads)
        for (std::uint16_t edge : reach().edges)
            if (edge < board.edgeCount() && board.edges[edge].touchesLand && owners[edge] == kNoSeat &&
                StateInternals::roadConnects(state_, seat_, edge))
                out_.emplace_back(seat_, action::BuildRoad{edge});
    if (sea_ && !shipStockError(state_, seat_))
        for (const ShipTarget& target : shipTargets()) out_.emplace_back(seat_, action::BuildShip{target.edge});
}

// A set of board indices (vertices or edges) read back in increasing order, one bit per index: marking
// sets a bit, and reading back visits the words of the board's indices (a few dozen on the largest
// board), so that it sorts the marked indices without a sort. Empty again after each read.
class IndexMarks {
public:
    // Before marking indices below `count`.
    void reserve(std::size_t count) {
        used_ = (count + 63) / 64;
        if (words_.size() < used_) words_.resize(used_, 0);
    }
    void mark(std::uint16_t index) { words_[index >> 6] |= std::uint64_t{1} << (index & 63); }
    // Appends the marked indices in increasing order and clears them.
    void take(std::vector<std::uint16_t>& out) {
        std::uint64_t* words = words_.data();
        for (std::size_t word = 0; word < used_; ++word) {
            for (std::uint64_t rest = words[word]; rest != 0; rest &= rest - 1)
                out.push_back(static_cast<std::uint16_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(rest))));
            words[word] = 0;
        }
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t used_ = 0;
};

// Where the seat's pieces reach, for the building candidates of the current player: the vertices that the
// seat holds or where one of its roads or ships ends, and the edges with an end among them, both in
// increasing order. A settlement off them has no road of the seat, a city no settlement of the seat, and
// a road or ship there nothing to connect to, so the validators refuse every other vertex and edge: the
// lists spare trying them on large boards and keep the order of the candidates. The ends are marked in
// a bit per vertex and edge and read back in index order, which sorts them without a sort. The lists
// and marks are kept per thread, so that a game loop allocates nothing for them: validators never list
// legal actions, so no other enumeration runs on the thread while this one uses them.
const Enumerator::Reach& Enumerator::reach() {
    thread_local Reach found;
    thread_local IndexMarks marks;
    if (reachFound_) return found;
    reachFound_ = true;
    found.vertices.clear();
    found.edges.clear();
    const Board& board = *state_.board;
    const std::size_t vertices = board.vertexCount();
    const std::size_t edges = board.edgeCount();
    marks.reserve(std::max(vertices, edges));
    forEachIndexOf(state_.edgeOwner, edges, seat_, [&](std::size_t edge) {
        marks.mark(board.edges[edge].a);
        marks.mark(board.edges[edge].b);
    });
    forEachIndexOf(state_.vertexOwner, vertices, seat_,
                   [&](std::size_t vertex) { marks.mark(static_cast<std::uint16_t>(vertex)); });
    marks.take(found.vertices);
    for (std::uint16_t vertex : found.vertices) {
        const Board::Vertex& node = board.vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree; ++slot) marks.mark(node.edges[slot]);
    }
    marks.take(found.edges);
    return found;
}

const std::vector<std::uint16_t>& Enumerator::seatShips() {
    if (shipsFound_) return countedShips;
    shipsFound_ = true;
    const Board& board = *state_.board;
    const auto& edgeIsShip = state_.edgeIsShip;
    countedShips.clear();
    if (edgeIsShip.empty()) return countedShips;
    forEachIndexOf(state_.edgeOwner, edgeCount(), seat_, [&](std::size_t edge) {
        if (edge < edgeIsShip.size() && edgeIsShip[edge]) countedShips.push_back(static_cast<std::uint16_t>(edge));
    });
    if (shipsAtVertex.size() < board.vertexCount()) shipsAtVertex.resize(board.vertexCount(), 0);
    for (std::uint16_t ship : countedShips) {
        ++shipsAtVertex[board.edges[ship].a];
        ++shipsAtVertex[board.edges[ship].b];
    }
    return countedShips;
}

// A target joins the network only next to a building of the seat or at the bare end of one of its ships,
// so the candidates are the sea edges at those vertices, in increasing order. The tests are the
// ship validators' tests of the edge, in their order, with the seat's ships at an end read from the
// counts.
const std::vector<Enumerator::ShipTarget>& Enumerator::shipTargets() {
    if (targetsFound_) return listedShipTargets;
    targetsFound_ = true;
    listedShipTargets.clear();
    const Board& board = *state_.board;
    const auto& edgeOwner = state_.edgeOwner;
    const std::vector<std::uint16_t>& ships = seatShips();
    thread_local IndexMarks marks;
    thread_local std::vector<std::uint16_t> candidates;
    auto nearEdges = [&]() -> const std::vector<std::uint16_t>& {
        if (reachFound_) return reach().edges;  // listed already: a superset in the same order
        candidates.clear();
        marks.reserve(board.edgeCount());
        auto markAround = [&](std::uint16_t vertex) {
            const Board::Vertex& node = board.vertices[vertex];
            for (std::uint8_t slot = 0; slot < node.degree; ++slot)
                if (board.edges[node.edges[slot]].touchesSea) marks.mark(node.edges[slot]);
        };
        for (std::uint16_t ship : ships)
            for (std::uint16_t vertex : {board.edges[ship].a, board.edges[ship].b})
                if (ownerAt(vertex) == kNoSeat) markAround(vertex);
        forEachIndexOf(state_.vertexOwner, vertexCount(), seat_,
                       [&](std::size_t vertex) { markAround(static_cast<std::uint16_t>(vertex)); });
        marks.take(candidates);
        return candidates;
    };
    for (std::uint16_t to : nearEdges()) {
        if (to >= edgeOwner.size() || edgeOwner[to] != kNoSeat || !board.edgeTouchesSea(to) ||
            StateInternals::pirateBorders(state_, to))
            continue;
        ShipTarget target;
        target.edge = to;
        std::uint8_t bare = 0;
        for (std::uint16_t vertex : {board.edges[to].a, board.edges[to].b}) {
            const std::uint8_t owner = ownerAt(vertex);
            if (owner == seat_) target.byBuilding = true;
            if (owner != kNoSeat || ships.empty() || shipsAtVertex[vertex] == 0) continue;
            target.ships = static_cast<std::uint8_t>(target.ships + shipsAtVertex[vertex]);
            target.bareEnds[bare++] = vertex;
        }
        if (target.byBuilding || target.ships > 0) listedShipTargets.push_back(target);
    }
    return listedShipTargets;
}

// Called for the current player in Main with the ship move still open: what the validator tests of the
// seat, the phase and the ship itself is tested once per ship, and the target's own tests once per
// target. A ship leaves only from a loose end: one where it is the only ship of the seat and no building
// of the seat stands. A target joins the network without the moved ship through a building of the seat
// whatever ship moves, or else exactly when one of the ships at its bare ends is another ship.
void Enumerator::shipMoves() {
    const Board& board = *state_.board;
    const std::vector<std::uint16_t>& ships = seatShips();
    if (ships.empty()) return;
    thread_local std::vector<std::uint16_t> movable;
    movable.clear();
    const auto& built = state_.shipsBuiltThisTurn;
    for (std::uint16_t from : ships) {
        if (std::find(built.begin(), built.end(), from) != built.end()) continue;
        if (StateInternals::pirateBorders(state_, from)) continue;
        const Board::Edge& side = board.edges[from];
        auto loose = [&](std::uint16_t vertex) { return ownerAt(vertex) != seat_ && shipsAtVertex[vertex] <= 1; };
        if (loose(side.a) || loose(side.b)) movable.push_back(from);
    }
    if (movable.empty()) return;
    const std::vector<ShipTarget>& targets = shipTargets();
    for (std::uint16_t from : movable) {
        const Board::Edge& side = board.edges[from];
        for (const ShipTarget& target : targets) {
            // Two edges share at most one end, so the moved ship is at most one of the ships counted.
            bool joins = target.byBuilding;
            if (!joins) {
                const bool counted = target.bareEnds[0] == side.a || target.bareEnds[0] == side.b ||
                                     target.bareEnds[1] == side.a || target.bareEnds[1] == side.b;
                joins = target.ships > (counted ? 1 : 0);
            }
            if (joins) out_.emplace_back(seat_, action::MoveShip{from, target.edge});
        }
    }
}

// Called for the current player in PreRoll or Main. A card already played this turn, or none of a kind in
// hand, refuses every play of it, so the validators run only for the kinds held.
void Enumerator::developmentCardPlays() {
    if (state_.devCardPlayed) return;
    const auto& held = state_.players[seat_].devCards;
    auto holds = [&](DevCard card) { return held[static_cast<std::size_t>(card)] > 0; };
    if (holds(DevCard::Knight)) addIfLegal(action::PlayKnight{});
    if (holds(DevCard::RoadBuilding)) addIfLegal(action::PlayRoadBuilding{});
    if (holds(DevCard::Monopoly))
        for (std::uint8_t resource = 0; resource < kBasicResources; ++resource)
            out_.emplace_back(seat_, action::PlayMonopoly{static_cast<Resource>(resource)});
    if (holds(DevCard::YearOfPlenty))
        for (std::uint8_t first = 0; first < kBasicResources; ++first)
            for (std::uint8_t second = first; second < kBasicResources; ++second)
                addIfLegal(action::PlayYearOfPlenty{static_cast<Resource>(first), static_cast<Resource>(second)});
}

// Called for the current player in Main. Each candidate gives one ratio of a single resource for one card
// of another: a shape the validator accepts, so what is left of its tests is the hand and the bank.
void Enumerator::bankTrades(int resources) {
    const auto& hand = state_.players[seat_].hand;
    std::uint32_t ports = 0;
    bool portsRead = false;
    for (int give = 0; give < resources; ++give) {
        // A hand with fewer cards than the best possible ratio cannot pay any of these.
        if (hand[static_cast<std::size_t>(give)] < 2) continue;
        if (!portsRead) {
            ports = portTypesHeld(state_, seat_);
            portsRead = true;
        }
        const std::int32_t ratio = tradeRatioWithPorts(state_, seat_, static_cast<Resource>(give), ports);
        if (hand[static_cast<std::size_t>(give)] < ratio) continue;
        action::BankTrade trade;
        trade.give[static_cast<std::size_t>(give)] = ratio;
        for (int get = 0; get < resources; ++get) {
            if (get == give || state_.bank[static_cast<std::size_t>(get)] < 1) continue;
            trade.get = ResourceCounts{};
            trade.get[static_cast<std::size_t>(get)] = 1;
            out_.emplace_back(seat_, trade);
        }
    }
}

// Each knight of the seat moves only when active and not activated this turn, and only to a vertex its
// roads reach: the reach is found once per such knight, and of the validator's tests only the target's
// own (no building there, no knight of the seat, none of the same level or higher) are left for each.
void Enumerator::knightMoves() {
    thread_local std::vector<std::uint16_t> reached;
    forEachIndexOf(state_.knightOwner, vertexCount(), seat_, [&](std::size_t index) {
        const auto from = static_cast<std::uint16_t>(index);
        const std::uint8_t flags = keldar::knightFlagsAt(state_, from);
        if (!(flags & kKnightActive) || (flags & kKnightActivated)) return;
        const std::uint8_t level = keldar::knightLevelAt(state_, from);
        keldar::knightReachList(state_, seat_, from, reached);
        for (std::uint16_t to : reached) {
            if (keldar::ownerAt(state_, to) != kNoSeat) continue;
            const std::uint8_t other = keldar::knightAt(state_, to);
            if (other == seat_ || (other != kNoSeat && keldar::knightLevelAt(state_, to) >= level)) continue;
            out_.emplace_back(seat_, action::MoveKnight{from, to});
        }
    });
}

// The improvement without a vertex decides for the track: accepted, it gains no metropolis and so no
// vertex may be named; refused for anything but the vertex, every city is refused too. Only a refusal
// for want of a named vertex leaves the seat's cities to try.
void Enumerator::cityImprovements() {
    for (std::uint8_t track = 0; track < kTracks; ++track) {
        // Without the level or the commodities the validator refuses the track before it looks at a vertex.
        if (!keldar::mayImproveCity(state_, seat_, static_cast<Track>(track))) continue;
        const action::ImproveCity plain{static_cast<Track>(track), kNoIndex};
        const auto error = StateInternals::checkAction(state_, seat_, plain);
        if (!error) out_.emplace_back(seat_, plain);
        if (error != RuleError::InvalidVertex) continue;
        forEachIndexOf(state_.vertexOwner, vertexCount(), seat_, [&](std::size_t vertex) {
            if (state_.vertexBuilding[vertex] == 2)
                addIfLegal(action::ImproveCity{static_cast<Track>(track), static_cast<std::uint16_t>(vertex)});
        });
    }
}

// Progress-card plays: listed by the keldar card rules, which hold the tests of each card.
void Enumerator::progressCardPlays(bool preRoll) { keldar::listProgressPlays(state_, seat_, preRoll, out_); }

// Every multiset of `count` cards that the source covers, once each, in lexicographic order of the
// non-decreasing resource sequences.
void Enumerator::cardCombinations(const ResourceCounts& source, std::int32_t count, bool commoditiesOnly) {
    std::size_t firstResource = commoditiesOnly ? kBasicResources : 0;
    // Up to C(count + kinds - 1, kinds - 1) combinations: 36 for the two cards the rules ask at most, but
    // astronomical for a count that only a state read from outside holds. Such a count lists nothing.
    constexpr std::uint64_t kMaxCombinations = 4096;
    const std::uint64_t kinds = kResourceSlots - firstResource;
    std::uint64_t bound = 1;
    for (std::uint64_t i = 1; i < kinds && bound <= kMaxCombinations; ++i)
        bound = bound * (static_cast<std::uint64_t>(std::max(count, 0)) + i) / i;
    if (bound > kMaxCombinations) return;
    std::vector<ResourceCounts> working(1);
    std::vector<ResourceCounts> next;
    for (std::int32_t step = 0; step < count; ++step) {
        next.clear();
        for (const auto& combination : working) {
            std::size_t highest = 0;
            for (std::size_t slot = 0; slot < kResourceSlots; ++slot)
                if (combination[slot] > 0) highest = slot;
            for (std::size_t slot = std::max(firstResource, highest); slot < kResourceSlots; ++slot) {
                if (combination[slot] + 1 > source[slot]) continue;
                ResourceCounts grown = combination;
                grown[slot] += 1;
                next.push_back(grown);
            }
        }
        working.swap(next);
    }
    for (const auto& combination : working) addIfLegal(action::ChooseCards{combination});
}

}  // namespace

void GameState::legalActions(std::uint8_t seat, std::vector<Action>& out) const {
    out.clear();
    if (phase == Phase::GameOver || !isSeat(seat) || static_cast<std::uint8_t>(phase) > 17) return;
    Enumerator(*this, seat, out).run();
}

std::vector<Action> GameState::legalActions(std::uint8_t seat) const {
    std::vector<Action> out;
    legalActions(seat, out);
    return out;
}

}  // namespace pelmora::engine
