// Network addresses of the platform layer: the Address value, host-and-port parsing and resolution,
// and the machine's own IPv4 and broadcast addresses. Sockets are in platform/sockets.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::platform {

// A host text (dotted IPv4, or a host name before resolution) and a port.
struct Address {
    std::string host;
    std::uint16_t port = 0;

    // Host, a colon, the port in decimal; the empty address gives ":0".
    std::string toString() const;
    bool operator==(const Address&) const = default;
};

// One IPv4 address of a local interface and the broadcast address of its network (empty when none).
struct InterfaceAddress {
    std::string address;
    std::string broadcast;
    bool operator==(const InterfaceAddress&) const = default;
};

// Parses "host" or "host:port" and resolves the host to a dotted IPv4 address (blocking for names).
// Nothing when the text is malformed or the host does not resolve.
std::optional<Address> resolveHostPort(std::string_view text, std::uint16_t defaultPort);

// IPv4 addresses of the interfaces that are up and not loopback, in the order the system lists them.
std::vector<InterfaceAddress> localIpv4Addresses();
// Every non-empty broadcast of localIpv4Addresses, repeats kept, then "255.255.255.255".
std::vector<std::string> broadcastAddresses();
// The address text of every entry of localIpv4Addresses.
std::vector<std::string> localAddressStrings();

// Shared by the platform builds.

// The split of resolveHostPort without the lookup: only the last ':' is looked at, the port text must be
// 1 to 5 digits with a value 1..65535, and the host must not be empty. The host comes back unresolved.
std::optional<Address> parseHostPort(std::string_view text, std::uint16_t defaultPort);
// The address with its 32 - prefixLength low bits set: prefix 0 gives 255.255.255.255, 32 the address.
// Empty when the address is not dotted IPv4 or the prefix lies outside 0..32.
std::string broadcastForPrefix(std::string_view address, int prefixLength);
// The broadcast list of broadcastAddresses, built from a given interface list.
std::vector<std::string> broadcastList(const std::vector<InterfaceAddress>& interfaces);

}  // namespace pelmora::platform
