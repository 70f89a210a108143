// The single entry point for moves: check, apply and applied, the re-check of open offers after every
// action, the victory check, and the turn queries seatToAct and canSeatAct. The rules themselves live in
// the other rules_*.cpp files, one validator and one applier per action alternative.
#include <utility>
#include <variant>

#include "engine/state.hpp"

namespace pelmora::engine {

std::optional<RuleError> GameState::check(const Action& action) const {
    if (phase == Phase::GameOver) return RuleError::GameOver;
    if (!isSeat(action.player)) return RuleError::InvalidPlayer;
    return std::visit([&](const auto& alternative) { return checkAction(action.player, alternative); },
                      action.payload);
}

Expected<EventList, RuleError> GameState::apply(const Action& action) {
    if (auto error = check(action)) return *error;
    EventList events;
    std::visit([&](const auto& alternative) { applyAction(action.player, alternative, events); },
               action.payload);
    recheckOffers(events);
    if (config.harborMaster) updateHarborMaster(events);
    checkVictory(events);
    return events;
}

Expected<std::pair<GameState, EventList>, RuleError> GameState::applied(const Action& action) const {
    if (auto error = check(action)) return *error;
    GameState copy = *this;
    auto events = copy.apply(action);
    return std::pair<GameState, EventList>(std::move(copy), std::move(events.value()));
}

void GameState::recheckOffers(EventList& events) {
    if (offers.empty()) return;
    // Whether a party can still pay is judged by canPay, like every other trade rule, so that on a view
    // the hidden hands of other seats keep their acceptances and offers.
    for (auto& offer : offers) {
        for (std::uint8_t seat = 0; seat < players.size(); ++seat) {
            std::uint32_t bit = 1u << seat;
            if ((offer.accepted & bit) && !canPay(seat, offer.get)) offer.accepted &= ~bit;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        if (canPay(offers[i].author, offers[i].give)) {
            if (kept != i) offers[kept] = offers[i];
            ++kept;
        } else {
            events.push_back(event::TradeWithdrawn{offers[i].id});
        }
    }
    offers.resize(kept);
}

void GameState::checkVictory(EventList& events) {
    switch (phase) {
        case Phase::SetupSettlement:
        case Phase::SetupRoad:
        case Phase::GameOver:
        case Phase::SpecialBuild: return;
        default: break;
    }
    std::uint8_t seat = currentPlayer;
    std::int32_t points = totalVictoryPoints(seat);
    if (points < config.victoryPoints) return;
    phase = Phase::GameOver;
    winner = seat;
    offers.clear();
    events.push_back(event::GameWon{seat, points});
}

namespace {

bool offerAwaits(const TradeOffer& offer, std::uint8_t seat) {
    std::uint32_t bit = 1u << seat;
    return (offer.targets & bit) && !((offer.accepted | offer.declined) & bit);
}

}  // namespace

std::uint8_t GameState::seatToAct() const {
    auto count = static_cast<std::uint8_t>(players.size());
    std::uint8_t current = currentPlayer;
    if (count == 0) return current;
    auto firstFromCurrent = [&](auto&& owes) -> std::uint8_t {
        for (std::uint8_t i = 0; i < count; ++i) {
            auto seat = static_cast<std::uint8_t>((current + i) % count);
            if (owes(seat)) return seat;
        }
        return kNoSeat;
    };
    if (config.keldar || config.eventCards) {
        auto seat = firstFromCurrent([&](std::uint8_t s) { return owesDecision(s); });
        if (seat != kNoSeat) return seat;
    }
    if (phase == Phase::ChooseGold) {
        auto seat = firstFromCurrent([&](std::uint8_t s) { return players[s].goldOwed > 0; });
        return seat != kNoSeat ? seat : current;
    }
    if (phase == Phase::Discard) {
        auto seat = firstFromCurrent([&](std::uint8_t s) { return players[s].discardOwed > 0; });
        return seat != kNoSeat ? seat : current;
    }
    if (phase == Phase::Main) {
        for (const auto& offer : offers)
            for (std::uint8_t seat = 0; seat < count; ++seat)
                if (seat != current && offerAwaits(offer, seat)) return seat;
    }
    return current;
}

bool GameState::canSeatAct(std::uint8_t seat) const {
    if (phase == Phase::GameOver || !isSeat(seat)) return false;
    if (phase == Phase::Discard) return players[seat].discardOwed > 0;
    if (phase == Phase::ChooseGold) return players[seat].goldOwed > 0;
    if (owesDecision(seat)) return true;
    if (config.keldar || config.eventCards) {
        switch (phase) {
            case Phase::PreRoll:
            case Phase::Robber:
            case Phase::Main:
            case Phase::RoadBuilding:
            case Phase::SpecialBuild:
            case Phase::Peek:
            case Phase::Harbor: break;
            case Phase::SetupSettlement:
            case Phase::SetupRoad: return seat == seatToAct();
            default: return false;
        }
    }
    if (phase == Phase::Main) {
        // The current player keeps the move while targets answer its offers: seatToAct names the
        // first target that owes an answer, but the current player may act at the same time.
        if (seat == currentPlayer) return true;
        for (const auto& offer : offers)
            if (offerAwaits(offer, seat)) return true;
        return false;
    }
    return seat == seatToAct();
}

}  // namespace pelmora::engine
