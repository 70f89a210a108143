// The platform's services besides sockets: cryptographic random bytes, the system's CA certificates,
// the user's language, the running program's path, the per-user data directory and the registration of
// the join-link URL scheme. One implementation per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::platform {

// Fills the whole span from the system's cryptographic random source. Interrupted and short reads are
// retried a bounded number of times; should the source still fail, the program stops with a message on
// standard error rather than go on with predictable bytes.
void randomBytes(std::span<std::uint8_t> bytes);
void randomBytes(std::uint8_t* data, std::size_t size);
// The same fill for callers that have a way out: false when the source failed, the span then holding
// no usable bytes.
bool tryRandomBytes(std::span<std::uint8_t> bytes);
// Eight random bytes, the first one the most significant.
std::uint64_t randomU64();

// The certificates that the system trusts, in whichever of the three forms the platform keeps them.
struct CaSources {
    std::vector<std::vector<std::uint8_t>> derCertificates;
    std::vector<std::string> files;
    std::vector<std::string> directories;
};
CaSources systemCaCertificates();

// Two or three lower-case letters (fr, en), or empty when the language cannot be told.
std::string userLocale();
// Full path of the running program, or empty.
std::string executablePath();
// The per-user data directory of the application, created if missing (a failure to create it is not
// reported: the first file operation in it fails by itself). Returned without a trailing separator.
std::string appDataDir(std::string_view applicationName);
// From now on appDataDir returns this directory for any name; the empty text removes the override.
void setDataDirOverride(std::string_view directory);

// The one way from a UTF-8 text to a filesystem path and back. Every file the programs open goes through
// it: on Windows a path built from a narrow string is read in the ANSI code page, which would turn a
// folder such as "Hélène" into another name.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string pathToUtf8(const std::filesystem::path& path);

#if defined(_WIN32)
// Conversions between the system's UTF-16 and UTF-8; empty in, empty out. Invalid input is replaced
// as the system does.
std::string wideToUtf8(std::wstring_view text);
std::wstring utf8ToWide(std::string_view text);
#endif

// Registers the program as the current user's handler of a URL scheme; true when it is in place.
bool registerUrlScheme(std::string_view scheme, std::string_view displayName, std::string_view executable);

// Shared by the platform builds.

// The longest leading run of ASCII letters of a locale name, lower-cased, when it has 2 or 3 letters;
// otherwise empty (fr-FR gives fr, fil-PH fil, abcd-XY nothing).
std::string localeCode(std::string_view localeName);
// The override set by setDataDirOverride (empty when none).
std::string dataDirOverride();
// Big-endian composition of eight bytes, as randomU64 reads them.
std::uint64_t u64FromBigEndian(std::span<const std::uint8_t, 8> bytes);

}  // namespace pelmora::platform
