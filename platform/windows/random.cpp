// Windows random bytes from BCryptGenRandom with the system-preferred generator, with a bounded number
// of retries: a source that keeps failing stops the program instead of leaving predictable bytes (seat
// tokens, room codes) in the caller's buffer.
#include "platform/windows/services_internal.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>

namespace pelmora::platform {

namespace {

long systemSource(std::uint8_t* data, std::size_t size) {
    const ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    const NTSTATUS status = ::BCryptGenRandom(nullptr, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return BCRYPT_SUCCESS(status) ? static_cast<long>(chunk) : -1;
}

}  // namespace

void fillRandomOrStop(std::span<std::uint8_t> bytes, RandomSource source) {
    if (fillRandom(bytes, source)) return;
    std::fprintf(stderr, "randomBytes: the system random source failed; stopping\n");
    std::fflush(stderr);
    std::abort();
}

bool tryRandomBytes(std::span<std::uint8_t> bytes) { return fillRandom(bytes, systemSource); }

void randomBytes(std::span<std::uint8_t> bytes) { fillRandomOrStop(bytes, systemSource); }

}  // namespace pelmora::platform
