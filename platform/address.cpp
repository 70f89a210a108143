// The parts of addresses that are the same in every platform build: text form, host-and-port
// splitting, broadcast arithmetic and the lists built on localIpv4Addresses.
#include "platform/address.hpp"

#include <cstdio>

namespace pelmora::platform {

// Turns text into Address values and IPv4 numbers, and back again. parseHostPort checks only the
// port and that some host is there, so the host it returns may still be a name. broadcastForPrefix
// parses the address into a 32-bit number with the first octet in the top byte, sets the host bits
// and prints the number again. The two functions without parameters ask localIpv4Addresses anew on
// each call, while broadcastList works on the list it is given, so its result does not depend on
// the machine.
std::string Address::toString() const { return host + ":" + std::to_string(port); }

std::optional<Address> parseHostPort(std::string_view text, std::uint16_t defaultPort) {
    Address result{std::string(text), defaultPort};
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        const std::string_view portText = text.substr(colon + 1);
        // The length limit keeps value at 99999 or less, so the sum below cannot overflow. Leading
        // zeros count as digits: "00080" is port 80, but "000080" is refused.
        if (portText.empty() || portText.size() > 5) return std::nullopt;
        std::uint32_t value = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (value < 1 || value > 65535) return std::nullopt;
        result.host = std::string(text.substr(0, colon));
        result.port = static_cast<std::uint16_t>(value);
    }
    // Reached with and without a colon, so "" and ":4242" both end here.
    if (result.host.empty()) return std::nullopt;
    return result;
}

namespace {

std::optional<std::uint32_t> parseDottedIpv4(std::string_view text) {
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
        std::uint32_t part = 0;
        int digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            part = part * 10 + static_cast<std::uint32_t>(text[i] - '0');
            // Checked after each digit, so part never grows past four digits. Leading zeros do not
            // mean octal: "010" is 10.
            if (++digits > 3 || part > 255) return std::nullopt;
            ++i;
        }
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
    }
    if (i != text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string broadcastForPrefix(std::string_view address, int prefixLength) {
    const auto value = parseDottedIpv4(address);
    if (!value || prefixLength < 0 || prefixLength > 32) return {};
    const std::uint32_t hostBits = prefixLength == 0 ? 0xFFFFFFFFu : (prefixLength == 32 ? 0u : (1u << (32 - prefixLength)) - 1u);
    const std::uint32_t broadcast = *value | hostBits;
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", broadcast >> 24, (broadcast >> 16) & 0xFF, (broadcast >> 8) & 0xFF,
                  broadcast & 0xFF);
    return text;
}

std::vector<std::string> broadcastList(const std::vector<InterfaceAddress>& interfaces) {
    std::vector<std::string> result;
    for (const InterfaceAddress& entry : interfaces)
        if (!entry.broadcast.empty()) result.push_back(entry.broadcast);
    result.push_back("255.255.255.255");
    return result;
}

std::vector<std::string> broadcastAddresses() { return broadcastList(localIpv4Addresses()); }

std::vector<std::string> localAddressStrings() {
    std::vector<std::string> result;
    for (const InterfaceAddress& entry : localIpv4Addresses()) result.push_back(entry.address);
    return result;
}

}  // namespace pelmora::platform
