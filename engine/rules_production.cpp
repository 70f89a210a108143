// From the roll to the return of play: the dice roll with production and the bank shortage rule, the
// seven, discards, the robber and pirate move with its steal, and resolvePendingPhase, which walks the
// owed decisions in their fixed order. Where the dice come from is rollDice's concern.
#include <algorithm>

#include "engine/card_draw.hpp"
#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

// The commodity a city adds with keldar: paper in forests, cloth on pastures, coin in mountains.
std::optional<Resource> cityCommodity(Terrain terrain) {
    // An empty result does not mean the city yields less: produce then gives it a second card of
    // the terrain's own resource.
    switch (terrain) {
        case Terrain::Forest: return Resource::Paper;
        case Terrain::Pasture: return Resource::Cloth;
        case Terrain::Mountains: return Resource::Coin;
        default: return std::nullopt;
    }
}

// Half the card count of every seat above its hand limit, the remainder dropped.
std::vector<std::int32_t> discardsOwed(const GameState& state, bool& anyOwed) {
    std::vector<std::int32_t> owed(state.players.size(), 0);
    anyOwed = false;
    for (std::uint8_t seat = 0; seat < state.players.size(); ++seat) {
        std::int64_t cards = state.cardCount(seat);
        // The limit itself is still allowed. With a limit of 7, a hand of 7 owes nothing, while
        // hands of 8 and 9 both owe 4.
        if (cards > state.handLimit(seat)) {
            owed[seat] = static_cast<std::int32_t>(cards / 2);
            anyOwed = true;
        }
    }
    return owed;
}

}  // namespace

// --- RollDice ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::RollDice&) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase != Phase::PreRoll) return RuleError::WrongPhase;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::RollDice&, EventList& events) {
    // This branch comes before the keldar test, so with both options on, the roll takes this path.
    if (config.eventCards) {
        std::vector<std::int32_t> picks(players.size(), 0);
        auto [number, single] = drawEventCard(seat, picks, events);
        // Splits the number into two dice values from 1 to 6 that add up to it: 4 becomes 3 and 1,
        // 9 becomes 6 and 3, 12 becomes 6 and 6.
        std::int32_t first = std::min(number - 1, 6);
        dice = {first, number - first};
        events.push_back(event::DiceRolled{seat, dice[0], dice[1]});
        returnPhase = Phase::Main;
        if (number == 7) {
            // The debts are only recorded here. The phase is chosen by resolvePendingPhase at the
            // end, once discards, robber and gold picks are all known.
            requireDiscards(events);
            robberPending = 1;
        } else {
            auto gained = produce(number, single, events);
            for (std::size_t s = 0; s < picks.size(); ++s) picks[s] += gained[s];
        }
        assignGoldPicks(picks, events);
        resolvePendingPhase(events);
        return;
    }

    auto [first, second] = rollDice();
    if (config.keldar) {
        resolveKeldarRoll(seat, first, second, events);
        return;
    }
    dice = {first, second};
    events.push_back(event::DiceRolled{seat, first, second});
    std::int32_t sum = first + second;
    if (sum != 7) {
        auto picks = produce(sum, false, events);
        // Set first because requireGoldChoice changes the phase only when some seat is really owed
        // a pick.
        phase = Phase::Main;
        requireGoldChoice(picks, Phase::Main, events);
        return;
    }
    // Read when the robber move ends; the discards that may come first do not touch it. This path
    // sets its phases directly and leaves robberPending alone.
    returnPhase = Phase::Main;
    bool anyOwed = false;
    auto owed = discardsOwed(*this, anyOwed);
    if (!anyOwed) {
        phase = Phase::Robber;
        return;
    }
    for (std::size_t s = 0; s < owed.size(); ++s) players[s].discardOwed = owed[s];
    events.push_back(event::DiscardRequired{std::move(owed)});
    phase = Phase::Discard;
}

// Records everything the roll causes before one phase is picked: the event die, the barbarians,
// production or discards, gate cards and progress discards. The call to resolvePendingPhase has to
// stay last, since it reads the debts the earlier steps leave behind.
void GameState::resolveKeldarRoll(std::uint8_t seat, std::int32_t first, std::int32_t second, EventList& events) {
    dice = {first, second};
    events.push_back(event::DiceRolled{seat, first, second});
    std::uint32_t draw = rng.below(6);
    // Draws 0, 1 and 2 give face 1, and 3, 4 and 5 give faces 2, 3 and 4. Face 1 thus comes up
    // half the time and the others once in six.
    eventDie = static_cast<std::uint8_t>(draw < 3 ? 1 : draw - 1);
    events.push_back(event::EventDieRolled{seat, eventDie});
    returnPhase = Phase::Main;
    if (eventDie == 1) advanceBarbarians(events);  // the ship sails before anything is produced
    if (first + second == 7) {
        requireDiscards(events);
        // While the robber is not active, a seven still forces discards, but no robber phase
        // follows them.
        robberPending = robberActive;
    } else {
        auto picks = produce(first + second, false, events);
        assignGoldPicks(picks, events);
    }
    if (eventDie != 1) drawGateCards(eventDie, first, events);
    requireProgressDiscards();
    resolvePendingPhase(events);
}

// Works in two passes: first it adds up what each seat would gain, then it settles every resource
// against the bank and pays out. The shortage rule needs the full demand, so nothing may be paid
// during the first pass. Gold is not paid here; it is returned as picks for the caller to assign.
std::vector<std::int32_t> GameState::produce(std::int32_t number, bool single, EventList& events) {
    std::size_t count = players.size();
    std::vector<ResourceCounts> gains(count);  // a snapshot may hold more records than kMaxPlayers
    std::vector<std::int32_t> picks(count, 0);
    auto pay = [&](std::uint16_t hex) {
        // The robber's hex yields nothing at all, gold picks included.
        if (hex == robberHex) return;
        Terrain terrain = board->hexes[hex].terrain;
        auto resource = terrainResource(terrain);
        bool gold = terrain == Terrain::Gold;
        if (!resource && !gold) return;
        std::optional<Resource> commodity = config.keldar ? cityCommodity(terrain) : std::nullopt;
        for (std::uint16_t vertex : board->hexVertices[hex]) {
            std::uint8_t building = vertexBuilding[vertex];
            if (building == 0) continue;
            std::uint8_t owner = vertexOwner[vertex];
            bool doubled = building == 2 && !single;
            if (gold) {
                picks[owner] += doubled ? 2 : 1;
                continue;
            }
            gains[owner][*resource] += 1;
            // The second card of a city is the commodity where the terrain has one: a forest gives
            // a city one resource and one paper with keldar. On terrain without a commodity, or
            // without keldar, it gives two of the resource.
            if (doubled) gains[owner][commodity ? *commodity : *resource] += 1;
        }
    };
    // The board lists the hexes of each printed number; once numbers were swapped, every hex is asked.
    if (numberOverride.empty() && number >= 0 && number < static_cast<std::int32_t>(board->numberHexes.size())) {
        for (std::uint16_t hex : board->numberHexes[static_cast<std::size_t>(number)]) pay(hex);
    } else {
        for (std::uint16_t hex = 0; hex < board->hexes.size(); ++hex)
            if (hexNumber(hex) == number) pay(hex);
    }

    ResourceCounts blocked;
    bool anything = false;
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) {
        std::int64_t total = 0;
        int gainers = 0;
        std::size_t gainer = 0;
        for (std::size_t s = 0; s < count; ++s) {
            if (gains[s][slot] <= 0) continue;
            total += gains[s][slot];
            ++gainers;
            gainer = s;
        }
        // When the bank is short, a sole gainer takes what is left, while several gainers all get
        // nothing: with 2 cards left, one seat due 3 receives 2, but seats due 2 and 1 receive
        // none.
        if (total > bank[slot]) {
            if (gainers == 1) {
                gains[gainer][slot] = bank[slot];
            } else {
                for (std::size_t s = 0; s < count; ++s) gains[s][slot] = 0;
                blocked[slot] = 1;
                // Set although nobody is paid, so that the event is still sent and reports the
                // blocked resource.
                anything = true;
            }
        }
        for (std::size_t s = 0; s < count; ++s) {
            // The gains were already cut to fit, so the subtraction below cannot take more from
            // this slot than the bank holds.
            if (gains[s][slot] == 0) continue;
            players[s].hand[slot] += gains[s][slot];
            bank[slot] -= gains[s][slot];
            anything = true;
        }
    }
    if (anything) events.push_back(event::Production{std::vector<ResourceCounts>(gains.begin(), gains.begin() + count), blocked});
    if (config.keldar) {
        // Read after the shortage rule has changed the gains, so a seat at level 3 or higher whose
        // cards were all blocked also gets its pick.
        for (std::size_t s = 0; s < count; ++s)
            if (gains[s].total() == 0 && players[s].improvements[static_cast<std::size_t>(Track::Science)] >= 3)
                picks[s] += 1;
    }
    return picks;
}

// Records the debts and leaves the phase alone, unlike the plain roll. Its callers finish with
// resolvePendingPhase, which may put other decisions before the discards.
void GameState::requireDiscards(EventList& events) {
    bool anyOwed = false;
    auto owed = discardsOwed(*this, anyOwed);
    if (!anyOwed) return;
    for (std::size_t s = 0; s < owed.size(); ++s) players[s].discardOwed = owed[s];
    events.push_back(event::DiscardRequired{std::move(owed)});
}

void GameState::assignGoldPicks(const std::vector<std::int32_t>& picks, EventList& events) {
    // Only the basic slots are counted, as a gold pick may not be a commodity. Counting
    // commodities would let seats be owed more than they can legally take.
    std::int64_t available = 0;
    for (std::size_t slot = 0; slot < kBasicResources; ++slot) available += bank[slot];
    std::vector<std::int32_t> owed(players.size(), 0);
    bool anyOwed = false;
    // Seats are served in order until the supply runs out: with 1 card left and picks of 1 and 1,
    // the second seat is owed 0. Earlier goldOwed values are overwritten, zeros included.
    for (std::size_t s = 0; s < players.size() && s < picks.size(); ++s) {
        std::int64_t share = std::min<std::int64_t>(std::max(picks[s], 0), available);
        available -= share;
        owed[s] = static_cast<std::int32_t>(share);
        players[s].goldOwed = owed[s];
        anyOwed = anyOwed || share > 0;
    }
    if (anyOwed) events.push_back(event::GoldChoiceRequired{std::move(owed)});
}

// Picks the first decision that some seat still owes. It is called again after a decision is
// completed, so the debts themselves are the queue, and a caller must clear what was just settled
// or the same phase comes back. If gold, a discard and the robber are all pending, the phases run
// ChooseGold, Discard, Robber and then returnPhase.
void GameState::resolvePendingPhase(EventList&) {
    auto any = [&](auto&& owes) {
        return std::any_of(players.begin(), players.end(), owes);
    };
    if (any([](const PlayerState& p) { return p.citiesToLose > 0; })) phase = Phase::LoseCity;
    else if (any([](const PlayerState& p) { return p.defenderRewardOwed != 0; })) phase = Phase::DefenderReward;
    else if (any([](const PlayerState& p) { return p.goldOwed > 0; })) phase = Phase::ChooseGold;
    else if (any([](const PlayerState& p) { return p.progressDiscardOwed > 0; })) phase = Phase::DiscardProgress;
    else if (any([](const PlayerState& p) { return p.discardOwed > 0; })) phase = Phase::Discard;
    else if (any([](const PlayerState& p) { return p.giveCardsOwed > 0; })) phase = Phase::GiveCards;
    else phase = robberPending ? Phase::Robber : returnPhase;
}

// --- Discard ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::Discard& discard) const {
    // Every seat that owes cards may discard, in any order, so the current player is not checked.
    if (phase != Phase::Discard) return RuleError::WrongPhase;
    const auto& player = players[seat];
    if (player.discardOwed <= 0) return RuleError::NotRequiredToDiscard;
    // Negative counts are refused separately, because 5 of one card and -1 of another would pass
    // as a total of 4.
    if (discard.cards.anyNegative() || discard.cards.total() != player.discardOwed) return RuleError::WrongDiscardCount;
    if (!player.hand.covers(discard.cards)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::Discard& discard, EventList& events) {
    payToBank(*this, seat, discard.cards);
    // Must be zero before the loop, or this seat would count as still owing and hold up the phase.
    players[seat].discardOwed = 0;
    events.push_back(event::Discarded{seat, discard.cards});
    for (const auto& player : players)
        if (player.discardOwed > 0) return;
    // Under the plain rules a discard follows a seven, so the robber is always next. The variants
    // ask for the whole queue, where the robber may not be pending.
    if (config.keldar || config.eventCards) resolvePendingPhase(events);
    else phase = Phase::Robber;
}

// --- MoveRobber ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::MoveRobber& move) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase != Phase::Robber) return RuleError::WrongPhase;
    if (move.hex >= board->hexes.size()) return RuleError::InvalidHex;
    // The terrain decides which piece moves: the pirate on sea, the robber on land. Each must
    // leave its own hex, and the friendly robber rule applies to land alone.
    if (board->hexes[move.hex].terrain == Terrain::Sea) {
        if (!seaRules()) return RuleError::InvalidHex;
        if (move.hex == pirateHex) return RuleError::RobberMustMove;
    } else {
        if (move.hex == robberHex) return RuleError::RobberMustMove;
        if (friendlyRobberForbids(seat, move.hex)) return RuleError::FriendlyRobber;
    }
    const SeatSet victims = robberVictimSet(*this, move.hex, seat);
    // The victim has to agree with the hex: kNoSeat is required when nobody can be robbed and
    // refused as soon as somebody can. The choice not to steal is therefore not open to the mover.
    if (victims.empty()) {
        if (move.victim != kNoSeat) return RuleError::InvalidVictim;
        return std::nullopt;
    }
    if (move.victim == kNoSeat) return RuleError::VictimRequired;
    if (!victims.contains(move.victim)) return RuleError::InvalidVictim;
    return std::nullopt;
}

// Relies on the check having been passed: the hex is used as an index without another range test.
// The piece is moved first, then one card is taken, and the phase is settled last.
void GameState::applyAction(std::uint8_t seat, const action::MoveRobber& move, EventList& events) {
    if (board->hexes[move.hex].terrain == Terrain::Sea) {
        pirateHex = move.hex;
        events.push_back(event::PirateMoved{seat, move.hex});
    } else {
        robberHex = move.hex;
        events.push_back(event::RobberMoved{seat, move.hex});
    }
    if (move.victim != kNoSeat) {
        auto& victim = players[move.victim].hand;
        // On a view the victim's cards may all be folded into its hidden total: nothing known can be
        // drawn, so the trial steal takes nothing (and draws nothing) rather than draw from an empty hand.
        if (auto stolen = drawWeightedCard(rng, victim)) {
            // The reference points into the victim's real hand, so this and the next line move a
            // single card between two hands and leave the bank out of it.
            victim[*stolen] -= 1;
            players[seat].hand[*stolen] += 1;
            events.push_back(event::CardStolen{seat, move.victim, *stolen, 1});
        }
    }
    phase = returnPhase;
    // Cleared before resolvePendingPhase runs; a flag still set would send play straight back to
    // the robber phase.
    robberPending = 0;
    if (config.keldar || config.eventCards) resolvePendingPhase(events);
}

}  // namespace pelmora::engine
