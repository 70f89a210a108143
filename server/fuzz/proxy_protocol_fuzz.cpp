// Fuzz target: the PROXY header parser over arbitrary first bytes of a relay connection.
#include "server/proxy_protocol.hpp"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pelmora::server::ProxyParseStatus;
    // An exact-size copy, so that any read past `count` is caught by the address sanitizer.
    std::vector<std::uint8_t> bytes(data, data + size);
    pelmora::server::ProxyParseResult result = pelmora::server::parseProxyHeader(bytes.data(), bytes.size());
    if (result.status == ProxyParseStatus::Complete) {
        if (result.length == 0 || result.length > size || result.length > 16 + 512) std::abort();
        // The verdict on a complete header does not depend on the bytes that follow it.
        pelmora::server::ProxyParseResult again = pelmora::server::parseProxyHeader(bytes.data(), result.length);
        if (again.status != ProxyParseStatus::Complete || again.address != result.address ||
            again.length != result.length) {
            std::abort();
        }
    } else if (!result.address.empty()) {
        std::abort();
    }
    pelmora::server::parseCidr(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
