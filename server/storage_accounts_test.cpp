// Tests of the account and session queries and of the lock-out rule.
#include "server/storage_accounts.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "server/database_test_fixture.hpp"

namespace pelmora::server {
namespace {

using testing::openMigrated;
using testing::queryInt;
using testing::TempDir;

// These tests run the account and session functions against a database opened in a temporary
// directory, checking results through the storage functions and through raw SQL counts. The
// fixture opens a new database for each test, so no rows carry over. Times are passed in as
// arguments instead of being read from a clock, which lets expiry and purge limits be hit to the
// second. Session tokens are represented by 32-byte digests of one repeated value. The lock-out
// test at the end needs no database and walks a table of cases.
std::vector<std::uint8_t> digest(std::uint8_t fill) { return std::vector<std::uint8_t>(32, fill); }

class AccountStorage : public ::testing::Test {
protected:
    void SetUp() override {
        db = openMigrated(dir.file("live.db"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // db without checking it.
        ASSERT_TRUE(db);
    }
    // Shortcut for tests that only need an account to exist: the display name equals the username,
    // and now becomes both created_at and last_seen.
    std::int64_t create(const std::string& name, bool guest, std::int64_t now = 1000) {
        storage::CreatedAccount created = storage::createAccount(*db, name, guest ? "" : "$argon2id$h", name, guest, now);
        // EXPECT and not ASSERT, because the fatal form can only be used in functions returning
        // void. A failed creation marks the test as failed, but the test goes on.
        EXPECT_TRUE(created.ok) << name;
        return created.id;
    }
    // Declared before db, so that it is destroyed after it: the database object is gone before the
    // directory that holds its file.
    TempDir dir;
    std::unique_ptr<Db> db;
};

TEST_F(AccountStorage, CreateAndFindIgnoringCase) {
    storage::CreatedAccount created = storage::createAccount(*db, "Alice", "$argon2id$hash", "Alice A.", false, 1700);
    ASSERT_TRUE(created.ok);
    EXPECT_GT(created.id, 0);
    // The stats row is counted directly, since no storage function in use here reads it.
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM stats WHERE account_id = " + std::to_string(created.id)), 1);

    bool ok = false;
    std::optional<Account> found = storage::findAccountByName(*db, "aLICE", &ok);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, created.id);
    // The lookup was spelled "aLICE", but the account keeps the spelling it was created with.
    EXPECT_EQ(found->username, "Alice");
    EXPECT_EQ(found->password_hash, "$argon2id$hash");
    EXPECT_FALSE(found->guest);
    EXPECT_EQ(found->display_name, "Alice A.");
    EXPECT_EQ(found->color, 0);
    EXPECT_EQ(found->avatar, 0);
    EXPECT_EQ(found->created_at, 1700);
    EXPECT_EQ(found->last_seen, 1700);
    EXPECT_EQ(found->failed_logins, 0);
    EXPECT_EQ(found->locked_until, 0);

    std::optional<Account> byId = storage::findAccountById(*db, created.id);
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->username, "Alice");
    // An id one past the only account cannot exist, so this is a clean "no row" case.
    EXPECT_FALSE(storage::findAccountById(*db, created.id + 1, &ok));
    EXPECT_TRUE(ok);  // no row is no failure
    // A prefix of a name must not match.
    EXPECT_FALSE(storage::findAccountByName(*db, "Alic", &ok));
}

TEST_F(AccountStorage, DuplicateNameLeavesNoRows) {
    create("Alice", false);
    // Differs from the first name only in case, and is a guest where the first is a full account:
    // the uniqueness rule covers both kinds.
    storage::CreatedAccount again = storage::createAccount(*db, "ALICE", "", "x", true, 5);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.conflict);  // a name taken, not a failure of the storage
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM accounts"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM stats"), 1);
    // The early return on a conflict must also end the transaction, or the next createAccount on
    // this connection could not begin its own.
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(AccountStorage, CreateFailsWhenTheTransactionCannotStart) {
    // Inside a transaction the guard cannot begin its own: nothing may be written as if it had.
    ASSERT_TRUE(db->exec("BEGIN"));
    EXPECT_FALSE(storage::createAccount(*db, "Alice", "", "Alice", false, 1).ok);
    // The commit succeeding shows that the refused call left the outer transaction open instead of
    // ending it.
    ASSERT_TRUE(db->exec("COMMIT"));
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM accounts"), 0);
}

TEST_F(AccountStorage, CreateFailsWhenStatsRowCannotBeWritten) {
    // The trigger lets the account insert succeed and refuses only the stats insert, which reaches
    // the point where one of the two rows is already written.
    ASSERT_TRUE(db->exec("CREATE TRIGGER no_stats BEFORE INSERT ON stats BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    storage::CreatedAccount created = storage::createAccount(*db, "Alice", "", "Alice", false, 1);
    EXPECT_FALSE(created.ok);
    // The refusal comes from the second insert, so it must not be reported as a taken name.
    EXPECT_FALSE(created.conflict);
    // The message of the original error has to survive the rollback, as callers read lastFailure
    // afterwards.
    EXPECT_EQ(db->lastFailure().message, "refused");
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM accounts"), 0);
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(AccountStorage, UpgradeGuest) {
    std::int64_t guest = create("guest-1234", true);
    std::int64_t full = create("Bob", false);
    // Sets values other than the defaults, so that the checks after the upgrade can show that the
    // profile is left alone.
    ASSERT_TRUE(storage::updateProfile(*db, guest, "Shown", 3, 7));

    using storage::WriteStatus;
    EXPECT_EQ(storage::upgradeGuest(*db, full, "Robert", "$argon2id$new"), WriteStatus::Unchanged);  // not a guest
    EXPECT_EQ(storage::upgradeGuest(*db, guest, "BOB", "$argon2id$new"), WriteStatus::Conflict);     // name taken
    EXPECT_EQ(storage::upgradeGuest(*db, 999, "Carol", "$argon2id$new"), WriteStatus::Unchanged);    // no account
    EXPECT_EQ(storage::findAccountById(*db, full)->username, "Bob");
    // Only Bob counts: none of the three refused upgrades may have cleared the guest flag.
    EXPECT_EQ(storage::countAccounts(*db), 1);

    // The same guest that met the conflict can still be upgraded under a free name.
    ASSERT_EQ(storage::upgradeGuest(*db, guest, "Carol", "$argon2id$new"), WriteStatus::Done);
    std::optional<Account> upgraded = storage::findAccountById(*db, guest);
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(upgraded->username, "Carol");
    EXPECT_EQ(upgraded->password_hash, "$argon2id$new");
    EXPECT_FALSE(upgraded->guest);
    EXPECT_EQ(upgraded->display_name, "Shown");
    EXPECT_EQ(upgraded->color, 3);
    EXPECT_EQ(upgraded->avatar, 7);
    EXPECT_EQ(storage::countAccounts(*db), 2);
    EXPECT_EQ(storage::upgradeGuest(*db, guest, "Dave", "$argon2id$x"), WriteStatus::Unchanged);  // only once
}

// Covers the rule of runUpdateOne from both sides: true for an existing row, false for an id that
// matches none, even though the statement itself completes.
TEST_F(AccountStorage, UpdatesReportWhetherTheRowWasWritten) {
    std::int64_t id = create("Alice", false, 100);
    EXPECT_TRUE(storage::setPasswordHash(*db, id, "$argon2id$other"));
    EXPECT_TRUE(storage::recordLoginFailure(*db, id, 6, 5000));
    std::optional<Account> account = storage::findAccountById(*db, id);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->password_hash, "$argon2id$other");
    EXPECT_EQ(account->failed_logins, 6);
    EXPECT_EQ(account->locked_until, 5000);

    // A successful login clears the count and the lock together and moves last_seen from 100 to
    // 200.
    EXPECT_TRUE(storage::recordLoginSuccess(*db, id, 200));
    account = storage::findAccountById(*db, id);
    EXPECT_EQ(account->failed_logins, 0);
    EXPECT_EQ(account->locked_until, 0);
    EXPECT_EQ(account->last_seen, 200);
    EXPECT_TRUE(storage::touchLastSeen(*db, id, 300));
    EXPECT_EQ(storage::findAccountById(*db, id)->last_seen, 300);

    // Only one account exists, so this id matches no row.
    const std::int64_t missing = id + 50;
    EXPECT_FALSE(storage::setPasswordHash(*db, missing, "x"));
    EXPECT_FALSE(storage::updateProfile(*db, missing, "x", 1, 1));
    EXPECT_FALSE(storage::recordLoginFailure(*db, missing, 1, 0));
    EXPECT_FALSE(storage::recordLoginSuccess(*db, missing, 1));
    EXPECT_FALSE(storage::touchLastSeen(*db, missing, 1));
}

TEST_F(AccountStorage, FailedQueriesAreReportedNotTakenForEmptyTables) {
    std::int64_t id = create("Alice", false);
    ASSERT_TRUE(storage::createSession(*db, digest(1), id, 0, 100));
    // Removes or renames the tables the queries name, so that they fail outright instead of
    // finding nothing.
    ASSERT_TRUE(db->exec("DROP TABLE sessions; DROP TABLE stats; DROP TABLE achievements; DROP TABLE game_players;"
                         "ALTER TABLE accounts RENAME TO old_accounts"));
    // Set to true again before each call, so that a false afterwards can only come from that call.
    bool ok = true;
    EXPECT_EQ(storage::countAccounts(*db, &ok), 0);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_FALSE(storage::findAccountById(*db, id, &ok));
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_FALSE(storage::findAccountByName(*db, "Alice", &ok));
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_FALSE(storage::findSession(*db, digest(1), 0, &ok).found);
    EXPECT_FALSE(ok);
    ok = true;
    // Both deletes fail here, so the count stays 0; without ok this would look like a purge with
    // nothing to do.
    EXPECT_EQ(storage::purgeExpired(*db, 1000, 30, &ok), 0);
    EXPECT_FALSE(ok);
    storage::CreatedAccount created = storage::createAccount(*db, "Bob", "", "Bob", false, 1);
    EXPECT_FALSE(created.ok);
    // A missing table is a storage failure, and must not be mistaken for a taken name.
    EXPECT_FALSE(created.conflict);
    EXPECT_EQ(storage::upgradeGuest(*db, id, "Robert", "$argon2id$x"), storage::WriteStatus::Failed);
    EXPECT_FALSE(storage::createSession(*db, digest(2), id, 0, 100));
    // Deleting an absent session normally succeeds, so false here means that the statement could
    // not run.
    EXPECT_FALSE(storage::deleteSession(*db, digest(1)));
    EXPECT_FALSE(storage::deleteOtherSessions(*db, id, digest(1)));
    EXPECT_FALSE(storage::deleteAccountSessions(*db, id));
    EXPECT_FALSE(storage::extendSession(*db, digest(1), 500));
}

TEST_F(AccountStorage, SessionsExpireAtTheirTime) {
    std::int64_t id = create("Alice", false);
    ASSERT_TRUE(storage::createSession(*db, digest(1), id, 100, 200));
    // The last second of validity for a session that expires at 200; the lookup at 200 itself must
    // miss.
    storage::SessionLookup lookup = storage::findSession(*db, digest(1), 199);
    EXPECT_TRUE(lookup.found);
    EXPECT_EQ(lookup.accountId, id);
    EXPECT_FALSE(storage::findSession(*db, digest(1), 200).found);
    EXPECT_FALSE(storage::findSession(*db, digest(2), 0).found);

    EXPECT_TRUE(storage::extendSession(*db, digest(1), 300));
    // Time 250 lies past the old expiry and before the new one, so only the extension can explain
    // a hit.
    EXPECT_TRUE(storage::findSession(*db, digest(1), 250).found);
    ASSERT_TRUE(storage::deleteSession(*db, digest(1)));
    // Looked up at time 0, long before the expiry of 300, so the miss is due to the deletion and
    // not to the time.
    EXPECT_FALSE(storage::findSession(*db, digest(1), 0).found);
    EXPECT_FALSE(storage::extendSession(*db, digest(1), 400));  // not brought back
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM sessions"), 0);
}

// The second session differs in account and in both times, so the single remaining row shows that
// every one of these was replaced.
TEST_F(AccountStorage, SessionWithTheSameDigestIsReplaced) {
    std::int64_t alice = create("Alice", false);
    std::int64_t bob = create("Bob", false);
    ASSERT_TRUE(storage::createSession(*db, digest(1), alice, 10, 20));
    ASSERT_TRUE(storage::createSession(*db, digest(1), bob, 30, 40));
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM sessions"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT account_id FROM sessions"), bob);
    EXPECT_EQ(queryInt(*db, "SELECT created_at FROM sessions"), 30);
    EXPECT_EQ(queryInt(*db, "SELECT expires_at FROM sessions"), 40);
    // The digest is stored at its full 32 bytes.
    EXPECT_EQ(queryInt(*db, "SELECT length(token_hash) FROM sessions"), 32);
}

TEST_F(AccountStorage, DeleteOtherSessionsKeepsOneAndTouchesNoOtherAccount) {
    std::int64_t alice = create("Alice", false);
    std::int64_t bob = create("Bob", false);
    for (std::uint8_t fill : {1, 2, 3}) ASSERT_TRUE(storage::createSession(*db, digest(fill), alice, 0, 100));
    // Bob's session matches the "not the kept digest" condition too, so only the account condition
    // protects it.
    ASSERT_TRUE(storage::createSession(*db, digest(9), bob, 0, 100));
    ASSERT_TRUE(storage::deleteOtherSessions(*db, alice, digest(2)));
    EXPECT_FALSE(storage::findSession(*db, digest(1), 0).found);
    EXPECT_TRUE(storage::findSession(*db, digest(2), 0).found);
    EXPECT_FALSE(storage::findSession(*db, digest(3), 0).found);
    EXPECT_TRUE(storage::findSession(*db, digest(9), 0).found);
    ASSERT_TRUE(storage::deleteAccountSessions(*db, alice));
    // The row left is Bob's; Alice's kept session is gone now as well.
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM sessions"), 1);
}

TEST_F(AccountStorage, PurgeExpired) {
    const std::int64_t now = 100 * 86400;
    const std::int64_t thirtyDays = 30 * 86400;
    // With now at 8640000 the cut-off is 6048000: this guest was last seen one second before it,
    // and the next one exactly on it.
    std::int64_t oldGuest = create("guest-old", true, now - thirtyDays - 1);
    std::int64_t edgeGuest = create("guest-edge", true, now - thirtyDays);
    // Last seen at 0, far older than the cut-off, but not a guest and therefore never purged for
    // idleness.
    std::int64_t oldFull = create("Alice", false, 0);
    ASSERT_TRUE(storage::createSession(*db, digest(1), oldFull, 0, now));      // expired
    ASSERT_TRUE(storage::createSession(*db, digest(2), oldFull, 0, now + 1));  // alive
    ASSERT_TRUE(storage::createSession(*db, digest(3), oldGuest, 0, now + 1)); // cascades, not counted
    ASSERT_TRUE(db->exec("INSERT INTO achievements VALUES (" + std::to_string(oldGuest) + ", 'first_game', 1)"));

    bool ok = false;
    // One expired session and one idle guest. The session, stats and achievement rows that go with
    // the guest are not counted.
    EXPECT_EQ(storage::purgeExpired(*db, now, 30, &ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(storage::findAccountById(*db, oldGuest));
    EXPECT_TRUE(storage::findAccountById(*db, edgeGuest));
    EXPECT_TRUE(storage::findAccountById(*db, oldFull));
    // Of three sessions, digest 1 expired and digest 3 went with its guest, which leaves digest 2.
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM sessions"), 1);
    // The stats rows of the edge guest and of Alice remain.
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM stats"), 2);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM achievements"), 0);
}

TEST_F(AccountStorage, PurgeAtExtremeClockValuesDoesNotWrap) {
    // Five seconds above the lowest possible time, while now is ten above it. Subtracting 3650
    // days from now would pass the minimum, so the cut-off is clamped there, and no last_seen can
    // be smaller.
    create("guest-a", true, std::numeric_limits<std::int64_t>::min() + 5);
    // A cut-off that wrapped around would be far in the future and delete every guest.
    EXPECT_EQ(storage::purgeExpired(*db, std::numeric_limits<std::int64_t>::min() + 10, 3650), 0);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM accounts"), 1);
}

TEST_F(AccountStorage, CountAccountsLeavesOutGuests) {
    create("guest-1", true);
    create("Alice", false);
    create("Bob", false);
    EXPECT_EQ(storage::countAccounts(*db), 2);
}

// Each case gives the stored count and the time, then the expected new count and lock time. A
// stored 6 at time 1000 becomes 7 failures, and 30 s doubled twice is 120 s, hence 1120.
TEST(LockOut, DurationsAndSaturation) {
    struct Case {
        std::int32_t stored;
        std::int64_t now;
        std::int32_t failures;
        std::int64_t lockedUntil;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
    // The first two rows stay under five failures and expect no lock; the next ones double until
    // the tenth failure reaches the 900 s ceiling.
    const Case cases[] = {
        {0, 1000, 1, 0},
        {3, 1000, 4, 0},
        {4, 1000, 5, 1030},
        {5, 1000, 6, 1060},
        {6, 1000, 7, 1120},
        {7, 1000, 8, 1240},
        {8, 1000, 9, 1480},
        {9, 1000, 10, 1900},
        {40, 1000, 41, 1900},        // a shift by 36 would overflow 32 bits
        {100, 1000, 101, 1900},
        {kMaxCount - 1, 1000, kMaxCount, 1900},
        {kMaxCount, 1000, kMaxCount, 1900},  // the count stops instead of wrapping negative
        {-7, 1000, 1, 0},                    // a corrupt stored count starts over
        {9, kMax - 10, 10, kMax},            // the time saturates
    };
    for (const Case& c : cases) {
        // Adds the stored count to failure messages, since the checks in the loop share the same
        // lines for all cases.
        SCOPED_TRACE(c.stored);
        LoginFailure failure = nextLoginFailure(c.stored, c.now);
        EXPECT_EQ(failure.failedLogins, c.failures);
        EXPECT_EQ(failure.lockedUntil, c.lockedUntil);
    }
}

}  // namespace
}  // namespace pelmora::server
