// Fuzzes readAction under every format version; an action read without error writes back (current
// layout) to the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/action_codec.hpp"
#include "engine/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::engine;
    if (size == 0) return 0;
    const std::uint32_t version = data[0] % 5;
    ByteReader reader(data + 1, size - 1, version);
    while (!reader.error && !reader.atEnd()) {
        const std::uint64_t start = reader.pos;
        Action action = readAction(reader);
        PELMORA_FUZZ_CHECK(reader.pos <= reader.size);
        if (reader.error) break;
        ByteWriter writer;
        writeAction(writer, action);
        if (version != 1) {
            PELMORA_FUZZ_CHECK(writer.out.size() == reader.pos - start);
            PELMORA_FUZZ_CHECK(std::equal(writer.out.begin(), writer.out.end(), data + 1 + start));
        }
        ByteReader again(writer.out);
        PELMORA_FUZZ_CHECK(readAction(again) == action && !again.error && again.atEnd());
    }
    return 0;
}
