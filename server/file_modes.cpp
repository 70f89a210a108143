// Owner-only file modes: lists the database's files and backups, and chmods those that others may read.
#include "server/file_modes.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "server/backup.hpp"

namespace pelmora::server {

namespace fs = std::filesystem;

// Entries are looked up without following links, so a dangling symbolic link is listed too and
// left for restrictToOwner to skip. A path whose status cannot be read is left out.
std::vector<std::string> databaseFiles(const std::string& databasePath, const std::string& backupDir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = databasePath + suffix;
        if (fs::exists(fs::symlink_status(path, ec))) files.push_back(path);
    }
    if (backupDir.empty()) return files;
    fs::directory_iterator it(backupDir, ec);
    // A backup folder that is missing or cannot be opened still leaves the database's own files in
    // the result.
    if (ec) return files;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (isBackupFileName(it->path().filename().string())) files.push_back(it->path().string());
    }
    return files;
}

std::vector<LooserFile> restrictToOwner(const std::vector<std::string>& paths) {
    std::vector<LooserFile> changed;
    for (const std::string& path : paths) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const mode_t bits = info.st_mode & 07777;
        // A file at 0644 has 044 for others, is set to 0600 and is reported with 0644; one at 0600
        // or 0400 is left alone.
        if ((bits & 077) == 0) continue;
        if (::chmod(path.c_str(), bits & ~mode_t(077)) == 0) changed.push_back(LooserFile{path, bits});
    }
    return changed;
}

}  // namespace pelmora::server
