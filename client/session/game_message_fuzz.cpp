// Fuzzes decodeGameMessage as a connection reads it (protocol version 8) and as a version-1 save file's
// message is read (version 2); whatever decodes encodes into a message that decodes as itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/session/game_protocol.hpp"
#include "engine/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelmora::client::protocol;
    for (std::uint16_t version : {kProtocolVersion, std::uint16_t{2}}) {
        auto message = decodeGameMessage(data, size, version);
        if (!message) continue;
        std::vector<std::uint8_t> bytes = encodeGameMessage(*message);
        auto again = decodeGameMessage(bytes, kProtocolVersion);
        PELMORA_FUZZ_CHECK(again.hasValue());
        PELMORA_FUZZ_CHECK(*again == *message);
        PELMORA_FUZZ_CHECK(encodeGameMessage(*again) == bytes);
        // Read at the current version, the encoding is canonical: as long as what was read.
        if (version == kProtocolVersion) PELMORA_FUZZ_CHECK(bytes.size() == size);
    }
    return 0;
}
