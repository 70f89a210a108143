// Conversion between the Winsock IPv4 socket address and Address, for the Windows build only.
#pragma once

#include "platform/address.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace pelmora::platform {

// Dotted text of the address and the port in host byte order.
Address toAddress(const sockaddr_in& address);
// False when the host is not dotted IPv4 text.
bool toSockaddr(const Address& address, sockaddr_in& out);

}  // namespace pelmora::platform
