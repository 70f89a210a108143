// The board's colour themes and styles: one record of every colour the 3D board uses, four built-in
// themes, and the grading that a style applies to a theme (saturation, brightness, a mix towards a tint,
// the ambient level). Pure data and arithmetic.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx.hpp"

namespace pelmora::client::render {

enum BoardStyle : std::int32_t { kStyleClassic = 0, kStyleRealistic = 1, kStyleCartoon = 2, kStyleWood = 3 };

struct BoardTheme {
    std::string_view nameKey;
    Color terrain[8];
    Color skyTop;
    Color skyBottom;
    Color frame;
    Color token;
    Color trunk;
    Color foliage;
    Color sheep;
    Color wheat;
    Color clay;
    Color rock;
    Color snow;
    Color dune;
    Color cactus;
    Color dock;
    Color robber;
    Vector3 lightDirection;
    float ambient;
};

Color gradeColor(Color c, float saturation, float brightness, std::uint8_t tintR, std::uint8_t tintG,
                 std::uint8_t tintB, float tintAmount);
// The index is clamped to 0..3.
const BoardTheme& boardTheme(std::int32_t index);
std::string_view boardStyleName(std::int32_t style);
BoardTheme themedPalette(std::int32_t theme, std::int32_t style);
float decorationScale(std::int32_t style);
float decorationDensity(std::int32_t style);

}  // namespace pelmora::client::render
