// buildResult: the final state's digest, turn count and one row per player.
#include "client/session/game_result.hpp"

namespace pelmora::net::srv {

// Combines two sources into the report: digest, turn count, points, winner and award flags come
// from the final state, while the names and human flags come from the lobby list.
msg::SubmitResult buildResult(const engine::GameState& state, const std::vector<client::LobbySeat>& seats,
                              std::uint8_t seat, const std::string& roomCode) {
    msg::SubmitResult report;
    report.roomCode = roomCode;
    report.fingerprint = state.resultDigest();
    report.seat = seat;
    report.turns = state.turn;
    report.players.reserve(state.players.size());
    for (std::size_t i = 0; i < state.players.size(); ++i) {
        const auto player = static_cast<std::uint8_t>(i);
        ResultPlayer row;
        // The loop runs over the state's players, so this guards a shorter list and surplus seats
        // are never read.
        if (i < seats.size()) {
            row.human = seats[i].kind == client::LobbySeat::kHuman;
            row.name = seats[i].name;
        }
        row.victoryPoints = static_cast<std::uint8_t>(state.totalVictoryPoints(player));
        row.winner = player == state.winner;
        // A holder equal to no player index leaves the flag false in each row.
        row.longestRoad = player == state.longestRoadHolder;
        row.largestArmy = player == state.largestArmyHolder;
        report.players.push_back(std::move(row));
    }
    return report;
}

}  // namespace pelmora::net::srv
