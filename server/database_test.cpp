// Tests of the SQLite access layer: open settings, statements, values and the transaction guard.
#include "server/database.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "server/database_test_fixture.hpp"

namespace pelmora::server {
namespace {

using testing::queryInt;
using testing::TempDir;

// Checks the access layer against real SQLite databases, in memory where one connection is enough
// and in a temporary directory where a file or a second connection matters. The two fixtures open
// a new database with a table t for each test, and openOrFail also checks that a successful open
// carries no error text. Since step() returns false both at the end and on failure, the tests read
// ok() after it to tell the two apart. Transaction tests then count rows to see what was really
// kept.
std::string queryText(Db& db, const std::string& sql) {
    Statement stmt = db.prepare(sql);
    return stmt.step() ? stmt.columnText(0) : std::string("<no row>");
}

// The EXPECT checks do not stop the test, so a failed open returns a null pointer; callers assert
// on it before they dereference it.
std::unique_ptr<Db> openOrFail(const std::string& path) {
    DbResult opened = Db::open(path);
    EXPECT_TRUE(opened) << opened.error;
    EXPECT_TRUE(opened.error.empty());
    return std::move(opened.db);
}

TEST(DbOpen, SettingsOfMemoryAndFileDatabases) {
    auto memory = openOrFail(":memory:");
    ASSERT_TRUE(memory);
    EXPECT_EQ(queryText(*memory, "PRAGMA journal_mode"), "memory");
    EXPECT_EQ(queryInt(*memory, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(queryInt(*memory, "PRAGMA synchronous"), 1);  // NORMAL

    TempDir dir;
    auto file = openOrFail(dir.file("live.db"));
    ASSERT_TRUE(file);
    EXPECT_EQ(queryText(*file, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(queryInt(*file, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(queryInt(*file, "PRAGMA synchronous"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("live.db")));
}

TEST(DbOpen, MissingDirectoryGivesPathAndReason) {
    TempDir dir;
    // SQLite creates a missing file but not a missing directory, so this open fails although
    // creation is allowed.
    const std::string path = dir.file("absent/live.db");
    DbResult opened = Db::open(path);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.db, nullptr);
    const std::string prefix = "base " + path + " : ";
    ASSERT_GT(opened.error.size(), prefix.size());
    EXPECT_EQ(opened.error.substr(0, prefix.size()), prefix);
    EXPECT_EQ(opened.error.substr(prefix.size()), "unable to open database file");
}

TEST(DbOpen, FileThatIsNotADatabaseIsRefused) {
    TempDir dir;
    const std::string path = dir.file("garbage.db");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not an SQLite file, but long enough to have a header of sorts........", f);
        std::fclose(f);
    }
    DbResult opened = Db::open(path);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, "base " + path + " : file is not a database");
}

class StatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = openOrFail(":memory:");
        ASSERT_TRUE(db);
        // The default on f lets the tests insert rows without naming that column, despite its NOT
        // NULL.
        ASSERT_TRUE(db->exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT, b BLOB, f REAL NOT NULL DEFAULT 0)"));
    }
    std::unique_ptr<Db> db;
};

TEST_F(StatementTest, SqlThatDoesNotCompile) {
    Statement stmt = db->prepare("SELEC k FROM t");
    EXPECT_FALSE(stmt.ok());
    EXPECT_FALSE(stmt.valid());
    EXPECT_FALSE(stmt.step());
    // The message is still the one from prepare: step() on a statement without a handle returns
    // before it calls SQLite.
    EXPECT_NE(db->errorMessage().find("syntax error"), std::string::npos) << db->errorMessage();
    EXPECT_FALSE(db->exec("INSERT INTO nowhere VALUES (1)"));
}

TEST_F(StatementTest, BadParameterIndexIsStickyUntilReset) {
    // The statement has two parameters, so valid indexes are 1 and 2; 0 and 3 lie just outside on
    // either side.
    for (int index : {0, 3}) {
        SCOPED_TRACE(index);
        const std::int64_t before = queryInt(*db, "SELECT COUNT(*) FROM t");
        Statement stmt = db->prepare("INSERT INTO t (k, v) VALUES (?, ?)");
        ASSERT_TRUE(stmt.ok());
        stmt.bind(index, std::int64_t{1});
        EXPECT_FALSE(stmt.ok());
        // Good binds after a bad one do not clear the failure; the insert never runs.
        stmt.bind(1, std::int64_t{7}).bind(2, std::string("x"));
        EXPECT_FALSE(stmt.step());
        EXPECT_FALSE(stmt.step());
        EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM t"), before);
        stmt.reset();
        EXPECT_TRUE(stmt.ok());
        // The keys become 7 + 0 = 7 and 7 + 3 = 10, so the second round does not collide with the
        // row of the first.
        stmt.bind(1, std::int64_t{7 + index}).bind(2, std::string("x"));
        // An INSERT yields no row, so false is the normal result here; ok() on the next line shows
        // that it ran.
        EXPECT_FALSE(stmt.step());
        EXPECT_TRUE(stmt.ok());
    }
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM t"), 2);
}

TEST_F(StatementTest, EndOfRowsAndConstraintViolation) {
    ASSERT_TRUE(db->exec("INSERT INTO t (k, v) VALUES (1, 'a'), (2, 'b')"));
    Statement select = db->prepare("SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), "a");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnText(0), "b");
    EXPECT_FALSE(select.step());
    EXPECT_TRUE(select.ok());

    Statement insert = db->prepare("INSERT INTO t (k) VALUES (?)");
    insert.bind(1, std::int64_t{1});
    // The same false as at the end of the rows above, but this time ok() is cleared. Key 1 already
    // exists, and SQLite words a primary key clash as a UNIQUE failure.
    EXPECT_FALSE(insert.step());
    EXPECT_FALSE(insert.ok());
    EXPECT_NE(db->errorMessage().find("UNIQUE"), std::string::npos) << db->errorMessage();
}

TEST_F(StatementTest, ValuesRoundTripAndNullsAreTold) {
    // Without the explicit length the string would stop at the zero byte and the test would prove
    // nothing about embedded zeros.
    const std::string textWithZero("a\0b", 3);
    Statement insert = db->prepare("INSERT INTO t (k, v, b, f) VALUES (?, ?, ?, ?)");
    // The key is -(2^53 + 1), which a double cannot hold; a detour through floating point would
    // change its last digit. 1234.5 is exact in binary, so it can be compared with ==.
    insert.bind(1, std::int64_t{-9007199254740993}).bind(2, textWithZero)
        .bind(3, std::vector<std::uint8_t>{0, 255, 7}).bind(4, 1234.5);
    EXPECT_FALSE(insert.step());
    ASSERT_TRUE(insert.ok());
    // SQLite refuses new bindings on a statement that has been stepped until it is reset.
    insert.reset();
    // A default SqlValue holds std::monostate, the alternative that bind() stores as NULL.
    insert.bind(1, std::int64_t{2}).bind(2, SqlValue{}).bind(3, SqlValue{}).bind(4, 0.0);
    insert.step();
    ASSERT_TRUE(insert.ok());
    insert.reset();
    insert.bind(1, std::int64_t{3}).bind(2, std::string()).bind(3, std::vector<std::uint8_t>{}).bind(4, 0.0);
    insert.step();
    ASSERT_TRUE(insert.ok());

    Statement select = db->prepare("SELECT k, v, b, f FROM t ORDER BY k");
    // Ordered by k, the rows come back as the large negative key, then 2 with the NULLs, then 3
    // with the empty values.
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnInt(0), -9007199254740993);
    EXPECT_EQ(select.columnText(1), textWithZero);
    EXPECT_EQ(select.columnBlob(2), (std::vector<std::uint8_t>{0, 255, 7}));
    EXPECT_EQ(select.columnDouble(3), 1234.5);

    ASSERT_TRUE(select.step());  // NULLs
    EXPECT_EQ(select.columnText(1), "");
    EXPECT_TRUE(select.columnBlob(2).empty());
    EXPECT_TRUE(select.columnIsNull(1));
    EXPECT_TRUE(select.columnIsNull(2));

    ASSERT_TRUE(select.step());  // empty text and empty blob are not NULL
    EXPECT_EQ(select.columnText(1), "");
    EXPECT_TRUE(select.columnBlob(2).empty());
    EXPECT_FALSE(select.columnIsNull(1));
    EXPECT_FALSE(select.columnIsNull(2));
    // Asks SQLite for the stored type, since columnBlob() returns an empty vector for NULL as
    // well.
    EXPECT_EQ(queryText(*db, "SELECT typeof(b) FROM t WHERE k = 3"), "blob");
}

TEST_F(StatementTest, MovedStatementKeepsItsHandle) {
    Statement first = db->prepare("SELECT 42");
    Statement second = std::move(first);
    // Reading the moved-from object is intended: the move constructor leaves it without a handle,
    // and step() must cope with that.
    EXPECT_FALSE(first.valid());
    EXPECT_FALSE(first.step());
    ASSERT_TRUE(second.step());
    EXPECT_EQ(second.columnInt(0), 42);
    // Move assignment finalizes the statement for 42 before it takes over the new handle.
    second = db->prepare("SELECT 43");
    ASSERT_TRUE(second.step());
    EXPECT_EQ(second.columnInt(0), 43);
}

TEST_F(StatementTest, InsertRowidAndChanges) {
    ASSERT_TRUE(db->exec("INSERT INTO t (k) VALUES (10), (11), (12)"));
    EXPECT_EQ(db->lastInsertRowid(), 12);
    ASSERT_TRUE(db->exec("UPDATE t SET v = 'x' WHERE k >= 11"));
    // Only keys 11 and 12 match, and the count is that of the UPDATE alone, not of the three
    // inserted rows.
    EXPECT_EQ(db->changes(), 2);
}

TEST(DbUserVersion, ReadAndWrite) {
    auto db = openOrFail(":memory:");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->userVersion(), 0);
    EXPECT_TRUE(db->setUserVersion(1));
    EXPECT_EQ(db->userVersion(), 1);
    // The version is a signed 32-bit number, so a negative one must survive the round trip.
    EXPECT_TRUE(db->setUserVersion(-3));
    EXPECT_EQ(db->userVersion(), -3);
}

TEST(DbVacuumInto, WritesACopyOrFailsWithoutHarm) {
    TempDir dir;
    auto db = openOrFail(dir.file("live.db"));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (5), (6)"));
    ASSERT_TRUE(db->setUserVersion(4));

    EXPECT_FALSE(db->vacuumInto(dir.file("absent/copy.db")));
    EXPECT_FALSE(db->errorMessage().empty());
    // A quote in the name is no SQL: the path is a bound value.
    const std::string copyPath = dir.file("it's a copy.db");
    ASSERT_TRUE(db->vacuumInto(copyPath)) << db->errorMessage();
    EXPECT_FALSE(db->vacuumInto(copyPath));  // VACUUM INTO does not overwrite
    // The failed copies leave the source as it was: 5 + 6 = 11.
    EXPECT_EQ(queryInt(*db, "SELECT SUM(v) FROM t"), 11);

    auto copy = openOrFail(copyPath);
    ASSERT_TRUE(copy);
    EXPECT_EQ(queryInt(*copy, "SELECT SUM(v) FROM t"), 11);
    // VACUUM INTO carries the user version along with the tables.
    EXPECT_EQ(copy->userVersion(), 4);
}

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = openOrFail(dir.file("live.db"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE t (v INTEGER)"));
    }
    std::int64_t rows() { return queryInt(*db, "SELECT COUNT(*) FROM t"); }
    // Declared before db, so it is destroyed after it: the connection is closed before the
    // directory object goes. A file is used because a second connection could not see a ":memory:"
    // database.
    TempDir dir;
    std::unique_ptr<Db> db;
};

TEST_F(TransactionTest, CommitKeepsAndDestructionRollsBack) {
    {
        Transaction transaction(*db);
        ASSERT_TRUE(transaction.active());
        ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1)"));
    }
    // Leaving the block without commit() ran the guard's destructor, which rolled the insert back.
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(db->inTransaction());
    {
        Transaction transaction(*db);
        ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1)"));
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(transaction.active());
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, BeginRefusedWhileAnotherConnectionWrites) {
    auto other = openOrFail(dir.file("live.db"));
    ASSERT_TRUE(other);
    // Takes the write lock for the other connection and holds it until the COMMIT below.
    ASSERT_TRUE(other->exec("BEGIN IMMEDIATE"));
    sqlite3_busy_timeout(db->handle(), 0);  // fail at once instead of after the 2 s timeout
    {
        Transaction transaction(*db);
        EXPECT_FALSE(transaction.active());
        EXPECT_EQ(transaction.errorMessage(), "database is locked");
        // The guard never began anything, so commit() returns false without sending a COMMIT.
        EXPECT_FALSE(transaction.commit());
    }
    ASSERT_TRUE(other->exec("INSERT INTO t VALUES (7)"));
    ASSERT_TRUE(other->exec("COMMIT"));
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, FailedBeginDoesNotRollBackAnOuterTransaction) {
    ASSERT_TRUE(db->exec("BEGIN"));
    ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1)"));
    {
        Transaction inner(*db);
        EXPECT_FALSE(inner.active());
        // Had this reached SQLite, it would have committed the outer transaction; the next check
        // shows it is still open.
        EXPECT_FALSE(inner.commit());
    }
    EXPECT_TRUE(db->inTransaction());
    ASSERT_TRUE(db->exec("COMMIT"));
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, FailedCommitIsRolledBackAndReported) {
    // A deferred foreign key is checked only at COMMIT, which then fails and, left alone,
    // would keep the transaction open for whatever the connection does next.
    ASSERT_TRUE(db->exec(
        "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE child (p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    {
        Transaction transaction(*db);
        ASSERT_TRUE(transaction.active());
        // No parent has id 99, yet the insert succeeds because the key is deferred. The later
        // failure relies on Db::open having turned foreign keys on.
        ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1); INSERT INTO child VALUES (99)"));
        EXPECT_FALSE(transaction.commit());
        // This is the reason for the failed COMMIT, kept although a ROLLBACK ran after it.
        EXPECT_EQ(transaction.errorMessage(), "FOREIGN KEY constraint failed");
        EXPECT_FALSE(db->inTransaction());
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM child"), 0);
    // The next write is a transaction of its own and stays.
    ASSERT_TRUE(db->exec("INSERT INTO t VALUES (2)"));
    auto other = openOrFail(dir.file("live.db"));
    ASSERT_TRUE(other);
    // A second connection sees only committed data, so a count of 1 proves that the insert was not
    // caught in a leftover transaction.
    EXPECT_EQ(queryInt(*other, "SELECT COUNT(*) FROM t"), 1);
}

TEST_F(TransactionTest, TransactionEndedBySqliteIsNoLongerActive) {
    Transaction transaction(*db);
    ASSERT_TRUE(transaction.active());
    // Sent past the guard, so its own flags still say begun and not committed; only the question
    // to SQLite makes active() false.
    ASSERT_TRUE(db->exec("ROLLBACK"));  // as SQLite does itself after some errors
    EXPECT_FALSE(transaction.active());
    // commit() finds no open transaction and returns false instead of reporting lost writes as
    // saved.
    EXPECT_FALSE(transaction.commit());
}

}  // namespace
}  // namespace pelmora::server
