// The four built-in board themes and the grading each style applies to a theme.
#include "board_theme.hpp"

#include <algorithm>
#include <array>

namespace pelmora::client::render {

namespace {

// Takes 0xRRGGBB, each cast keeping the low eight bits of its shift: 0xe0c68e gives 224, 198, 142.
// Alpha is fixed at 255.
constexpr Color hex(std::uint32_t v) {
    return Color{static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v),
                 255};
}

// The position in this table is the theme index, and the values are matched to fields by position,
// so a new field must be filled in at the same place in all four entries. The last number is the
// ambient floor before any style adjusts it.
const std::array<BoardTheme, 4> kThemes{{
    {"theme.classic",
     {hex(0xe0c68e), hex(0xc66c42), hex(0x3e803e), hex(0x92c860), hex(0xe8c856), hex(0x9696a2), hex(0x4084c2),
      hex(0x8e703e)},
     hex(0x96c4de),
     hex(0x4084c2),
     hex(0xd6be8c),
     hex(0xf2e4c0),
     hex(0x6e4a2c),
     hex(0x286830),
     hex(0xf6f6f0),
     hex(0xd6a834),
     hex(0xaa5634),
     hex(0x787886),
     hex(0xf8f8fc),
     hex(0xd6ba80),
     hex(0x588c46),
     hex(0x96683e),
     hex(0x684880),
     {-0.45f, -1.0f, -0.35f},
     0.45f},
    {"theme.autumn",
     {hex(0xdebe8c), hex(0xb8603c), hex(0x5c682e), hex(0xaaac58), hex(0xdeaa46), hex(0x888080), hex(0x3a6e96),
      hex(0x86643a)},
     hex(0xecc496),
     hex(0x3a6e96),
     hex(0xc4a06e),
     hex(0xf4e2ba),
     hex(0x603e24),
     hex(0xc86022),
     hex(0xf0eadc),
     hex(0xcc8e28),
     hex(0x9e4c2e),
     hex(0x6e686c),
     hex(0xf0ece6),
     hex(0xccac74),
     hex(0x6e823c),
     hex(0x8c5e38),
     hex(0x6e4c84),
     {-0.75f, -0.75f, -0.2f},
     0.5f},
    {"theme.dusk",
     {hex(0xc4a084), hex(0xaa5646), hex(0x2c6046), hex(0x6c9e60), hex(0xcea454), hex(0x78708c), hex(0x304682),
      hex(0x705a42)},
     hex(0x785c96),
     hex(0x2c3468),
     hex(0xaa8870),
     hex(0xecd6be),
     hex(0x563a2c),
     hex(0x1e4e38),
     hex(0xe2dad6),
     hex(0xc48c3c),
     hex(0x964638),
     hex(0x625c76),
     hex(0xe2dcec),
     hex(0xb69678),
     hex(0x467048),
     hex(0x805842),
     hex(0x785696),
     {-0.85f, -0.6f, 0.15f},
     0.55f},
    {"theme.high_contrast",
     {hex(0xfaecc4), hex(0xc8461e), hex(0x145a1e), hex(0x96e65a), hex(0xffd600), hex(0x6e6e78), hex(0x143c8c),
      hex(0xff9600)},
     hex(0xc8e0f0),
     hex(0x143c8c),
     hex(0xf0e6d2),
     hex(0xffffff),
     hex(0x50321e),
     hex(0x0a3c14),
     hex(0xffffff),
     hex(0xe6aa00),
     hex(0xaa3214),
     hex(0x50505a),
     hex(0xffffff),
     hex(0xe6d2a0),
     hex(0x287828),
     hex(0x785028),
     hex(0x803ca0),
     {-0.4f, -1.0f, -0.3f},
     0.6f},
}};

// Indexed by the style number itself, so reordering the names changes what boardStyleName returns.
constexpr std::string_view kStyleNames[4] = {"style.classic", "style.realistic", "style.cartoon", "style.wood"};

// Serves both the themes and the style names, so both tables need four entries: -1 becomes 0 and 9
// becomes 3.
std::int32_t clampIndex(std::int32_t i) { return std::clamp(i, 0, 3); }

unsigned char gradeChannel(float v, float luma, float saturation, float brightness, float tint, float amount) {
    float g = ((v - luma) * saturation + luma) * brightness;
    g = g + (tint - g) * amount;
    // Saturation above 1 can leave the byte range on either side, and converting such a float to
    // unsigned char is undefined. Cartoon grading of 0xffd600 reaches about 298 in red and -88 in
    // blue.
    g = std::clamp(g, 0.0f, 255.0f);
    return static_cast<unsigned char>(g);
}

}  // namespace

Color gradeColor(Color c, float saturation, float brightness, std::uint8_t tintR, std::uint8_t tintG,
                 std::uint8_t tintB, float tintAmount) {
    // Taken once from the ungraded colour, so all three channels move about the same grey.
    float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return Color{gradeChannel(c.r, luma, saturation, brightness, tintR, tintAmount),
                 gradeChannel(c.g, luma, saturation, brightness, tintG, tintAmount),
                 gradeChannel(c.b, luma, saturation, brightness, tintB, tintAmount), c.a};
}

// The reference points into the constant table, so a caller that wants to alter a theme must copy
// it, as themedPalette does.
const BoardTheme& boardTheme(std::int32_t index) { return kThemes[static_cast<std::size_t>(clampIndex(index))]; }

std::string_view boardStyleName(std::int32_t style) { return kStyleNames[clampIndex(style)]; }

BoardTheme themedPalette(std::int32_t theme, std::int32_t style) {
    BoardTheme p = boardTheme(theme);
    struct Grade {
        float saturation, brightness;
        std::uint8_t r, g, b;
        float amount, ambient;
    };
    Grade grade;
    switch (style) {
        case kStyleRealistic: grade = {0.72f, 0.9f, 104, 96, 78, 0.1f, -0.07f}; break;
        case kStyleCartoon: grade = {1.4f, 1.08f, 0, 0, 0, 0.0f, 0.15f}; break;
        case kStyleWood: grade = {0.75f, 0.95f, 150, 102, 60, 0.42f, 0.0f}; break;
        // Any style without a grade returns the theme untouched, skipping the ambient clamp too.
        default: return p;
    }
    auto g = [&](Color& c) {
        c = gradeColor(c, grade.saturation, grade.brightness, grade.r, grade.g, grade.b, grade.amount);
    };
    for (Color& c : p.terrain) g(c);
    // The sky colours are left out: realistic grades them more gently below, wood replaces them
    // and cartoon keeps the theme's own.
    for (Color* c : {&p.frame, &p.token, &p.trunk, &p.foliage, &p.sheep, &p.wheat, &p.clay, &p.rock, &p.snow, &p.dune,
                     &p.cactus, &p.dock, &p.robber})
        g(*c);
    p.ambient += grade.ambient;
    if (style == kStyleRealistic) {
        p.skyTop = gradeColor(p.skyTop, 0.8f, 0.95f, 104, 96, 78, 0.05f);
        p.skyBottom = gradeColor(p.skyBottom, 0.8f, 0.9f, 104, 96, 78, 0.05f);
    }
    // Must follow the grading, which would otherwise shift these fixed colours. They are the same
    // in every theme, while the other colours still vary with it.
    if (style == kStyleWood) {
        p.terrain[6] = hex(0x4e403a);
        p.skyTop = hex(0xd6be9c);
        p.skyBottom = hex(0x78583c);
        p.frame = hex(0x7a5230);
        p.token = hex(0xe8cea0);
    }
    // The built-in combinations run from 0.38 (classic, realistic) to 0.75 (high contrast,
    // cartoon), so the limits only act once a theme or grade changes.
    p.ambient = std::clamp(p.ambient, 0.2f, 0.85f);
    return p;
}

// Moves opposite to decorationDensity: realistic pairs a smaller scale with a higher density,
// cartoon the reverse.
float decorationScale(std::int32_t style) {
    return style == kStyleRealistic ? 0.8f : style == kStyleCartoon ? 1.3f : 1.0f;
}

float decorationDensity(std::int32_t style) {
    return style == kStyleRealistic ? 1.6f : style == kStyleCartoon ? 0.7f : 1.0f;
}

}  // namespace pelmora::client::render
