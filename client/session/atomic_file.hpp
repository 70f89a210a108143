// Writes a whole file so that a reader sees the old content or the new one, never a part: a temporary
// file beside the target, written and flushed to the disk, then renamed over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace pelmora::client {

enum class FileAccess : std::uint8_t {
    OwnerOnly,  // 0600: the file holds secrets (seat tokens, account tokens)
    Shared,     // 0644
};

// The error, naming the path and the cause, or none when the new content is in place. On failure the
// target keeps its old content and no temporary file is left behind.
std::optional<std::string> writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                           FileAccess access);

#if !defined(_WIN32)
// Every byte to an open descriptor, again after a short write or an interrupted one; false on any other
// failure, with errno set by write.
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
#endif

}  // namespace pelmora::client
