// The two UI fonts, rasterised once at 64 pixels over the interface's glyph set, with mipmaps and
// trilinear filtering. A font that does not load is the built-in font instead.
#pragma once

#include <string>
#include <vector>

#include "client/ui/ui.hpp"

namespace pelmora::client {

inline constexpr int kUiFontSize = 64;

// U+0020..U+007E, U+00A0..U+017F, then the dashes, curly quotes, bullet, ellipsis and euro sign: 328.
std::vector<int> uiFontCodepoints();
// One font; the built-in font when the file does not load.
Font loadFont(const std::string& path);
// fonts/NotoSans-Regular.ttf and fonts/NotoSans-Bold.ttf below the assets directory.
ui::UiFonts loadUiFonts(const std::string& assetsDirectory);
// Releases the fonts that were loaded from files, never the built-in one.
void unloadUiFonts(ui::UiFonts& fonts);

}  // namespace pelmora::client
