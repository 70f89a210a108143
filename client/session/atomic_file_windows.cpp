// writeFileAtomic over Windows files: a new temporary file in the target's folder (same volume, so the
// replacement is a rename), written, flushed to the disk, then moved over the target with write-through.
// Paths go to the wide calls only. Files in the per-user data folder are the user's alone through the
// folder's inherited permissions, so both access kinds give the same file here.
#include "client/session/atomic_file.hpp"

#include <windows.h>

#include <string>
#include <system_error>

#include "platform/services.hpp"

namespace pelmora::client {

namespace {

std::string failure(const std::filesystem::path& path, const char* step, DWORD error) {
    return "cannot write " + platform::pathToUtf8(path) + ": " + step + ": " +
           std::system_category().message(static_cast<int>(error));
}

}  // namespace

std::optional<std::string> writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                           FileAccess) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    DWORD error = 0;
    // A name no other writer uses: the process id and a counter, tried again if it exists all the same.
    static volatile LONG counter = 0;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        const LONG n = InterlockedIncrement(&counter);
        temporary = (folder / (L"." + path.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(n) + L".tmp"))
                        .wstring();
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) return failure(path, "create temporary file", error);

    auto abandon = [&](const char* step) {
        const DWORD cause = GetLastError();
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return failure(path, step, cause);
    };
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return abandon("write");
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(file)) return abandon("flush");
    if (!CloseHandle(file)) {
        const DWORD cause = GetLastError();
        DeleteFileW(temporary.c_str());
        return failure(path, "close", cause);
    }
    if (!MoveFileExW(temporary.c_str(), path.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD cause = GetLastError();
        DeleteFileW(temporary.c_str());
        return failure(path, "rename", cause);
    }
    return std::nullopt;
}

}  // namespace pelmora::client
