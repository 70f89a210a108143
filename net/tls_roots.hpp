// The built-in root certificates of the client's TLS context.
#pragma once

namespace pelmora::net {

// A line break, then two PEM blocks; handed to the PEM parser with its terminating NUL (2731 bytes).
extern const char kBuiltInRootBundle[2731];

}  // namespace pelmora::net
