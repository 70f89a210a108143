// Knights of the keldar rule set: building, activating, promoting and moving them, chasing the robber,
// the reach of a knight along its owner's roads, displaced knights and the three uses of ChooseVertex
// (removing a knight, placing a waiting knight, giving up a city to the barbarians).
#include <algorithm>

#include "engine/keldar_common.hpp"
#include "engine/rules_common.hpp"
#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {

using namespace keldar;

namespace {

// Building a knight and promoting one both cost this, so a change here moves both prices, the
// early tests in mayBuildKnight and mayPromoteKnight included.
constexpr ResourceCounts kKnightCost = makeCounts(0, 0, 1, 0, 1);
constexpr ResourceCounts kActivateCost = makeCounts(0, 0, 0, 1, 0);

// The opening of the BuildKnight, ActivateKnight and PromoteKnight validators; MoveKnight and ChaseRobber
// admit only the main phase.
std::optional<RuleError> knightOpening(const GameState& state, std::uint8_t seat, std::uint16_t vertex,
                                       bool specialBuild) {
    // The tests run from the broadest to the narrowest, and the first that fails names the error:
    // a wrong seat in a wrong phase gets NotYourTurn, not WrongPhase.
    if (!state.config.keldar) return RuleError::ActionNotAvailable;
    if (seat != state.currentPlayer) return RuleError::NotYourTurn;
    // The special build phase is admitted only for callers that pass specialBuild; a MoveKnight or
    // ChaseRobber tried there ends in WrongPhase.
    if (state.phase != Phase::Main && !(specialBuild && state.phase == Phase::SpecialBuild))
        return RuleError::WrongPhase;
    // Callers rely on this bound: after the opening they may use the vertex as an index into the
    // board.
    if (vertex >= state.board->vertices.size()) return RuleError::InvalidVertex;
    return std::nullopt;
}

// A table that ends before the vertex reads as kNoSeat, so a real seat owns no knight there and
// the validators answer NotYourKnight.
bool ownKnight(const GameState& state, std::uint8_t seat, std::uint16_t vertex) {
    return !state.knightOwner.empty() && knightAt(state, vertex) == seat;
}

// The validators read the knight tables through checked reads; before an applier writes to them, a
// table that is short (a state read from outside) is brought to one entry per vertex.
void sizeKnightTables(GameState& state) {
    std::size_t count = state.board->vertices.size();
    // Tables only grow, and the new entries hold the very values that the checked reads give for a
    // missing entry (kNoSeat, 0, 0), so resizing changes no answer read before it.
    if (state.knightOwner.size() < count) state.knightOwner.resize(count, kNoSeat);
    if (state.knightLevel.size() < count) state.knightLevel.resize(count, 0);
    if (state.knightFlags.size() < count) state.knightFlags.resize(count, 0);
}

// Overwrites whatever knight the vertex held and leaves the stocks alone. A caller that may land
// on another knight must read that knight's owner, level and flags first, and any change to
// knightsLeft is the caller's own step.
void setKnight(GameState& state, std::uint16_t vertex, std::uint8_t owner, std::uint8_t level, std::uint8_t flags) {
    sizeKnightTables(state);
    state.knightOwner[vertex] = owner;
    StateInternals::roadsChanged(state);  // a knight ends the trails of the other seats
    state.knightLevel[vertex] = level;
    state.knightFlags[vertex] = flags;
}

// Wipes level and flags together with the owner, so callers copy what they still need beforehand.
// The piece does not go back to the stock here: a moved or displaced knight is still in play, and
// only a lost one is handed to returnToStock. Short tables are left short, since a missing entry
// already means no knight.
void clearKnight(GameState& state, std::uint16_t vertex) {
    if (vertex < state.knightOwner.size()) state.knightOwner[vertex] = kNoSeat;
    StateInternals::roadsChanged(state);
    if (vertex < state.knightLevel.size()) state.knightLevel[vertex] = 0;
    if (vertex < state.knightFlags.size()) state.knightFlags[vertex] = 0;
}

// Slot 0 holds the level 1 pieces, so a level 3 knight goes back to knightsLeft[2]. Any other
// level has no slot and is dropped without an effect.
void returnToStock(PlayerState& player, std::int32_t level) {
    if (level >= 1 && level <= 3) player.knightsLeft[static_cast<std::size_t>(level - 1)] += 1;
}

// The promotion rules after the opening, without the cost; stocks as given (the Smith's second knight
// is judged with the stocks that the first promotion leaves).
std::optional<RuleError> promotionRules(const GameState& state, std::uint8_t seat, std::uint16_t vertex,
                                        const std::array<std::int32_t, 3>& stocks) {
    if (!ownKnight(state, seat, vertex)) return RuleError::NotYourKnight;
    // The level doubles as the index of the stock it is promoted into: a level 1 knight needs a
    // level 2 piece, which is counted in stocks[1]. The test for level 3 must come before that
    // lookup, as stocks[3] lies past the end.
    std::int32_t level = knightLevelAt(state, vertex);
    if (level >= 3) return RuleError::MaxImprovement;
    if (knightFlagsAt(state, vertex) & kKnightPromoted) return RuleError::KnightAlreadyPromoted;
    // Only the step from level 2 to 3 asks for the third Politics improvement; the step from 1 to
    // 2 does not look at the track.
    if (level == 2 && state.players[seat].improvements[static_cast<std::size_t>(Track::Politics)] < 3)
        return RuleError::NeedsFortress;
    // A level outside 1..3 read from outside has no stock to promote into.
    if (level < 1 || stocks[static_cast<std::size_t>(level)] <= 0) return RuleError::NoPiecesLeft;
    return std::nullopt;
}

}  // namespace

// --- Reach and retreats ---

std::vector<std::uint8_t> GameState::knightReach(std::uint8_t seat, std::uint16_t start) const {
    // A flood fill over the seat's own roads with a stack of open vertices. The result has one
    // entry per board vertex, 1 for reached, with start itself marked; a start off the board gives
    // all zeros.
    std::vector<std::uint8_t> marks(board->vertices.size(), 0);
    if (start >= marks.size()) return marks;
    std::vector<std::uint16_t> work{start};
    marks[start] = 1;
    while (!work.empty()) {
        std::uint16_t vertex = work.back();
        work.pop_back();
        // The start is expanded whoever stands on it. This matters for a displaced knight, whose
        // retreats are sought from a vertex that the stronger knight may already occupy.
        if (vertex != start) {
            std::uint8_t owner = ownerAt(*this, vertex);
            std::uint8_t knight = knightAt(*this, vertex);
            // A vertex closed by another seat keeps its mark but is not passed. With own roads
            // A-B-C and a foreign knight on B, a search from A marks B, where that knight might be
            // displaced, but not C.
            if ((owner != kNoSeat && owner != seat) || (knight != kNoSeat && knight != seat)) continue;
        }
        const auto& node = board->vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree && slot < node.edges.size(); ++slot) {
            std::uint16_t edge = node.edges[slot];
            if (edge >= board->edges.size() || edgeOwnerAt(*this, edge) != seat || isShipAt(*this, edge)) continue;
            const auto& side = board->edges[edge];
            std::uint16_t other = side.a == vertex ? side.b : side.a;
            if (other >= marks.size() || marks[other]) continue;
            // Marking on push rather than on pop puts each vertex on the stack at most once, which
            // also ends the search on a ring of roads.
            marks[other] = 1;
            work.push_back(other);
        }
    }
    return marks;
}

// Reach alone includes occupied vertices, so they are filtered out here together with the start.
// An empty list means that the knight cannot be saved and goes back to the stock.
std::vector<std::uint16_t> GameState::knightRetreats(std::uint8_t seat, std::uint16_t vertex) const {
    std::vector<std::uint16_t> retreats;
    auto marks = knightReach(seat, vertex);
    for (std::uint16_t i = 0; i < marks.size(); ++i)
        if (i != vertex && marks[i] && ownerAt(*this, i) == kNoSeat && knightAt(*this, i) == kNoSeat)
            retreats.push_back(i);
    return retreats;
}

// Takes no payment and repeats no test: the level must be 1 or 2 and the next stock positive, as
// promotionRules demands. For a level 1 knight, knightsLeft {1, 1, 2} becomes {2, 0, 2}.
void GameState::promoteKnight(std::uint8_t seat, std::uint16_t vertex, EventList& events) {
    sizeKnightTables(*this);
    std::int32_t level = knightLevelAt(*this, vertex);
    auto& stocks = players[seat].knightsLeft;
    stocks[static_cast<std::size_t>(level - 1)] += 1;
    stocks[static_cast<std::size_t>(level)] -= 1;
    knightLevel[vertex] = static_cast<std::uint8_t>(level + 1);
    // The other flags survive, so an active knight stays active. The added bit makes
    // promotionRules refuse this knight for as long as it is set.
    knightFlags[vertex] |= kKnightPromoted;
    events.push_back(event::KnightPromoted{seat, vertex, level + 1});
}

// Takes the knight off the board and either parks it in the displacedKnight fields, for its owner
// to place through ChooseVertex, or returns it to the stock. The three reads must precede
// clearKnight, which erases them.
void GameState::displaceKnight(std::uint16_t vertex, EventList& events) {
    std::uint8_t owner = knightAt(*this, vertex);
    std::uint8_t level = knightLevelAt(*this, vertex);
    std::uint8_t flags = knightFlagsAt(*this, vertex);
    clearKnight(*this, vertex);
    if (!isSeat(owner)) return;
    if (!knightRetreats(owner, vertex).empty()) {
        displacedKnightOwner = owner;
        displacedKnightLevel = level;
        // Only the active bit travels with a waiting knight; the marks for being activated or
        // promoted are dropped.
        displacedKnightFlags = flags & kKnightActive;
        displacedKnightVertex = vertex;
        returnPhase = Phase::Main;
        phase = Phase::PlaceKnight;
        return;
    }
    returnToStock(players[owner], level);
    events.push_back(event::KnightRemoved{owner, vertex, kNoIndex});
}

// --- BuildKnight ---

bool keldar::mayBuildKnight(const PlayerState& player) {
    // The same two conditions that checkAction tests for BuildKnight without looking at the
    // vertex; the two places have to change together.
    return player.knightsLeft[0] > 0 && player.hand.covers(kKnightCost);
}

bool keldar::mayActivateKnight(const PlayerState& player) { return player.hand.covers(kActivateCost); }

bool keldar::mayPromoteKnight(const PlayerState& player) { return player.hand.covers(kKnightCost); }

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BuildKnight& build) const {
    if (auto error = knightOpening(*this, seat, build.vertex, true)) return error;
    const auto& player = players[seat];
    if (player.knightsLeft[0] <= 0) return RuleError::NoPiecesLeft;
    if (!player.hand.covers(kKnightCost)) return RuleError::NotEnoughResources;
    if (ownerAt(*this, build.vertex) != kNoSeat || knightAt(*this, build.vertex) != kNoSeat) return RuleError::Occupied;
    // A ship is enough to build beside, although knights travel over roads only.
    if (!touchesOwnPiece(*this, seat, build.vertex, true)) return RuleError::NotConnected;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::BuildKnight& build, EventList& events) {
    payToBank(*this, seat, kKnightCost);
    players[seat].knightsLeft[0] -= 1;
    // A new knight starts at level 1 with no flags, hence inactive. It may stand on another seat's
    // trail, which is why the longest road is measured again only after it is placed.
    setKnight(*this, build.vertex, seat, 1, 0);
    events.push_back(event::KnightBuilt{seat, build.vertex});
    updateLongestRoad(events);
}

// --- ActivateKnight ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ActivateKnight& activate) const {
    if (auto error = knightOpening(*this, seat, activate.vertex, true)) return error;
    if (!ownKnight(*this, seat, activate.vertex)) return RuleError::NotYourKnight;
    if (knightFlagsAt(*this, activate.vertex) & kKnightActive) return RuleError::KnightAlreadyActive;
    if (!players[seat].hand.covers(kActivateCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::ActivateKnight& activate, EventList& events) {
    payToBank(*this, seat, kActivateCost);
    sizeKnightTables(*this);
    // Two bits are set: one makes the knight active, the other makes MoveKnight and ChaseRobber
    // refuse it with KnightJustActivated until that bit is cleared.
    knightFlags[activate.vertex] |= kKnightActive | kKnightActivated;
    events.push_back(event::KnightActivated{seat, activate.vertex});
}

// --- PromoteKnight ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::PromoteKnight& promote) const {
    if (auto error = knightOpening(*this, seat, promote.vertex, true)) return error;
    // The cost is tested last, so a knight that could not be promoted anyway reports that reason
    // even when the hand is short as well.
    if (auto error = promotionRules(*this, seat, promote.vertex, players[seat].knightsLeft)) return error;
    if (!players[seat].hand.covers(kKnightCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::PromoteKnight& promote, EventList& events) {
    payToBank(*this, seat, kKnightCost);
    promoteKnight(seat, promote.vertex, events);
}

// The Smith card promotes one or two knights without cost; it is judged here so that the promotion rules
// live in one place.
std::optional<RuleError> keldar::checkSmith(const GameState& state, std::uint8_t seat, std::uint16_t first,
                                    std::uint16_t second) {
    if (first >= state.board->vertices.size()) return RuleError::InvalidVertex;
    // A working copy: the validator plays the first promotion on it and leaves the player's stock
    // as it was.
    auto stocks = state.players[seat].knightsLeft;
    if (auto error = promotionRules(state, seat, first, stocks)) return error;
    if (second == kNoIndex) return std::nullopt;
    if (second == first) return RuleError::KnightAlreadyPromoted;
    if (second >= state.board->vertices.size()) return RuleError::InvalidVertex;
    std::int32_t level = knightLevelAt(state, first);
    // The order of the two knights can decide. With knightsLeft {1, 0, 1}, promoting a level 2
    // knight first gives {1, 1, 0}, and the freed level 2 piece then serves a level 1 knight.
    // Named the other way round, the level 1 knight finds stocks[1] empty and the card is refused
    // with NoPiecesLeft.
    stocks[static_cast<std::size_t>(level - 1)] += 1;
    stocks[static_cast<std::size_t>(level)] -= 1;
    return promotionRules(state, seat, second, stocks);
}

// --- MoveKnight ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::MoveKnight& move) const {
    if (auto error = knightOpening(*this, seat, move.from, false)) return error;
    if (!ownKnight(*this, seat, move.from)) return RuleError::NotYourKnight;
    std::uint8_t flags = knightFlagsAt(*this, move.from);
    if (!(flags & kKnightActive)) return RuleError::KnightInactive;
    if (flags & kKnightActivated) return RuleError::KnightJustActivated;
    if (move.to == move.from || move.to >= board->vertices.size()) return RuleError::InvalidVertex;
    // Any building closes the target, the seat's own included.
    if (ownerAt(*this, move.to) != kNoSeat) return RuleError::Occupied;
    // A target held by a foreign knight still counts as reached, since only passing through is
    // barred; whether that knight gives way is decided below by level.
    if (!knightReaches(*this, seat, move.from, move.to)) return RuleError::NotReachable;
    std::uint8_t other = knightAt(*this, move.to);
    if (other == seat) return RuleError::Occupied;
    // The mover must be strictly stronger: level 2 pushes out level 1, while equal levels are
    // refused.
    if (other != kNoSeat && knightLevelAt(*this, move.to) >= knightLevelAt(*this, move.from))
        return RuleError::CannotDisplace;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::MoveKnight& move, EventList& events) {
    std::uint8_t level = knightLevelAt(*this, move.from);
    std::uint8_t flags = knightFlagsAt(*this, move.from);
    clearKnight(*this, move.from);
    // Read before setKnight writes the mover over these entries; afterwards the pushed knight
    // would be lost.
    std::uint8_t pushed = knightAt(*this, move.to);
    std::uint8_t pushedLevel = knightLevelAt(*this, move.to);
    std::uint8_t pushedFlags = knightFlagsAt(*this, move.to);
    // The move uses up the knight's activity; its other flags go along to the new vertex.
    setKnight(*this, move.to, seat, level, static_cast<std::uint8_t>(flags & ~kKnightActive));
    events.push_back(event::KnightMoved{seat, move.from, move.to});
    if (isSeat(pushed)) {
        // Judged with the mover already on its new vertex and its old one cleared, so the vertex
        // just left may serve as a retreat or open the way to one.
        if (knightRetreats(pushed, move.to).empty()) {
            returnToStock(players[pushed], pushedLevel);
            events.push_back(event::KnightRemoved{pushed, move.to, kNoIndex});
        } else {
            // The waiting knight's origin is kept because the check of ChooseVertex searches the
            // retreat from there. The piece stays out of the stock meanwhile.
            displacedKnightVertex = move.to;
            returnPhase = Phase::Main;
            displacedKnightOwner = pushed;
            displacedKnightLevel = pushedLevel;
            displacedKnightFlags = pushedFlags & kKnightActive;
            phase = Phase::PlaceKnight;
        }
    }
    updateLongestRoad(events);
}

// --- ChaseRobber ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ChaseRobber& chase) const {
    if (auto error = knightOpening(*this, seat, chase.vertex, false)) return error;
    if (!ownKnight(*this, seat, chase.vertex)) return RuleError::NotYourKnight;
    std::uint8_t flags = knightFlagsAt(*this, chase.vertex);
    if (!(flags & kKnightActive)) return RuleError::KnightInactive;
    if (flags & kKnightActivated) return RuleError::KnightJustActivated;
    if (!robberActive) return RuleError::RobberInactive;
    if (robberHex >= board->hexVertices.size()) return RuleError::NotNextToRobber;
    const auto& corners = board->hexVertices[robberHex];
    // The knight must stand on a corner of the robber's hex; being near it is not enough.
    if (std::find(corners.begin(), corners.end(), chase.vertex) == corners.end()) return RuleError::NotNextToRobber;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t, const action::ChaseRobber& chase, EventList&) {
    sizeKnightTables(*this);
    // Chasing spends the knight's activity at once, before the robber phase opens.
    knightFlags[chase.vertex] &= static_cast<std::uint8_t>(~kKnightActive);
    returnPhase = Phase::Main;
    phase = Phase::Robber;
}

// --- ChooseVertex: removing a knight, placing the waiting knight, losing a city ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ChooseVertex& choose) const {
    if (!config.keldar) return RuleError::ActionNotAvailable;
    std::uint16_t vertex = choose.vertex;
    if (vertex >= board->vertices.size()) return RuleError::InvalidVertex;
    // The open phase gives the action its meaning and also names who must answer: pendingSeat, the
    // waiting knight's owner or a seat that owes a city, none of which need be the current player.
    switch (phase) {
        case Phase::RemoveKnight:
            if (seat != pendingSeat) return RuleError::NotYourTurn;
            if (!ownKnight(*this, seat, vertex)) return RuleError::NotYourKnight;
            return std::nullopt;
        case Phase::PlaceKnight: {
            if (seat != displacedKnightOwner) return RuleError::NotYourTurn;
            // A waiting knight of a level outside 1..3 (a state read from outside) has no stock slot.
            if (displacedKnightLevel < 1 || displacedKnightLevel > 3) return RuleError::NotYourTurn;
            bool taken = ownerAt(*this, vertex) != kNoSeat || knightAt(*this, vertex) != kNoSeat;
            // No origin means a replacement taken from stock, which may go to any free vertex
            // beside a road or ship of the seat. A pushed knight has an origin and must reach its
            // new place along roads.
            if (displacedKnightVertex == kNoIndex) {
                if (taken || !touchesOwnPiece(*this, seat, vertex, true)) return RuleError::NotConnected;
                return std::nullopt;
            }
            // The vertex the knight was pushed from is no retreat (knightRetreats leaves it out too):
            // putting the knight back there would undo the displacement.
            if (taken || vertex == displacedKnightVertex ||
                !knightReaches(*this, seat, displacedKnightVertex, vertex))
                return RuleError::NotReachable;
            return std::nullopt;
        }
        case Phase::LoseCity: {
            if (players[seat].citiesToLose <= 0) return RuleError::NotYourTurn;
            if (ownerAt(*this, vertex) != seat || buildingAt(*this, vertex) != 2) return RuleError::NoCity;
            // A city that carries a metropolis cannot be given up and is reported like a missing
            // one.
            if (std::find(metropolis.begin(), metropolis.end(), vertex) != metropolis.end()) return RuleError::NoCity;
            return std::nullopt;
        }
        default: return RuleError::WrongPhase;
    }
}

void GameState::applyAction(std::uint8_t seat, const action::ChooseVertex& choose, EventList& events) {
    std::uint16_t vertex = choose.vertex;
    switch (phase) {
        case Phase::RemoveKnight: {
            std::uint8_t level = knightLevelAt(*this, vertex);
            std::uint8_t flags = knightFlagsAt(*this, vertex);
            clearKnight(*this, vertex);
            returnToStock(players[seat], level);
            events.push_back(event::KnightRemoved{seat, vertex, kNoIndex});
            pendingSeat = kNoSeat;
            std::uint8_t taker = currentPlayer;
            // The current player gets the strongest knight in stock that does not exceed the
            // removed one; 0 means none. If a level 3 knight falls and the stock is {1, 1, 0},
            // level 3 is passed over and level 2 is chosen.
            std::uint8_t replacement = 0;
            if (isSeat(taker))
                for (std::int32_t l = std::min<std::int32_t>(level, 3); l >= 1 && replacement == 0; --l)
                    if (knightStock(players[taker], l) > 0) replacement = static_cast<std::uint8_t>(l);
            bool spot = false;
            if (replacement > 0) {
                // Repeats the placement test of checkAction, so that PlaceKnight opens only when
                // some vertex will be accepted; otherwise the game would wait for an impossible
                // choice. The vertex just cleared counts as free.
                for (std::uint16_t v = 0; v < board->vertices.size() && !spot; ++v)
                    spot = ownerAt(*this, v) == kNoSeat && knightAt(*this, v) == kNoSeat &&
                           touchesOwnPiece(*this, taker, v, true);
            }
            if (spot) {
                displacedKnightOwner = taker;
                displacedKnightLevel = replacement;
                displacedKnightFlags = flags & kKnightActive;
                // Tells the PlaceKnight phase that this knight comes from stock and was not pushed
                // from a vertex.
                displacedKnightVertex = kNoIndex;
                phase = Phase::PlaceKnight;
                updateLongestRoad(events);
                return;
            }
            updateLongestRoad(events);
            resolvePendingPhase(events);
            return;
        }
        case Phase::PlaceKnight: {
            if (displacedKnightVertex == kNoIndex) {
                // The stock pays only here. A pushed knight never went back to it, so taking a
                // piece in the other branch would count it twice.
                players[seat].knightsLeft[static_cast<std::size_t>(displacedKnightLevel - 1)] -= 1;
                setKnight(*this, vertex, seat, displacedKnightLevel, displacedKnightFlags);
                events.push_back(event::KnightBuilt{seat, vertex});
            } else {
                setKnight(*this, vertex, seat, displacedKnightLevel, displacedKnightFlags);
                // For a pushed knight that found a place, the event's last field carries the new
                // vertex; kNoIndex there means that the knight left the board.
                events.push_back(event::KnightRemoved{seat, displacedKnightVertex, vertex});
            }
            // The waiting knight is forgotten before resolvePendingPhase runs, so that the next
            // phase is not chosen with it still on record.
            displacedKnightOwner = kNoSeat;
            displacedKnightVertex = kNoIndex;
            updateLongestRoad(events);
            resolvePendingPhase(events);
            return;
        }
        case Phase::LoseCity:
            loseCity(seat, vertex, events);
            // One choice settles the whole debt, and it is cleared before resolvePendingPhase
            // picks what comes next.
            players[seat].citiesToLose = 0;
            updateLongestRoad(events);
            resolvePendingPhase(events);
            return;
        default: return;
    }
}

}  // namespace pelmora::engine
