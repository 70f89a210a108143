// Tests of the statistics, achievement, game and leaderboard queries and of profiles.
#include "server/storage_stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "server/database_test_fixture.hpp"

namespace pelmora::server {
namespace {

using testing::openMigrated;
using testing::queryInt;
using testing::TempDir;

// These tests run the storage functions against a real migrated database file, a new one for each
// test of the fixture. The account and seat helpers create the rows that other tables refer to,
// and the tests then write through the storage functions and read back through them or through
// plain SQL. Failures are provoked with real causes, such as renamed tables, unknown accounts and
// repeated seats, and the tests check both the returned value and what is left in the tables. The
// rounding test needs no database and stands outside the fixture.
class StatsStorage : public ::testing::Test {
protected:
    void SetUp() override {
        db = openMigrated(dir.file("live.db"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // db without checking it.
        ASSERT_TRUE(db);
    }
    // Creates an account whose display name is the username plus " shown", so a test can tell the
    // two fields apart. The check is EXPECT because ASSERT can't be used in a function that
    // returns a value.
    std::int64_t account(const std::string& name, bool guest = false) {
        storage::CreatedAccount created = storage::createAccount(*db, name, "", name + " shown", guest, 1);
        EXPECT_TRUE(created.ok);
        return created.id;
    }
    // Builds a seat whose human flag follows from having an account. The winner goes from 1000 to
    // 1016 and a loser to 984, which lets a test recognise a seat by its stored rating.
    GamePlayerRow seat(std::int32_t number, std::optional<std::int64_t> id, std::int32_t points, bool winner) {
        GamePlayerRow row;
        row.seat = number;
        row.accountId = id;
        row.name = "p" + std::to_string(number);
        row.human = id.has_value();
        row.victoryPoints = points;
        row.winner = winner;
        row.ratingBefore = 1000;
        row.ratingAfter = winner ? 1016 : 984;
        return row;
    }
    TempDir dir;
    // Declared after dir and so destroyed before it: the database is closed while its directory
    // object still exists.
    std::unique_ptr<Db> db;
};

TEST(RoundRating, HalvesAwayFromZeroAndClamps) {
    struct Case {
        double rating;
        std::int32_t shown;
    };
    // Covers both sides of a half, a negative half, values beyond each int32 limit, and NaN.
    const Case cases[] = {
        {1000, 1000},  {1234.5, 1235}, {1234.4999, 1234}, {-2.5, -3},
        {0.5, 1},      {-0.4, 0},      {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()}, {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(roundRating(c.rating), c.shown) << c.rating;
}

TEST_F(StatsStorage, MissingRowGivesDefaults) {
    bool ok = false;
    // Account 42 was never created. A missing row is a successful read, which is why ok must turn
    // true here.
    EXPECT_EQ(storage::loadStats(*db, 42, &ok), AccountStats{});
    EXPECT_TRUE(ok);
    EXPECT_EQ(storage::loadStats(*db, 42).rating, 1000);
    EXPECT_EQ(storage::loadRating(*db, 42, &ok), 1000.0);
    EXPECT_TRUE(ok);
}

TEST_F(StatsStorage, SaveAndLoadKeepTheRatingFraction) {
    std::int64_t id = account("Alice");
    // The values follow the field order of AccountStats, and the fourth is the rating. It is 0 to
    // show that saveStats ignores it and stores its separate argument.
    AccountStats stats{3, 2, 25, 0, 2, 2, 1, 1};
    ASSERT_TRUE(storage::saveStats(*db, id, stats, 1234.5));
    AccountStats loaded = storage::loadStats(*db, id);
    AccountStats expected = stats;
    // 1234.5 rounds up to 1235 in the statistics, while loadRating below still returns the exact
    // 1234.5.
    expected.rating = 1235;
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(storage::loadRating(*db, id), 1234.5);
    // A second save overwrites the row.
    stats.games = 4;
    ASSERT_TRUE(storage::saveStats(*db, id, stats, 999.25));
    EXPECT_EQ(storage::loadStats(*db, id).games, 4);
    EXPECT_EQ(storage::loadRating(*db, id), 999.25);
    EXPECT_FALSE(storage::saveStats(*db, 999, stats, 1000));  // no such account
}

TEST_F(StatsStorage, FailedReadsAreReported) {
    std::int64_t id = account("Alice");
    // The saved numbers differ from the defaults, so getting defaults back later shows that the
    // stored row was not read.
    ASSERT_TRUE(storage::saveStats(*db, id, AccountStats{5, 5, 50, 0, 5, 5, 0, 0}, 1300));
    // Renaming the tables makes the queries on them fail while the connection itself stays usable.
    ASSERT_TRUE(db->exec("ALTER TABLE stats RENAME TO stats_old; ALTER TABLE games RENAME TO games_old;"
                         "ALTER TABLE achievements RENAME TO achievements_old"));
    bool ok = true;
    EXPECT_EQ(storage::loadStats(*db, id, &ok), AccountStats{});
    EXPECT_FALSE(ok);
    // The flag is set back to true before each call, so a reader that never wrote it would be
    // caught.
    ok = true;
    EXPECT_EQ(storage::loadRating(*db, id, &ok), 1000.0);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(storage::loadAchievements(*db, id, &ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(storage::recentGames(*db, id, 10, &ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(storage::leaderboard(*db, 10, &ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_FALSE(storage::isGameRecorded(*db, "ABCD", 1, &ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(storage::unlockAchievement(*db, id, "first_game", 1));
    EXPECT_EQ(storage::insertGame(*db, "ABCD", 1, 1, 1, {}), 0);
    EXPECT_FALSE(storage::saveStats(*db, id, AccountStats{}, 1000));
    // insertGame opened its savepoint before its insert failed; this shows that the undo closed it
    // again.
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(StatsStorage, AchievementsUnlockOnceInTimeThenByteOrder) {
    std::int64_t id = account("Alice");
    EXPECT_TRUE(storage::unlockAchievement(*db, id, "wins_10", 50));
    // Unlocked at the same time as wins_10 but inserted after it. It must still be listed first,
    // because "first_win" sorts before "wins_10".
    EXPECT_TRUE(storage::unlockAchievement(*db, id, "first_win", 50));
    EXPECT_TRUE(storage::unlockAchievement(*db, id, "first_game", 40));
    EXPECT_FALSE(storage::unlockAchievement(*db, id, "first_game", 60));  // keeps 40
    // Ignoring duplicates does not extend to an account that doesn't exist: nothing is unlocked.
    EXPECT_FALSE(storage::unlockAchievement(*db, 999, "first_game", 60));
    std::vector<net::srv::AchievementEntry> entries = storage::loadAchievements(*db, id);
    EXPECT_EQ(entries, (std::vector<net::srv::AchievementEntry>{
                           {"first_game", 40}, {"first_win", 50}, {"wins_10", 50}}));
}

TEST_F(StatsStorage, GamesAreStoredOnceWithTheirSeats) {
    std::int64_t alice = account("Alice");
    const std::uint64_t fingerprint = 0x8000000000000001ull;  // top bit set
    std::int64_t game = storage::insertGame(*db, "ABCD", fingerprint, 500, 42,
                                            {seat(0, alice, 10, true), seat(1, std::nullopt, 7, false)});
    ASSERT_GT(game, 0);
    // The top bit becomes the sign, so the stored number is negative, yet the lookup with the
    // unsigned value below still finds it.
    EXPECT_EQ(queryInt(*db, "SELECT fingerprint FROM games"), std::numeric_limits<std::int64_t>::min() + 1);
    EXPECT_EQ(queryInt(*db, "SELECT player_count FROM games"), 2);
    EXPECT_EQ(queryInt(*db, "SELECT turns FROM games"), 42);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM game_players WHERE seat = 1 AND account_id IS NULL AND human = 0"),
              1);
    EXPECT_EQ(queryInt(*db, "SELECT rating_after FROM game_players WHERE seat = 0"), 1016);
    EXPECT_TRUE(storage::isGameRecorded(*db, "ABCD", fingerprint));
    // A game is identified by room code and fingerprint together; changing either one alone must
    // give no match.
    EXPECT_FALSE(storage::isGameRecorded(*db, "ABCD", fingerprint - 1));
    EXPECT_FALSE(storage::isGameRecorded(*db, "WXYZ", fingerprint));

    // The same room and fingerprint are refused even though the time, turns and seats differ. The
    // counts below show that the first game and its two seats are untouched.
    EXPECT_EQ(storage::insertGame(*db, "ABCD", fingerprint, 600, 50, {seat(0, alice, 10, true)}), 0);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM games"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM game_players"), 2);
    // A room code may come back with another fingerprint, as when one room plays several games.
    EXPECT_GT(storage::insertGame(*db, "ABCD", 7, 600, 50, {seat(0, alice, 10, true)}), game);
}

TEST_F(StatsStorage, SeatThatCannotBeStoredTakesTheGameBack) {
    std::int64_t alice = account("Alice");
    // Alone: nothing of the game stays.
    EXPECT_EQ(storage::insertGame(*db, "ABCD", 1, 500, 42, {seat(0, alice, 10, true), seat(1, 999, 3, false)}), 0);
    // The game row and seat 0 were already written when seat 1 failed on the unknown account 999,
    // so zero rows here means that both were undone.
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM games"), 0);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM game_players"), 0);
    EXPECT_FALSE(db->inTransaction());

    // Inside the caller's transaction: the caller's own writes and its transaction survive.
    Transaction transaction(*db);
    ASSERT_TRUE(transaction.active());
    // Written before the savepoint, so it must outlive the rollback of the game; the last check of
    // this test counts it.
    ASSERT_TRUE(storage::unlockAchievement(*db, alice, "first_game", 5));
    // Here the second seat fails because seat number 0 is used twice in one game.
    EXPECT_EQ(storage::insertGame(*db, "ABCD", 1, 500, 42, {seat(0, alice, 10, true), seat(0, alice, 3, false)}),
              0);
    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM games"), 0);
    // The same room and fingerprint are accepted now, which shows that the undone attempt left no
    // row to collide with.
    EXPECT_GT(storage::insertGame(*db, "ABCD", 1, 500, 42, {seat(0, alice, 10, true)}), 0);
    ASSERT_TRUE(transaction.commit());
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM games"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM achievements"), 1);
}

TEST_F(StatsStorage, RecentGamesNewestFirstAndProfileListsTen) {
    std::int64_t alice = account("Alice");
    std::int64_t bob = account("Bob");
    for (int i = 0; i < 12; ++i) {
        // Games 10 and 11 finish in the same second; the later id comes first.
        std::int64_t finished = i >= 10 ? 2000 : 1000 + i;
        // Alice's points equal the loop index, so they tell which game a row came from, and she
        // wins the even ones. The room code changes each time, which allows the same fingerprint
        // throughout.
        ASSERT_GT(storage::insertGame(*db, "R" + std::to_string(i), 1, finished, 30,
                                      {seat(0, alice, i, i % 2 == 0), seat(1, bob, 2, i % 2 != 0)}),
                  0);
    }
    std::vector<net::srv::RecentGame> recent = storage::recentGames(*db, alice, 3);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0], (net::srv::RecentGame{2000, 2, 11, false}));
    EXPECT_EQ(recent[1], (net::srv::RecentGame{2000, 2, 10, true}));
    // Game 9 finished at 1000 + 9, behind the two games at 2000.
    EXPECT_EQ(recent[2], (net::srv::RecentGame{1009, 2, 9, false}));
    EXPECT_TRUE(storage::recentGames(*db, alice, -1).empty());

    ASSERT_TRUE(storage::saveStats(*db, alice, AccountStats{12, 6, 66, 0, 1, 3, 2, 4}, 1040.5));
    ASSERT_TRUE(storage::unlockAchievement(*db, alice, "first_game", 1000));
    std::optional<Account> row = storage::findAccountById(*db, alice);
    ASSERT_TRUE(row);
    ASSERT_TRUE(storage::updateProfile(*db, alice, "Al", 261, 11));  // colour keeps its low 8 bits
    // Read again after the update, since buildProfile takes the names, colour and avatar from the
    // struct it is given.
    row = storage::findAccountById(*db, alice);
    net::srv::AccountProfile profile = buildProfile(*db, *row);
    EXPECT_EQ(profile.username, "Alice");
    EXPECT_EQ(profile.displayName, "Al");
    EXPECT_EQ(profile.color, 5);
    EXPECT_EQ(profile.avatar, 11);
    EXPECT_FALSE(profile.guest);
    EXPECT_EQ(profile.games, 12u);
    EXPECT_EQ(profile.wins, 6u);
    EXPECT_EQ(profile.victoryPoints, 66u);
    // The rating passed to saveStats was 1040.5 and is shown as 1041.
    EXPECT_EQ(profile.rating, 1041u);
    EXPECT_EQ(profile.streak, 1u);
    EXPECT_EQ(profile.bestStreak, 3u);
    EXPECT_EQ(profile.longestRoads, 2u);
    EXPECT_EQ(profile.largestArmies, 4u);
    EXPECT_EQ(profile.achievements, (std::vector<net::srv::AchievementEntry>{{"first_game", 1000}}));
    ASSERT_EQ(profile.recentGames.size(), 10u);
    EXPECT_EQ(profile.recentGames.front().victoryPoints, 11);
    // Twelve games exist and ten are listed, with points from 11 down to 2; games 0 and 1 fall off
    // the end.
    EXPECT_EQ(profile.recentGames.back().victoryPoints, 2);
}

TEST_F(StatsStorage, GuestProfileShowsNothingStored) {
    std::int64_t guest = account("guest-1", true);
    // The guest gets real statistics, an achievement and a game, so the empty profile below comes
    // from buildProfile skipping the queries and not from empty tables.
    ASSERT_TRUE(storage::saveStats(*db, guest, AccountStats{3, 3, 30, 0, 3, 3, 1, 1}, 1100));
    ASSERT_TRUE(storage::unlockAchievement(*db, guest, "first_game", 5));
    ASSERT_GT(storage::insertGame(*db, "ABCD", 1, 5, 10, {seat(0, guest, 10, true)}), 0);
    net::srv::AccountProfile profile = buildProfile(*db, *storage::findAccountById(*db, guest));
    EXPECT_TRUE(profile.guest);
    EXPECT_EQ(profile.username, "guest-1");
    EXPECT_EQ(profile.displayName, "guest-1 shown");
    EXPECT_EQ(profile.games, 0u);
    EXPECT_EQ(profile.wins, 0u);
    EXPECT_EQ(profile.rating, 1000u);
    EXPECT_TRUE(profile.achievements.empty());
    EXPECT_TRUE(profile.recentGames.empty());
}

TEST_F(StatsStorage, LeaderboardOrderAndFilter) {
    struct Player {
        const char* name;
        bool guest;
        std::int32_t games;
        std::int32_t wins;
        double rating;
    };
    // guest-9 and idle have the highest ratings, so they would lead the list if the guest filter
    // or the games filter were missing.
    const Player players[] = {
        {"carol", false, 5, 3, 1100.0}, {"Bob", false, 5, 3, 1100.4}, {"alice", false, 9, 4, 1099.6},
        {"Dave", false, 4, 4, 1100.0},  {"guest-9", true, 9, 9, 1500}, {"idle", false, 0, 0, 2000},
        {"Eve", false, 1, 0, 1234.5},
    };
    for (const Player& p : players) {
        std::int64_t id = account(p.name, p.guest);
        ASSERT_TRUE(storage::saveStats(*db, id, AccountStats{p.games, p.wins, 0, 0, 0, 0, 0, 0}, p.rating));
    }
    std::vector<net::srv::LeaderboardEntry> rows = storage::leaderboard(*db, 100);
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.username);
    // 1234.5 first; then 1100.4 over 1100.0; at 1100.0 Dave's 4 wins over 3; alice < Bob < carol
    // when letter case is ignored, but alice's 1099.6 is below 1100.0.
    EXPECT_EQ(names, (std::vector<std::string>{"Eve", "Bob", "Dave", "carol", "alice"}));
    EXPECT_EQ(rows[0].rating, 1235u);
    EXPECT_EQ(rows[0].displayName, "Eve shown");
    // 1099.6 is shown as 1100, the same as for Dave and carol, yet alice comes last because the
    // order uses the stored value.
    EXPECT_EQ(rows[4].rating, 1100u);
    EXPECT_EQ(rows[4].games, 9u);
    EXPECT_EQ(rows[4].wins, 4u);
    EXPECT_EQ(storage::leaderboard(*db, 2).size(), 2u);
    EXPECT_TRUE(storage::leaderboard(*db, -1).empty());
}

TEST_F(StatsStorage, LeaderboardTieOnRatingAndWinsSortsNamesWithoutCase) {
    // Rating and wins are equal for all four, which leaves the name to decide. Plain byte order
    // would put ALPHA2 before Alpha, since capital L sorts before small l; without case, Alpha is
    // the shorter prefix and comes first.
    for (const char* name : {"bravo", "Alpha", "charlie", "ALPHA2"}) {
        std::int64_t id = account(name);
        ASSERT_TRUE(storage::saveStats(*db, id, AccountStats{2, 1, 0, 0, 0, 0, 0, 0}, 1000));
    }
    std::vector<std::string> names;
    for (const auto& row : storage::leaderboard(*db, 100)) names.push_back(row.username);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "bravo", "charlie"}));
}

}  // namespace
}  // namespace pelmora::server
