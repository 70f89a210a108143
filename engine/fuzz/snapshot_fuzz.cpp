// Fuzzes readSnapshot; a state read back writes a snapshot that reads as the same bytes again, and the
// invariant check and the digests are safe on it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fuzz/fuzz_check.hpp"
#include "engine/snapshot.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::engine;
    auto state = readSnapshot(data, size);
    if (!state) return 0;
    (void)state->checkInvariants();
    (void)state->resultDigest();
    std::vector<std::uint8_t> bytes = writeSnapshot(*state);
    auto again = readSnapshot(bytes);
    PELMORA_FUZZ_CHECK(again.hasValue());
    PELMORA_FUZZ_CHECK(writeSnapshot(*again) == bytes);
    return 0;
}
