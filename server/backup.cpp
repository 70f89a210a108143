// Database backups with VACUUM INTO and the pruning of old backup files.
#include "server/backup.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace pelmora::server {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPrefix = "pelmora-";
constexpr std::string_view kSuffix = ".db";
// A copy being written; renamed to its backup name once complete.
constexpr std::string_view kPartialSuffix = ".part";

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::is_regular_file(status);
}
}  // namespace

std::string backupFileName(std::int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm utc{};
    if (gmtime_r(&t, &utc) == nullptr) return {};
    long long year = static_cast<long long>(utc.tm_year) + 1900;
    if (year < 0 || year > 9999) return {};
    char name[64];
    std::snprintf(name, sizeof name, "pelmora-%04lld%02d%02d-%02d%02d%02d.db", year, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return name;
}

bool isBackupFileName(std::string_view name) {
    // Hand-named copies (pelmora-manual.db) count too; by byte order they sort after the dated ones.
    return name.size() >= kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

BackupResult backupDatabase(Db& db, const std::string& dir, std::int32_t keep, std::int64_t now) {
    BackupResult result;
    std::error_code ec;
    if (dir.empty()) {
        result.error = "sauvegarde : aucun dossier de sauvegarde (database.backup_dir)";
        return result;
    }
    // A folder made here is the owner's alone: the copies hold password hashes.
    if (fs::create_directories(dir, ec)) fs::permissions(dir, fs::perms::owner_all, ec);
    if (ec) {
        result.error = "dossier de sauvegarde " + dir + " : " + ec.message();
        return result;
    }
    const std::string name = backupFileName(now);
    if (name.empty()) {
        result.error = "sauvegarde : date hors limites (" + std::to_string(now) + ")";
        return result;
    }
    const fs::path target = fs::path(dir) / name;
    const std::string targetText = target.string();

    // The copy is written under a partial name and renamed into place once complete, so that a
    // process killed while writing leaves no half-written file under a backup's name. The rename
    // replaces a backup of the same second; anything else under that name (a directory) refuses.
    // VACUUM INTO writes only new files, so a partial file left by a killed run goes first.
    const fs::path partial = fs::path(dir) / (name + std::string(kPartialSuffix));
    if (isRegularFile(partial)) fs::remove(partial, ec);
    if (!db.vacuumInto(partial.string())) {
        result.error = "sauvegarde " + targetText + " : " + db.errorMessage();
        fs::remove(partial, ec);
        return result;
    }
    fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::rename(partial, target, ec);
    if (ec) {
        result.error = "sauvegarde " + targetText + " : " + ec.message();
        fs::remove(partial, ec);
        return result;
    }
    result.ok = true;
    result.path = targetText;

    // Pruning. The new file counts towards `keep` but is never a candidate for removal. A
    // listing that fails part way prunes nothing, since the oldest files may be among those
    // not seen.
    std::vector<fs::path> older;
    std::vector<fs::path> stale;
    fs::directory_iterator it(dir, ec);
    if (ec) return result;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return result;
        const fs::path& path = it->path();
        const std::string file = path.filename().string();
        if (file.ends_with(kPartialSuffix) && isBackupFileName(file.substr(0, file.size() - kPartialSuffix.size()))) {
            stale.push_back(path);  // left by a run that was killed while writing
            continue;
        }
        if (!isBackupFileName(file)) continue;
        if (path.filename() == target.filename()) continue;
        if (!isRegularFile(path)) continue;
        older.push_back(path);
    }
    if (ec) return result;
    std::sort(older.begin(), older.end());
    const std::size_t keepOlder = keep > 1 ? static_cast<std::size_t>(keep) - 1 : 0;
    const std::size_t excess = older.size() > keepOlder ? older.size() - keepOlder : 0;
    for (std::size_t i = 0; i < excess; ++i) fs::remove(older[i], ec);
    for (const fs::path& path : stale) fs::remove(path, ec);
    return result;
}

}  // namespace pelmora::server
