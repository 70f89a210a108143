// Fonts and text: TrueType fonts rasterised into an atlas, the built-in ASCII bitmap font, measuring and
// drawing UTF-8 text through the 2D batch. Every atlas carries a white block for shapes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <stb_easy_font.h>
#include <stb_truetype.h>

#include "gfx_font_file.hpp"
#include "gfx_internal.hpp"

namespace pelmora::gfx {
namespace {

constexpr long kMaxFontFileBytes = 64L * 1024 * 1024;
constexpr int kLineGap = 2;     // pixels between lines, added to the font size
constexpr int kWhiteBlock = 4;  // side of the white block in every atlas
constexpr int kDefaultBaseSize = 10;

Font gDefaultFont{};

// Decodes one code point and advances; a malformed sequence gives '?' and skips one byte. With `end`,
// the bytes from there on read as the NUL after them would.
int nextCodepoint(const unsigned char*& p, const unsigned char* end = nullptr) {
    unsigned char b = *p;
    int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) {
        ++p;
        return '?';
    }
    int codepoint = length == 1 ? b : b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((end != nullptr && p + i >= end) || (p[i] & 0xC0) != 0x80) {
            ++p;
            return '?';
        }
        codepoint = (codepoint << 6) | (p[i] & 0x3F);
    }
    p += length;
    return codepoint;
}

int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> alpha;
};

struct PackedGlyph {
    int codepoint;
    int glyphIndex;             // TrueType glyph; unused by the bitmap font
    int x0, y0, width, height;  // ink box relative to the pen at the baseline
    int advance;
    Bitmap bitmap;
    int atlasX = 0, atlasY = 0;
};

// Places the white block and the glyphs on shelves of an atlas, uploads it, and fills the font's tables.
// Gives a font with texture id 0 when the glyphs do not fit a texture.
Font buildFont(std::vector<PackedGlyph>& glyphs, int baseSize, int ascent, int padding, bool smooth) {
    Font font{};
    GLint maxSize = 4096;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    long area = (kWhiteBlock + 2 * padding) * (kWhiteBlock + 2 * padding);
    for (const PackedGlyph& g : glyphs) area += (g.width + 2L * padding) * (baseSize + 2L * padding);
    int width = nextPowerOfTwo(static_cast<int>(std::sqrt(static_cast<double>(area) * 1.2)) + 1);
    width = std::max(width, 64);
    if (width > maxSize) width = maxSize;

    int x = padding + kWhiteBlock + padding, y = padding, shelf = kWhiteBlock + padding;
    for (PackedGlyph& g : glyphs) {
        int w = g.bitmap.width, h = g.bitmap.height;
        if (x + w + padding > width) {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        if (w + 2 * padding > width) return font;
        g.atlasX = x;
        g.atlasY = y;
        x += w + 2 * padding;
        shelf = std::max(shelf, h);
    }
    int height = nextPowerOfTwo(y + shelf + padding);
    if (height > maxSize) return font;

    // White everywhere, coverage in alpha only: the mipmaps average texels with the empty space around
    // a glyph, and a black there would darken thin strokes at small sizes until they vanish.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 255);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    auto setPixel = [&](int px, int py, unsigned char a) { rgba[(static_cast<size_t>(py) * width + px) * 4 + 3] = a; };
    for (int j = 0; j < kWhiteBlock; ++j)
        for (int i = 0; i < kWhiteBlock; ++i) setPixel(padding + i, padding + j, 255);
    for (const PackedGlyph& g : glyphs)
        for (int j = 0; j < g.bitmap.height; ++j)
            for (int i = 0; i < g.bitmap.width; ++i)
                setPixel(g.atlasX + i, g.atlasY + j, g.bitmap.alpha[static_cast<size_t>(j) * g.bitmap.width + i]);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The centre of the white block stays white under filtering: shapes sample it with a constant
    // coordinate, so even a mipmapped atlas reads its base level there.
    float centre = padding + kWhiteBlock * 0.5f;
    registerWhiteTexel(texture, centre / width, centre / height);

    int count = static_cast<int>(glyphs.size());
    font.baseSize = baseSize;
    font.glyphCount = count;
    font.glyphPadding = padding;
    font.texture = {texture, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    font.recs = static_cast<Rectangle*>(MemAlloc(static_cast<unsigned int>(sizeof(Rectangle) * count)));
    font.glyphs = static_cast<GlyphInfo*>(MemAlloc(static_cast<unsigned int>(sizeof(GlyphInfo) * count)));
    for (int i = 0; i < count; ++i) {
        const PackedGlyph& g = glyphs[i];
        font.recs[i] = {static_cast<float>(g.atlasX), static_cast<float>(g.atlasY), static_cast<float>(g.bitmap.width),
                        static_cast<float>(g.bitmap.height)};
        font.glyphs[i] = {g.codepoint, g.x0, ascent + g.y0, g.advance};
    }
    return font;
}

// The built-in font: stroke glyphs of printable ASCII drawn into a 10-pixel bitmap at start-up.
Font buildDefaultFont() {
    std::vector<PackedGlyph> glyphs;
    static float quads[4 * 4 * 64];  // one glyph never needs more than a handful of quads
    for (int c = 32; c < 127; ++c) {
        char text[2] = {static_cast<char>(c), '\0'};
        unsigned char white[4] = {255, 255, 255, 255};
        int quadCount = stb_easy_font_print(0, 0, text, white, quads, sizeof quads);
        PackedGlyph g{};
        g.codepoint = c;
        g.advance = stb_easy_font_width(text);
        g.x0 = 0;
        g.y0 = 0;
        g.width = std::max(g.advance - 1, 1);
        g.height = kDefaultBaseSize;
        g.bitmap.width = g.width;
        g.bitmap.height = g.height;
        g.bitmap.alpha.assign(static_cast<size_t>(g.width) * g.height, 0);
        for (int q = 0; q < quadCount; ++q) {
            // Vertices are x, y, z, colour; each quad is axis-aligned on whole pixels.
            const float* v = &quads[q * 16];
            int qx0 = static_cast<int>(v[0]), qy0 = static_cast<int>(v[1]);
            int qx1 = static_cast<int>(v[8]), qy1 = static_cast<int>(v[9]);
            for (int y = std::max(qy0, 0); y < std::min(qy1, g.height); ++y)
                for (int x = std::max(qx0, 0); x < std::min(qx1, g.width); ++x)
                    g.bitmap.alpha[static_cast<size_t>(y) * g.width + x] = 255;
        }
        glyphs.push_back(std::move(g));
    }
    return buildFont(glyphs, kDefaultBaseSize, 0, 1, false);
}

const Font& defaultFont() {
    if (gDefaultFont.texture.id == 0 && state().ready) {
        flushBatch();
        gDefaultFont = buildDefaultFont();
    }
    return gDefaultFont;
}

const Font& usable(const Font& font) {
    if (font.texture.id != 0 && font.glyphs != nullptr && font.recs != nullptr && font.glyphCount > 0) return font;
    return defaultFont();
}

int glyphIndex(const Font& font, int codepoint) {
    if (font.glyphs == nullptr || font.glyphCount <= 0) return -1;
    int guess = codepoint - font.glyphs[0].value;
    if (guess >= 0 && guess < font.glyphCount && font.glyphs[guess].value == codepoint) return guess;
    // Glyph sets are usually listed in rising order (a run of ASCII, then blocks above it): a bisection
    // finds the code point there; in any other order, or when it is missing, the scan below decides.
    int low = 0, high = font.glyphCount - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int value = font.glyphs[middle].value;
        if (value == codepoint) return middle;
        if (value < codepoint) low = middle + 1;
        else high = middle - 1;
    }
    int fallback = 0;
    for (int i = 0; i < font.glyphCount; ++i) {
        if (font.glyphs[i].value == codepoint) return i;
        if (font.glyphs[i].value == '?') fallback = i;
    }
    return fallback;
}

bool readFontFile(const char* fileName, std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        logWarning("GFX: font not loaded: %s: cannot open", fileName);
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    if (size < 0 || size > kMaxFontFileBytes) {
        logWarning("GFX: font not loaded: %s: %s", fileName, size < 0 ? "cannot read" : "larger than 64 MiB");
        std::fclose(file);
        return false;
    }
    std::rewind(file);
    bytes.resize(static_cast<size_t>(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!ok) logWarning("GFX: font not loaded: %s: cannot read", fileName);
    return ok;
}

// The rasteriser sizes its bitmap by the glyph's stated box and trips over edges far outside it, which
// only a damaged file has: every point must lie in the box (a valid font's box holds all its points; a
// margin allows for boxes rounded by font tools).
bool outlineInsideBox(const stbtt_fontinfo& info, int glyph) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_GetGlyphBox(&info, glyph, &x0, &y0, &x1, &y1)) return true;  // no outline
    constexpr int kLimit = 1 << 14;
    if (x0 > x1 || y0 > y1 || x0 < -kLimit || y0 < -kLimit || x1 > kLimit || y1 > kLimit) return false;
    int margin = std::max(x1 - x0, y1 - y0) / 8 + 16;
    x0 -= margin;
    y0 -= margin;
    x1 += margin;
    y1 += margin;
    stbtt_vertex* vertices = nullptr;
    int count = stbtt_GetGlyphShape(&info, glyph, &vertices);
    bool inside = true;
    for (int i = 0; i < count && inside; ++i) {
        const stbtt_vertex& v = vertices[i];
        inside = v.x >= x0 && v.x <= x1 && v.y >= y0 && v.y <= y1;
        if (v.type == STBTT_vcurve || v.type == STBTT_vcubic)
            inside = inside && v.cx >= x0 && v.cx <= x1 && v.cy >= y0 && v.cy <= y1;
    }
    stbtt_FreeShape(&info, vertices);
    return inside;
}

}  // namespace

void shutdownText() {
    if (gDefaultFont.texture.id != 0) {
        forgetWhiteTexel(gDefaultFont.texture.id);
        GLuint id = gDefaultFont.texture.id;
        glDeleteTextures(1, &id);
    }
    MemFree(gDefaultFont.recs);
    MemFree(gDefaultFont.glyphs);
    gDefaultFont = Font{};
}

}  // namespace pelmora::gfx

using namespace pelmora::gfx;

Font GetFontDefault() { return defaultFont(); }

Font LoadFontEx(const char* fileName, int fontSize, const int* codepoints, int codepointCount) {
    Font none{};
    if (!state().ready || fileName == nullptr) return none;
    if (fontSize <= 0 || fontSize > 512) {
        logWarning("GFX: font not loaded: %s: size %d", fileName, fontSize);
        return none;
    }
    std::vector<unsigned char> data;
    if (!readFontFile(fileName, data)) return none;
    stbtt_fontinfo info{};
    FontFile file;
    if (!checkFontFile(data.data(), data.size(), file) || !stbtt_InitFont(&info, data.data(), 0)) {
        logWarning("GFX: font not loaded: %s: not a readable TrueType font", fileName);
        return none;
    }
    std::vector<int> wanted;
    if (codepoints == nullptr || codepointCount <= 0) {
        for (int c = 32; c < 127; ++c) wanted.push_back(c);
    } else {
        wanted.assign(codepoints, codepoints + std::min(codepointCount, 0x10000));
    }
    float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(fontSize));
    int ascentUnits = 0, descentUnits = 0, gapUnits = 0;
    stbtt_GetFontVMetrics(&info, &ascentUnits, &descentUnits, &gapUnits);
    int ascent = static_cast<int>(std::lround(ascentUnits * scale));

    std::vector<PackedGlyph> glyphs;
    glyphs.reserve(wanted.size());
    for (int codepoint : wanted) {
        PackedGlyph g{};
        g.codepoint = codepoint;
        // A glyph the font lacks, or whose outline is damaged, is the font's missing-glyph outline.
        g.glyphIndex = safeGlyphIndex(file, codepoint);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, g.glyphIndex, &advance, &bearing);
        g.advance = static_cast<int>(std::lround(advance * scale));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, g.glyphIndex, scale, scale, &x0, &y0, &x1, &y1);
        int w = std::clamp(x1 - x0, 0, 4 * fontSize), h = std::clamp(y1 - y0, 0, 4 * fontSize);
        if (!outlineInsideBox(info, g.glyphIndex)) w = h = 0;  // drawn as nothing rather than rasterised
        g.x0 = x0;
        g.y0 = y0;
        g.width = w;
        g.height = h;
        g.bitmap.width = w;
        g.bitmap.height = h;
        g.bitmap.alpha.assign(static_cast<size_t>(w) * h, 0);
        if (w > 0 && h > 0) stbtt_MakeGlyphBitmap(&info, g.bitmap.alpha.data(), w, h, w, scale, scale, g.glyphIndex);
        glyphs.push_back(std::move(g));
    }
    flushBatch();
    Font font = buildFont(glyphs, fontSize, ascent, 4, true);
    if (font.texture.id == 0) logWarning("GFX: font not loaded: %s: glyphs do not fit a texture", fileName);
    return font;
}

void UnloadFont(Font font) {
    if (font.texture.id == 0 || font.texture.id == gDefaultFont.texture.id) return;
    UnloadTexture(font.texture);
    MemFree(font.recs);
    MemFree(font.glyphs);
}

int GetGlyphIndex(Font font, int codepoint) {
    const Font& f = usable(font);
    int index = glyphIndex(f, codepoint);
    return index < 0 ? 0 : index;
}

namespace {
// One code point's advance added to a line's sum, and the width of the line: shared by MeasureTextEx
// and the piecewise measuring so that both give the same bits.
inline void addAdvance(const Font& f, float scale, int codepoint, float& width, int& count) {
    width += static_cast<float>(f.glyphs[glyphIndex(f, codepoint)].advanceX) * scale;
    ++count;
}
inline float lineWidth(float width, int count, float spacing) { return width + (count - 1) * spacing; }
}  // namespace

Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing) {
    if (text == nullptr || text[0] == '\0') return {0.0f, 0.0f};
    const Font& f = usable(font);
    if (f.glyphs == nullptr) return {0.0f, 0.0f};
    float scale = fontSize / static_cast<float>(f.baseSize);
    float widest = 0.0f, width = 0.0f;
    int count = 0, lines = 1;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int codepoint = nextCodepoint(p);
        if (codepoint == '\n') {
            if (count > 0) widest = std::max(widest, lineWidth(width, count, spacing));
            width = 0.0f;
            count = 0;
            ++lines;
            continue;
        }
        addAdvance(f, scale, codepoint, width, count);
    }
    if (count > 0) widest = std::max(widest, lineWidth(width, count, spacing));
    return {widest, fontSize + (lines - 1) * (fontSize + kLineGap)};
}

void MeasureTextRun(Font font, const char* text, int length, float fontSize, TextRun* run) {
    if (run == nullptr || run->ended || text == nullptr || length <= 0) return;
    const Font& f = usable(font);
    if (f.glyphs == nullptr) return;
    float scale = fontSize / static_cast<float>(f.baseSize);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    while (p < end) {
        if (*p == 0) {
            run->ended = true;
            return;
        }
        addAdvance(f, scale, nextCodepoint(p, end), run->advance, run->codepoints);
    }
}

float TextRunWidth(const TextRun& run, float spacing) {
    return run.codepoints > 0 ? std::max(0.0f, lineWidth(run.advance, run.codepoints, spacing)) : 0.0f;
}

namespace {
// A glyph quad narrower or shorter than a pixel can miss every pixel centre and then draws nothing at
// all: the "i" and "l" of a small text vanish, leaving a gap. Such a side grows to one pixel about its
// middle, as far as the empty padding around the glyph in the atlas allows, so that its ink is sampled
// where it was; quads of a pixel or more are left as they are.
inline void atLeastAPixel(float& p0, float& p1, float& t0, float& t1, float room, float texturePerPixel) {
    const float size = p1 - p0;
    if (size >= 1.0f) return;
    const float grow = std::min((1.0f - size) * 0.5f, room);
    p0 -= grow;
    p1 += grow;
    t0 -= grow * texturePerPixel;
    t1 += grow * texturePerPixel;
}
}  // namespace

void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing, Color tint) {
    if (text == nullptr || text[0] == '\0') return;
    const Font& f = usable(font);
    if (f.glyphs == nullptr) return;
    float scale = fontSize / static_cast<float>(f.baseSize);
    float texW = static_cast<float>(f.texture.width), texH = static_cast<float>(f.texture.height);
    useTexture(f.texture.id);
    float x = position.x, y = position.y;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int codepoint = nextCodepoint(p);
        if (codepoint == '\n') {
            x = position.x;
            y += fontSize + kLineGap;
            continue;
        }
        int index = glyphIndex(f, codepoint);
        const GlyphInfo& g = f.glyphs[index];
        const Rectangle& r = f.recs[index];
        if (r.width > 0 && r.height > 0 && codepoint != ' ') {
            float x0 = x + g.offsetX * scale, y0 = y + g.offsetY * scale;
            float x1 = x0 + r.width * scale, y1 = y0 + r.height * scale;
            float u0 = r.x / texW, v0 = r.y / texH, u1 = (r.x + r.width) / texW, v1 = (r.y + r.height) / texH;
            const float room = static_cast<float>(f.glyphPadding) * scale;
            atLeastAPixel(x0, x1, u0, u1, room, 1.0f / (scale * texW));
            atLeastAPixel(y0, y1, v0, v1, room, 1.0f / (scale * texH));
            Vertex2D* v = reserveVertices(6);
            v[0] = {x0, y0, 0, u0, v0, tint.r, tint.g, tint.b, tint.a};
            v[1] = {x0, y1, 0, u0, v1, tint.r, tint.g, tint.b, tint.a};
            v[2] = {x1, y1, 0, u1, v1, tint.r, tint.g, tint.b, tint.a};
            v[3] = v[0];
            v[4] = v[2];
            v[5] = {x1, y0, 0, u1, v0, tint.r, tint.g, tint.b, tint.a};
        }
        x += g.advanceX * scale + spacing;
    }
}

namespace {
float defaultSpacing(int fontSize) { return static_cast<float>(std::max(fontSize / kDefaultBaseSize, 1)); }
}  // namespace

void DrawText(const char* text, int posX, int posY, int fontSize, Color color) {
    DrawTextEx(GetFontDefault(), text, {static_cast<float>(posX), static_cast<float>(posY)},
               static_cast<float>(fontSize), defaultSpacing(fontSize), color);
}

void DrawFPS(int x, int y) {
    int fps = GetFPS();
    Color color = fps >= 30 ? LIME : fps >= 15 ? ORANGE : RED;
    char text[32];
    std::snprintf(text, sizeof text, "%2d FPS", fps);
    DrawText(text, x, y, 20, color);
}
