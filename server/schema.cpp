// The database schema and its migration steps; user_version holds the schema version.
#include "server/schema.hpp"

#include <utility>

namespace pelmora::server {

namespace {

// Version 0 -> 1: every table and index, in this order.
constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL DEFAULT '',
    guest INTEGER NOT NULL DEFAULT 0,
    display_name TEXT NOT NULL,
    color INTEGER NOT NULL DEFAULT 0,
    avatar INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    failed_logins INTEGER NOT NULL DEFAULT 0,
    locked_until INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE sessions (
    token_hash BLOB PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_account ON sessions(account_id);
CREATE TABLE stats (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    games INTEGER NOT NULL DEFAULT 0,
    wins INTEGER NOT NULL DEFAULT 0,
    victory_points INTEGER NOT NULL DEFAULT 0,
    rating REAL NOT NULL DEFAULT 1000,
    streak INTEGER NOT NULL DEFAULT 0,
    best_streak INTEGER NOT NULL DEFAULT 0,
    longest_roads INTEGER NOT NULL DEFAULT 0,
    largest_armies INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE achievements (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    achievement TEXT NOT NULL,
    unlocked_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, achievement)
);
CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    room_code TEXT NOT NULL,
    fingerprint INTEGER NOT NULL,
    finished_at INTEGER NOT NULL,
    turns INTEGER NOT NULL,
    player_count INTEGER NOT NULL,
    UNIQUE (room_code, fingerprint)
);
CREATE TABLE game_players (
    game_id INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,
    seat INTEGER NOT NULL,
    account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    name TEXT NOT NULL,
    human INTEGER NOT NULL,
    victory_points INTEGER NOT NULL,
    winner INTEGER NOT NULL,
    rating_before REAL NOT NULL DEFAULT 0,
    rating_after REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (game_id, seat)
);
CREATE INDEX game_players_account ON game_players(account_id);
)sql";

// The step from version `from` to `from + 1`.
const char* migrationStep(std::int32_t from) {
    // The loop in migrateDatabase asks only for versions below kSchemaVersion, so with that at 1
    // the sole request is case 0. Raising the constant needs a matching case here for each step it
    // adds.
    switch (from) {
        case 0:
            return kSchemaV1;
        default:
            return nullptr;
    }
}

}  // namespace

// Reads the stored version once, then climbs one step at a time, each in its own transaction. A
// file already at kSchemaVersion skips the loop and returns true with nothing written. error is
// assigned only on a false return, so text from an earlier call is still there after a success.
bool migrateDatabase(Db& db, std::string& error) {
    std::int32_t version = db.userVersion();
    if (version > kSchemaVersion) {
        error = "base créée par une version plus récente du serveur (schéma " + std::to_string(version) + ")";
        return false;
    }
    if (version < 0) {
        // This program never writes a negative version: the file is not one of ours.
        error = "base de version de schéma inconnue (schéma " + std::to_string(version) + ")";
        return false;
    }
    while (version < kSchemaVersion) {
        // The prefix names the version being reached, not the one being left: from version 0 it
        // reads "migration 1 : ".
        const std::string prefix = "migration " + std::to_string(version + 1) + " : ";
        // Created anew in each pass, so any return before commit() ends the guard's scope and the
        // step's changes are undone together.
        Transaction transaction(db);
        if (!transaction.active()) {
            error = prefix + transaction.errorMessage();
            return false;
        }
        if (!db.exec(migrationStep(version))) {
            error = prefix + db.errorMessage();
            return false;
        }
        // The version is raised in the same transaction as the tables, since SQLite rolls
        // user_version back with the rest. Tables kept without their new version would make the
        // next start repeat the step and fail on tables that exist.
        if (!db.setUserVersion(version + 1)) {
            error = prefix + db.errorMessage();
            return false;
        }
        if (!transaction.commit()) {
            error = prefix + transaction.errorMessage();
            return false;
        }
        ++version;
    }
    return true;
}

DbResult openDatabase(std::unique_ptr<Db> db) {
    DbResult result;
    // A null pointer is turned into an error result here, because the migration below dereferences
    // it.
    if (!db) {
        result.error = "base non ouverte";
        return result;
    }
    std::string error;
    if (!migrateDatabase(*db, error)) {
        db.reset();
        result.error = std::move(error);
        return result;
    }
    result.db = std::move(db);
    return result;
}

// Moves the connection to the heap and hands it to the overload above, so both entry points share
// one path.
DbResult openDatabase(Db&& db) { return openDatabase(std::make_unique<Db>(std::move(db))); }

}  // namespace pelmora::server
