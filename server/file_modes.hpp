// Owner-only modes for the files that hold accounts: the database, its -wal and -shm files and the
// backups hold password hashes and session digests.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pelmora::server {

struct LooserFile {
    std::string path;
    mode_t mode = 0;  // the permission bits it had
};

// The database file, its -wal and -shm files, and the backup files in `backupDir` (empty: none),
// those that exist.
std::vector<std::string> databaseFiles(const std::string& databasePath, const std::string& backupDir);

// Takes the group and other permissions off each regular file that has any (symbolic links are not
// followed); returns the files changed, with their former modes.
std::vector<LooserFile> restrictToOwner(const std::vector<std::string>& paths);

}  // namespace pelmora::server
