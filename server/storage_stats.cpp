// The statistics, achievement, game and leaderboard queries and the building of a profile.
#include "server/storage_stats.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace pelmora::server {

namespace {

// Each query here prepares one statement, binds its values and steps it. The readers turn rows
// into plain structs and report through setOk whether the statement ended without an error, so a
// caller that passes no flag can't tell a failure from an empty result. The writers return their
// own success instead. Ratings are stored as doubles and pass through roundRating only where they
// are shown, while loadRating and saveStats carry the unrounded value. buildProfile sits on top
// and joins three of the readers with the fields of an already loaded account.
void setOk(bool* ok, bool value) {
    if (ok) *ok = value;
}

// SQLite takes a negative LIMIT as no limit at all.
std::int64_t limitValue(std::int32_t limit) { return limit < 0 ? 0 : limit; }

// SQLite integers are signed, so the 64 bits are kept and only read differently:
// 0x8000000000000001 is stored as the smallest int64 plus 1. insertGame and isGameRecorded must
// both convert this way, or a stored game would not be found again.
std::int64_t fingerprintValue(std::uint64_t fingerprint) { return std::bit_cast<std::int64_t>(fingerprint); }

}  // namespace

// Turns a stored rating into the integer to show: 1234.5 gives 1235 and -2.5 gives -3. NaN is
// handled first because it compares false with both limits and would reach the cast.
std::int32_t roundRating(double rating) {
    if (std::isnan(rating)) return 0;
    double rounded = std::round(rating);  // halves away from zero
    // Converting a double outside the int32 range is undefined behaviour, so the limits are tested
    // before the cast. Both limits are exact as doubles.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

namespace storage {

// An account without a row gets the defaults of AccountStats with ok set to true; a failed query
// gives the same defaults with ok false. The rating is rounded here, so code that updates a rating
// should start from loadRating: 1234.5 read here and saved again would become 1235.
AccountStats loadStats(Db& db, std::int64_t accountId, bool* ok) {
    Statement stmt = db.prepare(
        "SELECT games, wins, victory_points, rating, streak, best_streak, longest_roads, largest_armies "
        "FROM stats WHERE account_id = ?");
    stmt.bind(1, accountId);
    AccountStats stats;
    if (stmt.step()) {
        stats.games = static_cast<std::int32_t>(stmt.columnInt(0));
        stats.wins = static_cast<std::int32_t>(stmt.columnInt(1));
        stats.victoryPoints = static_cast<std::int32_t>(stmt.columnInt(2));
        stats.rating = roundRating(stmt.columnDouble(3));
        stats.streak = static_cast<std::int32_t>(stmt.columnInt(4));
        stats.bestStreak = static_cast<std::int32_t>(stmt.columnInt(5));
        stats.longestRoads = static_cast<std::int32_t>(stmt.columnInt(6));
        stats.largestArmies = static_cast<std::int32_t>(stmt.columnInt(7));
    }
    setOk(ok, stmt.ok());
    return stats;
}

double loadRating(Db& db, std::int64_t accountId, bool* ok) {
    Statement stmt = db.prepare("SELECT rating FROM stats WHERE account_id = ?");
    stmt.bind(1, accountId);
    // The fallback equals the default rating in AccountStats, so both readers agree on an account
    // that has no row yet.
    double rating = stmt.step() ? stmt.columnDouble(0) : 1000.0;
    setOk(ok, stmt.ok());
    return rating;
}

std::vector<net::srv::AchievementEntry> loadAchievements(Db& db, std::int64_t accountId, bool* ok) {
    // Several achievements can share one unlock time, so the id breaks the tie and keeps the order
    // stable.
    Statement stmt = db.prepare(
        "SELECT achievement, unlocked_at FROM achievements WHERE account_id = ? "
        "ORDER BY unlocked_at ASC, achievement ASC");
    stmt.bind(1, accountId);
    std::vector<net::srv::AchievementEntry> entries;
    while (stmt.step()) {
        net::srv::AchievementEntry entry;
        entry.id = stmt.columnText(0);
        entry.unlockedAt = static_cast<std::uint64_t>(stmt.columnInt(1));
        entries.push_back(std::move(entry));
    }
    // An error can come after some rows were read. The partial list is dropped so that it can't
    // pass for a complete one.
    if (!stmt.ok()) entries.clear();
    setOk(ok, stmt.ok());
    return entries;
}

// Lists the newest games first; of two that finished in the same second, the one with the higher
// id leads. A negative limit yields no rows, because limitValue turns it into 0.
std::vector<net::srv::RecentGame> recentGames(Db& db, std::int64_t accountId, std::int32_t limit, bool* ok) {
    Statement stmt = db.prepare(
        "SELECT g.finished_at, g.player_count, p.victory_points, p.winner "
        "FROM game_players p JOIN games g ON g.id = p.game_id WHERE p.account_id = ? "
        "ORDER BY g.finished_at DESC, g.id DESC LIMIT ?");
    stmt.bind(1, accountId).bind(2, limitValue(limit));
    std::vector<net::srv::RecentGame> games;
    while (stmt.step()) {
        net::srv::RecentGame game;
        game.finishedAt = static_cast<std::uint64_t>(stmt.columnInt(0));
        game.playerCount = static_cast<std::uint8_t>(stmt.columnInt(1));
        game.victoryPoints = static_cast<std::uint8_t>(stmt.columnInt(2));
        game.winner = stmt.columnInt(3) != 0;
        games.push_back(game);
    }
    if (!stmt.ok()) games.clear();
    setOk(ok, stmt.ok());
    return games;
}

std::vector<net::srv::LeaderboardEntry> leaderboard(Db& db, std::int32_t limit, bool* ok) {
    // Sorting uses the stored rating, not the rounded one, so 1100.4 ranks above 1100.0 although
    // both are shown as 1100. Names the query gives no collation for, so they follow that of the
    // username column. Guests and accounts without a finished game are left out.
    Statement stmt = db.prepare(
        "SELECT a.username, a.display_name, a.avatar, a.color, s.rating, s.games, s.wins "
        "FROM stats s JOIN accounts a ON a.id = s.account_id WHERE a.guest = 0 AND s.games > 0 "
        "ORDER BY s.rating DESC, s.wins DESC, a.username ASC LIMIT ?");
    stmt.bind(1, limitValue(limit));
    std::vector<net::srv::LeaderboardEntry> rows;
    while (stmt.step()) {
        net::srv::LeaderboardEntry row;
        row.username = stmt.columnText(0);
        row.displayName = stmt.columnText(1);
        row.avatar = static_cast<std::uint8_t>(stmt.columnInt(2));
        row.color = static_cast<std::uint8_t>(stmt.columnInt(3));
        row.rating = static_cast<std::uint32_t>(roundRating(stmt.columnDouble(4)));
        row.games = static_cast<std::uint32_t>(stmt.columnInt(5));
        row.wins = static_cast<std::uint32_t>(stmt.columnInt(6));
        rows.push_back(std::move(row));
    }
    if (!stmt.ok()) rows.clear();
    setOk(ok, stmt.ok());
    return rows;
}

bool isGameRecorded(Db& db, const std::string& roomCode, std::uint64_t fingerprint, bool* ok) {
    Statement stmt = db.prepare("SELECT 1 FROM games WHERE room_code = ? AND fingerprint = ?");
    stmt.bind(1, roomCode).bind(2, fingerprintValue(fingerprint));
    bool found = stmt.step();
    setOk(ok, stmt.ok());
    return found;
}

// A repeated unlock is ignored by the insert and keeps the first time.
bool unlockAchievement(Db& db, std::int64_t accountId, const std::string& achievement, std::int64_t unlockedAt) {
    Statement stmt =
        db.prepare("INSERT OR IGNORE INTO achievements (account_id, achievement, unlocked_at) VALUES (?, ?, ?)");
    stmt.bind(1, accountId).bind(2, achievement).bind(3, unlockedAt);
    stmt.step();
    // Both tests are needed: an ignored insert succeeds but changes no row, and after a failed
    // statement the change count may still be that of an earlier one.
    return stmt.ok() && db.changes() == 1;
}

std::int64_t insertGame(Db& db, const std::string& roomCode, std::uint64_t fingerprint, std::int64_t finishedAt,
                        std::int32_t turns, const std::vector<GamePlayerRow>& players) {
    // A savepoint nests inside the caller's transaction and, without one, is a transaction of
    // its own: either way a seat that cannot be stored takes the game row back with it.
    if (!db.exec("SAVEPOINT insert_game")) return 0;
    // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE must follow to
    // remove it. Without that, a call made outside a transaction would leave one open. The
    // returned 0 is insertGame's failure value.
    auto undo = [&db] {
        db.exec("ROLLBACK TO insert_game");
        db.exec("RELEASE insert_game");
        return std::int64_t{0};
    };
    std::int64_t gameId = 0;
    {
        Statement game = db.prepare(
            "INSERT INTO games (room_code, fingerprint, finished_at, turns, player_count) VALUES (?, ?, ?, ?, ?)");
        game.bind(1, roomCode)
            .bind(2, fingerprintValue(fingerprint))
            .bind(3, finishedAt)
            .bind(4, std::int64_t{turns})
            .bind(5, static_cast<std::int64_t>(players.size()));
        game.step();
        if (!game.ok()) return undo();
        // The id is read before the seats are inserted, since a later insert can change the last
        // row id.
        gameId = db.lastInsertRowid();
    }
    for (const GamePlayerRow& player : players) {
        Statement seat = db.prepare(
            "INSERT INTO game_players (game_id, seat, account_id, name, human, victory_points, winner, "
            "rating_before, rating_after) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Stays unset for a seat without an account, which stores NULL in account_id.
        SqlValue account;
        if (player.accountId) account = *player.accountId;
        seat.bind(1, gameId)
            .bind(2, std::int64_t{player.seat})
            .bind(3, account)
            .bind(4, player.name)
            .bind(5, std::int64_t{player.human ? 1 : 0})
            .bind(6, std::int64_t{player.victoryPoints})
            .bind(7, std::int64_t{player.winner ? 1 : 0})
            .bind(8, player.ratingBefore)
            .bind(9, player.ratingAfter);
        seat.step();
        if (!seat.ok()) return undo();
    }
    // With no outer transaction this release is the commit and can itself fail, so the id is
    // returned only after it succeeds.
    if (!db.exec("RELEASE insert_game")) return undo();
    return gameId;
}

// Inserts the row or overwrites every statistic in it. Nothing is added up here: the caller loads
// the current values, changes them and passes the full set, because a field left at its default
// replaces the stored value.
bool saveStats(Db& db, std::int64_t accountId, const AccountStats& stats, double rating) {
    Statement stmt = db.prepare(
        "INSERT INTO stats (account_id, games, wins, victory_points, rating, streak, best_streak, longest_roads, "
        "largest_armies) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(account_id) DO UPDATE SET games = "
        "excluded.games, wins = excluded.wins, victory_points = excluded.victory_points, rating = excluded.rating, "
        "streak = excluded.streak, best_streak = excluded.best_streak, longest_roads = excluded.longest_roads, "
        "largest_armies = excluded.largest_armies");
    stmt.bind(1, accountId)
        .bind(2, std::int64_t{stats.games})
        .bind(3, std::int64_t{stats.wins})
        .bind(4, std::int64_t{stats.victoryPoints})
        .bind(5, rating)
        .bind(6, std::int64_t{stats.streak})
        .bind(7, std::int64_t{stats.bestStreak})
        .bind(8, std::int64_t{stats.longestRoads})
        .bind(9, std::int64_t{stats.largestArmies});
    stmt.step();
    return stmt.ok();
}

}  // namespace storage

// Builds the profile from the account as passed in, without reading the accounts table again, so a
// caller that has just changed the account must reload it first.
net::srv::AccountProfile buildProfile(Db& db, const Account& account, bool* ok) {
    net::srv::AccountProfile profile;
    AccountStats stats;  // defaults: zeros, rating 1000
    profile.username = account.username;
    profile.displayName = account.display_name;
    profile.color = static_cast<std::uint8_t>(account.color);
    profile.avatar = static_cast<std::uint8_t>(account.avatar);
    profile.guest = account.guest;
    // One flag for each reader, true from the start so that a guest, for whom no query runs,
    // counts as a successful read. All three queries run even when an earlier one fails.
    bool read[3] = {true, true, true};
    if (!account.guest) {
        stats = storage::loadStats(db, account.id, &read[0]);
        profile.achievements = storage::loadAchievements(db, account.id, &read[1]);
        profile.recentGames = storage::recentGames(db, account.id, 10, &read[2]);
    }
    if (ok != nullptr) *ok = read[0] && read[1] && read[2];
    profile.games = static_cast<std::uint32_t>(stats.games);
    profile.wins = static_cast<std::uint32_t>(stats.wins);
    profile.victoryPoints = static_cast<std::uint32_t>(stats.victoryPoints);
    profile.rating = static_cast<std::uint32_t>(stats.rating);
    profile.streak = static_cast<std::uint32_t>(stats.streak);
    profile.bestStreak = static_cast<std::uint32_t>(stats.bestStreak);
    profile.longestRoads = static_cast<std::uint32_t>(stats.longestRoads);
    profile.largestArmies = static_cast<std::uint32_t>(stats.largestArmies);
    return profile;
}

}  // namespace pelmora::server
