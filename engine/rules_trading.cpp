// Trading: bank trades at the seat's ratios and the open offers between players (propose, counter,
// accept, decline, confirm, withdraw). Dropping offers whose parties can no longer pay is the dispatcher's
// re-check; the end of a turn withdraws every offer.
#include <algorithm>

#include "engine/rules_common.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

// Checked by both proposing and countering before they call openOffer, which adds to the list
// without a limit of its own.
constexpr std::size_t kMaxOpenOffers = 16;
constexpr std::int64_t kMaxTradeSide = 40;

// The result points into the list, so it holds only until the list changes. Null means that the
// offer was never made or is already closed.
const TradeOffer* findOffer(const OfferList& offers, std::uint32_t id) {
    for (const auto& offer : offers)
        if (offer.id == id) return &offer;
    return nullptr;
}

// The apply methods use this result without a null test, because the matching checkAction has
// already found the offer.
TradeOffer* findOffer(OfferList& offers, std::uint32_t id) {
    for (auto& offer : offers)
        if (offer.id == id) return &offer;
    return nullptr;
}

// Seat 2 gives 0b100. Shifting a 32-bit value by 32 or more is undefined, so larger seat numbers
// give 0, which matches no mask.
std::uint32_t seatBit(std::uint8_t seat) { return seat < 32 ? 1u << seat : 0u; }

// Takes cards from a hand. On a view another seat's cards may sit in its hidden total, which canPay
// counted as able to pay: what the known counts lack comes out of the hidden total, never below zero.
void takeFromHand(GameState& state, std::uint8_t seat, const ResourceCounts& cards) {
    auto& player = state.players[seat];
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) {
        // With 1 ore known, 5 cards hidden and 3 ore to pay, the known ore goes first and the
        // other 2 come out of the hidden total, leaving 3. When the known hand covers the cost,
        // the hidden total does not change.
        std::int32_t known = std::min(player.hand[slot], cards[slot]);
        player.hand[slot] -= known;
        player.hiddenHand = std::max(0, player.hiddenHand - (cards[slot] - known));
    }
}

}  // namespace

// All counts non-negative, neither side empty, no resource on both sides, at most 40 cards a side.
bool isValidTradeShape(const ResourceCounts& give, const ResourceCounts& get) {
    // Negative counts have to go first, because the sums below would hide them: 4 and -1 add up to
    // a harmless-looking 3.
    if (give.anyNegative() || get.anyNegative()) return false;
    if (give.total() == 0 || get.total() == 0) return false;
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot)
        if (give[slot] > 0 && get[slot] > 0) return false;
    return give.total() <= kMaxTradeSide && get.total() <= kMaxTradeSide;
}

bool GameState::canPay(std::uint8_t seat, const ResourceCounts& counts) const {
    // This comes before the seat test, so on a view any seat but the viewer's is taken as able to
    // pay. For the rest, isSeat guards the index into players.
    if (isView && seat != viewer) return true;
    return isSeat(seat) && players[seat].hand.covers(counts);
}

void GameState::openOffer(std::uint8_t author, std::uint32_t targets, const ResourceCounts& give,
                          const ResourceCounts& get, std::uint32_t counters, EventList& events) {
    TradeOffer offer;
    // Ids come from a running counter and not from the list position, so closing one offer does
    // not change the id of another.
    offer.id = offerCounter++;
    offer.author = author;
    offer.targets = targets;
    offer.give = give;
    offer.get = get;
    // Zero for a plain proposal, otherwise the id of the offer being answered.
    offer.counters = counters;
    offers.push_back(offer);
    events.push_back(event::TradeProposed{offer});
}

// The offer is taken by value because callers pass an element of the offer list, which is erased
// at the end. A reference would no longer name that offer while the erase is still comparing ids.
void GameState::executeTrade(TradeOffer offer, std::uint8_t partner, EventList& events) {
    takeFromHand(*this, offer.author, offer.give);
    players[offer.author].hand += offer.get;
    takeFromHand(*this, partner, offer.get);
    players[partner].hand += offer.give;
    events.push_back(event::TradeExecuted{offer.id, offer.author, partner, offer.give, offer.get});
    // Only the executed offer goes. Others that the changed hands can no longer pay for stay in
    // the list at this point.
    erase_if(offers, [&](const TradeOffer& open) { return open.id == offer.id; });
}

// --- BankTrade ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::BankTrade& trade) const {
    if (seat != currentPlayer) return RuleError::NotYourTurn;
    if (phase != Phase::Main) return RuleError::WrongPhase;
    if (!isValidTradeShape(trade.give, trade.get)) return RuleError::InvalidTrade;
    std::int64_t units = 0;
    for (std::size_t slot = 0; slot < kResourceSlots; ++slot) {
        if (trade.give[slot] == 0) continue;  // none given is a multiple of every ratio
        std::int32_t ratio = tradeRatio(seat, static_cast<Resource>(slot));
        // The test for a ratio of zero or less comes first, as it keeps the remainder from
        // dividing by zero.
        if (ratio <= 0 || trade.give[slot] % ratio != 0) return RuleError::InvalidTradeRatio;
        // Each resource is divided by its own ratio: 4 brick at 4:1 and 2 wool at 2:1 make 1 + 1 =
        // 2 units, which buy exactly 2 cards.
        units += trade.give[slot] / ratio;
    }
    if (units != trade.get.total()) return RuleError::InvalidTradeRatio;
    if (!players[seat].hand.covers(trade.give)) return RuleError::NotEnoughResources;
    // No resource can be on both sides, so the cards given could not help the bank to pay and it
    // is enough to look at its present stock.
    if (!bank.covers(trade.get)) return RuleError::BankEmpty;
    return std::nullopt;
}

// Nothing is tested here. The check must have passed on the same state, or the hand or the bank
// could drop below zero.
void GameState::applyAction(std::uint8_t seat, const action::BankTrade& trade, EventList& events) {
    auto& hand = players[seat].hand;
    hand -= trade.give;
    bank += trade.give;
    bank -= trade.get;
    hand += trade.get;
    events.push_back(event::BankTraded{seat, trade.give, trade.get});
}

// --- ProposeTrade ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ProposeTrade& propose) const {
    if (phase != Phase::Main) return RuleError::WrongPhase;
    if (!isValidTradeShape(propose.give, propose.get) || offers.size() >= kMaxOpenOffers) return RuleError::InvalidTrade;
    if (!players[seat].hand.covers(propose.give)) return RuleError::NotEnoughResources;
    // The current player may address any set of other seats, while another seat may address only
    // the current player. So one side of each proposal is the current player.
    if (seat == currentPlayer) {
        // Four players give 0b1111. The case of 32 or more avoids a shift by the full width, which
        // is undefined.
        std::uint32_t seatsMask = players.size() >= 32 ? ~0u : (1u << players.size()) - 1;
        if (propose.targets == 0 || (propose.targets & seatBit(seat)) || (propose.targets & ~seatsMask))
            return RuleError::InvalidTrade;
    } else if (propose.targets != seatBit(currentPlayer)) {
        return RuleError::InvalidTrade;
    }
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::ProposeTrade& propose, EventList& events) {
    openOffer(seat, propose.targets, propose.give, propose.get, 0, events);
}

// --- CounterOffer ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::CounterOffer& counter) const {
    if (phase != Phase::Main) return RuleError::WrongPhase;
    const TradeOffer* offer = findOffer(offers, counter.offerId);
    if (!offer) return RuleError::NoSuchOffer;
    // Only a seat the offer was addressed to may counter, which also keeps the author from
    // answering its own offer.
    if (!(offer->targets & seatBit(seat))) return RuleError::NotOfferTarget;
    if (!isValidTradeShape(counter.give, counter.get) || offers.size() >= kMaxOpenOffers) return RuleError::InvalidTrade;
    if (!players[seat].hand.covers(counter.give)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::CounterOffer& counter, EventList& events) {
    TradeOffer* offer = findOffer(offers, counter.offerId);
    // A counter also counts as a decline. Setting one bit and clearing the other keeps a seat from
    // standing in both masks, and the seat may still accept later.
    offer->declined |= seatBit(seat);
    offer->accepted &= ~seatBit(seat);
    std::uint32_t author = seatBit(offer->author);
    // openOffer appends to the offer list, so the pointer above is not used after it.
    openOffer(seat, author, counter.give, counter.get, counter.offerId, events);
}

// --- AcceptOffer ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::AcceptOffer& accept) const {
    if (phase != Phase::Main) return RuleError::WrongPhase;
    const TradeOffer* offer = findOffer(offers, accept.offerId);
    if (!offer) return RuleError::NoSuchOffer;
    if (!(offer->targets & seatBit(seat))) return RuleError::NotOfferTarget;
    if (offer->accepted & seatBit(seat)) return RuleError::AlreadyResponded;
    if (!canPay(seat, offer->get)) return RuleError::NotEnoughResources;
    // With a single target the acceptance carries out the trade at once, so the author's side has
    // to be tested here. With several targets that waits for the confirmation.
    if (offer->targets == seatBit(seat) && !canPay(offer->author, offer->give)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::AcceptOffer& accept, EventList& events) {
    TradeOffer* offer = findOffer(offers, accept.offerId);
    // The mask must equal this seat's bit, not merely contain it. An offer to several seats only
    // records the answer and leaves the choice of partner to the author.
    if (offer->targets == seatBit(seat)) {
        executeTrade(*offer, seat, events);
        return;
    }
    offer->accepted |= seatBit(seat);
    // An acceptance takes back an earlier decline.
    offer->declined &= ~seatBit(seat);
    events.push_back(event::TradeAccepted{accept.offerId, seat});
}

// --- DeclineOffer ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::DeclineOffer& decline) const {
    if (phase != Phase::Main) return RuleError::WrongPhase;
    const TradeOffer* offer = findOffer(offers, decline.offerId);
    if (!offer) return RuleError::NoSuchOffer;
    if (!(offer->targets & seatBit(seat))) return RuleError::NotOfferTarget;
    // Only a repeated decline is refused. A seat that has accepted may still change its mind until
    // the trade is confirmed.
    if (offer->declined & seatBit(seat)) return RuleError::AlreadyResponded;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t seat, const action::DeclineOffer& decline, EventList& events) {
    TradeOffer* offer = findOffer(offers, decline.offerId);
    offer->declined |= seatBit(seat);
    offer->accepted &= ~seatBit(seat);
    events.push_back(event::TradeRejected{decline.offerId, seat});
}

// --- ConfirmTrade ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::ConfirmTrade& confirm) const {
    if (phase != Phase::Main) return RuleError::WrongPhase;
    const TradeOffer* offer = findOffer(offers, confirm.offerId);
    if (!offer) return RuleError::NoSuchOffer;
    if (offer->author != seat) return RuleError::NotOfferAuthor;
    // The seat test stops an unknown partner number from being used as an index in canPay below.
    if (!isSeat(confirm.partner) || !(offer->accepted & seatBit(confirm.partner))) return RuleError::PartnerHasNotAccepted;
    // An acceptance sets no cards aside, so both sides are tested again at the moment of the
    // trade.
    if (!players[seat].hand.covers(offer->give)) return RuleError::NotEnoughResources;
    if (!canPay(confirm.partner, offer->get)) return RuleError::NotEnoughResources;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t, const action::ConfirmTrade& confirm, EventList& events) {
    // The offer is copied into the call, so executeTrade can erase it from the list.
    executeTrade(*findOffer(offers, confirm.offerId), confirm.partner, events);
}

// --- WithdrawOffer ---

std::optional<RuleError> GameState::checkAction(std::uint8_t seat, const action::WithdrawOffer& withdraw) const {
    if (phase != Phase::Main) return RuleError::WrongPhase;
    const TradeOffer* offer = findOffer(offers, withdraw.offerId);
    if (!offer) return RuleError::NoSuchOffer;
    if (offer->author != seat) return RuleError::NotOfferAuthor;
    return std::nullopt;
}

void GameState::applyAction(std::uint8_t, const action::WithdrawOffer& withdraw, EventList& events) {
    // Open offers hold no cards, so there is nothing to hand back and removing the entry is
    // enough.
    erase_if(offers, [&](const TradeOffer& open) { return open.id == withdraw.offerId; });
    events.push_back(event::TradeWithdrawn{withdraw.offerId});
}

}  // namespace pelmora::engine
