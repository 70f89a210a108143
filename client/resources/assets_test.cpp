// The assets folder found from the executable wherever the program is started, and the UI fonts built
// from the fonts laid out there, in a window on SDL's offscreen driver.
#include "client/resources/assets.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/resources/ui_fonts.hpp"
#include "platform/services.hpp"

namespace pelmora::client {
namespace {

namespace fs = std::filesystem;

// Either slash ends the folder: the backslashes of a Windows path are kept and only the appended
// part uses "/".
TEST(AssetsDirectory, BesideTheExecutable) {
    EXPECT_EQ(assetsDirectoryOf("/opt/pelmora/pelmora-client"), "/opt/pelmora/assets/");
    EXPECT_EQ(assetsDirectoryOf("/pelmora-client"), "/assets/");
    EXPECT_EQ(assetsDirectoryOf("C:\\Games\\pelmora-client.exe"), "C:\\Games\\assets/");
    EXPECT_EQ(assetsDirectoryOf("pelmora-client"), "./assets/");
    EXPECT_EQ(assetsDirectoryOf(""), "./assets/");
}

TEST(AssetsDirectory, FoundFromAnotherWorkingDirectory) {
    const fs::path expected = fs::path(platform::executablePath()).parent_path() / "assets";
    const fs::path previous = fs::current_path();
    // The process id keeps the folders of test processes running at the same time apart.
    const fs::path elsewhere = fs::path(::testing::TempDir()) / ("pelmora-cwd-" + std::to_string(::getpid()));
    fs::create_directories(elsewhere);
    fs::current_path(elsewhere);

    const std::string directory = assetsDirectory();
    // Paths compare element by element, and a trailing separator counts as an empty last element.
    // Dividing by "" gives the expected path that same ending.
    EXPECT_EQ(fs::path(directory), expected / "");
    EXPECT_TRUE(fs::is_regular_file(directory + "fonts/NotoSans-Regular.ttf"));
    EXPECT_TRUE(fs::is_regular_file(directory + "fonts/NotoSans-Bold.ttf"));

    // A text file below it reads whole; a missing one reads as empty.
    const std::string name = "read-test-" + std::to_string(::getpid()) + ".txt";
    {
        // Binary mode writes the bytes unchanged, so the comparison below covers the line ends and
        // the three-byte euro sign exactly.
        std::ofstream out(directory + name, std::ios::binary);
        out << "menu.quit = Quitter\nmenu.play = Jouer \xE2\x82\xAC\n";
    }
    EXPECT_EQ(readAssetText(name), "menu.quit = Quitter\nmenu.play = Jouer \xE2\x82\xAC\n");
    fs::remove(directory + name);
    EXPECT_EQ(readAssetText(name), "");
    EXPECT_EQ(readAssetText("lang/none.lang"), "");

    // The working directory belongs to the whole process, so it is restored for later tests, and
    // before the folder it pointed to is removed.
    fs::current_path(previous);
    fs::remove_all(elsewhere);
}

TEST(UiFontsGlyphs, TheGlyphSetInItsOrder) {
    const std::vector<int> codepoints = uiFontCodepoints();
    // A wrong size stops the test here, before the fixed indices below could read past the end.
    ASSERT_EQ(codepoints.size(), 328u);
    EXPECT_EQ(codepoints.front(), 0x20);
    EXPECT_EQ(codepoints[94], 0x7E);
    EXPECT_EQ(codepoints[95], 0xA0);
    // The first range holds 95 code points (indices 0 to 94) and the second 224 (95 to 318), so
    // the nine listed ones start at index 319: 95 + 224 + 9 = 328.
    EXPECT_EQ(codepoints[318], 0x17F);
    EXPECT_EQ(std::vector<int>(codepoints.begin() + 319, codepoints.end()),
              (std::vector<int>{0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC}));
}

// One window serves the whole suite, because loading a font uploads its atlas as a texture and
// that needs a graphics context. SDL reads the driver variable when its video starts, so it is set
// before InitWindow.
class UiFontsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        InitWindow(320, 200, "fonts test");
        ASSERT_TRUE(IsWindowReady());
    }
    static void TearDownTestSuite() { CloseWindow(); }
};

TEST_F(UiFontsTest, BothFontsLoadWithTheirGlyphsMipmapped) {
    ui::UiFonts fonts = loadUiFonts(assetsDirectory());
    // loadFont hands back the built-in font on failure, so a texture id different from this one
    // shows that the file really loaded.
    const unsigned int builtIn = GetFontDefault().texture.id;
    for (const Font* font : {&fonts.regular, &fonts.bold}) {
        ASSERT_NE(font->texture.id, 0u);
        EXPECT_NE(font->texture.id, builtIn);
        EXPECT_EQ(font->baseSize, kUiFontSize);
        EXPECT_EQ(font->glyphCount, 328);
        EXPECT_GT(font->texture.mipmaps, 1);
        // GetGlyphIndex answers with the index of '?' for a code point the font lacks, so equality
        // with it means a missing glyph.
        const int fallback = GetGlyphIndex(*font, '?');
        // French letters, Latin Extended-A, the euro sign and curly quotes are real glyphs.
        for (int codepoint : {0xE9, 0xE7, 0x153, 0x20AC, 0x201C, 0x2019, 0x2026}) {
            EXPECT_NE(GetGlyphIndex(*font, codepoint), fallback) << std::hex << codepoint;
        }
        EXPECT_EQ(GetGlyphIndex(*font, 0x3B1), fallback);  // a Greek letter is not in the set
    }
    EXPECT_NE(fonts.regular.texture.id, fonts.bold.texture.id);
    unloadUiFonts(fonts);
    // unloadUiFonts overwrites each font with an empty one, hence the zero ids.
    EXPECT_EQ(fonts.regular.texture.id, 0u);
    EXPECT_EQ(fonts.bold.texture.id, 0u);
}

TEST_F(UiFontsTest, AMissingFileIsTheBuiltInFontWhichIsNeverReleased) {
    const fs::path folder = fs::path(::testing::TempDir()) / ("pelmora-fonts-" + std::to_string(::getpid()));
    fs::create_directories(folder / "fonts");
    // Only the regular font is copied, so the same call loads one font from its file and falls
    // back for the other.
    fs::copy_file(assetsDirectory() + "fonts/NotoSans-Regular.ttf", folder / "fonts" / "NotoSans-Regular.ttf",
                  fs::copy_options::overwrite_existing);
    const Font builtIn = GetFontDefault();

    // loadUiFonts appends "fonts/..." directly to its argument, so the trailing "/" is needed.
    ui::UiFonts fonts = loadUiFonts(folder.string() + "/");
    EXPECT_NE(fonts.regular.texture.id, builtIn.texture.id);
    EXPECT_EQ(fonts.bold.texture.id, builtIn.texture.id);
    unloadUiFonts(fonts);
    // The built-in font still draws after the unload.
    EXPECT_EQ(GetFontDefault().texture.id, builtIn.texture.id);
    EXPECT_GT(MeasureTextEx(GetFontDefault(), "still here", 20, 1).x, 0.0f);

    const Font missing = loadFont((folder / "fonts" / "absent.ttf").string());
    EXPECT_EQ(missing.texture.id, builtIn.texture.id);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace pelmora::client
