// Time-stamped copies of the live database ("pelmora-YYYYMMDD-HHMMSS.db", UTC) and the pruning
// of old copies down to the number to keep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/database.hpp"

namespace pelmora::server {

struct BackupResult {
    bool ok = false;
    std::string path;   // the new backup file, when ok
    std::string error;  // the reason, when not ok
};

// The backup file name for a time in seconds since 1970; empty when the year falls outside
// 0-9999, which the four-digit name cannot hold.
std::string backupFileName(std::int64_t now);
// True for the names that count as backups: "pelmora-" at the start and ".db" at the end.
bool isBackupFileName(std::string_view name);

// Copies the database into dir (created with its parents when missing), then removes the
// oldest backup files there until at most `keep` remain. Only regular files with backup names
// are removed, and never the copy just written.
BackupResult backupDatabase(Db& db, const std::string& dir, std::int32_t keep, std::int64_t now);

}  // namespace pelmora::server
