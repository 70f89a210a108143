// The cleaning rule for player names, applied to every name that arrives from the network or the user,
// and the same rule at another length for typed chat lines.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::net {

// Drops bytes below 32 and byte 127, cuts to at most 48 bytes without splitting a UTF-8 character,
// then trims spaces at the end and at the start. The result may be empty.
std::string sanitizePlayerName(std::string_view name);

// The same cleaning with a cut at maxBytes.
std::string cleanTypedText(std::string_view text, std::size_t maxBytes);

}  // namespace pelmora::net
