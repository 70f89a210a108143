// Password hashing (Argon2id), random bytes, session token digests and constant-time
// comparison over libsodium, and the cleaning of names that clients choose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "server/config.hpp"

namespace pelmora::server {

// PasswordProfile, the cost chosen by the setting accounts.argon2, is declared with the
// configuration: "min" 1 pass over 8 KiB, "interactive" 2 over 64 MiB, "moderate" 3 over 256 MiB.
struct PasswordCost {
    unsigned long long opslimit;
    std::size_t memlimit;
};
PasswordCost passwordCost(PasswordProfile profile);

inline constexpr std::size_t kTokenDigestBytes = 32;
using TokenDigest = std::array<std::uint8_t, kTokenDigestBytes>;

// Once at start-up, before any other function here and before any worker thread exists.
bool initCrypto();

// The encoded Argon2id text ("$argon2id$..."), or the empty text when hashing failed.
std::string hashPassword(std::string_view password, PasswordProfile profile);
bool verifyPassword(std::string_view hash, std::string_view password);
bool needsRehash(std::string_view hash, PasswordProfile profile);

void randomBytes(void* buffer, std::size_t length);
// BLAKE2b-256 without key: the form under which a session token is stored.
TokenDigest hashToken(const std::uint8_t* bytes, std::size_t length);

bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
bool constantTimeEquals(std::string_view a, std::string_view b);

// Drops control bytes, cuts to 48 bytes without splitting a UTF-8 character, trims spaces.
std::string cleanDisplayName(std::string_view text);

}  // namespace pelmora::server
