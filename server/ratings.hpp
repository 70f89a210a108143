// Recording a decided game result: the multi-player Elo update, the achievement rules, and the
// one transaction that stores the game, the statistics, ratings and achievements of its accounts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/server_protocol.hpp"
#include "server/results.hpp"
#include "server/storage_stats.hpp"

namespace pelmora::server {

struct RatingEntry {
    double rating = 1000.0;
    std::int32_t victoryPoints = 0;
    bool winner = false;
};

struct PlayerOutcome {
    AccountStats before;
    AccountStats after;
    bool human = false;
    std::string name;
    std::uint8_t victoryPoints = 0;
    bool winner = false;
    bool longestRoad = false;
    bool largestArmy = false;
    std::uint32_t playerCount = 0;
    std::int32_t humanCount = 0;
    double rating = 1000.0;
    double strongestOpponent = 0;  // winners only: the best rating among the other rated accounts
};

// Every account against every other, K = 32 / (n - 1); all from the ratings before the game.
std::vector<double> updateRatings(const std::vector<RatingEntry>& entries);

// The identifiers the outcome earns, in catalogue order; storage decides which are new.
std::vector<std::string> computeAchievements(const PlayerOutcome& outcome);
const std::vector<std::string>& achievementCatalogue();

// Delivers a ResultRecorded to every open connection of an account.
using NotifyAccount = std::function<void(std::int64_t accountId, const net::srv::msg::ResultRecorded& message)>;

enum class RecordStatus {
    Refused,         // not agreed: nothing stored, every sender told outcome 2
    Recorded,        // stored and committed, agreeing senders told outcome 1
    AlreadyStored,   // this game was stored before: nothing written or sent
    StorageFailed,   // a read or write failed: rolled back, every sender told outcome 2
};

// Stores an agreed decision in one transaction and tells its senders; `now` is the wall-clock
// time of the game's end and of its achievements. Nothing is reported as recorded unless the
// transaction committed.
RecordStatus recordGameResult(Db& db, const ResultDecision& decision, std::int64_t now, const NotifyAccount& notify);

}  // namespace pelmora::server
