// Board maps: a named custom board layout, its binary form (magic "PMMP", version 1), the share text
// ("PELMORA-MAP:" and the lower-case hex of the binary form), the ".pmm" files of the per-user maps
// folder, and the automatic number-token assignment of the editor. Free functions without state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/board.hpp"

namespace pelmora::client {

struct BoardMap {
    std::string name;  // any length in memory; at most 40 bytes are written
    std::vector<engine::HexSpec> hexes;
    std::vector<engine::PortSpec> ports;
    friend bool operator==(const BoardMap&, const BoardMap&) = default;
};

inline constexpr std::size_t kMapNameMax = 40;
// The longest map the format admits: 20 fixed bytes, the name, 2000 hexes and 200 ports of 10 bytes.
inline constexpr std::size_t kMaxMapBytes = 20 + kMapNameMax + 10 * 2000 + 10 * 200;
inline constexpr std::string_view kMapShareMarker = "PELMORA-MAP:";

std::vector<std::uint8_t> encodeMap(const BoardMap& map);
// The whole input is one map or nothing: any short field, bound or trailing byte rejects it.
std::optional<BoardMap> decodeMap(std::span<const std::uint8_t> bytes);

std::string mapToShareText(const BoardMap& map);
// The first marker in the text, then hex digits with blanks anywhere between them; nothing else.
std::optional<BoardMap> mapFromShareText(std::string_view text);

// The "maps" folder of the per-user data directory; not created here.
std::string mapsDirectory();
// The file name of a map: letters, digits and "-" of the name, "_" for every other byte, "carte" for an
// empty name, then ".pmm".
std::string mapFileName(std::string_view name);
// The ".pmm" entries of the maps folder (UTF-8 paths), newest first; empty when the folder is unreadable.
std::vector<std::string> listMapFiles();
// The map in the file; nothing for a file that cannot be read, is not a regular file, is larger than
// the largest valid map or does not decode.
std::optional<BoardMap> loadMapFile(std::string_view path);
// Writes the map's file in the maps folder through a temporary file and a rename, so that a failed save
// keeps the old file; true when the new file is in place.
bool saveMapFile(const BoardMap& map);

// Number tokens for the producing hexes of the list (terrains 1..5 and gold), from the seed: shuffles of
// the standard tokens until no two neighbouring hexes both get a 6 or an 8, at most 300 shuffles.
void autoNumber(std::vector<engine::HexSpec>& hexes, std::uint64_t seed);

}  // namespace pelmora::client
