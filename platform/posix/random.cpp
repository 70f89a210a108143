// POSIX random bytes from getrandom, with a bounded number of retries: a source that keeps failing
// stops the program instead of leaving predictable bytes in the caller's buffer.
#include "platform/posix/services_internal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

namespace pelmora::platform {

namespace {

long systemSource(std::uint8_t* data, std::size_t size) { return static_cast<long>(::getrandom(data, size, 0)); }

}  // namespace

void fillRandomOrStop(std::span<std::uint8_t> bytes, RandomSource source) {
    if (fillRandom(bytes, source)) return;
    const int error = errno;
    std::fprintf(stderr, "randomBytes: the system random source failed (%s); stopping\n", std::strerror(error));
    std::abort();
}

bool tryRandomBytes(std::span<std::uint8_t> bytes) { return fillRandom(bytes, systemSource); }

void randomBytes(std::span<std::uint8_t> bytes) { fillRandomOrStop(bytes, systemSource); }

}  // namespace pelmora::platform
