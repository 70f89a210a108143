// The sea rules: ships and their connection, the once-per-turn ship move, the pirate's blocking of
// ships, the gold choice with its cut to the bank, and the island bonus. Moving the pirate is part of
// the robber move; ships in the longest road are the road search's concern.
#include <algorithm>

#include "engine/sea_rules.hpp"
#include "engine/state_internals.hpp"

#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

// Used twice, by the check in shipStockError and by the payment in applyAction, so the amount
// tested and the amount paid cannot drift apart.
inline constexpr ResourceCounts kShipCost = makeCounts(0, 1, 1, 0, 0);

// An edge that the board and the state's edge table both know.
bool edgeInRange(const GameState& state, std::uint16_t edge) {
    // Reads through the board pointer, so the state must have a board before this is called.
    return edge < state.board->edgeCount() && edge < state.edgeOwner.size();
}

std::uint8_t edgeOwnerAt(const GameState& state, std::uint16_t edge) {
    // An edge outside the table reads as unowned instead of reading past the end; vertexOwnerAt
    // does the same for vertices.
    return edge < state.edgeOwner.size() ? state.edgeOwner[edge] : kNoSeat;
}

std::uint8_t vertexOwnerAt(const GameState& state, std::uint16_t vertex) {
    return vertex < state.vertexOwner.size() ? state.vertexOwner[vertex] : kNoSeat;
}

bool shipOn(const GameState& state, std::uint16_t edge) {
    // The ship table may be shorter than the owner table, as it is grown when a ship is first
    // placed or moved. A missing entry means no ship.
    return edge < state.edgeIsShip.size() && state.edgeIsShip[edge] != 0;
}

bool shipOf(const GameState& state, std::uint8_t seat, std::uint16_t edge) {
    // Both tests are needed, because the owner table holds roads and ships alike.
    return edgeOwnerAt(state, edge) == seat && shipOn(state, edge);
}

// Whether a vertex holds another ship of the seat than the one on `except`.
bool otherShipAt(const GameState& state, std::uint8_t seat, std::uint16_t vertex, std::uint16_t except,
                 std::uint16_t ignored) {
    if (vertex >= state.board->vertexCount()) return false;
    const Board::Vertex& node = state.board->vertices[vertex];
    for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
        const std::uint16_t other = node.edges[slot];
        // The edge being judged must not support itself, and a ship about to move away must not
        // support its own target. Passing kNoIndex as the second exclusion leaves out nothing
        // more.
        if (other != except && other != ignored && shipOf(state, seat, other)) return true;
    }
    return false;
}

// The tests of a ship move on the ship itself, in the validator's order after the target was found
// different from it: none when the ship may leave.
std::optional<RuleError> leaveError(const GameState& state, std::uint8_t seat, std::uint16_t from) {
    if (!edgeInRange(state, from) || !shipOf(state, seat, from)) return RuleError::InvalidEdge;
    const auto& built = state.shipsBuiltThisTurn;
    // A ship built this turn stays put. As it cannot leave its edge, the edges in this list stay
    // valid for the whole turn without MoveShip having to update them.
    if (std::find(built.begin(), built.end(), from) != built.end()) return RuleError::ShipCannotMove;
    if (StateInternals::pirateBorders(state, from)) return RuleError::PirateBlocks;
    // Only the loose end of a line of ships moves: an end that holds neither the seat's building nor
    // another of its ships (an opponent's building there still leaves it loose).
    const Board::Edge& side = state.board->edges[from];
    // One loose end is enough. A ship from the seat's settlement to a bare vertex may leave by the
    // bare end; the middle ship of three in a line is held at both ends and may not. A road of the
    // seat does not hold an end.
    for (std::uint16_t vertex : {side.a, side.b}) {
        if (vertexOwnerAt(state, vertex) != seat && !otherShipAt(state, seat, vertex, from, kNoIndex))
            return std::nullopt;
    }
    return RuleError::ShipCannotMove;
}

}  // namespace

std::optional<RuleError> shipStockError(const GameState& state, std::uint8_t seat) {
    const PlayerState& player = state.players[seat];
    // Pieces are tested before resources, so a seat that lacks both is told about the pieces. The
    // seat is used as an index unchecked and must be valid.
    if (player.shipsLeft <= 0) return RuleError::NoPiecesLeft;
    // Ships placed in the road building phase are free, so the hand does not matter there, but the
    // stock of pieces still does.
    if (state.phase != Phase::RoadBuilding && !player.hand.covers(kShipCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

std::optional<RuleError> shipTargetError(const GameState& state, std::uint8_t seat, std::uint16_t from,
                                         std::uint16_t to) {
    // At the loose end the target must pass these tests, and join the network without the moved ship.
    if (!edgeInRange(state, to)) return RuleError::InvalidEdge;
    if (state.edgeOwner[to] != kNoSeat) return RuleError::Occupied;
    if (!state.board->edgeTouchesSea(to)) return RuleError::NotNextToSea;
    if (StateInternals::pirateBorders(state, to)) return RuleError::PirateBlocks;
    // Passing the old edge leaves the moving ship out of the network. With a settlement followed
    // by ships A and B, B cannot move to the edge just beyond its own far end, since nothing but B
    // itself reaches that vertex.
    if (!StateInternals::shipConnects(state, seat, to, from)) return RuleError::NotConnected;
    return std::nullopt;
}

bool GameState::pirateBorders(std::uint16_t edge) const {
    // A pirateHex of kNoIndex means there is no pirate, so nothing is blocked.
    if (pirateHex == kNoIndex || !board || edge >= board->edgeCount()) return false;
    const Board::Edge& side = board->edges[edge];
    for (std::uint8_t slot = 0; slot < side.hexCount && slot < side.hexes.size(); ++slot)
        if (side.hexes[slot] == pirateHex) return true;
    return false;
}

// Judges the connection alone: whether the edge is free, touches the sea or is blocked by the
// pirate is left to the callers. An opponent's building on a vertex cuts the line there, because
// the owner is then neither the seat nor kNoSeat.
bool GameState::shipConnects(std::uint8_t seat, std::uint16_t edge, std::uint16_t ignoredEdge) const {
    if (!board || edge >= board->edgeCount()) return false;
    const Board::Edge& side = board->edges[edge];
    for (std::uint16_t vertex : {side.a, side.b}) {
        const std::uint8_t owner = vertexOwnerAt(*this, vertex);
        if (owner == seat) return true;
        // A road of the seat at a bare vertex does not count: ships and roads meet only at buildings.
        if (owner == kNoSeat && otherShipAt(*this, seat, vertex, edge, ignoredEdge)) return true;
    }
    return false;
}

// Applies the same edge tests as the BuildShip check outside setup, but looks at neither pieces,
// hand nor phase, so true does not yet mean that the seat can build.
bool GameState::canPlaceShip(std::uint8_t seat) const {
    if (!board) return false;
    const std::size_t edgeCount = std::min(board->edgeCount(), edgeOwner.size());
    for (std::size_t e = 0; e < edgeCount; ++e) {
        const auto edge = static_cast<std::uint16_t>(e);
        if (edgeOwner[e] == kNoSeat && board->edgeTouchesSea(edge) && !pirateBorders(edge) &&
            shipConnects(seat, edge, kNoIndex))
            return true;
    }
    return false;
}

void GameState::settleIsland(std::uint8_t seat, std::uint16_t vertex, bool setup, EventList& events) {
    if (!seaRules() || !isSeat(seat) || !board) return;
    const std::uint8_t island = board->vertexIsland(vertex);
    // The islands are kept as bits of a 32-bit mask, so an id above 31 has no bit to stand for it.
    if (island > 31) return;  // also 255: no island
    const auto bit = static_cast<std::int32_t>(1u << island);
    PlayerState& player = players[seat];
    if (setup) {
        // Islands settled during setup become home islands and earn nothing, neither now nor when
        // the seat builds there again.
        player.homeIslands |= bit;
        return;
    }
    // Each island pays a seat once. With home island 0 (mask 1), a first settlement on island 2
    // (bit 4) finds no common bit, adds 2 points and sets the bonus bit; the next one there stops
    // here.
    if ((player.homeIslands | player.bonusIslands) & bit) return;
    player.islandPoints += 2;
    player.bonusIslands |= bit;
    events.push_back(event::IslandSettled{seat, 2});
}

void GameState::requireGoldChoice(const std::vector<std::int32_t>& picks, Phase returnTo, EventList& events) {
    // Picks are cut in seat order from seat 0, so later seats lose picks first when the bank runs short.
    std::int64_t available = std::max<std::int64_t>(bank.total(), 0);
    std::vector<std::int32_t> owed(players.size(), 0);
    bool anyOwed = false;
    for (std::size_t s = 0; s < players.size() && s < picks.size(); ++s) {
        // A negative pick counts as 0. With 3 cards in the bank and picks of 2, 2 and 1, the seats
        // are owed 2, 1 and 0.
        const std::int64_t share = std::min<std::int64_t>(std::max(picks[s], 0), available);
        available -= share;
        owed[s] = static_cast<std::int32_t>(share);
        players[s].goldOwed = owed[s];
        anyOwed = anyOwed || share > 0;
    }
    // With nothing to hand out, the phase stays as it is and no event is sent, so play never waits
    // for a choice that no seat can make.
    if (!anyOwed) return;
    returnPhase = returnTo;
    phase = Phase::ChooseGold;
    events.push_back(event::GoldChoiceRequired{std::move(owed)});
}

// --- BuildShip ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BuildShip& build) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (!seaRules()) return RuleError::ActionNotAvailable;
    const std::uint16_t edge = build.edge;
    // Shared by all phases but called at different points: first in setup, after the stock test
    // elsewhere, which decides the error reported when several apply.
    auto placeError = [&]() -> std::optional<RuleError> {
        if (!edgeInRange(*this, edge)) return RuleError::InvalidEdge;
        if (edgeOwner[edge] != kNoSeat) return RuleError::Occupied;
        if (!board->edgeTouchesSea(edge)) return RuleError::NotNextToSea;
        if (pirateBorders(edge)) return RuleError::PirateBlocks;
        return std::nullopt;
    };
    switch (phase) {
        case Phase::SetupRoad: {
            if (auto error = placeError()) return error;
            const Board::Edge& side = board->edges[edge];
            // In setup the ship must touch the settlement at setupVertex; a link to another part
            // of the seat's network is not enough. Neither pieces nor hand are tested here.
            if (side.a != setupVertex && side.b != setupVertex) return RuleError::NotAdjacentToSetupSettlement;
            return std::nullopt;
        }
        case Phase::Main:
        case Phase::RoadBuilding:
        case Phase::SpecialBuild: {
            if (auto error = shipStockError(*this, seat)) return error;
            if (auto error = placeError()) return error;
            if (!shipConnects(seat, edge, kNoIndex)) return RuleError::NotConnected;
            return std::nullopt;
        }
        default: return RuleError::WrongPhase;
    }
}

void GameState::applyAction(std::uint8_t seat, const action::BuildShip& build, EventList& events) {
    // Read before anything else, because the follow-up calls at the end may change the phase.
    const bool free = phase == Phase::SetupRoad || phase == Phase::RoadBuilding;
    if (!free) payToBank(*this, seat, kShipCost);
    if (edgeIsShip.size() < edgeOwner.size()) edgeIsShip.resize(edgeOwner.size(), 0);
    edgeOwner[build.edge] = seat;
    edgeIsShip[build.edge] = 1;
    roadExtended(seat, build.edge);
    // A free ship still uses up a piece.
    players[seat].shipsLeft -= 1;
    // This entry is what makes leaveError refuse to move the ship later in the turn.
    shipsBuiltThisTurn.push_back(build.edge);
    events.push_back(event::ShipBuilt{seat, build.edge, static_cast<std::uint8_t>(free ? 1 : 0)});
    switch (phase) {
        case Phase::SetupRoad: advanceSetup(events); return;
        case Phase::RoadBuilding: freeRoadPlaced(seat, events); return;
        default: updateLongestRoad(events); return;
    }
}

// --- MoveShip ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::MoveShip& move) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (!seaRules()) return RuleError::ActionNotAvailable;
    if (phase != Phase::Main) return RuleError::WrongPhase;
    if (shipMovedThisTurn) return RuleError::ShipAlreadyMoved;
    const std::uint16_t from = move.from;
    const std::uint16_t to = move.to;
    if (!edgeInRange(*this, from) || !shipOf(*this, seat, from)) return RuleError::InvalidEdge;
    // Tested before leaveError, so naming the same edge twice is reported as InvalidEdge even for
    // a ship that could not leave anyway.
    if (to == from) return RuleError::InvalidEdge;
    if (auto error = leaveError(*this, seat, from)) return error;
    return shipTargetError(*this, seat, from, to);
}

void GameState::applyAction(std::uint8_t seat, const action::MoveShip& move, EventList& events) {
    if (edgeIsShip.size() < edgeOwner.size()) edgeIsShip.resize(edgeOwner.size(), 0);
    // The old edge is cleared completely before the new one is set. The check has ruled out equal
    // edges, and neither the hand nor shipsLeft changes, as the piece stays on the board.
    edgeOwner[move.from] = kNoSeat;
    edgeIsShip[move.from] = 0;
    edgeOwner[move.to] = seat;
    edgeIsShip[move.to] = 1;
    roadsChanged(seat);
    shipMovedThisTurn = 1;
    events.push_back(event::ShipMoved{seat, move.from, move.to});
    updateLongestRoad(events);
}

// --- ChooseGold ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ChooseGold& choose) const {
    // There is no test for the current player: any seat that is still owed gold may choose, in any
    // order.
    if (phase != Phase::ChooseGold) return RuleError::WrongPhase;
    if (!isSeat(seat) || players[seat].goldOwed <= 0) return RuleError::NoGoldToChoose;
    const ResourceCounts& picks = choose.picks;
    // Negative entries are refused before the total is compared, since 3 of one resource and -1 of
    // another would otherwise pass as 2.
    if (picks.anyNegative()) return RuleError::WrongGoldCount;
    const bool commodity = picks[Resource::Paper] != 0 || picks[Resource::Cloth] != 0 || picks[Resource::Coin] != 0;
    if (picks.total() != players[seat].goldOwed || commodity) return RuleError::WrongGoldCount;
    // The earlier cut limits only the total, so the bank can still be short of the one resource
    // picked.
    if (!bank.covers(picks)) return RuleError::BankEmpty;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::ChooseGold& choose, EventList& events) {
    players[seat].hand += choose.picks;
    bank -= choose.picks;
    players[seat].goldOwed = 0;
    events.push_back(event::GoldChosen{seat, choose.picks});
    // The phase is left only when the last debt is settled; until then the remaining seats keep
    // the state in ChooseGold.
    for (const PlayerState& player : players)
        if (player.goldOwed > 0) return;
    phase = returnPhase;
    // Runs after the saved phase is restored, so that it works on that phase and not on
    // ChooseGold.
    if (config.keldar || config.eventCards) resolvePendingPhase(events);
}

}  // namespace pelmora::engine
