// Pieces of the Windows platform services that tests drive directly with fakes: the random fill over
// a BCryptGenRandom-like source, the store filter of CA certificates, and the growing buffer of the
// program path.
#pragma once

#include "platform/random_fill.hpp"
#include "platform/services.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace pelmora::platform {

// Whether a certificate of the system store with this encoding type is kept: X.509 ASN.1 alone (1).
bool keepStoreCertificate(std::uint32_t encodingType);

// GetModuleFileNameW's contract: characters written into the buffer of size characters, the NUL not
// counted; size itself when the path was cut; 0 on failure.
using ModuleNameSource = std::uint32_t (*)(wchar_t* buffer, std::uint32_t size);
// The first buffer tried, and the largest: a path that still fills it is given up rather than cut.
inline constexpr std::uint32_t kModulePathFirst = 1040;
inline constexpr std::uint32_t kModulePathLimit = 32768;
// The UTF-8 path from the source, growing the buffer while the path fills it; empty on failure or
// when even the largest buffer is too small.
std::string modulePathFrom(ModuleNameSource source);

}  // namespace pelmora::platform
