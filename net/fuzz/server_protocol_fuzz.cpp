// Fuzz target of the client-server message decoder: any input either fails to decode or decodes to a
// message that encodes back to exactly the same bytes (the format has one encoding per message).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/server_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto message = pelmora::net::srv::decode({data, size});
    if (!message) return 0;
    std::vector<std::uint8_t> again = pelmora::net::srv::encode(*message);
    if (again.size() != size || (size > 0 && std::memcmp(again.data(), data, size) != 0)) std::abort();
    return 0;
}
