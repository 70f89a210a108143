// PROXY protocol headers (versions 1 and 2) and the trusted relay networks in CIDR notation.
// Pure functions: no I/O, no logging, no state; refusing and time-outs belong to the accept path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::server {

// An IPv4 network: `mask` is a prefix mask and `network` has the bits outside it cleared.
// Addresses are numbers with the first dotted part as the most significant byte.
struct Cidr {
    std::uint32_t network = 0;
    std::uint32_t mask = 0;
};

enum class ProxyParseStatus : std::int32_t {
    Incomplete = 0,  // no decision yet: read more bytes
    Invalid = 1,     // not an acceptable header
    Complete = 2,
};

struct ProxyParseResult {
    ProxyParseStatus status = ProxyParseStatus::Incomplete;
    std::string address;      // client address announced by the relay; empty when none
    std::size_t length = 0;   // bytes of the header at the start of the buffer
};

// The 12-byte signature that opens every version 2 header.
inline constexpr std::uint8_t kProxyV2Signature[12] = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                       0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};

// Four bytes in network order as dotted decimal text.
std::string ipv4ToString(const std::uint8_t bytes[4]);

// Exactly four '.'-separated parts of decimal digits, each at most 255 (leading zeros allowed).
std::optional<std::uint32_t> parseIpv4(std::string_view text);

// An address, optionally followed by '/' and a prefix of 0-32 (an optional '-' and digits).
std::optional<Cidr> parseCidr(std::string_view text);

// True when `text` is a dotted IPv4 address inside one of the networks.
bool matchesAny(const std::vector<Cidr>& list, std::string_view text);

// Whether the PROXY header of a connection from `peer` is believed. With no trusted networks
// configured only a loopback peer is, so that an open relay list never lets any client name its
// own address.
bool isTrustedRelay(const std::vector<Cidr>& relays, std::string_view peer);

// Decides the header at the start of the first `count` received bytes. The caller passes the
// whole buffer again after every read; nothing beyond `count` bytes is read.
ProxyParseResult parseProxyHeader(const std::uint8_t* bytes, std::size_t count);

}  // namespace pelmora::server
