// The UI fonts: one atlas per font at 64 pixels over the interface's glyph set, mipmapped and
// trilinear, with the built-in font standing in for a file that does not load.
#include "client/resources/ui_fonts.hpp"

namespace pelmora::client {

std::vector<int> uiFontCodepoints() {
    std::vector<int> codepoints;
    codepoints.reserve(328);
    for (int c = 0x20; c <= 0x7E; ++c) codepoints.push_back(c);
    for (int c = 0xA0; c <= 0x17F; ++c) codepoints.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC}) codepoints.push_back(c);
    return codepoints;
}

Font loadFont(const std::string& path) {
    const std::vector<int> codepoints = uiFontCodepoints();
    Font font = LoadFontEx(path.c_str(), kUiFontSize, codepoints.data(), static_cast<int>(codepoints.size()));
    if (font.texture.id == 0) return GetFontDefault();
    GenTextureMipmaps(&font.texture);
    SetTextureFilter(font.texture, TEXTURE_FILTER_TRILINEAR);
    return font;
}

ui::UiFonts loadUiFonts(const std::string& assetsDirectory) {
    ui::UiFonts fonts;
    fonts.regular = loadFont(assetsDirectory + "fonts/NotoSans-Regular.ttf");
    fonts.bold = loadFont(assetsDirectory + "fonts/NotoSans-Bold.ttf");
    return fonts;
}

void unloadUiFonts(ui::UiFonts& fonts) {
    const unsigned int builtIn = GetFontDefault().texture.id;
    for (Font* font : {&fonts.regular, &fonts.bold}) {
        if (font->texture.id != 0 && font->texture.id != builtIn) UnloadFont(*font);
        *font = Font{};
    }
}

}  // namespace pelmora::client
