// Set-up placements and building on the board: settlements, roads and cities, the snake order of the
// set-up with its starting resources, and the longest-road award that every change of a road network
// recomputes. Ships and the island bonus are the sea rules' own.
#include <algorithm>
#include <array>

#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

// Buildings that all players have placed, counted from the stocks: nine pieces less what is left.
std::int32_t buildingsOnBoard(const GameState& state) {
    std::int32_t count = 0;
    for (const auto& player : state.players) count += 9 - player.settlementsLeft - player.citiesLeft;
    return count;
}

bool knightOfOther(const GameState& state, std::uint16_t vertex, std::uint8_t seat) {
    if (state.knightOwner.empty()) return false;
    std::uint8_t owner = state.knightOwner[vertex];
    return owner != kNoSeat && owner != seat;
}

bool isShip(const GameState& state, std::uint16_t edge) {
    return !state.edgeIsShip.empty() && state.edgeIsShip[edge] != 0;
}

}  // namespace

std::optional<RuleError> GameState::checkSettlementSpot(std::uint16_t vertex) const {
    if (vertex >= board->vertices.size() || !board->vertices[vertex].touchesLand) return RuleError::InvalidVertex;
    if (vertexOwner[vertex] != kNoSeat) return RuleError::Occupied;
    if (!knightOwner.empty() && knightOwner[vertex] != kNoSeat) return RuleError::Occupied;
    const auto& node = board->vertices[vertex];
    for (std::uint8_t slot = 0; slot < node.degree; ++slot)
        if (vertexOwner[node.neighbours[slot]] != kNoSeat) return RuleError::TooCloseToSettlement;
    return std::nullopt;
}

bool GameState::roadConnects(std::uint8_t seat, std::uint16_t edge) const {
    const auto& side = board->edges[edge];
    for (std::uint16_t vertex : {side.a, side.b}) {
        if (vertexOwner[vertex] == seat) return true;
        if (vertexOwner[vertex] != kNoSeat || knightOfOther(*this, vertex, seat)) continue;
        const auto& node = board->vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
            std::uint16_t other = node.edges[slot];
            if (other != edge && edgeOwner[other] == seat && !isShip(*this, other)) return true;
        }
    }
    return false;
}

bool GameState::canPlaceRoad(std::uint8_t seat) const {
    if (players[seat].damagedRoad != kNoIndex) return false;
    for (std::uint16_t edge = 0; edge < board->edges.size(); ++edge)
        if (board->edges[edge].touchesLand && edgeOwner[edge] == kNoSeat && roadConnects(seat, edge)) return true;
    return false;
}

bool GameState::canPlaceFreePiece(std::uint8_t seat) const {
    const auto& player = players[seat];
    if (player.roadsLeft > 0 && canPlaceRoad(seat)) return true;
    return seaRules() && player.shipsLeft > 0 && canPlaceShip(seat);
}

void GameState::freeRoadPlaced(std::uint8_t seat, EventList& events) {
    freeRoads -= 1;
    updateLongestRoad(events);
    if (freeRoads <= 0 || !canPlaceFreePiece(seat)) {
        freeRoads = 0;
        phase = returnPhase;
    }
}

void GameState::placeRoad(std::uint8_t seat, std::uint16_t edge, bool free, EventList& events) {
    edgeOwner[edge] = seat;
    roadExtended(seat, edge);
    players[seat].roadsLeft -= 1;
    events.push_back(event::RoadBuilt{seat, edge, static_cast<std::uint8_t>(free ? 1 : 0)});
}

void GameState::advanceSetup(EventList& events) {
    std::int32_t placed = buildingsOnBoard(*this);
    auto count = static_cast<std::int32_t>(players.size());
    setupVertex = kNoIndex;
    if (placed != 2 * count) {
        phase = Phase::SetupSettlement;
        std::int32_t step = placed < count ? placed : 2 * count - 1 - placed;
        currentPlayer = static_cast<std::uint8_t>((firstPlayer + step) % count);
        return;
    }
    phase = Phase::PreRoll;
    turn = 1;
    currentPlayer = firstPlayer;
    shipsBuiltThisTurn.clear();
    events.push_back(event::TurnStarted{firstPlayer, 1});
}

void GameState::updateLongestRoad(EventList& events) {
    // One per player record: a snapshot may hold more records than a configuration may have seats.
    std::array<std::int32_t, kMaxPlayers> few{};
    std::vector<std::int32_t> many;
    if (players.size() > few.size()) many.assign(players.size(), 0);
    std::int32_t* lengths = many.empty() ? few.data() : many.data();
    std::int32_t longest = 0;
    for (std::uint8_t seat = 0; seat < players.size(); ++seat) {
        lengths[seat] = measuredRoad(seat);
        longest = std::max(longest, lengths[seat]);
    }
    std::uint8_t holder = longestRoadHolder;
    if (longest <= 4) {
        if (holder == kNoSeat) return;
        longestRoadHolder = kNoSeat;
        events.push_back(event::LongestRoadChanged{kNoSeat, longest});
        return;
    }
    if (holder != kNoSeat && lengths[holder] >= longest) return;  // the holder keeps it on a tie
    std::uint8_t leader = kNoSeat;
    int leaders = 0;
    for (std::uint8_t seat = 0; seat < players.size(); ++seat) {
        if (lengths[seat] != longest) continue;
        if (leaders++ == 0) leader = seat;
    }
    if (leaders == 1) {
        if (leader == holder) return;
        longestRoadHolder = leader;
        events.push_back(event::LongestRoadChanged{leader, longest});
        return;
    }
    if (holder == kNoSeat) return;  // nobody takes a tied award
    longestRoadHolder = kNoSeat;
    events.push_back(event::LongestRoadChanged{kNoSeat, longest});
}

// --- BuildSettlement ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BuildSettlement& build) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase == Phase::SetupSettlement) {
        if (auto error = checkSettlementSpot(build.vertex)) return error;
        bool startingIslandOnly =
            config.boardKind == BoardKind::Tolvane || config.boardKind == BoardKind::Archipelago;
        if (startingIslandOnly && board->vertexIsland(build.vertex) != board->largestIsland)
            return RuleError::NotStartingIsland;
        return std::nullopt;
    }
    if (phase != Phase::Main && phase != Phase::SpecialBuild) return RuleError::WrongPhase;
    const auto& player = players[seat];
    if (player.settlementsLeft <= 0) return RuleError::NoPiecesLeft;
    if (!player.hand.covers(kSettlementCost)) return RuleError::NotEnoughResources;
    if (auto error = checkSettlementSpot(build.vertex)) return error;
    const auto& node = board->vertices[build.vertex];
    for (std::uint8_t slot = 0; slot < node.degree; ++slot)
        if (edgeOwner[node.edges[slot]] == seat) return std::nullopt;
    return RuleError::NotConnected;
}

void GameState::applyAction(std::uint8_t seat, const action::BuildSettlement& build, EventList& events) {
    auto& player = players[seat];
    std::uint16_t vertex = build.vertex;
    if (phase != Phase::SetupSettlement) {
        payToBank(*this, seat, kSettlementCost);
        vertexOwner[vertex] = seat;
        // It may cut the trail of a seat with a road or ship here, and joins the builder's roads and
        // ships; a seat without a piece at the vertex has no trail through it.
        const Board::Vertex& corner = board->vertices[vertex];
        for (std::uint8_t slot = 0; slot < corner.degree; ++slot)
            if (corner.edges[slot] < edgeOwner.size()) roadsChanged(edgeOwner[corner.edges[slot]]);
        vertexBuilding[vertex] = 1;
        player.settlementsLeft -= 1;
        events.push_back(event::SettlementBuilt{seat, vertex});
        settleIsland(seat, vertex, false, events);
        updateLongestRoad(events);  // a settlement can cut another player's road
        return;
    }

    bool second = buildingsOnBoard(*this) >= static_cast<std::int32_t>(players.size());
    vertexOwner[vertex] = seat;
    roadsChanged();
    if (second && config.keldar) {
        vertexBuilding[vertex] = 2;
        player.citiesLeft -= 1;
        events.push_back(event::CityBuilt{seat, vertex});
    } else {
        vertexBuilding[vertex] = 1;
        player.settlementsLeft -= 1;
        events.push_back(event::SettlementBuilt{seat, vertex});
    }
    settleIsland(seat, vertex, true, events);
    phase = Phase::SetupRoad;
    setupVertex = vertex;
    if (!second) return;

    // Starting resources: one card per neighbouring hex, no commodities, cut to the bank's stock.
    ResourceCounts gains;
    std::int32_t goldPicks = 0;
    const auto& node = board->vertices[vertex];
    for (std::uint8_t slot = 0; slot < node.hexCount; ++slot) {
        Terrain terrain = board->hexes[node.hexes[slot]].terrain;
        if (terrain == Terrain::Gold) {
            goldPicks += 1;
        } else if (auto resource = terrainResource(terrain)) {
            gains[*resource] += 1;
        }
    }
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) {
        gains[slot] = std::min(gains[slot], bank[slot]);
        player.hand[slot] += gains[slot];
        bank[slot] -= gains[slot];
    }
    events.push_back(event::StartingResources{seat, gains});
    if (goldPicks > 0) {
        std::vector<std::int32_t> picks(players.size(), 0);
        picks[seat] = goldPicks;
        requireGoldChoice(picks, Phase::SetupRoad, events);
    }
}

// --- BuildRoad ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BuildRoad& build) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    std::uint16_t edge = build.edge;
    bool edgeValid = edge < board->edges.size() && board->edges[edge].touchesLand;
    if (phase == Phase::SetupRoad) {
        if (!edgeValid) return RuleError::InvalidEdge;
        if (edgeOwner[edge] != kNoSeat) return RuleError::Occupied;
        const auto& side = board->edges[edge];
        if (side.a != setupVertex && side.b != setupVertex) return RuleError::NotAdjacentToSetupSettlement;
        return std::nullopt;
    }
    if (phase != Phase::Main && phase != Phase::RoadBuilding && phase != Phase::SpecialBuild)
        return RuleError::WrongPhase;
    const auto& player = players[seat];
    if (player.roadsLeft <= 0) return RuleError::NoPiecesLeft;
    if (player.damagedRoad != kNoIndex) return RuleError::RoadBroken;
    if (phase != Phase::RoadBuilding && !player.hand.covers(kRoadCost)) return RuleError::NotEnoughResources;
    if (!edgeValid) return RuleError::InvalidEdge;
    if (edgeOwner[edge] != kNoSeat) return RuleError::Occupied;
    if (!roadConnects(seat, edge)) return RuleError::NotConnected;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::BuildRoad& build, EventList& events) {
    switch (phase) {
        case Phase::SetupRoad:
            placeRoad(seat, build.edge, true, events);
            advanceSetup(events);
            return;
        case Phase::RoadBuilding:
            placeRoad(seat, build.edge, true, events);
            freeRoadPlaced(seat, events);
            return;
        default:
            payToBank(*this, seat, kRoadCost);
            placeRoad(seat, build.edge, false, events);
            updateLongestRoad(events);
            return;
    }
}

// --- BuildCity ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BuildCity& build) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase != Phase::Main && phase != Phase::SpecialBuild) return RuleError::WrongPhase;
    if (build.vertex >= board->vertices.size()) return RuleError::InvalidVertex;
    if (vertexOwner[build.vertex] != seat || vertexBuilding[build.vertex] != 1) return RuleError::NotYourSettlement;
    const auto& player = players[seat];
    if (player.citiesLeft <= 0) return RuleError::NoPiecesLeft;
    if (!player.hand.covers(kCityCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::BuildCity& build, EventList& events) {
    payToBank(*this, seat, kCityCost);
    vertexBuilding[build.vertex] = 2;
    players[seat].settlementsLeft += 1;
    players[seat].citiesLeft -= 1;
    events.push_back(event::CityBuilt{seat, build.vertex});
}

}  // namespace pelmora::engine
