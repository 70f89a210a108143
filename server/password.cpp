// libsodium calls for passwords, tokens and comparisons, and display-name cleaning.
// Safe on several threads at once after initCrypto; nothing here keeps state.
#include "server/password.hpp"

#include <sodium.h>

namespace pelmora::server {

namespace {
// libsodium's encoded hashes fit crypto_pwhash_STRBYTES (128) with the terminating zero.
constexpr std::size_t kMaxHashText = 128;
constexpr std::size_t kMaxDisplayName = 48;
}  // namespace

// An unknown profile gets the interactive cost. hashPassword and needsRehash both read their
// limits here, so changing a number makes hashes stored under the old one report as needing a
// rehash.
PasswordCost passwordCost(PasswordProfile profile) {
    switch (profile) {
        case PasswordMin:
            return {1, 8192};
        case PasswordModerate:
            return {3, 268435456};
        case PasswordInteractive:
        default:
            return {2, 67108864};
    }
}

bool initCrypto() {
    int rc = sodium_init();
    // sodium_init returns 1 when the library is already initialised, so a repeated call still
    // succeeds.
    return rc == 0 || rc == 1;
}

std::string hashPassword(std::string_view password, PasswordProfile profile) {
    PasswordCost cost = passwordCost(profile);
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.opslimit, cost.memlimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return {};
    }
    // The copy ends at the first zero byte, leaving the buffer's padding out.
    return std::string(out);
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    // The longest text accepted is 127 bytes, which leaves room for the terminator.
    if (hash.empty() || hash.size() >= kMaxHashText) return false;
    // libsodium reads the hash as a C string; a zero byte inside would cut it short.
    if (hash.find('\0') != std::string_view::npos) return false;
    std::string text(hash);
    // Salt and cost come from the encoded hash itself, so hashes made under another profile still
    // verify.
    return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

bool needsRehash(std::string_view hash, PasswordProfile profile) {
    if (hash.empty() || hash.size() >= kMaxHashText || hash.find('\0') != std::string_view::npos) return true;
    PasswordCost cost = passwordCost(profile);
    std::string text(hash);
    // Nonzero covers both differing costs and a text libsodium cannot parse; either way a new hash
    // is due.
    return crypto_pwhash_str_needs_rehash(text.c_str(), cost.opslimit, cost.memlimit) != 0;
}

void randomBytes(void* buffer, std::size_t length) {
    if (length > 0) randombytes_buf(buffer, length);
}

TokenDigest hashToken(const std::uint8_t* bytes, std::size_t length) {
    TokenDigest digest{};
    static const std::uint8_t empty = 0;
    // For length 0 the pointer goes to a dummy byte that is never hashed, so bytes may then be
    // null.
    crypto_generichash(digest.data(), digest.size(), length > 0 ? bytes : &empty, length, nullptr, 0);
    return digest;
}

bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // sodium_memcmp takes one length for both buffers, so sizes must match first.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    return constantTimeEquals(std::span(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()),
                              std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

std::string cleanDisplayName(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // The unsigned value matters: where char is signed, UTF-8 bytes such as 0xC3 would be
        // negative and dropped as control bytes.
        if (byte < 32 || byte == 127) continue;
        name.push_back(c);
    }
    if (name.size() > kMaxDisplayName) {
        // name[n] is the first byte to be cut. With 47 ASCII letters and then é, byte 48 is a
        // continuation byte, so n steps back to 47 and the whole é goes.
        std::size_t n = kMaxDisplayName;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
        name.resize(n);
    }
    // Trimming follows the cut, so a space left at the new end goes too. A name of spaces alone
    // becomes empty.
    std::size_t end = name.find_last_not_of(' ');
    if (end == std::string::npos) return {};
    std::size_t begin = name.find_first_not_of(' ');
    return name.substr(begin, end - begin + 1);
}

}  // namespace pelmora::server
