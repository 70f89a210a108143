// Fuzzes readGameLog; a log read back writes a log that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fuzz/fuzz_check.hpp"
#include "engine/game_log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::engine;
    auto log = readGameLog(data, size);
    if (!log) return 0;
    std::vector<std::uint8_t> bytes = writeGameLog(*log);
    auto again = readGameLog(bytes);
    PELMORA_FUZZ_CHECK(again.hasValue());
    PELMORA_FUZZ_CHECK(again->actions == log->actions && again->config == log->config && again->seed == log->seed);
    PELMORA_FUZZ_CHECK(writeGameLog(*again) == bytes);
    return 0;
}
