// The network layer's one clock: steady seconds for every deadline and timer, never the wall clock.
#pragma once

namespace pelmora::net {

// The steady clock's nanosecond count divided by 1e9.
double nowSeconds();

}  // namespace pelmora::net
