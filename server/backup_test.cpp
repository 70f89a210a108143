// Tests of backup file names, VACUUM INTO copies and the pruning of old backups.
#include "server/backup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "server/database_test_fixture.hpp"

namespace pelmora::server {
namespace {

namespace fs = std::filesystem;
using testing::openMigrated;
using testing::queryInt;
using testing::TempDir;

// Checks the name functions on their own, then backupDatabase against a migrated SQLite file in a
// temporary folder. The fixed clock below makes the name of each new copy known in advance, so
// most tests compare the sorted folder listing from names() with an exact list. Older backups are
// small text files made by touch, which is enough because pruning looks at names and file types
// and does not open them. Tests about content open the copy as a database and count its accounts.
constexpr std::int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

TEST(BackupName, FormatsUtcTime) {
    struct Case {
        std::int64_t now;
        const char* name;
    };
    // The edges are the epoch and the second before it, a leap day, and the last second of year
    // 9999 with the one after it.
    const Case cases[] = {
        {1700000000, "pelmora-20231114-221320.db"},
        {0, "pelmora-19700101-000000.db"},
        {951782400, "pelmora-20000229-000000.db"},
        {253402300799, "pelmora-99991231-235959.db"},
        {253402300800, ""},  // year 10000 does not fit the name
        {-1, "pelmora-19691231-235959.db"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backupFileName(c.now), c.name) << c.now;
        // The empty name marks a refused time and is itself no backup name, so it skips this
        // check.
        if (*c.name) {
            EXPECT_TRUE(isBackupFileName(c.name));
        }
    }
}

TEST(BackupName, PrefixAndSuffixDecide) {
    // "pelmora-.db" is the shortest name that passes: 8 characters of prefix and 3 of suffix, 11
    // in all.
    for (const char* name : {"pelmora-20231114-221320.db", "pelmora-manual.db", "pelmora-.db"}) {
        EXPECT_TRUE(isBackupFileName(name)) << name;
    }
    // The comparison is case-sensitive and the suffix must end the name, so side files such as
    // -wal do not count. "pelmora-db" has 10 characters and already fails the length test.
    const char* refused[] = {
        "pelmora-20231114-221320.db-wal", "pelmora-20231114-221320.db.bak", "Pelmora-20231114-221320.db",
        "pelmora.db", "pelmora-db", "pelmora-20231114-221320.DB", "live.db", "",
    };
    for (const char* name : refused) EXPECT_FALSE(isBackupFileName(name)) << name;
}

class Backup : public ::testing::Test {
protected:
    // The backup folder is only named here, not created: tests that put files in it create it
    // first, the others leave that to backupDatabase. Alice's row is what later shows that a copy
    // holds data.
    void SetUp() override {
        db = openMigrated(dir.file("live.db"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(
            "INSERT INTO accounts (username, display_name, created_at, last_seen) VALUES ('Alice', 'Alice', 1, 1)"));
        backups = dir.path() / "backups";
    }
    void touch(const fs::path& path, const std::string& content = "old") {
        std::ofstream(path) << content;
    }
    // Directory iteration has no fixed order, hence the sort. Entries of every type are listed, so
    // a leftover partial file shows up too, but subfolders are not entered. A missing folder
    // throws.
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(backups)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    TempDir dir;
    // Declared after dir and so destroyed before it: the connection is gone when the temporary
    // folder's own destructor runs.
    std::unique_ptr<Db> db;
    fs::path backups;
};

TEST_F(Backup, CreatesMissingDirectoriesAndWritesACompleteCopy) {
    // Neither backups nor its two subfolders exist yet, so the whole chain has to be created.
    const fs::path nested = backups / "a" / "b";
    BackupResult result = backupDatabase(*db, nested.string(), 7, kNow);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.path, (nested / "pelmora-20231114-221320.db").string());
    DbResult copy = Db::open(result.path);
    ASSERT_TRUE(copy) << copy.error;
    EXPECT_EQ(copy.db->userVersion(), 1);
    EXPECT_EQ(queryInt(*copy.db, "SELECT COUNT(*) FROM accounts WHERE username = 'Alice'"), 1);
}

TEST_F(Backup, SecondBackupInTheSameSecondReplacesTheFirst) {
    ASSERT_TRUE(backupDatabase(*db, backups.string(), 7, kNow).ok);
    ASSERT_TRUE(db->exec(
        "INSERT INTO accounts (username, display_name, created_at, last_seen) VALUES ('Bob', 'Bob', 1, 1)"));
    // The same time gives the same file name, so the rename replaces the first copy. Bob was added
    // in between: a count of 2 proves that the file is the second copy.
    BackupResult second = backupDatabase(*db, backups.string(), 7, kNow);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(names(), std::vector<std::string>{"pelmora-20231114-221320.db"});
    DbResult copy = Db::open(second.path);
    ASSERT_TRUE(copy);
    EXPECT_EQ(queryInt(*copy.db, "SELECT COUNT(*) FROM accounts"), 2);
}

TEST_F(Backup, PrunesTheOldestToKeep) {
    struct Case {
        int older;
        int keep;
        int removed;
    };
    // The new copy takes one place of keep. With 8 older files and keep 7, 6 older ones may stay
    // and 2 go; with keep 1 none may stay, so all 3 go.
    for (Case c : {Case{6, 7, 0}, Case{7, 7, 1}, Case{8, 7, 2}, Case{3, 1, 3}}) {
        SCOPED_TRACE(c.older);
        // Each case runs at the same kNow, so files left by the previous case would upset the
        // counts.
        fs::remove_all(backups);
        fs::create_directories(backups);
        std::vector<std::string> old;
        for (int i = 0; i < c.older; ++i) {
            // With 3 older files the offsets are 3, 2 and 1 days before kNow, so the vector is
            // already in name order and the first entries are those to be pruned.
            old.push_back(backupFileName(kNow - 86400 * (c.older - i)));  // oldest first
            touch(backups / old.back());
        }
        BackupResult result = backupDatabase(*db, backups.string(), c.keep, kNow);
        ASSERT_TRUE(result.ok) << result.error;
        std::vector<std::string> expected(old.begin() + c.removed, old.end());
        expected.push_back("pelmora-20231114-221320.db");
        EXPECT_EQ(names(), expected);
    }
}

TEST_F(Backup, PruningRemovesOnlyRegularFilesWithBackupNames) {
    fs::create_directories(backups / "sub");
    // An empty directory is a real trial, since fs::remove would delete it if the type check let
    // it through.
    fs::create_directories(backups / "pelmora-20000101-000000.db");  // a directory with a backup name
    touch(backups / "sub" / "pelmora-20000101-000001.db");
    touch(backups / "pelmora-manual.db");
    touch(backups / "notes.txt");
    touch(backups / "pelmora-20000101-000002.db-wal");
    touch(dir.path() / "elsewhere.db", "precious");
    fs::create_symlink(dir.path() / "elsewhere.db", backups / "pelmora-20000101-000003.db");
    touch(backups / "pelmora-20000101-000004.db");

    // With keep 1 no older backup may stay, so every survivor was ruled out as a candidate by its
    // name or its type. Only pelmora-manual.db and the file ending in 000004 go.
    BackupResult result = backupDatabase(*db, backups.string(), 1, kNow);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(names(), (std::vector<std::string>{"notes.txt", "pelmora-20000101-000000.db",
                                                 "pelmora-20000101-000002.db-wal", "pelmora-20000101-000003.db",
                                                 "pelmora-20231114-221320.db", "sub"}));
    EXPECT_TRUE(fs::exists(backups / "sub" / "pelmora-20000101-000001.db"));
    // The link is judged as a link and not by the regular file it points to, so both it and its
    // target must be intact.
    std::ifstream kept(dir.path() / "elsewhere.db");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "precious");
}

TEST_F(Backup, HandNamedCopyCountsAndGoesLast) {
    fs::create_directories(backups);
    touch(backups / "pelmora-manual.db");
    touch(backups / "pelmora-20231101-000000.db");
    touch(backups / "pelmora-20231102-000000.db");
    // Digits sort before letters, so the order is 20231101, 20231102, manual. Keep 2 leaves room
    // for one older file, and the two dated ones go.
    ASSERT_TRUE(backupDatabase(*db, backups.string(), 2, kNow).ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"pelmora-20231114-221320.db", "pelmora-manual.db"}));
    // One second later the previous copy is an ordinary older file; with no room left, it and the
    // manual copy both go.
    ASSERT_TRUE(backupDatabase(*db, backups.string(), 1, kNow + 1).ok);
    EXPECT_EQ(names(), std::vector<std::string>{"pelmora-20231114-221321.db"});
}

TEST_F(Backup, NewBackupIsNeverPrunedEvenWhenItSortsFirst) {
    // Backups stamped later than the clock (a clock set back) must not cost the new copy.
    fs::create_directories(backups);
    touch(backups / "pelmora-20300101-000000.db");
    touch(backups / "pelmora-20300102-000000.db");
    // Keep 2 leaves one place beside the new copy, so the earlier of the two 2030 files goes.
    // Sorted among the candidates, the new copy would have come first and been removed.
    BackupResult result = backupDatabase(*db, backups.string(), 2, kNow);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(names(), (std::vector<std::string>{"pelmora-20231114-221320.db", "pelmora-20300102-000000.db"}));
}

TEST_F(Backup, FailedCopyRemovesNothing) {
    fs::create_directories(backups);
    for (int i = 1; i <= 3; ++i) touch(backups / backupFileName(kNow - i));
    // A directory under the target name: it is not removed, and VACUUM INTO cannot write there.
    fs::create_directories(backups / "pelmora-20231114-221320.db" / "inside");
    // The copy itself is written under its partial name; it is the rename onto a directory that
    // fails. The function then deletes the partial file and returns before pruning, although keep
    // 1 would have cost all three old files.
    BackupResult result = backupDatabase(*db, backups.string(), 1, kNow);
    EXPECT_FALSE(result.ok);
    const std::string prefix = "sauvegarde " + (backups / "pelmora-20231114-221320.db").string() + " : ";
    EXPECT_EQ(result.error.substr(0, prefix.size()), prefix) << result.error;
    EXPECT_GT(result.error.size(), prefix.size());
    // Three old files and the directory; a fifth entry would be a partial file left behind.
    EXPECT_EQ(names().size(), 4u);
}

TEST_F(Backup, CopiesAreWrittenAsideAndLeftoversOfAKilledRunGo) {
    fs::create_directories(backups);
    // What a process killed in the middle of a copy leaves behind: half a file under a partial name.
    touch(backups / "pelmora-20231114-221320.db.part", "half a copy");
    touch(backups / "pelmora-20200101-000000.db.part", "half a copy");
    touch(backups / "notes.part");
    // The first leftover has the very name this run writes to and must go before the copy starts.
    // The second goes during pruning, whatever keep allows. notes.part stays because "notes" is no
    // backup name.
    BackupResult result = backupDatabase(*db, backups.string(), 7, kNow);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(names(), (std::vector<std::string>{"notes.part", "pelmora-20231114-221320.db"}));
    DbResult copy = Db::open(result.path);
    ASSERT_TRUE(copy) << copy.error;
    EXPECT_EQ(queryInt(*copy.db, "SELECT COUNT(*) FROM accounts WHERE username = 'Alice'"), 1);
}

TEST_F(Backup, DirectoryThatCannotBeCreated) {
    // A regular file stands where a parent folder is needed, so creating the folders fails before
    // any copy is tried.
    touch(dir.path() / "file");
    const std::string target = (dir.path() / "file" / "backups").string();
    BackupResult result = backupDatabase(*db, target, 7, kNow);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "dossier de sauvegarde " + target + " : Not a directory");
}

TEST_F(Backup, InsideATransactionTheCopyFailsAndReportsIt) {
    Transaction transaction(*db);
    ASSERT_TRUE(transaction.active());
    // SQLite refuses VACUUM inside an open transaction. The folder is created before that point,
    // so names() can list it and show that no partial file remains.
    BackupResult result = backupDatabase(*db, backups.string(), 7, kNow);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("within a transaction"), std::string::npos) << result.error;
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace pelmora::server
