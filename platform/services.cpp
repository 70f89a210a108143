// The parts of the platform services that are the same in every build: the data-directory override,
// locale-code extraction, UTF-8 paths and the composition of randomU64.
#include "platform/services.hpp"

#include <array>
#include <mutex>

namespace pelmora::platform {

namespace {

// Keeps the data-directory override and the small conversions that the platform builds share. The
// setter and the getter of the override work on one string under one mutex, both created on first
// use, so they can be called even while other static objects are being set up.
std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& overrideText() {
    static std::string text;
    return text;
}

}  // namespace

void setDataDirOverride(std::string_view directory) {
    std::lock_guard lock(overrideMutex());
    overrideText() = std::string(directory);
}

// Returns a copy made under the lock, so that a later change by another thread cannot touch it.
std::string dataDirOverride() {
    std::lock_guard lock(overrideMutex());
    return overrideText();
}

std::string localeCode(std::string_view localeName) {
    std::string run;
    for (char c : localeName) {
        if (c >= 'A' && c <= 'Z') {
            run.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c >= 'a' && c <= 'z') {
            run.push_back(c);
        } else {
            break;
        }
        // A fourth letter means that this is no language code: english gives an empty text, not
        // eng.
        if (run.size() > 3) return {};
    }
    // A single letter, such as the C of C.UTF-8, is no language either.
    return run.size() >= 2 ? run : std::string();
}

std::uint64_t u64FromBigEndian(std::span<const std::uint8_t, 8> bytes) {
    std::uint64_t value = 0;
    // Each step moves the earlier bytes up by 8 bits: 0x01 followed by 0x02 gives 0x0102.
    for (std::uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void randomBytes(std::uint8_t* data, std::size_t size) { randomBytes(std::span<std::uint8_t>(data, size)); }

std::uint64_t randomU64() {
    std::array<std::uint8_t, 8> bytes{};
    randomBytes(bytes);
    return u64FromBigEndian(bytes);
}

}  // namespace pelmora::platform
