// Fuzzes readConfig under every format version; a configuration read without error in the current
// layout writes back to its bytes, and validating it is safe.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/config_codec.hpp"
#include "engine/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::engine;
    if (size == 0) return 0;
    const std::uint32_t version = data[0] % 5;
    ByteReader reader(data + 1, size - 1, version);
    GameConfig config = readConfig(reader);
    PELMORA_FUZZ_CHECK(reader.pos <= reader.size);
    if (reader.error) return 0;
    (void)config.validate();
    ByteWriter writer;
    writeConfig(writer, config);
    if (version == 0 || version == 4) {
        PELMORA_FUZZ_CHECK(writer.out.size() == reader.pos);
        PELMORA_FUZZ_CHECK(std::equal(writer.out.begin(), writer.out.end(), data + 1));
    }
    ByteReader again(writer.out);
    PELMORA_FUZZ_CHECK(readConfig(again) == config && !again.error && again.atEnd());
    return 0;
}
