// Test access to the plain stream's resolver: the function that its background thread calls.
#pragma once

#include "platform/address.hpp"

#include <optional>
#include <string_view>

namespace pelmora::net {

using HostResolver = std::optional<platform::Address> (*)(std::string_view text, std::uint16_t defaultPort);

// Streams made from now on resolve with this function; nullptr restores resolveHostPort.
void setHostResolverForTesting(HostResolver resolver);

}  // namespace pelmora::net
