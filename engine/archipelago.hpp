// The generated sea map: a main island of 14 hexes and four small islands of three or four hexes grown at
// random on an 8 x 11 sea grid. Numbers, harbour types and land grouping are sea_maps.hpp's.
#pragma once

#include "engine/board.hpp"
#include "engine/pcg32.hpp"

namespace pelmora::engine {

// 88 hexes, row by row; seven harbours on the main island. Falls back to tolvaneBoard on the same
// generator when no archipelago could be grown within the attempt limit.
BoardSpec archipelagoBoard(Pcg32& rng);

// archipelagoBoard with another attempt limit (archipelagoBoard uses 200), so that the fallback can be
// reached on purpose.
BoardSpec archipelagoBoardWithin(Pcg32& rng, int attempts);

}  // namespace pelmora::engine
