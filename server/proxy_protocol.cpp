// PROXY protocol parsing (versions 1 and 2), dotted IPv4 text and CIDR matching.
#include "server/proxy_protocol.hpp"

#include <arpa/inet.h>

#include <cstring>

namespace pelmora::server {

namespace {

// Decides whether the first bytes of a connection form a PROXY header, and matches IPv4 peers
// against CIDR networks. parseProxyHeader picks the version from the opening bytes and hands the
// whole buffer to one of the two version parsers. No state survives a call, so after Incomplete
// the parse starts again from the first byte. The relay check is separate: parsing a header does
// not consult it.
constexpr std::size_t kV1MaxLength = 107;  // "PROXY ... CR LF" at its longest
constexpr std::size_t kV2HeaderLength = 16;
// Together with the 16-byte header this bounds an accepted version 2 header at 528 bytes.
constexpr std::size_t kV2MaxBlock = 512;
constexpr char kV1Prefix[] = "PROXY ";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps empty fields, so "a  b" gives "a", "" and "b", and a trailing space adds an empty last
// field. The callers' field count thereby rejects most stray spaces. The views point into the
// line's storage, which must outlive them.
std::vector<std::string_view> splitAtSpaces(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t space = line.find(' ', start);
        if (space == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, space - start));
        start = space + 1;
    }
}

bool isIpv6Text(std::string_view text) {
    if (text.empty() || text.size() > 45) return false;
    // inet_pton needs zero-terminated text, which a view does not promise.
    std::string copy(text);
    in6_addr address{};
    return inet_pton(AF_INET6, copy.c_str(), &address) == 1;
}

// Writes eight groups without leading zeros and without the "::" shortening: 0x0DB8 becomes "db8"
// and a zero group becomes "0".
std::string ipv6ToString(const std::uint8_t bytes[16]) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int group = 0; group < 8; ++group) {
        if (group > 0) text += ':';
        unsigned value = (unsigned(bytes[2 * group]) << 8) | bytes[2 * group + 1];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned digit = (value >> shift) & 0xF;
            // The last digit is written even when zero, so that a group is never empty.
            if (digit != 0 || started || shift == 0) {
                text += kHex[digit];
                started = true;
            }
        }
    }
    return text;
}

// The defaults give results that are not Complete an empty address and a length of zero.
ProxyParseResult result(ProxyParseStatus status, std::string address = {}, std::size_t length = 0) {
    ProxyParseResult out;
    out.status = status;
    out.address = std::move(address);
    out.length = length;
    return out;
}

ProxyParseResult parseVersion1(const std::uint8_t* bytes, std::size_t count) {
    std::size_t window = count < kV1MaxLength ? count : kV1MaxLength;
    std::size_t lf = 0;
    bool found = false;
    // Starts at 1 because each step also looks at the byte before.
    for (std::size_t i = 1; i < window; ++i) {
        if (bytes[i] == '\n' && bytes[i - 1] == '\r') {
            lf = i;
            found = true;
            break;
        }
    }
    // With 106 bytes and no CR LF the line end may still fit; at 107 it no longer can.
    if (!found) return result(count >= kV1MaxLength ? ProxyParseStatus::Invalid : ProxyParseStatus::Incomplete);

    std::size_t length = lf + 1;
    // lf - 1 is the index of the CR, so the line excludes both end bytes. For "PROXY UNKNOWN" plus
    // CR LF, lf is 14, the line has 13 characters and the length is 15.
    std::string_view line(reinterpret_cast<const char*>(bytes), lf - 1);
    std::vector<std::string_view> fields = splitAtSpaces(line);
    // Tested before the field count because whatever follows UNKNOWN is ignored.
    if (fields.size() >= 2 && fields[1] == "UNKNOWN") return result(ProxyParseStatus::Complete, {}, length);
    if (fields.size() != 6) return result(ProxyParseStatus::Invalid);
    if (fields[1] == "TCP4") {
        // The parse only validates; the address is returned as the relay spelled it, leading zeros
        // included.
        if (!parseIpv4(fields[2])) return result(ProxyParseStatus::Invalid);
        return result(ProxyParseStatus::Complete, std::string(fields[2]), length);
    }
    if (fields[1] == "TCP6") {
        // The address becomes the client's IP text in logs and rate-limit keys: only a real
        // IPv6 address is taken.
        if (!isIpv6Text(fields[2])) return result(ProxyParseStatus::Invalid);
        return result(ProxyParseStatus::Complete, std::string(fields[2]), length);
    }
    return result(ProxyParseStatus::Invalid);
}

ProxyParseResult parseVersion2(const std::uint8_t* bytes, std::size_t count) {
    // Compares only the bytes that have arrived, so a wrong signature is refused without waiting
    // for a full header.
    std::size_t compared = count < sizeof kProxyV2Signature ? count : sizeof kProxyV2Signature;
    if (std::memcmp(bytes, kProxyV2Signature, compared) != 0) return result(ProxyParseStatus::Invalid);
    if (count < kV2HeaderLength) return result(ProxyParseStatus::Incomplete);

    unsigned version = bytes[12] >> 4;
    unsigned command = bytes[12] & 0x0F;
    if (version != 2 || command > 1) return result(ProxyParseStatus::Invalid);
    std::size_t block = (std::size_t(bytes[14]) << 8) | bytes[15];
    // Must precede the check for missing bytes, or an oversized block would be waited for before
    // being refused.
    if (block > kV2MaxBlock) return result(ProxyParseStatus::Invalid);
    if (count < kV2HeaderLength + block) return result(ProxyParseStatus::Incomplete);
    std::size_t length = kV2HeaderLength + block;

    // The family byte is ignored here, but the length still covers the block so that the caller
    // can skip it.
    if (command == 0) return result(ProxyParseStatus::Complete, {}, length);  // LOCAL
    const std::uint8_t* source = bytes + kV2HeaderLength;
    switch (bytes[13]) {
    case 0x11:  // TCP over IPv4: source, destination, two ports
        // Two 4-byte addresses and two 2-byte ports make 12; a longer block is accepted, and its
        // extra bytes count towards the length.
        if (block < 12) return result(ProxyParseStatus::Invalid);
        return result(ProxyParseStatus::Complete, ipv4ToString(source), length);
    case 0x21:  // TCP over IPv6
        // Two 16-byte addresses and two 2-byte ports.
        if (block < 36) return result(ProxyParseStatus::Invalid);
        return result(ProxyParseStatus::Complete, ipv6ToString(source), length);
    case 0x00:  // unspecified
        return result(ProxyParseStatus::Complete, {}, length);
    default:
        return result(ProxyParseStatus::Invalid);
    }
}

}  // namespace

std::string ipv4ToString(const std::uint8_t bytes[4]) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}

std::optional<std::uint32_t> parseIpv4(std::string_view text) {
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        std::uint32_t part = 0;
        while (i < text.size() && isDigit(text[i])) {
            part = part * 10 + std::uint32_t(text[i] - '0');
            if (part > 255) return std::nullopt;  // also keeps long digit runs from overflowing
            ++i;
            ++digits;
        }
        // Catches empty parts, including the one after a final dot as in "1.2.3.".
        if (digits == 0) return std::nullopt;
        address = (address << 8) | part;
        ++parts;
        if (i == text.size()) break;
        if (text[i] != '.' || parts == 4) return std::nullopt;
        ++i;
    }
    if (parts != 4) return std::nullopt;
    return address;
}

std::optional<Cidr> parseCidr(std::string_view text) {
    std::size_t slash = text.find('/');
    // Without a slash the position is npos, and substr then takes the whole text.
    std::optional<std::uint32_t> address = parseIpv4(text.substr(0, slash));
    if (!address) return std::nullopt;
    std::uint32_t prefix = 32;
    if (slash != std::string_view::npos) {
        std::string_view digits = text.substr(slash + 1);
        if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
        if (digits.empty()) return std::nullopt;
        prefix = 0;
        for (char c : digits) {
            if (!isDigit(c)) return std::nullopt;
            prefix = prefix * 10 + std::uint32_t(c - '0');
            if (prefix > 32) return std::nullopt;
        }
        // A '-' sign is allowed only in front of a value of zero.
        if (text[slash + 1] == '-' && prefix != 0) return std::nullopt;
    }
    Cidr cidr;
    // A prefix of 0 is a separate case because shifting a 32-bit value by 32 is undefined. For /24
    // the shift is 8, giving 0xFFFFFF00.
    cidr.mask = prefix == 0 ? 0 : (0xFFFFFFFFu << (32 - prefix));
    cidr.network = *address & cidr.mask;
    return cidr;
}

bool matchesAny(const std::vector<Cidr>& list, std::string_view text) {
    std::optional<std::uint32_t> address = parseIpv4(text);
    if (!address) return false;
    for (const Cidr& cidr : list) {
        if ((*address & cidr.mask) == cidr.network) return true;
    }
    return false;
}

bool isTrustedRelay(const std::vector<Cidr>& relays, std::string_view peer) {
    if (relays.empty()) {
        static const std::vector<Cidr> loopback{Cidr{0x7F000000u, 0xFF000000u}};
        return matchesAny(loopback, peer);
    }
    return matchesAny(relays, peer);
}

ProxyParseResult parseProxyHeader(const std::uint8_t* bytes, std::size_t count) {
    // Returns before memcmp, as the pointer may be null when there are no bytes.
    if (count == 0) return result(ProxyParseStatus::Incomplete);
    constexpr std::size_t prefixLength = sizeof kV1Prefix - 1;
    // Up to six bytes may be the beginning of either version, so each is compared over just those
    // bytes.
    if (count <= prefixLength) {
        if (std::memcmp(bytes, kV1Prefix, count) == 0) {
            if (count < prefixLength) return result(ProxyParseStatus::Incomplete);
            return parseVersion1(bytes, count);
        }
        if (std::memcmp(bytes, kProxyV2Signature, count) == 0) return result(ProxyParseStatus::Incomplete);
        return result(ProxyParseStatus::Invalid);
    }
    if (std::memcmp(bytes, kV1Prefix, prefixLength) == 0) return parseVersion1(bytes, count);
    // Anything without the version 1 prefix lands here, and the signature comparison refuses what
    // is not version 2.
    return parseVersion2(bytes, count);
}

}  // namespace pelmora::server
