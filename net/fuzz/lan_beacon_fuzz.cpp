// Fuzz target of the LAN beacon decoder: any datagram is rejected or decodes to a beacon whose
// encoding decodes to the same beacon; when the host name needed no cleaning, the encoding is the
// datagram byte for byte (a beacon has one encoding).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/lan_discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<pelmora::net::LanBeacon> beacon = pelmora::net::decodeLanBeacon({data, size});
    if (!beacon) return 0;
    const std::vector<std::uint8_t> again = pelmora::net::encodeLanBeacon(*beacon);
    std::optional<pelmora::net::LanBeacon> twice = pelmora::net::decodeLanBeacon(again);
    if (!twice || !(*twice == *beacon)) std::abort();
    // "PMLD", u16 version, u32 length and the 6 code bytes, u32 length of the received host name.
    const std::size_t nameAt = 4 + 2 + 4 + 6;
    const std::uint32_t nameLength = std::uint32_t(data[nameAt]) | (std::uint32_t(data[nameAt + 1]) << 8) |
                                     (std::uint32_t(data[nameAt + 2]) << 16) |
                                     (std::uint32_t(data[nameAt + 3]) << 24);
    const bool nameUnchanged = nameLength == beacon->hostName.size() &&
                               std::memcmp(data + nameAt + 4, beacon->hostName.data(), nameLength) == 0;
    if (nameUnchanged && (again.size() != size || std::memcmp(again.data(), data, size) != 0)) std::abort();
    return 0;
}
