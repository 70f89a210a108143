// Binary map format, share text, map files and the editor's number assignment.
#include "client/base/board_map.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "client/session/atomic_file.hpp"
#include "engine/bytes.hpp"
#include "engine/config_codec.hpp"
#include "engine/pcg32.hpp"
#include "platform/services.hpp"

namespace pelmora::client {

namespace {

// Moves a board between a BoardMap in memory, its binary encoding, share text and a file. The
// layout is known to encodeMap and decodeMap alone; text and files merely wrap those bytes, so
// both get the same checks on reading, and refused input comes back as an empty optional.
// autoNumber stands apart: it rewrites the numbers of a hex list in place, drawing from a seeded
// generator.
constexpr std::uint8_t kMagic[4] = {'P', 'M', 'M', 'P'};
constexpr std::uint32_t kMapVersion = 1;
constexpr std::uint64_t kNumberStream = 11;
constexpr int kMaxShuffles = 300;
constexpr std::int32_t kStandardTokens[18] = {2, 3, 3, 4, 4, 5, 5, 6, 6, 8, 8, 9, 9, 10, 10, 11, 11, 12};

bool neighbours(const engine::HexSpec& a, const engine::HexSpec& b) {
    // Widened before subtracting, so that coordinates far apart cannot overflow.
    for (const auto& direction : engine::kHexDirections)
        if (static_cast<std::int64_t>(b.q) - a.q == direction[0] && static_cast<std::int64_t>(b.r) - a.r == direction[1])
            return true;
    return false;
}

bool hotNumber(std::int32_t number) { return number == 6 || number == 8; }

}  // namespace

std::vector<std::uint8_t> encodeMap(const BoardMap& map) {
    engine::ByteWriter writer;
    writer.writeBytes(kMagic, sizeof kMagic);
    writer.writeU32(kMapVersion);
    // Cut to the limit that decodeMap enforces; a longer name would make the encoded map
    // unreadable.
    const std::size_t nameBytes = std::min(map.name.size(), kMapNameMax);
    writer.writeU32(static_cast<std::uint32_t>(nameBytes));
    writer.writeBytes(reinterpret_cast<const std::uint8_t*>(map.name.data()), nameBytes);
    engine::writeBoardSpec(writer, map.hexes, map.ports);
    return writer.take();
}

std::optional<BoardMap> decodeMap(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, kMagic)) return std::nullopt;
    engine::ByteReader reader(bytes.data(), bytes.size());
    reader.pos = 4;
    if (reader.readU32() != kMapVersion || reader.error) return std::nullopt;
    const std::uint32_t nameBytes = reader.readU32();
    // nameBytes comes from the input and can be any 32-bit value, so it is checked before the name
    // is copied straight from bytes, past the reader.
    if (reader.error || nameBytes > kMapNameMax || nameBytes > reader.remaining()) return std::nullopt;
    BoardMap map;
    map.name.assign(reinterpret_cast<const char*>(bytes.data() + reader.pos), nameBytes);
    reader.pos += nameBytes;
    engine::BoardSpec spec = engine::readBoardSpec(reader);
    // Leftover bytes are refused just like short input, so a valid map with something appended
    // does not decode.
    if (reader.error || !reader.atEnd()) return std::nullopt;
    map.hexes = std::move(spec.hexes);
    map.ports = std::move(spec.ports);
    return map;
}

std::string mapToShareText(const BoardMap& map) {
    return std::string(kMapShareMarker) + engine::formatHexBytes(encodeMap(map));
}

std::optional<BoardMap> mapFromShareText(std::string_view text) {
    if (text.size() < kMapShareMarker.size()) return std::nullopt;
    // Text before the marker is skipped, so a message may lead up to it; after it only hex digits
    // and white space are accepted.
    const std::size_t marker = text.find(kMapShareMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // Holds the first digit of a pair, or -1 between pairs: 4 and then D give 4 << 4 | 13 = 77,
    // the M in kMagic.
    int high = -1;
    for (char c : text.substr(marker + kMapShareMarker.size())) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
        const int digit = engine::hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
        // Longer than the largest map: it cannot decode, so stop collecting.
        if (bytes.size() > kMaxMapBytes) return std::nullopt;
    }
    // An odd number of digits leaves half a byte over.
    if (high >= 0) return std::nullopt;
    return decodeMap(bytes);
}

std::string mapsDirectory() {
    return platform::pathToUtf8(platform::pathFromUtf8(platform::appDataDir("pelmora")) / "maps");
}

std::string mapFileName(std::string_view name) {
    std::string file;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        // Works on bytes, so a two-byte UTF-8 letter becomes two underscores. Dots and slashes are
        // replaced too, which keeps the result a single file name inside the maps folder.
        file += keep ? c : '_';
    }
    if (file.empty()) file = "carte";
    return file + ".pmm";
}

std::vector<std::string> listMapFiles() {
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code error;
    fs::directory_iterator entries(platform::pathFromUtf8(mapsDirectory()), error);
    // A folder that does not exist yet simply has no maps to list.
    if (error) return {};
    for (const fs::directory_entry& entry : entries) {
        if (entry.path().extension() != ".pmm") continue;
        std::error_code timeError;
        fs::file_time_type time = fs::last_write_time(entry.path(), timeError);
        // The oldest possible time puts such a file at the end of the newest-first list instead of
        // dropping it.
        if (timeError) time = fs::file_time_type::min();
        found.emplace_back(time, entry.path());
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const auto& [time, path] : found) paths.push_back(platform::pathToUtf8(path));
    return paths;
}

std::optional<BoardMap> loadMapFile(std::string_view path) {
    namespace fs = std::filesystem;
    const fs::path file = platform::pathFromUtf8(path);
    // Only a regular file of at most the largest map's size is read: a FIFO would block the start-up,
    // a huge file would fill the memory, and neither can hold a valid map.
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > kMaxMapBytes) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    // One byte more than allowed is asked for, so that a file that grew since the size check is refused.
    std::vector<std::uint8_t> bytes(kMaxMapBytes + 1);
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Meeting the end of the file early is the normal case and sets eof and fail, not bad; gcount
    // then gives the real length.
    if (stream.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    if (bytes.size() > kMaxMapBytes) return std::nullopt;
    return decodeMap(bytes);
}

bool saveMapFile(const BoardMap& map) {
    std::error_code ignored;
    const std::filesystem::path folder = platform::pathFromUtf8(mapsDirectory());
    // A failure here is left to show up in the write below, whose outcome is what the caller gets.
    std::filesystem::create_directories(folder, ignored);
    const std::vector<std::uint8_t> bytes = encodeMap(map);
    return !writeFileAtomic(folder / platform::pathFromUtf8(mapFileName(map.name)), bytes, FileAccess::Shared)
                .has_value();
}

void autoNumber(std::vector<engine::HexSpec>& hexes, std::uint64_t seed) {
    std::vector<std::size_t> producing;
    for (std::size_t i = 0; i < hexes.size(); ++i)
        if (engine::isProducingTerrain(hexes[i].terrain)) producing.push_back(i);
    const std::size_t k = producing.size();
    if (k == 0) return;

    engine::Pcg32 rng(seed, kNumberStream);
    // Rounds up to whole sets of 18 tokens: k = 18 gives 18, k = 19 gives 36. Only the first k of
    // the shuffled pool are dealt, so passes looks no further than those.
    const std::size_t poolSize = 18 * ((k + 17) / 18);
    std::vector<std::int32_t> pool(poolSize);
    auto passes = [&] {
        for (std::size_t a = 0; a < k; ++a) {
            if (!hotNumber(pool[a])) continue;
            for (std::size_t b = a + 1; b < k; ++b)
                if (hotNumber(pool[b]) && neighbours(hexes[producing[a]], hexes[producing[b]])) return false;
        }
        return true;
    };
    // Redraws until no 6 or 8 touches another. If 300 shuffles all fail, the last one is used as
    // it stands, so callers cannot rely on the spacing. The pool is refilled each time, while the
    // generator runs on.
    for (int shuffle = 0; shuffle < kMaxShuffles; ++shuffle) {
        for (std::size_t i = 0; i < poolSize; ++i) pool[i] = kStandardTokens[i % 18];
        rng.shuffle(pool);
        if (passes()) break;
    }
    // Slot i of the pool belongs to the i-th producing hex; other terrain keeps the number it had.
    for (std::size_t i = 0; i < k; ++i) hexes[producing[i]].number = pool[i];
}

}  // namespace pelmora::client
