// The four layouts of the base game: the fixed beginner board and the shuffled 19-hex board for up to
// four players, the shuffled and the fixed 30-hex board for five and six. Board construction is board.hpp's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/board.hpp"
#include "engine/pcg32.hpp"

namespace pelmora::engine {

// The number tokens of the standard board, in the order shuffles start from. The sea maps cycle it too.
inline constexpr std::array<std::int32_t, 18> kStandardNumbers{
    2, 3, 3, 4, 4, 5, 5, 6, 6, 8, 8, 9, 9, 10, 10, 11, 11, 12};

// Number placement is retried at most this often before the last assignment stands.
inline constexpr int kNumberPlacementTries = 10000;

// The 19-hex shape (rows -2..2) and the 30-hex shape (rows -3..3), row by row, q increasing.
std::vector<HexCoord> standardShape();
std::vector<HexCoord> largeShape();

// Four generic harbours and one 2:1 harbour of each resource.
std::vector<PortType> standardPortTypes();

// Harbour sites (type 0) picked from the perimeter walk of each shape: 9 on the standard shape, 11 on the large.
std::vector<PortSpec> standardPortSites();
std::vector<PortSpec> largePortSites();

// True when two hexes of the list whose numbers are both 6 or 8 are neighbours; every pair is tested.
bool hasAdjacentRedNumbers(const std::vector<HexSpec>& hexes);

BoardSpec beginnerBoard();
// Both draw, in this order: the terrain shuffle, the number placement tries, the port-type shuffle.
BoardSpec randomStandardBoard(Pcg32& rng);
BoardSpec randomLargeBoard(Pcg32& rng);
// randomLargeBoard on its own generator (seed 5656, stream 56): the same large board in every game.
BoardSpec fixedLargeBoard();

}  // namespace pelmora::engine
