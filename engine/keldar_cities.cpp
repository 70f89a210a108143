// The city side of the keldar rule set: city walls, the three improvement tracks with their metropolises,
// progress-card draws at the city gates and for defenders, and the barbarian ship with its attacks.
// Lost cities are chosen through ChooseVertex, which lives with the knights.
#include <algorithm>

#include "engine/keldar_common.hpp"
#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

using namespace keldar;

namespace {

// Two bricks; the other four resources are not needed.
constexpr ResourceCounts kWallCost = makeCounts(2, 0, 0, 0, 0);

// Shared gate for walls and improvements, where an empty result means the action may go on. The
// rule set is checked before turn and phase, so a game without keldar answers ActionNotAvailable
// whoever asks.
std::optional<RuleError> cityOpening(const GameState& state, std::uint8_t seat) {
    if (!state.config.keldar) return RuleError::ActionNotAvailable;
    if (seat != state.currentPlayer) return RuleError::NotYourTurn;
    if (state.phase != Phase::Main && state.phase != Phase::SpecialBuild) return RuleError::WrongPhase;
    return std::nullopt;
}

// A track without a metropolis holds kNoIndex, so callers must pass a real vertex; kNoIndex itself
// would match an unclaimed track.
bool isMetropolis(const GameState& state, std::uint16_t vertex) {
    return std::find(state.metropolis.begin(), state.metropolis.end(), vertex) != state.metropolis.end();
}

// Building value 2 is a city and 1 a settlement, the same values that loseCity writes.
bool isCityOf(const GameState& state, std::uint8_t seat, std::size_t vertex) {
    return ownerAt(state, vertex) == seat && buildingAt(state, vertex) == 2;
}

// Whether the seat reaching the given level on a track takes that track's metropolis.
bool gainsMetropolis(const GameState& state, std::uint8_t seat, std::size_t track, std::int32_t newLevel) {
    if (newLevel < 4) return false;
    bool freeCity = false;
    // The metropolis needs a city that does not already carry one from another track. Without such
    // a city the level still rises, but nothing is gained.
    for (std::uint16_t v = 0; v < state.vertexOwner.size() && !freeCity; ++v)
        freeCity = isCityOf(state, seat, v) && !isMetropolis(state, v);
    if (!freeCity) return false;
    std::uint16_t held = state.metropolis[track];
    // An unclaimed metropolis goes to whoever reaches level 4, or level 5 if no city was free at
    // 4.
    if (held == kNoIndex) return true;
    std::uint8_t holder = ownerAt(state, held);
    // A held metropolis can move only on the step to level 5, and only to another seat. With the
    // holder at 4, a rival reaching 5 takes it; with the holder at 5 it stays put.
    if (!state.isSeat(holder) || holder == seat || newLevel != 5) return false;
    return state.players[holder].improvements[track] < 5;
}

// The price equals the level being reached, less the discount, and never drops below zero. From
// level 2 with a discount of 1 it is 2 + 1 - 1 = 2; from level 0 with the same discount it is
// free.
std::int32_t improvementCost(const GameState& state, std::int32_t level) {
    return std::max(0, level + 1 - static_cast<std::int32_t>(state.improvementDiscount));
}

}  // namespace

// --- City walls ---

bool keldar::mayBuildWall(const PlayerState& player) { return player.wallsLeft > 0 && player.hand.covers(kWallCost); }

// A quick test of track, level and commodity alone. It does not look for a city or a metropolis
// vertex, which checkAction does, and the seat must be valid because it indexes players directly.
bool keldar::mayImproveCity(const GameState& state, std::uint8_t seat, Track track) {
    auto slot = static_cast<std::size_t>(track);
    if (slot >= kTracks) return false;
    const auto& player = state.players[seat];
    std::int32_t level = player.improvements[slot];
    return level < 5 && player.hand[trackCommodity(track)] >= improvementCost(state, level);
}

// Covers the board and the wall stock but not turn, phase or payment, which checkAction adds
// around it. The vertex range comes first because the later checks read by vertex.
std::optional<RuleError> GameState::canBuildWall(std::uint8_t seat, std::uint16_t vertex) const {
    if (vertex >= board->vertices.size()) return RuleError::InvalidVertex;
    if (!isCityOf(*this, seat, vertex)) return RuleError::NoCity;
    // The wall table may still be shorter than the board, and a missing entry reads as no wall.
    if (byteAt(cityWall, vertex, 0)) return RuleError::WallAlreadyBuilt;
    if (!isSeat(seat) || players[seat].wallsLeft <= 0) return RuleError::NoPiecesLeft;
    return std::nullopt;
}

// Takes no payment and checks nothing, so canBuildWall must have passed. The table grows to board
// size with the first wall, which is why readers such as loseCity test its size.
void GameState::buildWall(std::uint8_t seat, std::uint16_t vertex, EventList& events) {
    if (cityWall.size() < board->vertices.size()) cityWall.resize(board->vertices.size(), 0);
    cityWall[vertex] = 1;
    players[seat].wallsLeft -= 1;
    events.push_back(event::CityWallBuilt{seat, vertex});
}

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BuildCityWall& build) const {
    // The order decides which error is reported: with no walls left and too few bricks, the answer
    // is NoPiecesLeft.
    if (auto error = cityOpening(*this, seat)) return error;
    if (auto error = canBuildWall(seat, build.vertex)) return error;
    if (!players[seat].hand.covers(kWallCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::BuildCityWall& build, EventList& events) {
    payToBank(*this, seat, kWallCost);
    buildWall(seat, build.vertex, events);
}

// --- City improvements and metropolises ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ImproveCity& improve) const {
    if (auto error = cityOpening(*this, seat)) return error;
    auto track = static_cast<std::size_t>(improve.track);
    // The track is a cast enum and may be out of range, so it is tested before it indexes
    // improvements.
    if (track >= kTracks) return RuleError::ActionNotAvailable;
    bool anyCity = false;
    forEachIndexOf(vertexOwner, vertexOwner.size(), seat,
                   [&](std::size_t v) { anyCity = anyCity || buildingAt(*this, v) == 2; });
    if (!anyCity) return RuleError::NoCity;
    std::int32_t level = players[seat].improvements[track];
    if (level >= 5) return RuleError::MaxImprovement;
    Resource commodity = trackCommodity(improve.track);
    if (players[seat].hand[commodity] < improvementCost(*this, level)) return RuleError::NotEnoughResources;
    std::uint16_t named = improve.metropolisVertex;
    // The metropolis vertex must be named exactly when one is gained. A missing name is rejected
    // when a metropolis is due, and so is a name given when none is due, so the apply step can
    // trust the field without repeating the test.
    if (gainsMetropolis(*this, seat, track, level + 1)) {
        if (named >= board->vertices.size() || !isCityOf(*this, seat, named) || isMetropolis(*this, named))
            return RuleError::InvalidVertex;
    } else if (named != kNoIndex) {
        return RuleError::InvalidVertex;
    }
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::ImproveCity& improve, EventList& events) {
    auto track = static_cast<std::size_t>(improve.track);
    std::int32_t level = players[seat].improvements[track];
    Resource commodity = trackCommodity(improve.track);
    // The cost is read before the level and the discount change, as both go into it.
    std::int32_t cost = improvementCost(*this, level);
    players[seat].hand[commodity] -= cost;
    bank[commodity] += cost;
    // The discount serves one improvement, even when the level cost less than the discount would
    // allow.
    improvementDiscount = 0;
    players[seat].improvements[track] = level + 1;
    events.push_back(event::CityImproved{seat, improve.track, level + 1});
    if (improve.metropolisVertex == kNoIndex) return;
    std::uint16_t held = metropolis[track];
    // The old holder is looked up before the slot is overwritten, because the event reports it.
    // Nothing else changes for that seat: its city keeps standing and only the slot moves.
    std::uint8_t previous = held == kNoIndex ? kNoSeat : ownerAt(*this, held);
    metropolis[track] = improve.metropolisVertex;
    events.push_back(event::MetropolisChanged{improve.track, seat, improve.metropolisVertex, previous});
}

// --- Lost cities ---

void GameState::loseCity(std::uint8_t seat, std::uint16_t vertex, EventList& events) {
    auto& player = players[seat];
    // The wall leaves with the city and returns to the owner's stock, so it can be built again
    // elsewhere.
    if (vertex < cityWall.size() && cityWall[vertex]) {
        cityWall[vertex] = 0;
        player.wallsLeft += 1;
    }
    player.citiesLeft += 1;
    // The city shrinks to a settlement if one is in stock. Otherwise the vertex becomes free, and
    // roadsChanged runs because ownership of a vertex has changed.
    if (player.settlementsLeft > 0) {
        vertexBuilding[vertex] = 1;
        player.settlementsLeft -= 1;
    } else {
        vertexBuilding[vertex] = 0;
        vertexOwner[vertex] = kNoSeat;
        roadsChanged();
    }
    events.push_back(event::CityLost{seat, vertex});
}

// --- Progress-card draws ---

void GameState::drawProgressCard(std::uint8_t seat, Track track, EventList& events) {
    auto& deck = progressDecks[static_cast<std::size_t>(track)];
    // An empty deck gives no card and no event, so callers need not test for it.
    if (deck.empty()) return;
    std::uint8_t value = deck.back();
    deck.pop_back();
    // A value outside the card table (a state read from outside) is dropped rather than counted.
    if (value >= kProgressCardKinds) return;
    auto card = static_cast<ProgressCard>(value);
    auto& player = players[seat];
    // These two cards become a point at once and do not enter the hand counts.
    if (card == ProgressCard::Printing || card == ProgressCard::Constitution) player.progressPoints += 1;
    else player.progressCards[value] += 1;
    events.push_back(event::ProgressCardDrawn{seat, track, card, 1});
}

void GameState::drawGateCards(std::uint8_t eventDieValue, std::int32_t firstDie, EventList& events) {
    // Event die values 2, 3 and 4 map to tracks 0, 1 and 2; other values draw nothing.
    if (eventDieValue < 2 || eventDieValue > 4 || !isSeat(currentPlayer)) return;
    auto track = static_cast<Track>(eventDieValue - 2);
    std::uint8_t seat = currentPlayer;
    for (std::size_t step = 0; step < players.size(); ++step) {
        std::int32_t level = players[seat].improvements[static_cast<std::size_t>(track)];
        // Level 2 draws when the first die shows 1 to 3, and level 5 on any face. Level 0 is
        // excluded explicitly, since 0 + 1 would otherwise pass on a 1. Seats go in turn order
        // from the current player, which decides who is served when the deck runs short.
        if (level > 0 && level + 1 >= firstDie) drawProgressCard(seat, track, events);
        seat = nextSeat(seat);
    }
}

// --- Barbarians ---

void GameState::advanceBarbarians(EventList& events) {
    barbarianPosition += 1;
    events.push_back(event::BarbariansAdvanced{barbarianPosition});
    // The attack comes on the step from 6 to 7; earlier steps end here.
    if (barbarianPosition <= 6) return;

    std::int32_t strength = citiesOnBoard();
    std::vector<std::int32_t> bySeat(players.size(), 0);
    std::int32_t defence = 0;
    // Strengths are stored per seat before any knight is switched off, as the outcome below
    // compares them.
    for (std::uint8_t seat = 0; seat < players.size(); ++seat) {
        bySeat[seat] = activeKnightStrength(seat);
        defence += bySeat[seat];
    }
    events.push_back(event::BarbarianAttackResolved{strength, defence, bySeat});
    barbarianPosition = 0;
    robberActive = 1;

    // A tie goes to the defenders: strength 3 against defence 3 is repelled.
    if (strength > defence) {
        std::vector<std::uint8_t> candidates;
        for (std::uint8_t seat = 0; seat < players.size(); ++seat) {
            bool exposed = false;
            for (std::uint16_t v = 0; v < vertexOwner.size() && !exposed; ++v)
                exposed = isCityOf(*this, seat, v) && !isMetropolis(*this, v);
            if (exposed) candidates.push_back(seat);
        }
        if (!candidates.empty()) {
            // The weakest is sought among seats with a city that can be lost. A seat with no
            // knights but only metropolis cities therefore does not shield the others. Every tied
            // seat owes a city, and the choice follows in the LoseCity phase.
            std::int32_t weakest = bySeat[candidates.front()];
            for (auto seat : candidates) weakest = std::min(weakest, bySeat[seat]);
            for (auto seat : candidates)
                if (bySeat[seat] == weakest) players[seat].citiesToLose = 1;
        }
    } else {
        std::int32_t strongest = 0;
        for (auto value : bySeat) strongest = std::max(strongest, value);
        auto tied = std::count(bySeat.begin(), bySeat.end(), strongest);
        // With no active knights at all, strongest is 0 and nobody is rewarded, as when an attack
        // meets a board without cities.
        if (strongest > 0 && tied == 1) {
            auto seat = static_cast<std::uint8_t>(std::find(bySeat.begin(), bySeat.end(), strongest) - bySeat.begin());
            players[seat].defenderPoints += 1;
            events.push_back(event::DefenderRewarded{seat});
        } else if (strongest > 0) {
            // Tied defenders choose a deck instead of getting a point. If no deck has a card left,
            // nothing is owed, because a debt that no choice could settle would block the game.
            std::int64_t left = 0;
            for (std::size_t track = 0; track < kTracks; ++track)
                left += static_cast<std::int64_t>(progressDecks[track].size()) + progressDecksHidden[track];
            for (std::size_t seat = 0; seat < players.size(); ++seat)
                if (bySeat[seat] == strongest) players[seat].defenderRewardOwed = left > 0 ? 1 : 0;
        }
    }
    // Clears the active bit on every knight, whatever the outcome, and leaves the other flag bits
    // alone.
    for (auto& flags : knightFlags) flags &= static_cast<std::uint8_t>(~kKnightActive);
}

// --- Defender reward ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ChooseProgressDeck& choose) const {
    if (!config.keldar) return RuleError::ActionNotAvailable;
    if (phase != Phase::DefenderReward) return RuleError::WrongPhase;
    // Any seat with a reward owed may choose, in any order; the current player has no priority.
    if (!players[seat].defenderRewardOwed) return RuleError::NotYourTurn;
    auto track = static_cast<std::size_t>(choose.track);
    if (track >= kTracks) return RuleError::ActionNotAvailable;
    // A negative hidden count is raised to 0 first, since casting it to size_t would wrap to a
    // huge number.
    if (progressDecks[track].size() + static_cast<std::size_t>(std::max(progressDecksHidden[track], 0)) == 0)
        return RuleError::DeckEmpty;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::ChooseProgressDeck& choose, EventList& events) {
    drawProgressCard(seat, choose.track, events);
    players[seat].defenderRewardOwed = 0;
    // The phase stays open until the last owed reward is taken. Then the progress discards are set
    // before the pending phase is resolved, so that those new debts decide which phase comes next.
    for (const auto& player : players)
        if (player.defenderRewardOwed) return;
    requireProgressDiscards();
    resolvePendingPhase(events);
}

}  // namespace pelmora::engine
