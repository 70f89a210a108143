// Development cards: buying from the deck, playing knights, road building, year of plenty and monopoly,
// and the largest-army award that a played knight may move. Victory-point cards are never played.
#include <algorithm>

#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

// Each card action is split into a checkAction that only reads the state and an applyAction that
// changes it. GameState::apply runs the second only after the first has returned no error, so the
// appliers subtract and index without testing again. A bought card of known kind goes into
// newDevCards while checkPlay looks for a playable one in devCards. All four play appliers begin
// with playDevCard; the knight and road building then save the phase in returnPhase and enter a
// phase of their own, while the other two finish at once.
std::size_t cardSlot(DevCard card) { return static_cast<std::size_t>(card); }

// The checks that every play of a development card starts with.
std::optional<RuleError> checkPlay(const GameState& state, std::uint8_t seat, DevCard card) {
    // The order decides which error is reported when several apply: a seat out of turn gets
    // NotYourTurn even if it holds no card.
    if (seat != state.currentPlayer) return RuleError::NotYourTurn;
    if (state.phase != Phase::PreRoll && state.phase != Phase::Main) return RuleError::WrongPhase;
    if (state.devCardPlayed) return RuleError::DevCardAlreadyPlayed;
    const auto& player = state.players[seat];
    // A seat with 0 ready and 1 new gets DevCardBoughtThisTurn; with 1 ready and 1 new of the same
    // kind it may play.
    if (player.devCards[cardSlot(card)] <= 0)
        return player.newDevCards[cardSlot(card)] > 0 ? RuleError::DevCardBoughtThisTurn : RuleError::NoSuchDevCard;
    return std::nullopt;
}

// Relies on the basic resources having the lowest enum values.
bool isBasic(Resource resource) { return static_cast<int>(resource) < kBasicResources; }

}  // namespace

// Needs a passed checkPlay, or the count would drop below zero. Its event is pushed before those
// of the card's effect.
void GameState::playDevCard(std::uint8_t seat, DevCard card, EventList& events) {
    auto& player = players[seat];
    player.devCards[cardSlot(card)] -= 1;
    player.playedDevCards[cardSlot(card)] += 1;
    devCardPlayed = 1;
    events.push_back(event::DevelopmentCardPlayed{seat, card});
}

// Judges only currentPlayer, which checkPlay has matched to the playing seat, and must run after
// playDevCard so that the new knight counts.
void GameState::updateLargestArmy(EventList& events) {
    std::uint8_t seat = currentPlayer;
    std::int32_t army = players[seat].playedDevCards[cardSlot(DevCard::Knight)];
    if (army <= 2 || largestArmyHolder == seat) return;
    // The kNoSeat test comes first because that value must not index players. A tie keeps the
    // holder: against 4 knights a fourth changes nothing, a fifth takes the award.
    if (largestArmyHolder != kNoSeat &&
        players[largestArmyHolder].playedDevCards[cardSlot(DevCard::Knight)] >= army)
        return;
    largestArmyHolder = seat;
    events.push_back(event::LargestArmyChanged{seat, army});
}

// --- BuyDevelopmentCard ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BuyDevelopmentCard&) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase != Phase::Main && phase != Phase::SpecialBuild) return RuleError::WrongPhase;
    // A negative devDeckHidden cast to std::size_t would become huge and make an empty deck look
    // full, hence the clamp.
    if (devDeck.size() + static_cast<std::size_t>(std::max(devDeckHidden, 0)) == 0) return RuleError::DeckEmpty;
    if (!players[seat].hand.covers(kDevCardCost)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::BuyDevelopmentCard&, EventList& events) {
    auto& player = players[seat];
    payToBank(*this, seat, kDevCardCost);
    if (devDeck.empty()) {
        // A view keeps only the deck's size: the card drawn is unknown, so it joins the buyer's hidden
        // cards and the event says that its kind is not known.
        devDeckHidden -= 1;
        player.hiddenDevCards += 1;
        // The kind given here is only a filler; the last field, 0, tells the reader not to use it.
        events.push_back(event::DevelopmentCardBought{seat, DevCard::Knight, 0});
        return;
    }
    // The end of the vector is the top of the deck.
    auto card = static_cast<DevCard>(devDeck.back());
    devDeck.pop_back();
    player.newDevCards[cardSlot(card)] += 1;
    events.push_back(event::DevelopmentCardBought{seat, card, 1});
}

// --- PlayKnight ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::PlayKnight&) const {
    return checkPlay(*this, seat, DevCard::Knight);
}

void GameState::applyAction(std::uint8_t seat, const action::PlayKnight&, EventList& events) {
    playDevCard(seat, DevCard::Knight, events);
    updateLargestArmy(events);
    // Saved before it is overwritten: a knight may come before the roll or in Main, and play must
    // return to the right one.
    returnPhase = phase;
    phase = Phase::Robber;
}

// --- PlayRoadBuilding ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::PlayRoadBuilding&) const {
    if (auto error = checkPlay(*this, seat, DevCard::RoadBuilding)) return error;
    const auto& player = players[seat];
    // Ships count as free pieces only under the sea rules.
    if (player.roadsLeft <= 0 && (!seaRules() || player.shipsLeft <= 0)) return RuleError::NoPiecesLeft;
    // Pieces in stock are not enough: without a place for one the card is refused before it is
    // spent.
    if (!canPlaceFreePiece(seat)) return RuleError::ActionNotAvailable;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::PlayRoadBuilding&, EventList& events) {
    playDevCard(seat, DevCard::RoadBuilding, events);
    returnPhase = phase;
    phase = Phase::RoadBuilding;
    const auto& player = players[seat];
    // With 1 road left this gives 1; with 1 road and 3 ships under the sea rules it gives 2.
    freeRoads = std::min(2, player.roadsLeft + (seaRules() ? player.shipsLeft : 0));
}

// --- PlayYearOfPlenty ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::PlayYearOfPlenty& play) const {
    if (auto error = checkPlay(*this, seat, DevCard::YearOfPlenty)) return error;
    if (!isBasic(play.first) || !isBasic(play.second)) return RuleError::ActionNotAvailable;
    // Both picks are added up before the bank is asked, so two grain against a bank holding 1 are
    // refused although each pick alone would pass.
    ResourceCounts wanted;
    wanted[play.first] += 1;
    wanted[play.second] += 1;
    if (!bank.covers(wanted)) return RuleError::BankEmpty;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::PlayYearOfPlenty& play, EventList& events) {
    playDevCard(seat, DevCard::YearOfPlenty, events);
    ResourceCounts taken;
    taken[play.first] += 1;
    taken[play.second] += 1;
    bank -= taken;
    players[seat].hand += taken;
    events.push_back(event::YearOfPlentyTaken{seat, taken});
}

// --- PlayMonopoly ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::PlayMonopoly& play) const {
    if (auto error = checkPlay(*this, seat, DevCard::Monopoly)) return error;
    // Whether anyone holds the resource is not asked, so a monopoly may take nothing.
    if (!isBasic(play.resource)) return RuleError::ActionNotAvailable;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::PlayMonopoly& play, EventList& events) {
    playDevCard(seat, DevCard::Monopoly, events);
    // One entry per seat, indexed by seat; the player's own stays 0.
    std::vector<std::int32_t> taken(players.size(), 0);
    for (std::uint8_t other = 0; other < players.size(); ++other) {
        if (other == seat) continue;
        taken[other] = players[other].hand[play.resource];
        players[other].hand[play.resource] = 0;
        players[seat].hand[play.resource] += taken[other];
    }
    events.push_back(event::MonopolyTaken{seat, play.resource, std::move(taken)});
}

}  // namespace pelmora::engine
