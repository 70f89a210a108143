// Binary form of a board spec (`BoardSpec`) and of a game configuration, in the layout of the reader's
// format version. Only the bounds of the format are checked here; game validity is GameConfig::validate's.
#pragma once

#include <vector>

#include "engine/board.hpp"
#include "engine/bytes.hpp"
#include "engine/config.hpp"

namespace pelmora::engine {

inline constexpr std::uint32_t kMaxSpecHexes = 2000;
inline constexpr std::uint32_t kMaxSpecPorts = 200;
// The longest configuration the reader accepts: four bytes, the hex list (u32 count, 10 bytes a hex) and
// the port list (u32 count, 10 bytes a port) at their limits, the two flag bytes.
inline constexpr std::size_t kMaxConfigBytes = 4 + 4 + kMaxSpecHexes * 10 + 4 + kMaxSpecPorts * 10 + 2;

// u32 hex count, 10 bytes per hex, u32 port count, 10 bytes per port. Enforces no limit.
void writeBoardSpec(ByteWriter& writer, const std::vector<HexSpec>& hexes, const std::vector<PortSpec>& ports);
inline void writeBoardSpec(ByteWriter& writer, const BoardSpec& spec) { writeBoardSpec(writer, spec.hexes, spec.ports); }
// The hexes and ports `board` was built from; an empty board spec when there is no board.
void writeBoardSpec(ByteWriter& writer, const Board* board);

// Sets the reader's error flag on a short buffer, a count above its limit or a code out of range.
BoardSpec readBoardSpec(ByteReader& reader);

// Always the current layout: four bytes, the board spec, the rule-flag and house-rules bytes.
void writeConfig(ByteWriter& writer, const GameConfig& config);

// Layout chosen by reader.version: 1 has no flag bytes, 2 and 3 no house-rules byte, 0 and 4 both.
GameConfig readConfig(ByteReader& reader);

}  // namespace pelmora::engine
