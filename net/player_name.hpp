// The cleaning rule for player names, applied to every name that arrives from the network or the user.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::net {

// Drops bytes below 32 and byte 127, cuts to at most 48 bytes without splitting a UTF-8 character,
// then trims spaces at the end and at the start. The result may be empty.
std::string sanitizePlayerName(std::string_view name);

}  // namespace pelmora::net
