// The status line by phase. Counts of the acting seat read 0 when the seat has no player record.
#include "client/game/status_line.hpp"

#include "client/game/event_log_text.hpp"
#include "client/game/text_format.hpp"

namespace pelmora::client {

// Chooses one text per phase and fills in the names and counts it needs, while a companion
// function lists the same inputs as numbers for callers that cache the line. The acting seat gives
// the name and its own owed counts; other seats come from the state and go through the same name
// lookup, which yields "?" for a seat without a name. A seat outside the players reads from an
// empty local record, so nothing is indexed past the end. Whatever the text starts to depend on
// must also enter the key, or a cached line goes stale.
std::string statusLine(const TextTable& texts, const engine::GameState& state, std::uint8_t seat,
                       std::span<const std::string> names) {
    using engine::Phase;
    const std::string_view name = seatNameOf(names, seat);
    const engine::PlayerState none{};
    const engine::PlayerState& player = state.isSeat(seat) ? state.players[seat] : none;
    const bool sea = state.config.usesSeaRules();
    // The switch works on the plain number, so a value that matches no phase reaches the default
    // and gives an empty line.
    switch (static_cast<std::uint8_t>(state.phase)) {
        case static_cast<std::uint8_t>(Phase::SetupSettlement):
            return textWith(texts, "status.setup_settlement", {name});
        case static_cast<std::uint8_t>(Phase::SetupRoad):
            if (sea) return textWith(texts, "status.setup_road_or_ship", {name});
            return textWith(texts, "status.setup_road", {name});
        case static_cast<std::uint8_t>(Phase::PreRoll):
            return textWith(texts, "status.pre_roll", {name});
        case static_cast<std::uint8_t>(Phase::Discard):
            // The count is passed twice: as text for the placeholder and as a number that picks
            // the singular or plural form.
            return countedTextWith(texts, "status.discard", {name, decimal(player.discardOwed)}, player.discardOwed);
        case static_cast<std::uint8_t>(Phase::Robber):
            if (sea) return textWith(texts, "status.robber_or_pirate", {name});
            return textWith(texts, "status.robber", {name});
        case static_cast<std::uint8_t>(Phase::Main):
            // In the main phase another seat may have to act, and it then answers the current
            // player: with player 0 in turn and seat 2 acting, the text names seat 2 first and
            // player 0 second.
            if (seat == state.currentPlayer) return textWith(texts, "status.main", {name});
            return textWith(texts, "status.respond", {name, seatNameOf(names, state.currentPlayer)});
        case static_cast<std::uint8_t>(Phase::RoadBuilding):
            if (sea) return countedTextWith(texts, "status.road_building_sea", {name, decimal(state.freeRoads)}, state.freeRoads);
            return countedTextWith(texts, "status.road_building", {name, decimal(state.freeRoads)}, state.freeRoads);
        case static_cast<std::uint8_t>(Phase::GameOver):
            // The acting seat plays no part here; the name is the winner's.
            return textWith(texts, "status.game_over", {seatNameOf(names, state.winner)});
        case static_cast<std::uint8_t>(Phase::SpecialBuild):
            return textWith(texts, "status.special_build", {name});
        case static_cast<std::uint8_t>(Phase::ChooseGold):
            return countedTextWith(texts, "status.choose_gold", {name, decimal(player.goldOwed)}, player.goldOwed);
        case static_cast<std::uint8_t>(Phase::LoseCity):
            return textWith(texts, "status.lose_city", {name});
        case static_cast<std::uint8_t>(Phase::DefenderReward):
            return textWith(texts, "status.defender_reward", {name});
        case static_cast<std::uint8_t>(Phase::DiscardProgress):
            return textWith(texts, "status.discard_progress", {name});
        case static_cast<std::uint8_t>(Phase::GiveCards):
            return countedTextWith(texts, "status.give_cards",
                                   {name, decimal(player.giveCardsOwed), seatNameOf(names, player.giveCardsTo)},
                                   player.giveCardsOwed);
        case static_cast<std::uint8_t>(Phase::Peek):
            return textWith(texts, "status.peek", {name, seatNameOf(names, state.pendingSeat)});
        case static_cast<std::uint8_t>(Phase::RemoveKnight):
            return textWith(texts, "status.remove_knight", {name});
        case static_cast<std::uint8_t>(Phase::PlaceKnight):
            return textWith(texts, "status.place_knight", {name});
        case static_cast<std::uint8_t>(Phase::Harbor):
            return textWith(texts, "status.harbor", {name});
        default:
            return {};
    }
}

// Equal keys promise equal lines, but not the reverse: a change of freeRoads outside road building
// alters the key though the text stays the same, which costs one needless rebuild. The order of
// the entries does not matter as long as it is fixed, and their number must match the array size
// in the header.
StatusLineKey statusLineKey(const engine::GameState& state, std::uint8_t seat) {
    const engine::PlayerState none{};
    const engine::PlayerState& player = state.isSeat(seat) ? state.players[seat] : none;
    return {static_cast<std::int64_t>(state.phase),
            seat,
            state.isSeat(seat) ? 1 : 0,
            state.currentPlayer,
            state.config.usesSeaRules() ? 1 : 0,
            state.freeRoads,
            state.winner,
            state.pendingSeat,
            player.discardOwed,
            player.goldOwed,
            player.giveCardsOwed,
            player.giveCardsTo};
}

}  // namespace pelmora::client
