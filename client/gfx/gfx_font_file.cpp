// Bounds checks of TrueType data: the table directory, the tables the rasteriser reads at fixed places,
// the Unicode character map (looked up here, so the rasteriser's own lookup never runs), and each glyph's
// outline and metrics, composite glyphs followed to their parts.
#include "gfx_font_file.hpp"

namespace pelmora::gfx {
namespace {

constexpr int kMaxCompositeDepth = 6;
// The caps bound the work a hostile or damaged glyph can cause; depth alone would not, since each
// part may name many more.
constexpr long kMaxOutlinePoints = 1 << 20;  // over all parts of one glyph
constexpr long kMaxOutlineParts = 4096;      // parts visited for one glyph, however they nest

// Big-endian reads that never leave the data: a read past the end yields 0. That looks the same as
// a stored 0, so callers use has() first where the difference matters.
struct Reader {
    const unsigned char* data;
    size_t size;
    // The sum is taken in 64 bits, so an offset and a length of 32 bits each cannot wrap round and
    // pass.
    bool has(uint64_t offset, uint64_t length) const { return offset + length <= size; }
    uint16_t u16(uint64_t offset) const {
        return has(offset, 2) ? static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]) : 0;
    }
    uint32_t u32(uint64_t offset) const {
        return has(offset, 4) ? (uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 |
                                 uint32_t(data[offset + 2]) << 8 | uint32_t(data[offset + 3]))
                              : 0;
    }
};

struct Table {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool found = false;
};

// Reads the tags without a bounds check, so checkFontFile must first have verified that the whole
// directory lies inside the data. If a tag occurs twice, the first record wins.
Table findTable(const Reader& r, const char* tag) {
    uint16_t count = r.u16(4);
    for (uint32_t i = 0; i < count; ++i) {
        // The directory starts after a 12-byte header; each 16-byte record holds tag, checksum,
        // offset and length, 4 bytes each.
        uint64_t record = 12 + 16ull * i;
        const unsigned char* t = r.data + record;
        if (t[0] == tag[0] && t[1] == tag[1] && t[2] == tag[2] && t[3] == tag[3])
            return {r.u32(record + 8), r.u32(record + 12), true};
    }
    return {};
}

// Where a glyph's outline lies in glyf; false when its location entries are outside the data.
bool glyphRange(const Reader& r, const FontFile& file, int glyph, uint64_t& start, uint64_t& end) {
    uint64_t entry = file.longLocations ? 4 : 2;
    uint64_t at = file.loca + entry * static_cast<uint64_t>(glyph);
    if (!r.has(at, 2 * entry)) return false;
    // Short entries store half the offset, so a stored 100 means byte 200. The entry after the
    // glyph's own gives its end.
    start = file.longLocations ? r.u32(at) : r.u16(at) * 2ull;
    end = file.longLocations ? r.u32(at + 4) : r.u16(at + 2) * 2ull;
    return start <= end && r.has(file.glyf + start, end - start);
}

bool metricsReadable(const Reader& r, const FontFile& file, int glyph) {
    if (file.longMetrics <= 0) return false;
    // Glyphs from longMetrics on share the last advance and store only a 2-byte bearing. With 3
    // long metrics, glyph 5 ends at 3 * 4 + 2 * 2 + 2 = 18 bytes into the table.
    uint64_t last = glyph < file.longMetrics
                        ? file.hmtx + 4ull * glyph + 4
                        : file.hmtx + 4ull * file.longMetrics + 2ull * (glyph - file.longMetrics) + 2;
    return r.has(0, last);
}

// Mirrors what the rasteriser reads of an outline: a simple glyph's contour ends, instructions and up to
// five bytes per point; a composite glyph's parts with their offsets and transforms.
bool outlineReadable(const Reader& r, const FontFile& file, int glyph, int depth, long& points, long& parts) {
    if (glyph < 0 || glyph >= file.glyphCount || depth > kMaxCompositeDepth) return false;
    // points and parts are references shared by the whole recursion, so they add up over all
    // nested parts; glyphReadable starts them at 0.
    if (++parts > kMaxOutlineParts) return false;
    uint64_t start = 0, end = 0;
    if (!glyphRange(r, file, glyph, start, end)) return false;
    if (start == end) return true;  // no outline (a space)
    // The fixed header is 10 bytes: the contour count and four bounding box values.
    if (end - start < 10) return false;
    uint64_t at = file.glyf + start;
    int contours = static_cast<int16_t>(r.u16(at));
    if (contours >= 0) {
        uint64_t ends = at + 10;
        if (!r.has(ends, 2ull * contours + 2)) return false;
        // Each contour stores the index of its last point, so the final entry plus one is the
        // point count: an entry of 11 means 12 points, for which 60 bytes are required after the
        // instructions.
        long count = contours > 0 ? r.u16(ends + 2ull * (contours - 1)) + 1L : 0L;
        uint64_t instructions = r.u16(ends + 2ull * contours);
        points += count;
        return points <= kMaxOutlinePoints && r.has(ends + 2ull * contours + 2 + instructions, 5ull * count);
    }
    uint64_t part = at + 10;
    for (bool more = true; more;) {
        if (!r.has(part, 4)) return false;
        uint16_t flags = r.u16(part);
        int component = r.u16(part + 2);
        // Parts placed by matching points are not supported by the rasteriser (it aborts on them).
        if (!(flags & 0x0002)) return false;
        // Skips the flags and component index, then the two offsets, as words or bytes. The
        // transform that follows takes 2 bytes for one scale, 4 for separate x and y scales or 8
        // for a full 2x2 matrix; flags 0x000B thus advance 4 + 4 + 2 = 10.
        part += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008) part += 2;
        else if (flags & 0x0040) part += 4;
        else if (flags & 0x0080) part += 8;
        if (!r.has(part, 0)) return false;
        if (!outlineReadable(r, file, component, depth + 1, points, parts)) return false;
        more = (flags & 0x0020) != 0;
    }
    return true;
}

// Picks the subtable lookUp will use. A format 12 map wins over format 4 wherever it stands in the
// list; among equals the first usable one is kept. Unusable subtables are passed over rather than
// failing the font.
bool chooseCharacterMap(const Reader& r, const Table& cmap, FontFile& file) {
    uint16_t count = r.u16(cmap.offset + 2);
    if (cmap.length < 4 + 8ull * count) return false;
    int best = 0;  // 2: a full-range map (format 12), 1: a basic-plane map (format 4)
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t record = cmap.offset + 4 + 8ull * i;
        uint16_t platform = r.u16(record), encoding = r.u16(record + 2);
        bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        uint64_t sub = cmap.offset + static_cast<uint64_t>(r.u32(record + 4));
        if (!r.has(sub, 16)) continue;
        uint16_t format = r.u16(sub);
        if (format == 4 && best < 1) {
            uint64_t segments2 = r.u16(sub + 6);
            // Covers the four parallel arrays of segments2 bytes each, with the 2-byte pad after
            // the first, so lookUp stays inside them.
            if (segments2 == 0 || !r.has(sub + 16, 4 * segments2)) continue;
            best = 1;
            file.characterMap = static_cast<uint32_t>(sub);
            file.characterMapFormat = 4;
        } else if (format == 12 && best < 2) {
            uint64_t groups = r.u32(sub + 12);
            if (!r.has(sub + 16, 12 * groups)) continue;
            best = 2;
            file.characterMap = static_cast<uint32_t>(sub);
            file.characterMapFormat = 12;
        }
    }
    return best > 0;
}

// Returns 0 for a code point the map lacks. The result is not checked against glyphCount here;
// safeGlyphIndex does that through glyphReadable.
int lookUp(const Reader& r, const FontFile& file, int codepoint) {
    uint64_t sub = file.characterMap;
    if (file.characterMapFormat == 12) {
        uint32_t groups = r.u32(sub + 12);
        uint32_t low = 0, high = groups;
        // The binary search relies on groups sorted by code point. A group of 0x41 to 0x5A
        // starting at glyph 36 maps 0x43 to 38.
        while (low < high) {
            uint32_t mid = (low + high) / 2;
            uint64_t group = sub + 16 + 12ull * mid;
            uint32_t first = r.u32(group), last = r.u32(group + 4);
            if (static_cast<uint32_t>(codepoint) < first) high = mid;
            else if (static_cast<uint32_t>(codepoint) > last) low = mid + 1;
            else return static_cast<int>(r.u32(group + 8) + (codepoint - first));
        }
        return 0;
    }
    if (codepoint > 0xFFFF) return 0;
    uint64_t segments2 = r.u16(sub + 6);
    uint64_t ends = sub + 14, starts = sub + 16 + segments2, deltas = starts + segments2, ranges = deltas + segments2;
    // segments2 is twice the segment count, so it is the byte length of each array and i steps by
    // 2. The first segment ending at or after the code point is the only candidate.
    for (uint64_t i = 0; i < segments2; i += 2) {
        if (r.u16(ends + i) < codepoint) continue;
        uint16_t first = r.u16(starts + i);
        if (first > codepoint) return 0;
        uint16_t delta = r.u16(deltas + i), range = r.u16(ranges + i);
        // The sum wraps modulo 65536, which is how negative deltas work: 65 + 65506 gives 35.
        if (range == 0) return static_cast<uint16_t>(codepoint + delta);
        // The range offset counts bytes from its own position in the ranges array, hence ranges +
        // i in the sum.
        uint64_t at = ranges + i + range + 2ull * (codepoint - first);
        if (!r.has(at, 2)) return 0;
        uint16_t glyph = r.u16(at);
        return glyph == 0 ? 0 : static_cast<uint16_t>(glyph + delta);
    }
    return 0;
}

}  // namespace

// file keeps a pointer to data, not a copy, so the data must outlive it. On failure file may be
// partly filled and must not be used.
bool checkFontFile(const unsigned char* data, size_t size, FontFile& file) {
    Reader r{data, size};
    file = FontFile{};
    file.data = data;
    file.size = size;
    if (!r.has(0, 12)) return false;
    uint32_t version = r.u32(0);
    if (version != 0x00010000u && version != 0x74727565u) return false;  // TrueType outlines ('true')
    uint16_t count = r.u16(4);
    if (count == 0 || !r.has(12, 16ull * count)) return false;
    // Every table in the directory is checked, not just the seven looked up below.
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t record = 12 + 16ull * i;
        if (!r.has(r.u32(record + 8), r.u32(record + 12))) return false;
    }
    Table cmap = findTable(r, "cmap"), head = findTable(r, "head"), hhea = findTable(r, "hhea"),
          maxp = findTable(r, "maxp"), hmtx = findTable(r, "hmtx"), loca = findTable(r, "loca"),
          glyf = findTable(r, "glyf");
    if (!cmap.found || !head.found || !hhea.found || !maxp.found || !hmtx.found || !loca.found || !glyf.found)
        return false;
    // The minimum lengths reach the fields read next, such as the 2 bytes at offset 34 of hhea.
    if (cmap.length < 4 || head.length < 54 || hhea.length < 36 || maxp.length < 6) return false;
    file.glyphCount = r.u16(maxp.offset + 4);
    file.longLocations = r.u16(head.offset + 50) != 0;
    file.longMetrics = r.u16(hhea.offset + 34);
    file.loca = loca.offset;
    file.glyf = glyf.offset;
    file.hmtx = hmtx.offset;
    file.hmtxLength = hmtx.length;
    if (file.glyphCount == 0 || !chooseCharacterMap(r, cmap, file)) return false;
    // Glyph 0 must be readable, because safeGlyphIndex falls back to it without a further check.
    return glyphReadable(file, 0);
}

bool glyphReadable(const FontFile& file, int glyph) {
    Reader r{file.data, file.size};
    long points = 0, parts = 0;
    return metricsReadable(r, file, glyph) && outlineReadable(r, file, glyph, 0, points, parts);
}

int safeGlyphIndex(const FontFile& file, int codepoint) {
    Reader r{file.data, file.size};
    int glyph = lookUp(r, file, codepoint);
    // A format 12 sum can turn negative as an int; the test for glyph > 0 sends that to glyph 0
    // too.
    return glyph > 0 && glyphReadable(file, glyph) ? glyph : 0;
}

}  // namespace pelmora::gfx
