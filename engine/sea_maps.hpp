// The sea-rule boards: the text-map parser, the number tokens, harbour types and land grouping shared by
// all sea maps, and the two fixed maps. The generated archipelago lives in archipelago.hpp.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/board.hpp"
#include "engine/pcg32.hpp"
#include "engine/types.hpp"

namespace pelmora::engine {

// Kind Brisquel gives brisquelBoard, Archipelago archipelagoBoard, any other value tolvaneBoard.
BoardSpec seaBoard(BoardKind kind, Pcg32& rng);

// Fixed terrain; the number tokens, then the harbour types, are drawn from the generator.
BoardSpec tolvaneBoard(Pcg32& rng);
BoardSpec brisquelBoard(Pcg32& rng);

// The rows of the two fixed maps, as drawn (odd rows indented by one blank).
const std::vector<std::string_view>& tolvaneMap();
const std::vector<std::string_view>& brisquelMap();

// Row r of the map holds axial row r; the non-blank character in column c is hex (c - r / 2, r). Letters
// D H F P C M ~ G make hexes with number 0, in reading order; any other non-blank character leaves a gap.
std::vector<HexSpec> parseTextMap(const std::vector<std::string_view>& rows);

// Numbers the producing hexes (terrains 1..5 and Gold, in hex order) with the standard number list
// repeated as often as needed, reshuffling until no 6 or 8 neighbours another 6 or 8 (bounded tries).
void placeSeaNumbers(BoardSpec& spec, Pcg32& rng);

// The five 2:1 types followed by generic ones up to `count` entries (at least one generic), shuffled.
// Callers take types from the end.
std::vector<PortType> seaPortTypes(Pcg32& rng, std::size_t count);

// The connected sets of non-Sea hexes, each in depth-first visiting order from its first hex in hex
// order; largest first, groups of equal size in the order they were found.
std::vector<std::vector<HexCoord>> landGroups(const BoardSpec& spec);

}  // namespace pelmora::engine
