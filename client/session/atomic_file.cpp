// writeFileAtomic over POSIX files: mkstemp in the target's folder (same file system, so the rename is
// atomic), fchmod, write, fsync, rename, then fsync of the folder so that the rename itself is durable.
#include "client/session/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pelmora::client {

namespace {

std::string failure(const std::filesystem::path& path, const char* step, int error) {
    return "cannot write " + path.string() + ": " + step + ": " + std::strerror(error);
}

}  // namespace

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<std::string> writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                           FileAccess access) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp creates the file 0600, so a secret is never readable by others, even for a moment.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return failure(path, "create temporary file", errno);
    const std::string temporary(name.data());

    auto abandon = [&](const char* step) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(path, step, error);
    };
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
    if (::fchmod(fd, mode) != 0) return abandon("set permissions");
    if (!writeAll(fd, bytes)) return abandon("write");
    if (::fsync(fd) != 0) return abandon("flush");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(path, "close", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(path, "rename", error);
    }
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return std::nullopt;
}

}  // namespace pelmora::client
