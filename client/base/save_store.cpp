// Save and replay files: owner-only atomic writes through "<target>.tmp", replay names from the local
// time, pruning by stored creation time, and the listing of the files that load completely.
#include "client/base/save_store.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "client/session/atomic_file.hpp"
#include "platform/services.hpp"

namespace pelmora::client {

namespace {

namespace fs = std::filesystem;

std::string joinPath(const std::string& folder, const std::string& name) {
    return platform::pathToUtf8(platform::pathFromUtf8(folder) / platform::pathFromUtf8(name));
}

#if defined(_WIN32)

// The bytes of a regular file of at most kMaxSaveFileBytes, or none.
std::optional<std::vector<std::uint8_t>> readCandidate(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxSaveFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The temporary file created or truncated, written and flushed to the disk, then moved over the target.
bool writeAndReplace(const std::string& temporary, const std::string& target, std::span<const std::uint8_t> bytes) {
    const std::wstring temporaryName = platform::pathFromUtf8(temporary).wstring();
    const std::wstring targetName = platform::pathFromUtf8(target).wstring();
    HANDLE file = ::CreateFileW(temporaryName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        ok = ::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != 0 && written > 0;
        done += written;
    }
    ok = ok && ::FlushFileBuffers(file) != 0;
    ok = ::CloseHandle(file) != 0 && ok;
    if (ok) ok = ::MoveFileExW(temporaryName.c_str(), targetName.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) ::DeleteFileW(temporaryName.c_str());
    return ok;
}

bool localTime(std::time_t seconds, std::tm& out) { return ::localtime_s(&out, &seconds) == 0; }

#else

// The bytes of a regular file of at most kMaxSaveFileBytes, or none. The size is checked on the open
// file, so a file swapped in after the check is not read past the cap either.
std::optional<std::vector<std::uint8_t>> readCandidate(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::vector<std::uint8_t>> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxSaveFileBytes) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        bool ok = true;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank while it was read is taken as far as it goes; readSaveFile judges it.
        if (ok) {
            bytes.resize(got);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

// The temporary file created (0600) or truncated and set to 0600 before anything is written, written
// and flushed to the disk, then renamed over the target; rename replaces the target in one step, and
// should it fail the old target stays as it was. The folder is flushed too, so the rename lasts.
bool writeAndReplace(const std::string& temporary, const std::string& target, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    const fs::path targetPath(target);
    const fs::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : fs::path(".");
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool localTime(std::time_t seconds, std::tm& out) { return ::localtime_r(&seconds, &out) != nullptr; }

#endif

void removeFile(const std::string& path) {
    std::error_code error;
    fs::remove(platform::pathFromUtf8(path), error);
}

// The folders of the path that do not exist yet are made owner-only (0700), whatever the umask, as the
// files in them are; folders that already exist keep their mode.
void createOwnerOnlyFolders(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> missing;
    for (fs::path level = folder; !level.empty() && !fs::exists(level, error); level = level.parent_path()) {
        missing.push_back(level);
        if (level == level.parent_path()) break;
    }
    fs::create_directories(folder, error);
    for (const fs::path& level : missing) fs::permissions(level, fs::perms::owner_all, error);
}

}  // namespace

std::string safeFileName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!keep) c = '_';
    }
    return out;
}

std::string replayFileName(const SaveRecord& record) {
    const std::string word = record.resume.roomCode.empty() ? std::string("local") : safeFileName(record.resume.roomCode);
    const auto seconds = static_cast<std::time_t>(record.time);
    std::tm local{};
    char stamp[32] = "19700101-000000";
    if (localTime(seconds, local)) {
        if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) stamp[0] = '\0';
    }
    return std::string(stamp) + "-" + word + ".pms";
}

void SaveEntry::remove() const { removeFile(path); }

std::string SaveStore::folder(bool replays) const { return baseDirectory + (replays ? "/replays" : "/saves"); }

bool SaveStore::writeAtomically(const std::string& target, std::span<const std::uint8_t> bytes) {
    const fs::path targetPath = platform::pathFromUtf8(target);
    if (targetPath.has_parent_path()) createOwnerOnlyFolders(targetPath.parent_path());
    // An existing temporary file of an earlier failed write is truncated and reused.
    return writeAndReplace(target + ".tmp", target, bytes);
}

bool SaveStore::saveGame(std::string_view name, const SaveRecord& record) const {
    return writeAtomically(joinPath(folder(false), safeFileName(name) + ".pms"), writeSaveFile(record));
}

bool SaveStore::saveReplay(const SaveRecord& record) const {
    const std::string target = joinPath(folder(true), replayFileName(record));
    if (!writeAtomically(target, writeSaveFile(record))) return false;

    std::vector<SaveEntry> entries = list(true);
    if (entries.size() <= kMaxReplays) return true;
    // The replay just written is kept whatever times the others carry: it takes one of the places, the
    // newest others fill the rest.
    const fs::path written = platform::pathFromUtf8(target);
    std::size_t kept = 1;
    for (const SaveEntry& entry : entries) {
        if (platform::pathFromUtf8(entry.path) == written) continue;
        if (kept < kMaxReplays) {
            ++kept;
            continue;
        }
        entry.remove();
    }
    return true;
}

void SaveStore::removeSave(std::string_view name) const {
    removeFile(joinPath(folder(false), safeFileName(name) + ".pms"));
}

std::vector<SaveEntry> SaveStore::list(bool replays) const {
    std::vector<SaveEntry> entries;
    std::error_code error;
    fs::directory_iterator it(platform::pathFromUtf8(folder(replays)), error);
    if (error) return entries;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const fs::path& path = it->path();
        const std::string fileName = path.filename().string();
        const std::size_t dot = fileName.rfind('.');
        if (dot == std::string::npos || dot == 0 || fileName.compare(dot, std::string::npos, ".pms") != 0) continue;
        auto bytes = readCandidate(path);
        if (!bytes) continue;
        engine::GameState state;
        auto record = readSaveFile(*bytes, &state);
        if (!record) continue;
        entries.push_back(SaveEntry{platform::pathToUtf8(path), std::move(*record), state.turn, state.winner});
    }
    std::sort(entries.begin(), entries.end(),
              [](const SaveEntry& a, const SaveEntry& b) { return a.record.time > b.record.time; });
    return entries;
}

}  // namespace pelmora::client
