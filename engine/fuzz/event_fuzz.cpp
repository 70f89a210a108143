// Fuzzes readEvent over a stream of events; an event read without error writes back to its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/event_codec.hpp"
#include "engine/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::engine;
    ByteReader reader(data, size);
    while (!reader.error && !reader.atEnd()) {
        const std::uint64_t start = reader.pos;
        Event event = readEvent(reader);
        PELMORA_FUZZ_CHECK(reader.pos <= reader.size);
        if (reader.error) break;
        ByteWriter writer;
        writeEvent(writer, event);
        PELMORA_FUZZ_CHECK(writer.out.size() == reader.pos - start);
        PELMORA_FUZZ_CHECK(std::equal(writer.out.begin(), writer.out.end(), data + start));
    }
    return 0;
}
