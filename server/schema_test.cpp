// Tests of the schema and its migration: a new file, a current one, a newer one and failed steps.
#include "server/schema.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

#include "server/database_test_fixture.hpp"

namespace pelmora::server {
namespace {

using testing::openMigrated;
using testing::queryInt;
using testing::TempDir;

// Opens the file without migrating it, so that a test can prepare or inspect it at any version. A
// failed open is recorded but does not stop the test, which is why callers follow with ASSERT_TRUE
// on the pointer.
std::unique_ptr<Db> openRaw(const std::string& path) {
    DbResult opened = Db::open(path);
    EXPECT_TRUE(opened) << opened.error;
    return std::move(opened.db);
}

// Gives "type name" strings in the order of the sqlite_master rows, which for these files is the
// order of creation. The filter drops SQLite's own entries, such as the automatic indexes behind
// UNIQUE and PRIMARY KEY constraints.
std::vector<std::string> schemaObjects(Db& db) {
    std::vector<std::string> names;
    Statement stmt = db.prepare(
        "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (stmt.step()) names.push_back(stmt.columnText(0));
    return names;
}

// The expected list follows the statement order of the schema script, so a table added or moved
// there must be changed here as well.
TEST(Schema, NewFileGetsEveryTableAndIndexAndVersion1) {
    TempDir dir;
    auto db = openMigrated(dir.file("live.db"));
    ASSERT_TRUE(db);
    EXPECT_EQ(schemaObjects(*db), (std::vector<std::string>{
                                      "table accounts", "table sessions", "index sessions_account", "table stats",
                                      "table achievements", "table games", "table game_players",
                                      "index game_players_account"}));
    EXPECT_EQ(db->userVersion(), 1);
    for (const char* table : {"accounts", "sessions", "stats", "achievements", "games", "game_players"}) {
        EXPECT_EQ(queryInt(*db, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    // The journal mode and foreign key enforcement are not set by the schema script, so they are
    // checked on the opened connection. SQLite keeps foreign_keys per connection, and the cascades
    // depend on it.
    Statement mode = db->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), "wal");
    EXPECT_EQ(queryInt(*db, "PRAGMA foreign_keys"), 1);
}

// The signature is the one sqlite3_trace_v2 requires. context is the pointer registered with the
// callback, here the address of the test's counter.
int countStatements(unsigned, void* context, void*, void*) {
    ++*static_cast<int*>(context);
    return 0;
}

TEST(Schema, CurrentFileIsUsedUnchanged) {
    TempDir dir;
    { ASSERT_TRUE(openMigrated(dir.file("live.db"))); }
    // The connection that migrated the file was a temporary and is closed by now. The raw open
    // leaves the migration call to this test, after the counter is attached.
    auto db = openRaw(dir.file("live.db"));
    ASSERT_TRUE(db);
    int statements = 0;
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, countStatements, &statements);
    std::string error;
    EXPECT_TRUE(migrateDatabase(*db, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(statements, 1);  // PRAGMA user_version, nothing else
    // statements is declared after db and so is destroyed before it. Tracing ends here so that
    // closing the connection cannot reach a counter that is gone.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
}

// Tries the first version above the current one, one far above it, and a negative one. The table
// keep with its value 42 shows that a refusal changes neither the objects, the data nor the stored
// version.
TEST(Schema, NewerOrUnknownVersionIsRefusedAndLeftUntouched) {
    struct Case {
        int version;
        const char* error;
    };
    const Case cases[] = {
        {2, "base créée par une version plus récente du serveur (schéma 2)"},
        {31, "base créée par une version plus récente du serveur (schéma 31)"},
        {-3, "base de version de schéma inconnue (schéma -3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TempDir dir;
        const std::string path = dir.file("live.db");
        {
            auto db = openRaw(path);
            ASSERT_TRUE(db);
            ASSERT_TRUE(db->exec("CREATE TABLE keep (v INTEGER); INSERT INTO keep VALUES (42)"));
            ASSERT_TRUE(db->setUserVersion(c.version));
        }
        // The connection that prepared the file closed with the block above, so openDatabase works
        // on a fresh one and reads the version from the file.
        DbResult result = openDatabase(openRaw(path));
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, c.error);

        auto db = openRaw(path);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->userVersion(), c.version);
        EXPECT_EQ(schemaObjects(*db), std::vector<std::string>{"table keep"});
        EXPECT_EQ(queryInt(*db, "SELECT v FROM keep"), 42);
    }
}

// A games table that already exists makes the script fail partway: accounts, sessions with its
// index, stats and achievements are created before the clash. Finding games alone afterwards, at
// version 0, shows that those five objects were rolled back.
TEST(Schema, FailedStepRollsBackEverything) {
    TempDir dir;
    const std::string path = dir.file("live.db");
    {
        auto db = openRaw(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE games (x)"));
    }
    DbResult result = openDatabase(openRaw(path));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "migration 1 : table games already exists");

    auto db = openRaw(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(schemaObjects(*db), std::vector<std::string>{"table games"});
    EXPECT_EQ(db->userVersion(), 0);
}

TEST(Schema, StepThatCannotBeginIsAnError) {
    TempDir dir;
    const std::string path = dir.file("live.db");
    auto holder = openRaw(path);
    ASSERT_TRUE(holder);
    // An immediate transaction takes the write lock at once but still lets other connections read.
    // The migration can therefore read version 0 and fails only when it wants to write.
    ASSERT_TRUE(holder->exec("BEGIN IMMEDIATE"));

    auto db = openRaw(path);
    ASSERT_TRUE(db);
    // With no busy timeout the lock conflict is reported immediately instead of after a wait.
    sqlite3_busy_timeout(db->handle(), 0);
    std::string error;
    EXPECT_FALSE(migrateDatabase(*db, error));
    EXPECT_EQ(error, "migration 1 : database is locked");
    ASSERT_TRUE(holder->exec("ROLLBACK"));
    EXPECT_TRUE(schemaObjects(*db).empty());
    EXPECT_EQ(db->userVersion(), 0);

    // Once the lock is gone the same file migrates.
    EXPECT_TRUE(migrateDatabase(*db, error)) << error;
    EXPECT_EQ(db->userVersion(), 1);
}

// Starts each test from a migrated file with two accounts, ids 1 and 2. db is declared after dir,
// so it is destroyed first and the file is closed before the directory object goes away.
class SchemaRules : public ::testing::Test {
protected:
    void SetUp() override {
        db = openMigrated(dir.file("live.db"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(
            "INSERT INTO accounts (id, username, display_name, created_at, last_seen) VALUES "
            "(1, 'Alice', 'Alice', 0, 0), (2, 'bob', 'Bob', 0, 0)"));
    }
    TempDir dir;
    std::unique_ptr<Db> db;
};

// NOCASE on the column governs both the UNIQUE index and the = comparison: 'ALICE' clashes with
// 'Alice', and a search for 'alice' finds id 1. The last two checks read column defaults that
// SetUp left out of its insert.
TEST_F(SchemaRules, UsernamesAreUniqueRegardlessOfCase) {
    EXPECT_FALSE(db->exec(
        "INSERT INTO accounts (username, display_name, created_at, last_seen) VALUES ('ALICE', 'x', 0, 0)"));
    EXPECT_EQ(queryInt(*db, "SELECT id FROM accounts WHERE username = 'alice'"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT guest FROM accounts WHERE id = 1"), 0);
    EXPECT_EQ(queryInt(*db, "SELECT locked_until FROM accounts WHERE id = 1"), 0);
}

TEST_F(SchemaRules, StatsRowDefaults) {
    ASSERT_TRUE(db->exec("INSERT INTO stats (account_id) VALUES (1)"));
    Statement stmt = db->prepare(
        "SELECT games, wins, victory_points, rating, streak, best_streak, longest_roads, largest_armies "
        "FROM stats WHERE account_id = 1");
    ASSERT_TRUE(stmt.step());
    // Column 3 of the select list is rating, which starts at 1000; the other seven start at 0.
    // Changing the order of the list moves that index.
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(stmt.columnDouble(column), column == 3 ? 1000.0 : 0.0) << column;
    }
    EXPECT_FALSE(db->exec("INSERT INTO stats (account_id) VALUES (99)"));  // no such account
}

// Account 1 has a row in every dependent table, account 2 in all but achievements. After the
// delete, sessions and stats go from two rows to one and achievements from one to none, while the
// game and both of its seats remain.
TEST_F(SchemaRules, DeletingAnAccountCascadesAndKeepsItsGames) {
    ASSERT_TRUE(db->exec(
        "INSERT INTO sessions VALUES (x'01', 1, 0, 10), (x'02', 2, 0, 10);"
        "INSERT INTO stats (account_id) VALUES (1), (2);"
        "INSERT INTO achievements VALUES (1, 'first_game', 5);"
        "INSERT INTO games (id, room_code, fingerprint, finished_at, turns, player_count) VALUES (7, 'ABCD', 1, 5, 30, 2);"
        "INSERT INTO game_players (game_id, seat, account_id, name, human, victory_points, winner) VALUES "
        "(7, 0, 1, 'Alice', 1, 10, 1), (7, 1, 2, 'Bob', 1, 4, 0)"));
    ASSERT_TRUE(db->exec("DELETE FROM accounts WHERE id = 1"));
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM sessions"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM stats"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM achievements"), 0);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM games"), 1);
    // The seat loses its account through ON DELETE SET NULL but keeps the name copied into it, so
    // the finished game can still be shown.
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM game_players WHERE account_id IS NULL AND name = 'Alice'"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT account_id FROM game_players WHERE seat = 1"), 2);
    // A seat may have a null account, but not one that does not exist: 99 breaks the foreign key.
    EXPECT_FALSE(db->exec(
        "INSERT INTO game_players (game_id, seat, account_id, name, human, victory_points, winner) VALUES "
        "(7, 2, 99, 'Ghost', 1, 0, 0)"));
}

// Uniqueness covers the pair, not the room code alone: ('ABCD', 5) is refused the second time,
// while ('ABCD', 6) is accepted.
TEST_F(SchemaRules, GameIsStoredOncePerRoomAndFingerprint) {
    const char* insert =
        "INSERT INTO games (room_code, fingerprint, finished_at, turns, player_count) VALUES ('ABCD', %d, 0, 1, 2)";
    // The finished statement is a little over 100 characters, so it fits the buffer uncut.
    char sql[200];
    std::snprintf(sql, sizeof sql, insert, 5);
    ASSERT_TRUE(db->exec(sql));
    EXPECT_FALSE(db->exec(sql));
    std::snprintf(sql, sizeof sql, insert, 6);
    EXPECT_TRUE(db->exec(sql));
}

}  // namespace
}  // namespace pelmora::server
