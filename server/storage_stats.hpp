// Queries on the stats, achievements, games and game_players tables, and the public profile of
// an account built from them. No function here opens a transaction of its own; recording a
// game is wrapped in one by its caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/server_protocol.hpp"
#include "server/database.hpp"
#include "server/storage_accounts.hpp"

namespace pelmora::server {

// In the order of the eight statistics of a profile.
struct AccountStats {
    std::int32_t games = 0;
    std::int32_t wins = 0;
    std::int32_t victoryPoints = 0;
    std::int32_t rating = 1000;  // the stored rating to the nearest integer
    std::int32_t streak = 0;
    std::int32_t bestStreak = 0;
    std::int32_t longestRoads = 0;
    std::int32_t largestArmies = 0;
    bool operator==(const AccountStats&) const = default;
};

// One seat of a game to be stored.
struct GamePlayerRow {
    std::int32_t seat = 0;
    std::optional<std::int64_t> accountId;  // none: a seat without a known account
    std::string name;
    bool human = false;
    std::int32_t victoryPoints = 0;
    bool winner = false;
    double ratingBefore = 0;
    double ratingAfter = 0;
};

namespace storage {

// As with the account readers, `ok` (when given) tells a failed query from an empty result;
// a caller that rewrites what it read must not take the defaults of a failed read for data.
AccountStats loadStats(Db& db, std::int64_t accountId, bool* ok = nullptr);
double loadRating(Db& db, std::int64_t accountId, bool* ok = nullptr);
std::vector<net::srv::AchievementEntry> loadAchievements(Db& db, std::int64_t accountId, bool* ok = nullptr);
std::vector<net::srv::RecentGame> recentGames(Db& db, std::int64_t accountId, std::int32_t limit,
                                              bool* ok = nullptr);
std::vector<net::srv::LeaderboardEntry> leaderboard(Db& db, std::int32_t limit, bool* ok = nullptr);
bool isGameRecorded(Db& db, const std::string& roomCode, std::uint64_t fingerprint, bool* ok = nullptr);

// True only when the achievement was not unlocked before and is now.
bool unlockAchievement(Db& db, std::int64_t accountId, const std::string& achievement, std::int64_t unlockedAt);
// The new game id, or 0 when nothing was stored: the game and all its seats are written
// together or not at all.
std::int64_t insertGame(Db& db, const std::string& roomCode, std::uint64_t fingerprint, std::int64_t finishedAt,
                        std::int32_t turns, const std::vector<GamePlayerRow>& players);
// Writes the statistics with `rating` (its fraction kept) in place of stats.rating.
bool saveStats(Db& db, std::int64_t accountId, const AccountStats& stats, double rating);

}  // namespace storage

// A stored rating as shown: the nearest integer, halves away from zero.
std::int32_t roundRating(double rating);

// The public record of an account. A guest's shows default statistics and empty lists.
net::srv::AccountProfile buildProfile(Db& db, const Account& account, bool* ok = nullptr);

}  // namespace pelmora::server
