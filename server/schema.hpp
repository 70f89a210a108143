// The database schema (version 1) and the migrations that bring a file to it at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "server/database.hpp"

namespace pelmora::server {

inline constexpr std::int32_t kSchemaVersion = 1;

// Brings the database to the current schema version. False, with error set, when the file
// comes from a newer program or a step failed; a failed step leaves the file as it was.
bool migrateDatabase(Db& db, std::string& error);

// Takes over a freshly opened connection and migrates it; on failure the connection is closed
// and the error text of migrateDatabase returned.
DbResult openDatabase(Db&& db);
DbResult openDatabase(std::unique_ptr<Db> db);

}  // namespace pelmora::server
