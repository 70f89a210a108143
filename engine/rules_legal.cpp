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
    // A knight is built only next to a road or ship of the seat, so only where its pieces reach.
    void knightBuilds() {
        for (std::uint16_t vertex : reach().vertices) addIfLegal(action::BuildKnight{vertex});
    }
    void knightMoves();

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

    const GameState& state_;
    std::uint8_t seat_;
    std::vector<Action>& out_;
    bool sea_ = false;
    bool reachFound_ = false;
};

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
// it from) is skipped; on every other the moves are one per victim, or one without a victim.
void Enumerator::robber() {
    const Board& board = *state_.board;
    for (std::uint16_t hex = 0; hex < hexCount(); ++hex) {
        if (board.hexes[hex].terrain == Terrain::Sea) {
            if (!sea_ || hex == state_.pirateHex) continue;
        } else if (hex == state_.robberHex || StateInternals::friendlyRobberForbids(state_, seat_, hex)) {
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
        knightBuilds();
        seatVertices<action::ActivateKnight>(state_.knightOwner);
        seatVertices<action::PromoteKnight>(state_.knightOwner);
        if (state_.robberActive) seatVertices<action::ChaseRobber>(state_.knightOwner);
        seatVertices<action::BuildCityWall>(state_.vertexOwner);
        knightMoves();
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
        knightBuilds();
        seatVertices<action::ActivateKnight>(state_.knightOwner);
        seatVertices<action::PromoteKnight>(state_.knightOwner);
        seatVertices<action::BuildCityWall>(state_.vertexOwner);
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
        for (std::uint16_t edge : reach().edges)
            if (edge < board.edgeCount() && edge < owners.size() && owners[edge] == kNoSeat &&
                board.edgeTouchesSea(edge) && !StateInternals::pirateBorders(state_, edge) &&
                StateInternals::shipConnects(state_, seat_, edge, kNoIndex))
                out_.emplace_back(seat_, action::BuildShip{edge});
}

// Appends the marked indices from lowest to highest in increasing order and clears their marks, eight
// marks at a time: a mark is the byte 1, so the set bits of a block are its marked bytes.
void takeMarks(std::vector<std::uint8_t>& marks, std::size_t lowest, std::size_t highest,
               std::vector<std::uint16_t>& out) {
    std::size_t at = lowest;
    std::uint8_t* data = marks.data();
    for (; at + 8 <= highest + 1; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, sizeof word);
        if (word == 0) continue;
        std::memset(data + at, 0, sizeof word);
        while (word != 0) {
            out.push_back(static_cast<std::uint16_t>(at + static_cast<std::size_t>(std::countr_zero(word) / 8)));
            word &= word - 1;
        }
    }
    for (; at <= highest; ++at) {
        if (!data[at]) continue;
        data[at] = 0;
        out.push_back(static_cast<std::uint16_t>(at));
    }
}

// Where the seat's pieces reach, for the building candidates of the current player: the vertices that the
// seat holds or where one of its roads or ships ends, and the edges with an end among them, both in
// increasing order. A settlement off them has no road of the seat, a city no settlement of the seat, and
// a road or ship there nothing to connect to, so the validators refuse every other vertex and edge: the
// lists spare trying them on large boards and keep the order of the candidates. The ends are marked in
// one byte per vertex and edge and read back in index order, which sorts them without a sort. The lists
// and marks are kept per thread, so that a game loop allocates nothing for them: validators never list
// legal actions, so no other enumeration runs on the thread while this one uses them.
const Enumerator::Reach& Enumerator::reach() {
    thread_local Reach found;
    thread_local std::vector<std::uint8_t> marks;
    if (reachFound_) return found;
    reachFound_ = true;
    found.vertices.clear();
    found.edges.clear();
    const Board& board = *state_.board;
    const std::size_t vertices = board.vertexCount();
    const std::size_t edges = board.edgeCount();
    if (marks.size() < std::max(vertices, edges)) marks.resize(std::max(vertices, edges), 0);
    std::uint16_t lowest = kNoIndex;
    std::uint16_t highest = 0;
    auto mark = [&](std::uint16_t vertex) {
        marks[vertex] = 1;
        lowest = std::min(lowest, vertex);
        highest = std::max(highest, vertex);
    };
    forEachIndexOf(state_.edgeOwner, edges, seat_, [&](std::size_t edge) {
        mark(board.edges[edge].a);
        mark(board.edges[edge].b);
    });
    forEachIndexOf(state_.vertexOwner, vertices, seat_,
                   [&](std::size_t vertex) { mark(static_cast<std::uint16_t>(vertex)); });
    if (lowest == kNoIndex) return found;
    takeMarks(marks, lowest, highest, found.vertices);
    lowest = kNoIndex;
    highest = 0;
    for (std::uint16_t vertex : found.vertices) {
        const Board::Vertex& node = board.vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree; ++slot) mark(node.edges[slot]);
    }
    if (lowest != kNoIndex) takeMarks(marks, lowest, highest, found.edges);
    return found;
}

// Called for the current player in Main with the ship move still open: what the validator tests of the
// seat, the phase and the ship itself is tested once per ship; of the target's tests, those that do not
// depend on the ship (a free sea edge in reach, away from the pirate) once per target. Whether a target
// joins the network without the moved ship is also read once per target: it joins through a building of
// the seat at one of its ends whatever ship moves, or else through the seat's ships at its bare ends, and
// then without the moved ship exactly when one of those is another ship.
void Enumerator::shipMoves() {
    if (state_.edgeIsShip.empty()) return;
    struct Target {
        std::uint16_t edge = 0;
        bool byBuilding = false;
        std::uint8_t shipCount = 0;
        std::array<std::uint16_t, 4> ships{};  // two bare ends of at most two other edges each
    };
    thread_local std::vector<Target> targets;
    bool targetsFound = false;
    const Board& board = *state_.board;
    // A target joins the network only next to a building of the seat or at the bare end of one of its
    // ships, so when the enumeration has not listed the seat's reach yet, the candidates are the edges at
    // those vertices alone: a part of the reach's edges, in the same increasing order.
    thread_local std::vector<std::uint8_t> marks;
    thread_local std::vector<std::uint16_t> candidates;
    auto nearEdges = [&]() -> const std::vector<std::uint16_t>& {
        if (reachFound_) return reach().edges;
        candidates.clear();
        if (marks.size() < board.edgeCount()) marks.resize(board.edgeCount(), 0);
        std::size_t lowest = board.edgeCount();
        std::size_t highest = 0;
        auto markAround = [&](std::uint16_t vertex) {
            if (vertex >= board.vertexCount()) return;
            const Board::Vertex& node = board.vertices[vertex];
            for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
                const std::uint16_t edge = node.edges[slot];
                marks[edge] = 1;
                lowest = std::min<std::size_t>(lowest, edge);
                highest = std::max<std::size_t>(highest, edge);
            }
        };
        forEachIndexOf(state_.edgeOwner, edgeCount(), seat_, [&](std::size_t edge) {
            if (edge >= state_.edgeIsShip.size() || !state_.edgeIsShip[edge]) return;
            markAround(board.edges[edge].a);
            markAround(board.edges[edge].b);
        });
        forEachIndexOf(state_.vertexOwner, vertexCount(), seat_,
                       [&](std::size_t vertex) { markAround(static_cast<std::uint16_t>(vertex)); });
        if (lowest <= highest) takeMarks(marks, lowest, highest, candidates);
        return candidates;
    };
    auto findTargets = [&] {
        targets.clear();
        for (std::uint16_t to : nearEdges()) {
            if (to >= state_.edgeOwner.size() || state_.edgeOwner[to] != kNoSeat || !board.edgeTouchesSea(to) ||
                StateInternals::pirateBorders(state_, to))
                continue;
            Target target;
            target.edge = to;
            const Board::Edge& side = board.edges[to];
            for (std::uint16_t vertex : {side.a, side.b}) {
                const std::uint8_t owner =
                    vertex < state_.vertexOwner.size() ? state_.vertexOwner[vertex] : kNoSeat;
                if (owner == seat_) target.byBuilding = true;
                if (owner != kNoSeat || vertex >= board.vertexCount()) continue;
                const Board::Vertex& node = board.vertices[vertex];
                for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
                    const std::uint16_t other = node.edges[slot];
                    if (other == to || other >= state_.edgeOwner.size() || state_.edgeOwner[other] != seat_ ||
                        other >= state_.edgeIsShip.size() || !state_.edgeIsShip[other])
                        continue;
                    if (target.shipCount < target.ships.size()) target.ships[target.shipCount++] = other;
                }
            }
            if (target.byBuilding || target.shipCount > 0) targets.push_back(target);
        }
    };
    forEachIndexOf(state_.edgeOwner, edgeCount(), seat_, [&](std::size_t index) {
        const auto from = static_cast<std::uint16_t>(index);
        if (from >= state_.edgeIsShip.size() || !state_.edgeIsShip[from]) return;
        if (!shipMayLeave(state_, seat_, from)) return;  // no target would be accepted
        if (!targetsFound) {
            targetsFound = true;
            findTargets();
        }
        for (const Target& target : targets) {
            bool joins = target.byBuilding;
            for (std::uint8_t slot = 0; slot < target.shipCount && !joins; ++slot)
                joins = target.ships[slot] != from;
            if (joins) out_.emplace_back(seat_, action::MoveShip{from, target.edge});
        }
    });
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
    for (int give = 0; give < resources; ++give) {
        // A hand with fewer cards than the best possible ratio cannot pay any of these.
        if (hand[static_cast<std::size_t>(give)] < 2) continue;
        const std::int32_t ratio = state_.tradeRatio(seat_, static_cast<Resource>(give));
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
// roads reach: the reach is found once per such knight, and the validator runs for those targets alone.
void Enumerator::knightMoves() {
    forEachIndexOf(state_.knightOwner, vertexCount(), seat_, [&](std::size_t index) {
        const auto from = static_cast<std::uint16_t>(index);
        const std::uint8_t flags = from < state_.knightFlags.size() ? state_.knightFlags[from] : 0;
        if (!(flags & kKnightActive) || (flags & kKnightActivated)) return;
        const std::vector<std::uint8_t> reached = StateInternals::knightReach(state_, seat_, from);
        for (std::uint16_t to = 0; to < vertexCount() && to < reached.size(); ++to)
            if (to != from && reached[to]) addIfLegal(action::MoveKnight{from, to});
    });
}

// The improvement without a vertex decides for the track: accepted, it gains no metropolis and so no
// vertex may be named; refused for anything but the vertex, every city is refused too. Only a refusal
// for want of a named vertex leaves the seat's cities to try.
void Enumerator::cityImprovements() {
    for (std::uint8_t track = 0; track < kTracks; ++track) {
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

// Progress-card plays with every argument set each card reads; the other arguments hold their neutral
// values (target kNoSeat, resource Brick, board indices 0xFFFF, dice 0).
void Enumerator::progressCardPlays(bool preRoll) {
    const auto& held = state_.players[seat_].progressCards;
    auto neutral = [](ProgressCard card) {
        action::PlayProgressCard play;
        play.card = card;
        play.target = kNoSeat;
        play.resource = Resource::Brick;
        play.hex = play.secondHex = play.vertex = play.secondVertex = play.edge = kNoIndex;
        play.firstDie = play.secondDie = 0;
        return play;
    };
    auto knightOfSeat = [&](std::uint16_t vertex) {
        return !state_.knightOwner.empty() && state_.knightOwner[vertex] == seat_;
    };
    for (std::uint8_t value = 0; value < kProgressCardKinds; ++value) {
        auto card = static_cast<ProgressCard>(value);
        if (held[value] <= 0) continue;
        if ((card == ProgressCard::Alchemist) != preRoll) continue;
        auto play = neutral(card);
        switch (card) {
            case ProgressCard::Alchemist:
                for (std::uint8_t first = 1; first <= 6; ++first)
                    for (std::uint8_t second = 1; second <= 6; ++second) {
                        play.firstDie = first;
                        play.secondDie = second;
                        addIfLegal(play);
                    }
                break;
            case ProgressCard::Inventor: {
                // Only hexes with a number the card may swap are asked about, pair by pair.
                thread_local std::vector<std::uint16_t> swappable;
                swappable.clear();
                for (std::uint16_t hex = 0; hex < hexCount(); ++hex)
                    if (keldar::swappableNumber(state_.hexNumber(hex))) swappable.push_back(hex);
                for (std::size_t a = 0; a < swappable.size(); ++a)
                    for (std::size_t b = a + 1; b < swappable.size(); ++b) {
                        play.hex = swappable[a];
                        play.secondHex = swappable[b];
                        addIfLegal(play);
                    }
                break;
            }
            case ProgressCard::Engineer:
            case ProgressCard::Medicine:
                // A wall goes on the seat's city and medicine on its settlement.
                forEachIndexOf(state_.vertexOwner, vertexCount(), seat_, [&](std::size_t vertex) {
                    play.vertex = static_cast<std::uint16_t>(vertex);
                    addIfLegal(play);
                });
                break;
            case ProgressCard::Intrigue:
                // Only another seat's knight can be driven off.
                for (std::uint16_t vertex = 0; vertex < vertexCount(); ++vertex) {
                    const std::uint8_t knight = keldar::knightAt(state_, vertex);
                    if (knight == kNoSeat || knight == seat_) continue;
                    play.vertex = vertex;
                    addIfLegal(play);
                }
                break;
            case ProgressCard::Smith:
                for (std::uint16_t a = 0; a < vertexCount(); ++a) {
                    if (!knightOfSeat(a)) continue;
                    play.vertex = a;
                    play.secondVertex = kNoIndex;
                    addIfLegal(play);
                    for (std::uint16_t b = static_cast<std::uint16_t>(a + 1); b < vertexCount(); ++b) {
                        if (!knightOfSeat(b)) continue;
                        play.secondVertex = b;
                        addIfLegal(play);
                    }
                }
                break;
            case ProgressCard::Bishop:
            case ProgressCard::Merchant:
                for (std::uint16_t hex = 0; hex < hexCount(); ++hex) {
                    play.hex = hex;
                    addIfLegal(play);
                }
                break;
            case ProgressCard::Deserter:
            case ProgressCard::Spy:
            case ProgressCard::MasterMerchant:
                for (std::uint8_t target = 0; target < state_.players.size(); ++target) {
                    play.target = target;
                    addIfLegal(play);
                }
                break;
            case ProgressCard::Diplomat:
                // Only a road, anybody's, can be taken away.
                for (std::uint16_t edge = 0; edge < edgeCount(); ++edge) {
                    if (keldar::edgeOwnerAt(state_, edge) == kNoSeat || keldar::isShipAt(state_, edge)) continue;
                    play.edge = edge;
                    addIfLegal(play);
                }
                break;
            case ProgressCard::Fleet:
            case ProgressCard::ResourceMonopoly:
            case ProgressCard::TradeMonopoly:
                for (std::uint8_t resource = 0; resource < kResourceSlots; ++resource) {
                    play.resource = static_cast<Resource>(resource);
                    addIfLegal(play);
                }
                break;
            default:
                addIfLegal(play);
                break;
        }
    }
}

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
