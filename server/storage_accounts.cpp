// The account and session queries. Outside values reach SQL only as bound parameters.
#include "server/storage_accounts.hpp"

#include <limits>

namespace pelmora::server {

namespace {

// The query functions prepare their SQL, bind parameters by position, step the statement and turn
// the outcome into a return value. Readers report failure through the optional ok flag, while
// writers go through runWrite or runUpdateOne, which differ in whether a missing row counts as
// failure. Creating an account needs a transaction because it fills two tables. The lock-out
// functions at the end touch no database: they compute the count and time that recordLoginFailure
// can store.
constexpr const char* kAccountColumns =
    "SELECT id, username, password_hash, guest, display_name, color, avatar, created_at, last_seen, "
    "failed_logins, locked_until FROM accounts ";

void setOk(bool* ok, bool value) {
    if (ok) *ok = value;
}

// Reads by position, so the indexes 0 to 10 must follow the column order in kAccountColumns; a
// column added in the middle shifts all later ones. The statement must be standing on a row.
Account readAccount(const Statement& stmt) {
    Account account;
    account.id = stmt.columnInt(0);
    account.username = stmt.columnText(1);
    account.password_hash = stmt.columnText(2);
    account.guest = stmt.columnInt(3) != 0;
    account.display_name = stmt.columnText(4);
    account.color = static_cast<std::int32_t>(stmt.columnInt(5));
    account.avatar = static_cast<std::int32_t>(stmt.columnInt(6));
    account.created_at = stmt.columnInt(7);
    account.last_seen = stmt.columnInt(8);
    account.failed_logins = static_cast<std::int32_t>(stmt.columnInt(9));
    account.locked_until = stmt.columnInt(10);
    return account;
}

// The where text is joined into the SQL, so it must be a fixed clause with exactly one
// placeholder, as both callers pass; outside data belongs in key.
std::optional<Account> findAccount(Db& db, const std::string& where, const SqlValue& key, bool* ok) {
    Statement stmt = db.prepare(std::string(kAccountColumns) + where);
    stmt.bind(1, key);
    std::optional<Account> account;
    if (stmt.step()) account = readAccount(stmt);
    // Taken after the step, since only then can a missing row (empty account, ok true) be told
    // from a failed query (empty account, ok false).
    setOk(ok, stmt.ok());
    return account;
}

// Runs a statement that changes rows; true when it completed.
bool runWrite(Statement& stmt) {
    // The step result says whether there is a row to read, which a write does not have, so
    // completion is taken from ok() instead.
    stmt.step();
    return stmt.ok();
}

// An update of one row by its key: true only when that row existed and was written.
bool runUpdateOne(Db& db, Statement& stmt) { return runWrite(stmt) && db.changes() == 1; }

}  // namespace

namespace storage {

std::int64_t countAccounts(Db& db, bool* ok) {
    Statement stmt = db.prepare("SELECT COUNT(*) FROM accounts WHERE guest = 0");
    // A failed count also gives 0, so a caller that acts on "no accounts yet" has to look at ok as
    // well.
    std::int64_t count = stmt.step() ? stmt.columnInt(0) : 0;
    setOk(ok, stmt.ok());
    return count;
}

std::optional<Account> findAccountById(Db& db, std::int64_t id, bool* ok) {
    return findAccount(db, "WHERE id = ?", id, ok);
}

// The comparison is a plain equality; that "aLICE" finds "Alice" comes from the table's
// definition, not from this query.
std::optional<Account> findAccountByName(Db& db, const std::string& username, bool* ok) {
    return findAccount(db, "WHERE username = ?", username, ok);
}

CreatedAccount createAccount(Db& db, const std::string& username, const std::string& passwordHash,
                             const std::string& displayName, bool guest, std::int64_t now) {
    CreatedAccount result;
    Transaction transaction(db);
    // Without a transaction of its own, for instance when the caller already has one open, nothing
    // is written and conflict stays false.
    if (!transaction.active()) return result;
    std::int64_t id = 0;
    {
        Statement insert = db.prepare(
            "INSERT INTO accounts (username, password_hash, guest, display_name, created_at, last_seen) "
            "VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, username)
            .bind(2, passwordHash)
            .bind(3, std::int64_t{guest ? 1 : 0})
            .bind(4, displayName)
            .bind(5, now)
            .bind(6, now);
        // Only this insert can report a name conflict; a failure at the later steps leaves
        // conflict false. The early returns leave the transaction uncommitted, so the guard undoes
        // what was written.
        if (!runWrite(insert)) {
            result.conflict = db.lastFailure().conflict();
            return result;
        }
        // Read before the stats insert, which could change the connection's last row id.
        id = db.lastInsertRowid();
    }
    {
        Statement stats = db.prepare("INSERT INTO stats (account_id) VALUES (?)");
        stats.bind(1, id);
        if (!runWrite(stats)) return result;
    }
    // A statement error may have ended the transaction behind the guard's back.
    if (!transaction.active() || !transaction.commit()) return result;
    // The id is handed out only after the commit, so a caller never sees the id of a row that was
    // rolled back.
    result.id = id;
    result.ok = true;
    return result;
}

// The guest = 1 condition makes the check and the change one statement, so an account can be
// upgraded only once. A full account or an unknown id matches no row and gives Unchanged.
WriteStatus upgradeGuest(Db& db, std::int64_t id, const std::string& username, const std::string& passwordHash) {
    Statement stmt =
        db.prepare("UPDATE accounts SET username = ?, password_hash = ?, guest = 0 WHERE id = ? AND guest = 1");
    stmt.bind(1, username).bind(2, passwordHash).bind(3, id);
    if (!runWrite(stmt)) return db.lastFailure().conflict() ? WriteStatus::Conflict : WriteStatus::Failed;
    return db.changes() == 1 ? WriteStatus::Done : WriteStatus::Unchanged;
}

bool setPasswordHash(Db& db, std::int64_t id, const std::string& passwordHash) {
    Statement stmt = db.prepare("UPDATE accounts SET password_hash = ? WHERE id = ?");
    stmt.bind(1, passwordHash).bind(2, id);
    return runUpdateOne(db, stmt);
}

bool updateProfile(Db& db, std::int64_t id, const std::string& displayName, std::int32_t color,
                   std::int32_t avatar) {
    Statement stmt = db.prepare("UPDATE accounts SET display_name = ?, color = ?, avatar = ? WHERE id = ?");
    stmt.bind(1, displayName).bind(2, std::int64_t{color}).bind(3, std::int64_t{avatar}).bind(4, id);
    return runUpdateOne(db, stmt);
}

// Stores the values as given and adds nothing itself; nextLoginFailure computes the pair from the
// stored count.
bool recordLoginFailure(Db& db, std::int64_t id, std::int32_t failedLogins, std::int64_t lockedUntil) {
    Statement stmt = db.prepare("UPDATE accounts SET failed_logins = ?, locked_until = ? WHERE id = ?");
    stmt.bind(1, std::int64_t{failedLogins}).bind(2, lockedUntil).bind(3, id);
    return runUpdateOne(db, stmt);
}

bool recordLoginSuccess(Db& db, std::int64_t id, std::int64_t now) {
    Statement stmt =
        db.prepare("UPDATE accounts SET failed_logins = 0, locked_until = 0, last_seen = ? WHERE id = ?");
    stmt.bind(1, now).bind(2, id);
    return runUpdateOne(db, stmt);
}

bool touchLastSeen(Db& db, std::int64_t id, std::int64_t now) {
    Statement stmt = db.prepare("UPDATE accounts SET last_seen = ? WHERE id = ?");
    stmt.bind(1, now).bind(2, id);
    return runUpdateOne(db, stmt);
}

// A row with the same digest is replaced whole, including its account and creation time, instead
// of being refused.
bool createSession(Db& db, std::span<const std::uint8_t> tokenDigest, std::int64_t accountId,
                   std::int64_t createdAt, std::int64_t expiresAt) {
    Statement stmt = db.prepare(
        "INSERT OR REPLACE INTO sessions (token_hash, account_id, created_at, expires_at) VALUES (?, ?, ?, ?)");
    stmt.bindBlob(1, tokenDigest).bind(2, accountId).bind(3, createdAt).bind(4, expiresAt);
    return runWrite(stmt);
}

// A session is valid strictly before its expiry: with expires_at 200 it is found at 199 and no
// longer at 200. This matches the purge, which deletes rows with expires_at <= now.
SessionLookup findSession(Db& db, std::span<const std::uint8_t> tokenDigest, std::int64_t now, bool* ok) {
    Statement stmt = db.prepare("SELECT account_id FROM sessions WHERE token_hash = ? AND expires_at > ?");
    stmt.bindBlob(1, tokenDigest).bind(2, now);
    SessionLookup lookup;
    if (stmt.step()) {
        lookup.accountId = stmt.columnInt(0);
        lookup.found = true;
    }
    setOk(ok, stmt.ok());
    return lookup;
}

// A pure update, so a session that was deleted in the meantime is not created again; the result is
// then false.
bool extendSession(Db& db, std::span<const std::uint8_t> tokenDigest, std::int64_t expiresAt) {
    Statement stmt = db.prepare("UPDATE sessions SET expires_at = ? WHERE token_hash = ?");
    stmt.bind(1, expiresAt).bindBlob(2, tokenDigest);
    return runUpdateOne(db, stmt);
}

// Having nothing to delete still counts as success, here and in the two deletes below; false means
// that the statement failed.
bool deleteOtherSessions(Db& db, std::int64_t accountId, std::span<const std::uint8_t> keepDigest) {
    Statement stmt = db.prepare("DELETE FROM sessions WHERE account_id = ? AND token_hash <> ?");
    stmt.bind(1, accountId).bindBlob(2, keepDigest);
    return runWrite(stmt);
}

bool deleteSession(Db& db, std::span<const std::uint8_t> tokenDigest) {
    Statement stmt = db.prepare("DELETE FROM sessions WHERE token_hash = ?");
    stmt.bindBlob(1, tokenDigest);
    return runWrite(stmt);
}

bool deleteAccountSessions(Db& db, std::int64_t accountId) {
    Statement stmt = db.prepare("DELETE FROM sessions WHERE account_id = ?");
    stmt.bind(1, accountId);
    return runWrite(stmt);
}

// The two deletes are independent: if one fails the other still runs, its rows are still counted,
// and ok becomes false.
std::int64_t purgeExpired(Db& db, std::int64_t now, std::int32_t guestDays, bool* ok) {
    std::int64_t deleted = 0;
    bool completed = true;
    {
        Statement stmt = db.prepare("DELETE FROM sessions WHERE expires_at <= ?");
        stmt.bind(1, now);
        if (runWrite(stmt)) {
            deleted += db.changes();
        } else {
            completed = false;
        }
    }
    {
        // Computed in 64 bits and clamped, so no setting or clock value can wrap the cut-off.
        constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
        std::int64_t age = std::int64_t{guestDays} * 86400;
        // The test compares against kMin + age because now - age could itself overflow. With
        // guestDays 30 the age is 2592000 s, so at now = 8640000 the cut-off is 6048000.
        std::int64_t cutoff = (age > 0 && now < kMin + age) ? kMin : now - age;
        // A guest last seen exactly at the cut-off is kept.
        Statement stmt = db.prepare("DELETE FROM accounts WHERE guest = 1 AND last_seen < ?");
        stmt.bind(1, cutoff);
        if (runWrite(stmt)) {
            deleted += db.changes();
        } else {
            completed = false;
        }
    }
    setOk(ok, completed);
    return deleted;
}

}  // namespace storage

// Five failures give 30 s, six give 60 s and nine give 30 << 4 = 480 s; from ten on the result is
// 900 s.
std::int64_t lockoutSeconds(std::int32_t failedLogins) {
    if (failedLogins < 5) return 0;
    // 30 << 5 already passes the 900 s ceiling, so larger shifts are never computed.
    std::int32_t doublings = failedLogins - 5;
    if (doublings >= 5) return 900;
    std::int64_t seconds = std::int64_t{30} << doublings;
    return seconds < 900 ? seconds : 900;
}

// Only computes; the caller has to store the result. A stored count of 4 at time 1000 gives count
// 5 and a lock until 1030.
LoginFailure nextLoginFailure(std::int32_t storedFailedLogins, std::int64_t now) {
    LoginFailure failure;
    // A negative count is treated as 0, so this failure becomes the first.
    std::int32_t stored = storedFailedLogins < 0 ? 0 : storedFailedLogins;
    failure.failedLogins = stored == std::numeric_limits<std::int32_t>::max() ? stored : stored + 1;
    std::int64_t lock = lockoutSeconds(failure.failedLogins);
    if (lock > 0) {
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
        // Compared by subtraction, because now + lock could overflow before it could be checked.
        failure.lockedUntil = now > kMax - lock ? kMax : now + lock;
    }
    return failure;
}

}  // namespace pelmora::server
