// The short rules of the sea set and the variants that the base rules pass through: gold picks, island
// bookkeeping, ship connection, friendly robber, harbour master and road repair. The ship actions and the
// event-card draw are not built yet: ships are refused with ActionNotAvailable and the event-card roll
// takes its number from the dice.
#include <algorithm>

#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

// --- Gold, islands and ship connection ---

void GameState::requireGoldChoice(const std::vector<std::int32_t>& picks, Phase returnTo, EventList& events) {
    // The bank is shared out in seat order, so an early seat can use up what a later one would
    // have had: with 3 cards left and picks of 2 and 2, the first seat is owed 2 and the second 1.
    std::int64_t available = bank.total();
    std::vector<std::int32_t> owed(players.size(), 0);
    bool anyOwed = false;
    for (std::size_t s = 0; s < players.size() && s < picks.size(); ++s) {
        // A negative pick counts as zero. Since the share never exceeds what is available, the
        // remainder cannot drop below zero either.
        std::int64_t share = std::min<std::int64_t>(std::max(picks[s], 0), available);
        available -= share;
        owed[s] = static_cast<std::int32_t>(share);
        players[s].goldOwed = owed[s];
        anyOwed = anyOwed || share > 0;
    }
    // With nothing owed, the phase stays as the caller left it. The dice roll relies on this and
    // sets the main phase before it calls.
    if (!anyOwed) return;
    returnPhase = returnTo;
    phase = Phase::ChooseGold;
    events.push_back(event::GoldChoiceRequired{std::move(owed)});
}

// Records the islands a seat has settled as bits in two masks. Setup settlements mark home islands
// without points; a later settlement on an island in neither mask earns 2 points, once per seat.
// Other seats' masks are not consulted, so a second seat reaching the same island is paid too.
void GameState::settleIsland(std::uint8_t seat, std::uint16_t vertex, bool setup, EventList& events) {
    if (!seaRules()) return;
    std::uint8_t island = board->vertexIsland(vertex);
    // The masks have 32 bits, so an island number above 31 has no bit, and shifting by it would be
    // undefined. Island 3, for instance, becomes the value 8.
    if (island == 255 || island > 31) return;
    auto bit = static_cast<std::int32_t>(1u << island);
    auto& player = players[seat];
    if (setup) {
        player.homeIslands |= bit;
        return;
    }
    if ((player.homeIslands | player.bonusIslands) & bit) return;
    player.islandPoints += 2;
    player.bonusIslands |= bit;
    events.push_back(event::IslandSettled{seat, 2});
}

// Tells whether the pirate lies on one of the hexes beside the edge. With no pirate on the board
// the answer is no, before any hex is compared.
bool GameState::pirateBorders(std::uint16_t edge) const {
    if (pirateHex == kNoIndex) return false;
    const auto& side = board->edges[edge];
    for (std::uint8_t slot = 0; slot < side.hexCount; ++slot)
        if (side.hexes[slot] == pirateHex) return true;
    return false;
}

// Looks for a link at either end of the edge. The seat's own building connects at once, another
// seat's building closes that end, and an empty vertex connects through a further ship of the
// seat. Roads do not count. A ship on ignoredEdge is treated as absent; kNoIndex ignores none.
bool GameState::shipConnects(std::uint8_t seat, std::uint16_t edge, std::uint16_t ignoredEdge) const {
    const auto& side = board->edges[edge];
    for (std::uint16_t vertex : {side.a, side.b}) {
        if (vertexOwner[vertex] == seat) return true;
        // An empty edgeIsShip means no ships are recorded. Leaving here also keeps the lookup
        // below from indexing an empty vector.
        if (vertexOwner[vertex] != kNoSeat || edgeIsShip.empty()) continue;
        const auto& node = board->vertices[vertex];
        for (std::uint8_t slot = 0; slot < node.degree; ++slot) {
            std::uint16_t other = node.edges[slot];
            if (other != edge && other != ignoredEdge && edgeOwner[other] == seat && edgeIsShip[other]) return true;
        }
    }
    return false;
}

// Stops at the first free sea edge that the pirate does not border and that connects to the seat.
// Cost and phase are not looked at, so a true result speaks for the position alone.
bool GameState::canPlaceShip(std::uint8_t seat) const {
    for (std::uint16_t edge = 0; edge < board->edges.size(); ++edge)
        if (edgeOwner[edge] == kNoSeat && board->edgeTouchesSea(edge) && !pirateBorders(edge) &&
            shipConnects(seat, edge, kNoIndex))
            return true;
    return false;
}

// --- ChooseGold ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ChooseGold& choose) const {
    // The current player is not asked for: any seat with gold owed may choose, and the seats may
    // do so in any order.
    if (phase != Phase::ChooseGold) return RuleError::WrongPhase;
    const auto& player = players[seat];
    if (player.goldOwed <= 0) return RuleError::NoGoldToChoose;
    // Negative counts go first because a total could hide them: 3 of one kind and -1 of another
    // add up to 2.
    if (choose.picks.anyNegative()) return RuleError::WrongGoldCount;
    bool commodity = choose.picks[Resource::Paper] || choose.picks[Resource::Cloth] || choose.picks[Resource::Coin];
    if (choose.picks.total() != player.goldOwed || commodity) return RuleError::WrongGoldCount;
    // The debt was capped by the bank's total, not by kind. A seat owed 2 can still ask for two
    // bricks when the bank has one left, and is refused here.
    if (!bank.covers(choose.picks)) return RuleError::BankEmpty;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::ChooseGold& choose, EventList& events) {
    players[seat].hand += choose.picks;
    bank -= choose.picks;
    // Cleared before the loop below, which would otherwise find this seat still owing and never
    // leave the phase.
    players[seat].goldOwed = 0;
    events.push_back(event::GoldChosen{seat, choose.picks});
    for (const auto& player : players)
        if (player.goldOwed > 0) return;
    phase = returnPhase;
    // With these variants other debts may be waiting, so the phase just restored is replaced by
    // whatever is owed next.
    if (config.keldar || config.eventCards) resolvePendingPhase(events);
}

// --- Friendly robber and harbour master ---

bool GameState::friendlyRobberProtects(std::uint8_t mover, std::uint16_t hex) const {
    // A sea hex or one with number 0 is not protected, whoever builds there. On other hexes a
    // single opponent with fewer than 3 public points is enough: 2 protects, 3 does not.
    if (board->hexes[hex].terrain == Terrain::Sea || hexNumber(hex) == 0) return false;
    for (std::uint16_t vertex : board->hexVertices[hex]) {
        std::uint8_t owner = vertexOwner[vertex];
        if (owner != kNoSeat && owner != mover && publicVictoryPoints(owner) < 3) return true;
    }
    return false;
}

// Protection gives way when it would leave the robber nowhere to go. The hex is forbidden just as
// long as some other land hex, apart from the robber's present one, is unprotected; if all of them
// are protected, it is allowed after all.
bool GameState::friendlyRobberForbids(std::uint8_t mover, std::uint16_t hex) const {
    if (!config.friendlyRobber || !friendlyRobberProtects(mover, hex)) return false;
    for (std::uint16_t other = 0; other < board->hexes.size(); ++other) {
        if (other == robberHex || board->hexes[other].terrain == Terrain::Sea) continue;
        if (!friendlyRobberProtects(mover, other)) return true;
    }
    return false;
}

// Counts 1 point for a settlement and 2 for a city on port vertices, then settles who holds the
// title. It needs at least 3 points. The event is sent when the holder changes, not when the
// points alone do.
void GameState::updateHarborMaster(EventList& events) {
    std::array<std::int32_t, kMaxPlayers> points{};
    for (std::uint16_t vertex = 0; vertex < vertexOwner.size(); ++vertex) {
        std::uint8_t owner = vertexOwner[vertex];
        if (owner == kNoSeat || !board->vertices[vertex].hasPort) continue;
        points[owner] += vertexBuilding[vertex] == 2 ? 2 : 1;
    }
    std::int32_t most = 0;
    for (std::size_t s = 0; s < players.size(); ++s) most = std::max(most, points[s]);
    std::uint8_t holder = harborMasterHolder;
    if (most < 3) {
        if (holder == kNoSeat) return;
        harborMasterHolder = kNoSeat;
        events.push_back(event::HarborMasterChanged{kNoSeat, most});
        return;
    }
    // A holder who is level with the best keeps the title, so a challenger has to pass, not just
    // match.
    if (holder != kNoSeat && points[holder] == most) return;
    int leaders = 0;
    std::uint8_t leader = kNoSeat;
    // The counter moves on a match alone, and the first match is remembered. That seat is used
    // only if it turns out to be the sole leader.
    for (std::uint8_t s = 0; s < players.size(); ++s)
        if (points[s] == most && leaders++ == 0) leader = s;
    if (leaders == 1) {
        harborMasterHolder = leader;
        events.push_back(event::HarborMasterChanged{leader, most});
        return;
    }
    // Several seats tie above the old holder, so nobody gets the title: a holder at 3 loses it
    // when two others stand at 4.
    if (holder == kNoSeat) return;
    harborMasterHolder = kNoSeat;
    events.push_back(event::HarborMasterChanged{kNoSeat, most});
}

// --- Road repair (event-card variant) ---

std::optional<RuleError> GameState::checkRepairRoad(std::uint8_t seat, const action::RepairRoad& repair) const {
    if (!config.eventCards) return RuleError::ActionNotAvailable;
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase != Phase::Main && phase != Phase::SpecialBuild) return RuleError::WrongPhase;
    std::uint16_t damaged = players[seat].damagedRoad;
    // The test for kNoIndex is needed besides the comparison: without it, a request naming
    // kNoIndex would match a seat with no damaged road.
    if (damaged == kNoIndex || damaged != repair.edge) return RuleError::InvalidEdge;
    if (!players[seat].hand.covers(kRoadCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyRepairRoad(std::uint8_t seat, const action::RepairRoad& repair, EventList& events) {
    payToBank(*this, seat, kRoadCost);
    // The mark is removed before the longest road is recounted, so the recount works on the
    // repaired state.
    players[seat].damagedRoad = kNoIndex;
    events.push_back(event::RoadRepaired{seat, repair.edge});
    updateLongestRoad(events);
}

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::RepairRoad& repair) const {
    return checkRepairRoad(seat, repair);
}

void GameState::applyAction(std::uint8_t seat, const action::RepairRoad& repair, EventList& events) {
    applyRepairRoad(seat, repair, events);
}

// --- Hooks of the rule sets not built yet ---

// Until the event-card deck exists the number of a roll comes from the dice.
std::pair<std::int32_t, bool> GameState::drawEventCard(std::uint8_t, std::vector<std::int32_t>&, EventList&) {
    // The false is the single flag that produce receives, so cities keep their double yield. The
    // picks and events passed in are left untouched.
    auto [first, second] = rollDice();
    return {first + second, false};
}

// Each use defines both members for one action, so the overloads exist for callers. The apply body
// can be empty because its check refuses every request.
#define PELMORA_NOT_BUILT(Alternative)                                                                 \
    std::optional<RuleError> GameState::checkAction(std::uint8_t, const action::Alternative&) const { \
        return RuleError::ActionNotAvailable;                                                          \
    }                                                                                                  \
    void GameState::applyAction(std::uint8_t, const action::Alternative&, EventList&) {}
PELMORA_NOT_BUILT(BuildShip)
PELMORA_NOT_BUILT(MoveShip)
#undef PELMORA_NOT_BUILT

}  // namespace pelmora::engine
