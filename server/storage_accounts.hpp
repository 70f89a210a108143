// Queries on the accounts and sessions tables, the Account row, and the lock-out rule for
// repeated wrong passwords. Every function prepares, runs and finalizes its own statement.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "server/database.hpp"

namespace pelmora::server {

struct Account {
    std::int64_t id = 0;
    std::string username;
    std::string password_hash;
    bool guest = false;
    std::string display_name;
    std::int32_t color = 0;
    std::int32_t avatar = 0;
    std::int64_t created_at = 0;
    std::int64_t last_seen = 0;
    std::int32_t failed_logins = 0;
    std::int64_t locked_until = 0;
};

namespace storage {

// Readers give their empty result both for "no row" and for a failed query; pass `ok` to tell
// the two apart (it is set false when the query did not complete). Writers return false when
// their statement did not complete.

// Not ok: `conflict` when the name was taken (a uniqueness rule refused the row), otherwise the
// storage failed (Db::lastFailure says why).
struct CreatedAccount {
    std::int64_t id = 0;
    bool ok = false;
    bool conflict = false;
};

// How a write that can meet a name already taken ended.
enum class WriteStatus { Done, Conflict, Unchanged, Failed };

struct SessionLookup {
    std::int64_t accountId = 0;
    bool found = false;
};

std::int64_t countAccounts(Db& db, bool* ok = nullptr);
std::optional<Account> findAccountById(Db& db, std::int64_t id, bool* ok = nullptr);
std::optional<Account> findAccountByName(Db& db, const std::string& username, bool* ok = nullptr);
// The account row and its statistics row, together or not at all.
CreatedAccount createAccount(Db& db, const std::string& username, const std::string& passwordHash,
                             const std::string& displayName, bool guest, std::int64_t now);
// Done only when exactly this guest account was turned into a full account; Conflict when the name
// is taken, Unchanged when the account is no guest (or gone), Failed when the storage failed.
WriteStatus upgradeGuest(Db& db, std::int64_t id, const std::string& username, const std::string& passwordHash);
bool setPasswordHash(Db& db, std::int64_t id, const std::string& passwordHash);
bool updateProfile(Db& db, std::int64_t id, const std::string& displayName, std::int32_t color,
                   std::int32_t avatar);
bool recordLoginFailure(Db& db, std::int64_t id, std::int32_t failedLogins, std::int64_t lockedUntil);
bool recordLoginSuccess(Db& db, std::int64_t id, std::int64_t now);
bool touchLastSeen(Db& db, std::int64_t id, std::int64_t now);

bool createSession(Db& db, std::span<const std::uint8_t> tokenDigest, std::int64_t accountId,
                   std::int64_t createdAt, std::int64_t expiresAt);
SessionLookup findSession(Db& db, std::span<const std::uint8_t> tokenDigest, std::int64_t now,
                          bool* ok = nullptr);
bool extendSession(Db& db, std::span<const std::uint8_t> tokenDigest, std::int64_t expiresAt);
bool deleteOtherSessions(Db& db, std::int64_t accountId, std::span<const std::uint8_t> keepDigest);
bool deleteSession(Db& db, std::span<const std::uint8_t> tokenDigest);
bool deleteAccountSessions(Db& db, std::int64_t accountId);
// Expired sessions and idle guest accounts; the count of deleted rows, cascades not counted.
std::int64_t purgeExpired(Db& db, std::int64_t now, std::int32_t guestDays, bool* ok = nullptr);

}  // namespace storage

// Lock-out after repeated wrong passwords: no lock for the first four failures, then 30 s
// doubling per failure up to 900 s. Saturates instead of overflowing for any stored count or time.
std::int64_t lockoutSeconds(std::int32_t failedLogins);

struct LoginFailure {
    std::int32_t failedLogins = 0;  // the new count to store
    std::int64_t lockedUntil = 0;   // 0 when not locked
};
LoginFailure nextLoginFailure(std::int32_t storedFailedLogins, std::int64_t now);

}  // namespace pelmora::server
