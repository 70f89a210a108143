// Fuzzes readSaveFile; a record read back writes a file that reads as the same record and the same final
// state, and writing that record again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/session/save_file.hpp"
#include "engine/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::client;
    pelmora::engine::GameState final;
    auto record = readSaveFile(data, size, &final);
    if (!record) {
        PELMORA_FUZZ_CHECK(final == pelmora::engine::GameState{});
        return 0;
    }
    std::vector<std::uint8_t> bytes = writeSaveFile(*record);
    pelmora::engine::GameState again;
    auto back = readSaveFile(bytes, &again);
    PELMORA_FUZZ_CHECK(back.hasValue());
    PELMORA_FUZZ_CHECK(*back == *record);
    PELMORA_FUZZ_CHECK(again == final);
    PELMORA_FUZZ_CHECK(writeSaveFile(*back) == bytes);
    return 0;
}
