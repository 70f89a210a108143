// Checks of a TrueType file before the rasteriser reads it, which follows the file's offsets and counts
// without bounds: the tables it uses, the character map and each glyph's outline must lie inside the data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora::gfx {

struct FontFile {
    const unsigned char* data = nullptr;
    size_t size = 0;
    uint32_t characterMap = 0;  // the Unicode subtable used for lookups (format 4 or 12)
    uint16_t characterMapFormat = 0;
    uint32_t loca = 0;
    uint32_t glyf = 0;
    uint32_t hmtx = 0;
    uint32_t hmtxLength = 0;
    int glyphCount = 0;
    int longLocations = 0;  // location entries of 4 bytes instead of 2
    int longMetrics = 0;    // glyphs with a full horizontal metric
};

// False when the data is no single TrueType font with glyph outlines whose tables lie inside it.
bool checkFontFile(const unsigned char* data, size_t size, FontFile& file);

// The glyph of a code point; 0 (the missing-glyph outline) when the font has none or when its outline,
// its metrics or a part it is composed of would lead the rasteriser outside the data.
int safeGlyphIndex(const FontFile& file, int codepoint);

// Whether the rasteriser can read this glyph's outline and metrics inside the data.
bool glyphReadable(const FontFile& file, int glyph);

}  // namespace pelmora::gfx
