// Graphics layer tests on a real window: under Xvfb (x11) and on SDL's offscreen driver. Pictures are
// read back and checked with pixel probes; input goes through the window's own event path.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_image.h>

#include "gfx.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_probe_scene.hpp"
#include "gfx_testing.hpp"

namespace {

// Alpha takes no part in the match, and a difference of exactly `tolerance` still passes: with the
// default of 2, a red of 10 matches 12 but not 13. Use `show` in messages when alpha matters too.
bool near(Color a, Color b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string show(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// The colour at (x, y), or within `slack` pixels of it.
bool found(const gfxtest::Pixels& pixels, int x, int y, Color expected, int slack) {
    // The search covers a square of side 2 * slack + 1 and stops at the first match, so slack 0
    // tests one pixel and slack 1 tests nine. The slack absorbs small differences in where an edge
    // lands.
    for (int dy = -slack; dy <= slack; ++dy)
        for (int dx = -slack; dx <= slack; ++dx)
            if (near(pixels.at(x + dx, y + dy), expected)) return true;
    return false;
}

void checkScene(const gfxtest::Pixels& pixels, int originX, int originY) {
    // The size is checked before any probe is read, so a picture too small for the scene ends
    // here. An ASSERT returns from this function only; the calling test goes on with its next
    // step.
    ASSERT_GE(pixels.width, originX + probe::kSceneWidth);
    ASSERT_GE(pixels.height, originY + probe::kSceneHeight);
    for (const probe::Expected& e : probe::expectations()) {
        // EXPECT rather than ASSERT lets one run report every probe that misses. The message shows
        // the centre pixel even when its neighbours were searched as well.
        EXPECT_TRUE(found(pixels, originX + e.x, originY + e.y, e.color, e.slack))
            << e.what << " at (" << e.x << ", " << e.y << "): expected " << show(e.color) << ", found "
            << show(pixels.at(originX + e.x, originY + e.y));
    }
}

[[maybe_unused]] std::string videoDriver() {
    // With the variable unset the answer is "x11", so the X server tests run unless another driver
    // is named.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver ? driver : "x11";
}

// Output of a shell command (trailing line feed removed).
std::string commandOutput(const std::string& command) {
    // The command's exit status is dropped and a failed popen leaves the string empty, so callers
    // see failure only as missing output.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A TrueType file of the system's (the set-up installs Noto); empty when none is found.
std::string systemFont() {
    // fc-match prints its closest match even when the family is not installed, possibly in another
    // format, so the result needs the checks below before it is used.
    std::string path = commandOutput("fc-match -f '%{file}' 'Noto Sans' 2>/dev/null");
    // The length test must come first: for a shorter string `size() - 4` wraps round to a huge
    // position and substr throws. Anything but an existing .ttf file, such as an .otf, falls
    // through to the directory walk.
    if (path.size() > 4 && path.substr(path.size() - 4) == ".ttf" && std::filesystem::exists(path)) return path;
    std::error_code error;
    // The error_code forms keep a missing or unreadable font directory from throwing; the loop
    // then ends and the caller gets the empty string.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/fonts", error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == "NotoSans-Regular.ttf") return it->path().string();
    return {};
}

std::filesystem::path scratchDirectory() {
    // The process id keeps test runs side by side out of each other's files. Repeated calls in one
    // process give the same directory, created again if it was removed in between.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pelmora-gfx-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Base fixture giving each test a fresh 1280 by 720 window on a fixed clock. Tests queue input or
// draw, end the frame, and then query the state or read the pixels back.
class GfxWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfigFlags(FLAG_WINDOW_RESIZABLE);
        InitWindow(1280, 720, "gfx test");
        ASSERT_TRUE(IsWindowReady());
        // The step outlives a window, so it is set again for each test: the clock tests leave
        // other values behind, such as 0.25 or 0.
        gfxtest::SetFixedFrameTime(1.0 / 60.0);
        // The window system's own first events (pointer entering, focus) come in the first frames.
        for (int i = 0; i < 3; ++i) frame();
    }
    // googletest calls TearDown even when SetUp skipped the test, so this also runs with no window
    // opened. The error_code keeps a failed removal of the scratch files from throwing.
    void TearDown() override {
        CloseWindow();
        std::error_code ignored;
        std::filesystem::remove_all(scratchDirectory(), ignored);
    }

    // One frame with nothing but a clear: takes the input queued so far.
    void frame() {
        // Injected input shows in the query functions once a frame has ended, which is why the
        // input tests inject first, call this, and then check. Calling it again moves on and
        // clears the one-frame edges.
        BeginDrawing();
        ClearBackground(BLACK);
        EndDrawing();
    }
};

TEST_F(GfxWindow, SceneProbesOnTheWindowAndInARenderTexture) {
    // The same scene is checked three ways against one table of probes: inside the render texture,
    // drawn straight on the window, and copied from the texture to the window.
    probe::SceneResources resources = probe::prepareScene();
    RenderTexture2D target = LoadRenderTexture(probe::kSceneWidth, probe::kSceneHeight);
    ASSERT_NE(target.id, 0u);
    BeginTextureMode(target);
    probe::drawScene(resources);
    EndTextureMode();
    {
        // The trace lives until the end of its block, so a failed probe names the picture it came
        // from and not one of the others.
        SCOPED_TRACE("render texture");
        checkScene(gfxtest::ReadRenderTexturePixels(target), 0, 0);
    }

    // The copy goes to (300, 100), and the last check passes the same offset to checkScene; the
    // two must change together. The negative source height in that call turns the texture the
    // right way up, since its rows run from the bottom.
    BeginDrawing();
    probe::drawScene(resources);
    // The render texture drawn upright beside the scene: the same picture.
    DrawTexturePro(target.texture, {0, 0, probe::kSceneWidth, -probe::kSceneHeight},
                   {300, 100, probe::kSceneWidth, probe::kSceneHeight}, {0, 0}, 0, WHITE);
    EndDrawing();
    gfxtest::Pixels shown = gfxtest::ReadScreenPixels();
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 720);
    {
        SCOPED_TRACE("window");
        checkScene(shown, 0, 0);
    }
    {
        SCOPED_TRACE("render texture drawn on the window");
        checkScene(shown, 300, 100);
    }
    UnloadRenderTexture(target);
    probe::releaseScene(resources);
}

TEST_F(GfxWindow, SameTextureShapesShareOneDrawCall) {
    BeginDrawing();
    ClearBackground(BLACK);
    // The rectangles scatter over the window and may overlap, but they share one texture and
    // colour state, so nothing between them should end the batch.
    for (int i = 0; i < 1000; ++i) DrawRectangle((i * 7) % 1200, (i * 13) % 700, 10, 10, RED);
    EndDrawing();
    gfxtest::FrameStats stats = gfxtest::GetLastFrameStats();
    EXPECT_EQ(stats.drawCalls, 1);
    // Each rectangle is two triangles of three vertices: 1000 * 6 = 6000.
    EXPECT_EQ(stats.vertices, 6000);
}

TEST_F(GfxWindow, PanelsAndTextOfOneFontShareAHandfulOfDrawCalls) {
    Font font = GetFontDefault();
    BeginDrawing();
    ClearBackground(BLACK);
    for (int i = 0; i < 20; ++i) {
        // The last panel starts at 20 + 60 * 19 = 1160 and is 50 wide, so all twenty lie inside
        // the 1280 pixel window.
        Rectangle panel{20.0f + 60 * i, 40, 50, 80};
        DrawRectangleRounded(panel, 0.08f, 8, {250, 244, 228, 238});
        DrawRectangleRoundedLinesEx(panel, 0.08f, 8, 2, {126, 92, 58, 255});
        DrawTextEx(font, "Panel", {panel.x + 4, panel.y + 4}, 20, 0.5f, BLACK);
        DrawCircleV({panel.x + 25, panel.y + 60}, 8, RED);
    }
    EndDrawing();
    // Shapes take the white block of the font's atlas, so after the first text nothing changes texture.
    EXPECT_LE(gfxtest::GetLastFrameStats().drawCalls, 2);

    // Three identical rectangles isolate the scissor: starting it ends the first run, stopping it
    // ends the second, and EndDrawing sends the third, which makes three calls.
    BeginDrawing();
    ClearBackground(BLACK);
    DrawRectangle(0, 0, 10, 10, RED);
    BeginScissorMode(0, 0, 100, 100);
    DrawRectangle(0, 0, 10, 10, RED);
    EndScissorMode();
    DrawRectangle(0, 0, 10, 10, RED);
    EndDrawing();
    EXPECT_EQ(gfxtest::GetLastFrameStats().drawCalls, 3) << "a scissor change flushes, nothing else does";
}

TEST_F(GfxWindow, SteadyFramesAllocateNothing) {
    Font font = GetFontDefault();
    RenderTexture2D target = LoadRenderTexture(200, 280);
    // One frame of mixed work: a render texture pass, rounded panels, accented text, a scissored
    // part, the frame counter and input. A new drawing call belongs here if it too must run
    // without allocating once warm.
    auto draw = [&](int frameNumber) {
        BeginTextureMode(target);
        ClearBackground(BLANK);
        DrawRectangleRounded({0, 0, 200, 280}, 0.1f, 10, {58, 40, 26, 255});
        DrawEllipse(100, 200, 60, 12, {0, 0, 0, 45});
        EndTextureMode();
        BeginDrawing();
        ClearBackground(BLACK);
        for (int i = 0; i < 50; ++i) {
            Rectangle panel{10.0f + 24 * i, 40, 20, 80};
            DrawRectangleRounded(panel, 0.3f, 8, {176, 118, 62, 255});
            DrawRectangleRoundedLinesEx(panel, 0.3f, 8, 1.5f, {90, 62, 36, 160});
            // The divisor is a float on purpose: 19 / 40.0f is 0.475, while 19 / 40 in integers
            // would give a spacing of 0.
            DrawTextEx(font, "Bouton \xc3\xa9t\xc3\xa9", {panel.x, panel.y}, 19, 19 / 40.0f, WHITE);
        }
        BeginScissorMode(0, 200, 400, 100);
        DrawRing({100, 250}, 10, 20, 0, 360, 24, RED);
        DrawPoly({200, 250}, 6, 20, 30, GREEN);
        EndScissorMode();
        DrawTexturePro(target.texture, {0, 0, 200, -280}, {500, 200, 100, 140}, {0, 0}, 0, WHITE);
        DrawFPS(10, 10);
        // Mouse events arrive on every third frame, so taking input is measured along with
        // drawing; of the counted frames 5 to 34, ten are multiples of three, from 6 to 33.
        if (frameNumber % 3 == 0) gfxtest::InjectMouseMove(static_cast<float>(frameNumber), 5);
        (void)GetMouseWheelMove();
        (void)GetCharPressed();
        EndDrawing();
    };
    // The first five frames may allocate while buffers and caches reach their working size. The
    // count is taken after them, so only the thirty frames that follow must leave it unchanged.
    for (int i = 0; i < 5; ++i) draw(i);
    long before = allocationCount();
    for (int i = 5; i < 35; ++i) draw(i);
    EXPECT_EQ(allocationCount() - before, 0) << "allocations in 30 steady frames";
    UnloadRenderTexture(target);
}

// ---- Text ----------------------------------------------------------------------------------------------

class GfxText : public GfxWindow {
protected:
    void SetUp() override {
        // The window comes first because loading a font creates a texture, which needs the
        // window's graphics context. TearDown goes the other way round and unloads the font before
        // the window closes.
        GfxWindow::SetUp();
        fontPath = systemFont();
        if (fontPath.empty()) GTEST_SKIP() << "no TrueType font on this system";
        std::vector<int> codepoints;
        // The set holds 95 ASCII characters (32 to 126) and 224 from U+00A0 to U+017F, 319 in
        // rising order. Greek letters stay out, and later tests count on U+03B1 being missing.
        for (int c = 32; c < 127; ++c) codepoints.push_back(c);
        for (int c = 0xA0; c < 0x180; ++c) codepoints.push_back(c);
        font = LoadFontEx(fontPath.c_str(), 64, codepoints.data(), static_cast<int>(codepoints.size()));
        // A texture id of 0 is how a failed font load shows; the tests for unreadable fonts check
        // the same value.
        ASSERT_NE(font.texture.id, 0u);
    }
    void TearDown() override {
        // After a skipped SetUp this gets the empty `Font{}` from the member's initialiser.
        UnloadFont(font);
        GfxWindow::TearDown();
    }
    float advance(int codepoint, float size) {
        // Glyph advances are stored at the size the font was loaded at, so they scale by size /
        // baseSize: with a base of 64, an advance of 40 becomes 20 at size 32. The measuring tests
        // build their expected widths from this.
        return font.glyphs[GetGlyphIndex(font, codepoint)].advanceX * size / font.baseSize;
    }
    std::string fontPath;
    Font font{};
};

// A scene drawn with a batch option off, then on: both frames, their draw calls and the bytes in which
// the frames differ.
struct BothWays {
    gfxtest::Pixels off;
    gfxtest::Pixels on;
    int offCalls = 0;
    int onCalls = 0;
    std::size_t differing = 0;
};

// Runs the scene under both settings and leaves the option on at return. The scene must end its
// frame and draw no other, because the call count is read from the last frame right after it
// returns.
BothWays drawBothWays(void (*option)(bool), const std::function<gfxtest::Pixels()>& scene) {
    BothWays frames;
    option(false);
    frames.off = scene();
    frames.offCalls = gfxtest::GetLastFrameStats().drawCalls;
    option(true);
    frames.on = scene();
    frames.onCalls = gfxtest::GetLastFrameStats().drawCalls;
    if (frames.off.rgba.size() != frames.on.rgba.size()) {
        // Pictures of different sizes cannot be compared byte by byte without running past the
        // shorter one, so the larger size stands in as the difference and a test expecting 0
        // fails.
        frames.differing = std::max(frames.off.rgba.size(), frames.on.rgba.size());
        return frames;
    }
    // Each unequal byte adds one, so a pixel that differs in red, green and blue counts three.
    // Unlike `near`, this allows no tolerance and includes alpha.
    for (std::size_t i = 0; i < frames.on.rgba.size(); ++i) frames.differing += frames.off.rgba[i] != frames.on.rgba[i];
    return frames;
}

// Large panels go to the untextured program, small shapes and text stay with the atlas: the frame is
// the same pixel for pixel, and only the large runs add draws.
TEST_F(GfxText, LargeShapeRunsDrawTheSamePixels) {
    auto scene = [&] {
        BeginDrawing();
        ClearBackground({30, 40, 50, 255});
        // The gradient's lower edge at y 200 crosses the panels, which run from 60 to 320, so the
        // order of large and small shapes shows in the pixels.
        DrawRectangleGradientV(0, 0, 640, 200, {146, 179, 197, 255}, {40, 60, 80, 255});
        for (int i = 0; i < 4; ++i) {
            Rectangle panel{20.0f + 150 * i, 60, 140, 260};
            DrawRectangleRounded(panel, 0.08f, 8, {250, 244, 228, 238});
            DrawRectangleRoundedLinesEx(panel, 0.08f, 8, 2, {126, 92, 58, 255});
            DrawTextEx(font, "Panneau \xC3\xA9t\xC3\xA9", {panel.x + 6, panel.y + 8}, 18, 0.45f, {52, 40, 30, 255});
            DrawRectangleRounded({panel.x + 10, panel.y + 40, 120, 36}, 0.3f, 8, {176, 118, 62, 255});
            DrawTextEx(font, "Construire", {panel.x + 18, panel.y + 48}, 19, 0.45f, {252, 248, 240, 255});
            DrawCircleV({panel.x + 70, panel.y + 150}, 40, {204, 52, 44, 200});
        }
        // The veil starts at y 300 and covers the bottom 20 pixels of the panels. Drawn too early,
        // it would leave them undimmed and change the frame.
        DrawRectangle(0, 300, 640, 180, {0, 0, 0, 90});  // a veil over everything
        DrawTextEx(font, "Fin", {300, 380}, 40, 1.0f, {255, 255, 255, 255});
        EndDrawing();
        return gfxtest::ReadScreenPixels();
    };
    const BothWays frames = drawBothWays(gfxtest::SetShapeRuns, scene);
    const int atlasCalls = frames.offCalls;
    const int runCalls = frames.onCalls;
    const gfxtest::Pixels& runs = frames.on;
    EXPECT_EQ(frames.differing, 0u);
    EXPECT_GT(runCalls, atlasCalls);  // the gradient, the panels and the veil are runs of their own
    EXPECT_LE(runCalls, atlasCalls + 12);
    // The panel's fill is there (not dropped with its run), and the veil darkens it.
    const Color fill = runs.at(40, 280);
    // (40, 280) lies in the first panel, below its circle, which ends at y 250, and above the veil
    // at 300. Blending 250 at alpha 238 over the background's 30 gives about 235, well over 200.
    EXPECT_GT(fill.r, 200);
    // Ten pixels into the veil the panel is still there, and black at alpha 90 keeps 165/255 of
    // it: about 235 falls to about 152.
    EXPECT_LT(runs.at(40, 310).r, fill.r);
}

// Rows of text and card icons, as the game's seat panel draws them: every icon is a change of texture.
// Reordered, the icons and the texts each go in a few calls and the frame is the same pixel for pixel;
// where an icon and a text overlap (the badges at the bottom, the translucent veil) their order holds.
TEST_F(GfxText, ReorderedTextureChangesDrawTheSamePixels) {
    RenderTexture2D card = LoadRenderTexture(40, 56);
    BeginTextureMode(card);
    ClearBackground({120, 80, 40, 255});
    DrawRectangleRounded({4, 4, 32, 48}, 0.2f, 6, {230, 200, 150, 200});
    DrawCircleV({20, 28}, 9, {40, 90, 160, 255});
    EndTextureMode();
    const Texture2D& art = card.texture;
    // The negative height flips the render texture upright. The casts are needed because braces
    // refuse to narrow an int variable to float.
    const Rectangle source{0, 0, static_cast<float>(art.width), -static_cast<float>(art.height)};
    auto scene = [&] {
        BeginDrawing();
        ClearBackground({30, 40, 50, 255});
        DrawRectangleRounded({8, 8, 300, 260}, 0.08f, 8, {250, 244, 228, 238});
        for (int row = 0; row < 4; ++row) {
            const float y = 14 + 62.0f * row;
            // Only the third row gets a backing shape, drawn after the icons of the rows above it,
            // so shapes, texts and icons are interleaved in more than one pattern.
            if (row == 2) DrawRectangleRounded({12, y, 292, 58}, 0.2f, 6, {230, 214, 180, 255});
            DrawCircleV({30, y + 20}, 10, {204, 52, 44, 255});
            DrawTextEx(font, "Joueur \xC3\xA9", {46, y + 6}, 18, 0.45f, {52, 40, 30, 255});
            for (int k = 0; k < 3; ++k) {
                const float x = 46 + 42.0f * k;
                // The middle icon is tinted and the others are not. The tint alone must not force
                // a separate call, and it must stay with its own icon when draws are regrouped.
                DrawTexturePro(art, source, {x, y + 33, 13, 18}, {0, 0}, 0, k == 1 ? Color{196, 168, 236, 255} : WHITE);
                DrawTextEx(font, "12", {x + 16, y + 32}, 14, 0.35f, {52, 40, 30, 255});
            }
        }
        // Overlaps: a text over an icon over a text, and a translucent icon across both rows of badges.
        DrawTextEx(font, "under", {400, 300}, 30, 0.75f, {255, 255, 255, 255});
        DrawTexturePro(art, source, {410, 296, 40, 56}, {0, 0}, 0, {255, 255, 255, 160});
        DrawTextEx(font, "over", {420, 320}, 30, 0.75f, {255, 220, 0, 255});
        DrawTexturePro(art, source, {380, 290, 160, 40}, {0, 0}, 0, {255, 255, 255, 90});
        DrawTextEx(font, "last", {500, 420}, 24, 0.6f, {200, 255, 200, 255});
        EndDrawing();
        return gfxtest::ReadScreenPixels();
    };
    const BothWays frames = drawBothWays(gfxtest::SetBatchReordering, scene);
    EXPECT_EQ(frames.differing, 0u);
    // Four rows of three icons, each followed by a text, alternate 24 times after the opening
    // shapes and text. The first overlap text joins the last run, and the two icons and two texts
    // after it add 4: 1 + 24 + 4 = 29, the same as 2 * 12 + 5.
    EXPECT_GE(frames.offCalls, 2 * 12 + 5);  // every icon and the text after it
    EXPECT_LE(frames.onCalls, 10);
    // The scene is what it seems: the icon lies over part of the first text.
    const Color overIcon = frames.on.at(404, 312);
    // (404, 312) is left of the icon starting at x 410 but inside the wide one, which covers x 380
    // to 540 and y 290 to 330. Bare white text would read 255 in both channels, so either one
    // being lower passes.
    EXPECT_TRUE(overIcon.r != 255 || overIcon.g != 255);
    UnloadRenderTexture(card);
}

// A texture unloaded while an earlier run of the batch still uses it: that run is drawn first, with
// the texture as it was.
TEST_F(GfxText, UnloadingATextureDrawsTheQueuedRunsThatUseIt) {
    // Two textures of one solid colour each make the result easy to tell apart: whichever texture
    // a quad really sampled shows in its colour, whatever way up it is drawn.
    RenderTexture2D red = LoadRenderTexture(4, 4);
    RenderTexture2D blue = LoadRenderTexture(4, 4);
    BeginTextureMode(red);
    ClearBackground({220, 30, 30, 255});
    EndTextureMode();
    BeginTextureMode(blue);
    ClearBackground({30, 30, 220, 255});
    EndTextureMode();
    BeginDrawing();
    ClearBackground(BLACK);
    DrawTexturePro(red.texture, {0, 0, 4, 4}, {10, 10, 40, 40}, {0, 0}, 0, WHITE);
    DrawTextEx(font, "A", {200, 10}, 20, 0.5f, WHITE);
    DrawTexturePro(blue.texture, {0, 0, 4, 4}, {300, 10, 40, 40}, {0, 0}, 0, WHITE);
    // The unload falls between the draw and EndDrawing, with a text and another texture queued
    // after the red quad. The red run is thus no longer the current one when its texture goes.
    UnloadTexture(red.texture);
    EndDrawing();
    const gfxtest::Pixels frame = gfxtest::ReadScreenPixels();
    const Color c = frame.at(30, 30);
    // (30, 30) is the middle of the red quad, which spans 10 to 50, and (320, 30) the middle of
    // the blue one. High red with low blue rules out both the other texture and a blank quad.
    EXPECT_GT(c.r, 180) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    EXPECT_LT(c.b, 80);
    EXPECT_GT(frame.at(320, 30).b, 180);
    // The texture is already gone; an id of 0 keeps UnloadRenderTexture from deleting the same
    // name a second time, when it might belong to something else.
    red.texture.id = 0;
    UnloadRenderTexture(red);
    UnloadRenderTexture(blue);
}

TEST_F(GfxText, MeasureFollowsAdvancesSpacingAndLineFeeds) {
    // Spacing goes between glyphs and not after the last one, so n glyphs on a line take n - 1
    // spacings: one for "Ab", three for "Abcd".
    const float size = 32, spacing = size / 40;
    Vector2 ab = MeasureTextEx(font, "Ab", size, spacing);
    EXPECT_FLOAT_EQ(ab.x, advance('A', size) + advance('b', size) + spacing);
    EXPECT_FLOAT_EQ(ab.y, size);
    // The widest line counts; each line feed adds the size and two pixels.
    Vector2 lines = MeasureTextEx(font, "Ab\nAbcd\nA", size, spacing);
    EXPECT_FLOAT_EQ(lines.x,
                    advance('A', size) + advance('b', size) + advance('c', size) + advance('d', size) + 3 * spacing);
    // Three lines at size 32 give 32 + 2 * 34 = 100.
    EXPECT_FLOAT_EQ(lines.y, size + 2 * (size + 2));
    Vector2 empty = MeasureTextEx(font, "", size, spacing);
    EXPECT_EQ(empty.x, 0.0f);
    EXPECT_EQ(empty.y, 0.0f);
    // A code point the font lacks measures as '?'; a two-byte letter counts once.
    EXPECT_FLOAT_EQ(MeasureTextEx(font, "\xce\xb1", size, spacing).x, advance('?', size));
    // Five bytes decode to three code points, hence three advances and two spacings. Counting
    // bytes would add two glyphs and two spacings.
    EXPECT_FLOAT_EQ(MeasureTextEx(font, "\xc3\xa9t\xc3\xa9", size, spacing).x,
                    advance(0xE9, size) * 2 + advance('t', size) + 2 * spacing);
}

// Every inked pixel of the text lies inside the box MeasureTextEx gives, and there is ink.
void expectInkInsideBox(const gfxtest::Pixels& pixels, Rectangle box, const char* what) {
    // Expects white text on a black frame with nothing else drawn, so the red channel alone serves
    // as brightness and every bright pixel belongs to the text.
    int inked = 0, outside = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            // Faint edge pixels below 60 are left out, and the box gets one pixel of margin on
            // each side, so smoothing at the glyph edges does not count as a stray.
            if (pixels.at(x, y).r < 60) continue;
            ++inked;
            if (x < box.x - 1 || x > box.x + box.width + 1 || y < box.y - 1 || y > box.y + box.height + 1) ++outside;
        }
    // Without this lower bound a frame with no text at all would pass the check below it.
    EXPECT_GT(inked, 20) << what;
    EXPECT_EQ(outside, 0) << what << ": ink outside the measured box";
}

TEST_F(GfxText, InkStaysInsideTheMeasuredBox) {
    struct Case {
        const char* text;
        float size;
    };
    // The second text is split before its last letter because a hex escape takes every hex digit
    // that follows: "\x87a" would be read as a single escape too large for a char.
    const Case cases[] = {{"Hello, gjpqy!", 40},
                          {"\xc3\x89t\xc3\xa9 \xc3\x87"
                           "a",
                           64},
                          {"two\nlines", 24}};
    for (const Case& c : cases) {
        for (bool builtIn : {false, true}) {
            Font f = builtIn ? GetFontDefault() : font;
            Vector2 at{100, 100};
            BeginDrawing();
            ClearBackground(BLACK);
            DrawTextEx(f, c.text, at, c.size, c.size / 40, WHITE);
            EndDrawing();
            // Size and spacing must be the same as in the DrawTextEx call, or the box describes
            // another text. The box starts at the point the text was drawn at.
            Vector2 box = MeasureTextEx(f, c.text, c.size, c.size / 40);
            expectInkInsideBox(gfxtest::ReadScreenPixels(), {at.x, at.y, box.x, box.y},
                               (std::string(c.text) + (builtIn ? " (built-in font)" : "")).c_str());
        }
    }
}

TEST_F(GfxText, MissingCodePointsDrawAsQuestionMark) {
    for (bool builtIn : {false, true}) {
        Font f = builtIn ? GetFontDefault() : font;
        BeginDrawing();
        ClearBackground(BLACK);
        // The three texts are exactly 200 pixels apart, a whole number, so equal glyphs fall on
        // the pixel grid in the same way and can be compared pixel by pixel.
        DrawTextEx(f, "\xce\xb1", {100, 100}, 40, 1, WHITE);  // U+03B1 is in neither font's table
        DrawTextEx(f, "?", {300, 100}, 40, 1, WHITE);
        DrawTextEx(f, "a", {500, 100}, 40, 1, WHITE);
        EndDrawing();
        gfxtest::Pixels pixels = gfxtest::ReadScreenPixels();
        int differsFromQuestion = 0, differsFromA = 0, ink = 0;
        for (int y = 90; y < 160; ++y)
            for (int x = 95; x < 160; ++x) {
                // One window of 65 by 70 pixels is read three times, at offsets 0, 200 and 400.
                // The comparison with 'a' shows that the measure can tell two glyphs apart, so a
                // count of 0 against '?' means something.
                int alpha = pixels.at(x, y).r, question = pixels.at(x + 200, y).r, a = pixels.at(x + 400, y).r;
                ink += alpha > 128;
                differsFromQuestion += std::abs(alpha - question) > 2;
                differsFromA += std::abs(alpha - a) > 2;
            }
        EXPECT_GT(ink, 20) << (builtIn ? "built-in" : "TrueType");
        EXPECT_EQ(differsFromQuestion, 0) << (builtIn ? "built-in" : "TrueType");
        EXPECT_GT(differsFromA, 20) << (builtIn ? "built-in" : "TrueType");
    }
    // The lookup gives a usable index for a missing code point, never -1, which is why callers
    // index `glyphs` without checking.
    int index = GetGlyphIndex(font, 0x3B1);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, font.glyphCount);
    EXPECT_EQ(font.glyphs[index].value, '?');
}

// The UI's own atlas (mipmapped, trilinear) at the sizes a small window gives its small texts: a thin
// glyph keeps a share of its ink at every fraction of a pixel it starts at, rather than vanishing when its
// quad, narrower than a pixel, misses every pixel centre.
TEST_F(GfxText, ThinGlyphsKeepTheirInkAtSmallSizes) {
    Font mipmapped = LoadFontEx(fontPath.c_str(), 64, nullptr, 0);
    ASSERT_NE(mipmapped.texture.id, 0u);
    // The smaller levels must exist before the trilinear filter is set, since that filter blends
    // between levels when a glyph is drawn below its loaded size.
    GenTextureMipmaps(&mipmapped.texture);
    SetTextureFilter(mipmapped.texture, TEXTURE_FILTER_TRILINEAR);
    // The ink of one glyph drawn alone at (100 + dx, 100.3).
    auto inkOf = [&](char glyph, float size, float dx) {
        // DrawTextEx takes a C string, so the single glyph needs its own terminator.
        const char text[2] = {glyph, '\0'};
        BeginDrawing();
        ClearBackground(BLACK);
        DrawTextEx(mipmapped, text, {100 + dx, 100.3f}, size, size / 40, WHITE);
        EndDrawing();
        const gfxtest::Pixels pixels = gfxtest::ReadScreenPixels();
        // Ink is the sum of brightness, not a count of bright pixels, so a thin stroke spread
        // faintly over two columns weighs as much as one sharp column.
        long ink = 0;
        for (int y = 90; y < 160; ++y)
            for (int x = 90; x < 160; ++x) ink += pixels.at(x, y).r;
        return ink;
    };
    for (char glyph : {'i', 'l', '.', 'n'}) {
        // The glyph at 40 pixels is the yardstick for its small sizes. It must have ink, since a
        // yardstick of 0 would make the bounds below meaningless.
        const long large = inkOf(glyph, 40, 0);
        ASSERT_GT(large, 0) << glyph;
        for (float size : {8.5f, 9.0f, 10.0f, 11.0f})
            for (float dx : {0.0f, 0.25f, 0.5f, 0.75f}) {
                // Ink scales with the area; a fifth of that is the least any size and offset keeps.
                const double expected = static_cast<double>(large) * (size / 40) * (size / 40);
                // At size 10 the scale is (10 / 40) squared, or 1/16, so the glyph must keep more
                // than 1/80 of the ink it has at size 40. The four offsets move it through the
                // pixel in quarter steps.
                EXPECT_GT(static_cast<double>(inkOf(glyph, size, dx)), expected / 5)
                    << "'" << glyph << "' at " << size << " px, starting " << dx << " px into a pixel";
            }
    }
    UnloadFont(mipmapped);
}

TEST_F(GfxText, GlyphsAreFoundWhateverTheOrderOfTheGlyphSet) {
    // The fixture's set rises; this one falls, with a gap, and ends on a code point far above the rest.
    std::vector<int> falling;
    // This set runs down from U+017F to U+00C0, then from 126 to 32, so U+007F to U+00BF is
    // missing. A lookup that relied on rising order would fail here.
    for (int c = 0x17F; c >= 0xC0; --c) falling.push_back(c);
    for (int c = 126; c >= 32; --c) falling.push_back(c);
    falling.push_back(0x2026);
    Font shuffled = LoadFontEx(fontPath.c_str(), 32, falling.data(), static_cast<int>(falling.size()));
    ASSERT_NE(shuffled.texture.id, 0u);
    for (const Font* f : {&font, &shuffled}) {
        // Looking up each glyph's own code point must lead back to it. This goes through the value
        // rather than the index, so the loader is free to reorder the glyphs.
        for (int i = 0; i < f->glyphCount; ++i) {
            const int codepoint = f->glyphs[i].value;
            EXPECT_EQ(f->glyphs[GetGlyphIndex(*f, codepoint)].value, codepoint) << "U+" << std::hex << codepoint;
        }
        // These lie just below the set, just past the fixture's last code point, further up, and
        // beyond 16 bits, so both ends of the lookup are tried and a large value must not run off
        // a table.
        for (int missing : {31, 0x180, 0x3B1, 0x1F600})
            EXPECT_EQ(f->glyphs[GetGlyphIndex(*f, missing)].value, '?') << "U+" << std::hex << missing;
    }
    // U+00A5 is in the fixture's font but not in this one, so the answer must come from the font
    // passed in.
    EXPECT_EQ(shuffled.glyphs[GetGlyphIndex(shuffled, 0xA5)].value, '?');  // in the gap
    UnloadFont(shuffled);
}

// A line measured in pieces cut between code points gives the bits of measuring it whole; a NUL ends it.
TEST_F(GfxText, MeasuringALineInPiecesGivesTheWholeLinesWidth) {
    // The texts cover plain ASCII, letters of two and three bytes, code points the font lacks, and
    // broken UTF-8: sequences cut short and a byte that can never start one.
    const std::string texts[] = {"Ab cd", "\xc3\xa9t\xc3\xa9 \xe2\x80\xa6 \xce\xb1\xce\xb2",
                                 "bad \xc3 \xe2\x82 \xff end", "x"};
    for (const std::string& text : texts) {
        for (float size : {13.0f, 32.0f, 47.5f}) {
            const float whole = MeasureTextEx(font, text.c_str(), size, size / 40).x;
            for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                // Bytes of the form 10xxxxxx continue a character, so a cut before one would split
                // it: 0xA9 & 0xC0 is 0x80 and is skipped, while the lead byte 0xC3 gives 0xC0 and
                // is a valid cut.
                if (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
                TextRun run;
                // Both calls add to the same run, which carries the state from piece to piece. The
                // cuts at 0 and at the full length make one piece empty, and that must change
                // nothing.
                MeasureTextRun(font, text.data(), static_cast<int>(cut), size, &run);
                MeasureTextRun(font, text.data() + cut, static_cast<int>(text.size() - cut), size, &run);
                // EXPECT_EQ compares the floats exactly; adding up separate widths could round
                // differently from measuring the whole line.
                EXPECT_EQ(TextRunWidth(run, size / 40), whole) << text << " cut at " << cut << ", size " << size;
            }
        }
    }
    // The length is given because the constructor from a plain C string would stop at the NUL and
    // leave only "ab".
    const std::string withNul("ab\0cd", 5);
    TextRun run;
    MeasureTextRun(font, withNul.data(), 5, 20, &run);
    // `ended` is kept in the run, so this later piece adds nothing and the width stays that of
    // "ab".
    MeasureTextRun(font, "ef", 2, 20, &run);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(TextRunWidth(run, 0.5f), MeasureTextEx(font, "ab", 20, 0.5f).x);
    EXPECT_EQ(TextRunWidth(TextRun{}, 0.5f), 0.0f);
}

TEST_F(GfxText, FontsThatCannotBeReadGiveNoTexture) {
    std::filesystem::path dir = scratchDirectory();
    std::filesystem::path noise = dir / "noise.ttf";
    {
        std::ofstream out(noise, std::ios::binary);
        // The bytes are the same in every run and start 0x00, 0xEF, which is not the 0x00, 0x01
        // that opens a TrueType file.
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) & 0xFF));
    }
    // A real font cut short: its table directory points past the end.
    std::filesystem::path truncated = dir / "truncated.ttf";
    {
        std::ifstream in(fontPath, std::ios::binary);
        std::vector<char> head(4096);
        in.read(head.data(), head.size());
        std::ofstream out(truncated, std::ios::binary);
        // gcount is the number of bytes really read, so a font shorter than 4096 bytes would not
        // be padded with zeros.
        out.write(head.data(), in.gcount());
    }
    std::filesystem::path huge = dir / "huge.ttf";
    // copy_file without options fails when the target exists; it can rely on a clean directory
    // because the fixture removes it after each test.
    std::filesystem::copy_file(fontPath, huge);
    std::filesystem::resize_file(huge, 65ull * 1024 * 1024);  // sparse: the size alone refuses it
    std::filesystem::path empty = dir / "empty.ttf";
    std::ofstream(empty).close();

    // The list also holds the directory itself, a path that exists but cannot be read as a file.
    for (const std::filesystem::path& path : {dir / "missing.ttf", noise, truncated, huge, empty, dir}) {
        Font bad = LoadFontEx(path.c_str(), 64, nullptr, 0);
        EXPECT_EQ(bad.texture.id, 0u) << path.filename();
        EXPECT_EQ(bad.glyphs, nullptr) << path.filename();
        // Drawing and measuring with it fall back to the built-in font instead of failing.
        Vector2 size = MeasureTextEx(bad, "abc", 20, 0.5f);
        EXPECT_GT(size.x, 0.0f);
        BeginDrawing();
        DrawTextEx(bad, "abc", {10, 10}, 20, 0.5f, WHITE);
        EndDrawing();
        // Unloading is part of the test: a font that never loaded, with null glyphs, goes through
        // the same clean-up as a good one.
        UnloadFont(bad);
    }
}

TEST_F(GfxText, DamagedFontsLoadOrFailWithoutCrashing) {
    std::ifstream in(fontPath, std::ios::binary);
    std::vector<char> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(original.size(), 1000u);
    std::filesystem::path damaged = scratchDirectory() / "damaged.ttf";
    // The fixed seed and a generator defined by the standard repeat the same damage in every run,
    // so a failing copy can be reproduced.
    std::minstd_rand random(2718);
    int loaded = 0;
    for (int copy = 0; copy < 40; ++copy) {
        std::vector<char> bytes = original;
        // The copies take the four amounts in turn, ten copies each. Every copy starts from the
        // original bytes, so damage does not add up from one to the next.
        int changes = std::array<int, 4>{1, 10, 100, 2000}[copy % 4];
        for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadFontEx opens it.
        std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Font f = LoadFontEx(damaged.c_str(), 32, nullptr, 0);
        if (f.texture.id != 0) {
            ++loaded;
            // Every glyph entry points inside the atlas.
            for (int i = 0; i < f.glyphCount; ++i) {
                // A rectangle past the edge would sample outside the atlas. Only fonts that loaded
                // are checked; a refused one just has to unload.
                EXPECT_LE(f.recs[i].x + f.recs[i].width, f.texture.width);
                EXPECT_LE(f.recs[i].y + f.recs[i].height, f.texture.height);
            }
            BeginDrawing();
            DrawTextEx(f, "Damaged font", {10, 10}, 32, 1, WHITE);
            EndDrawing();
        }
        UnloadFont(f);
    }
    EXPECT_GT(loaded, 0) << "a single changed byte mostly leaves a font usable";
}

// ---- Input on the window's event path ------------------------------------------------------------------

TEST_F(GfxWindow, KeyEdgesLastOneFrame) {
    gfxtest::InjectKey(KEY_E, true);
    frame();
    EXPECT_TRUE(IsKeyPressed(KEY_E));
    EXPECT_TRUE(IsKeyDown(KEY_E));
    EXPECT_FALSE(IsKeyPressed(KEY_R));
    frame();
    EXPECT_FALSE(IsKeyPressed(KEY_E));
    EXPECT_TRUE(IsKeyDown(KEY_E));
    // Two repeats inside one frame collapse into a single flag, which lasts that frame only. A
    // repeat must not look like a new press.
    gfxtest::InjectKey(KEY_E, true, true);
    gfxtest::InjectKey(KEY_E, true, true);
    frame();
    EXPECT_TRUE(IsKeyPressedRepeat(KEY_E));
    EXPECT_FALSE(IsKeyPressed(KEY_E));
    frame();
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_E));
    gfxtest::InjectKey(KEY_E, false);
    frame();
    EXPECT_FALSE(IsKeyDown(KEY_E));
    // A press and release inside one frame still gives the pressed edge.
    gfxtest::InjectKey(KEY_KP_ENTER, true);
    gfxtest::InjectKey(KEY_KP_ENTER, false);
    frame();
    EXPECT_TRUE(IsKeyPressed(KEY_KP_ENTER));
    EXPECT_FALSE(IsKeyDown(KEY_KP_ENTER));
    // Every key the client asks for is reachable.
    for (int key : {KEY_ESCAPE, KEY_BACKSPACE, KEY_ENTER, KEY_TAB, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_EQUAL,
                    KEY_MINUS, KEY_KP_ADD, KEY_KP_SUBTRACT, KEY_C, KEY_T, KEY_F1, KEY_F9, KEY_F10}) {
        // Each key is released before the next is pressed, so every press is a fresh edge and no
        // key is left held.
        gfxtest::InjectKey(key, true);
        frame();
        EXPECT_TRUE(IsKeyPressed(key)) << key;
        gfxtest::InjectKey(key, false);
        frame();
    }
    EXPECT_FALSE(IsKeyPressed(KEY_BACK));
}

TEST_F(GfxWindow, EscapeClosesOnlyWhileItIsTheExitKey) {
    gfxtest::InjectKey(KEY_ESCAPE, true);
    frame();
    EXPECT_TRUE(WindowShouldClose()) << "Escape is the exit key by default";
    // A new window is opened for the second half because the first one has already been asked to
    // close.
    CloseWindow();
    InitWindow(640, 480, "gfx test");
    ASSERT_TRUE(IsWindowReady());
    // 0 means that no key closes the window; Escape is then reported as an ordinary key, and a
    // close request from the window system still works.
    SetExitKey(0);
    gfxtest::InjectKey(KEY_ESCAPE, true);
    frame();
    EXPECT_TRUE(IsKeyPressed(KEY_ESCAPE));
    EXPECT_FALSE(WindowShouldClose());
    gfxtest::InjectClose();
    frame();
    EXPECT_TRUE(WindowShouldClose());
    // Puts the default back for the tests that follow in this process.
    SetExitKey(KEY_ESCAPE);
}

TEST_F(GfxWindow, TypedCodePointsComeInOrderAndAreBoundedPerFrame) {
    // The five code points take 1, 2, 3, 4 and 1 bytes, so every UTF-8 length is decoded once,
    // with plain letters at both ends to show that none is lost.
    gfxtest::InjectText("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82z");
    frame();
    std::vector<int> got;
    // GetCharPressed hands out one code point per call and 0 when none is left, so it has to be
    // called in a loop to drain the frame.
    for (int c; (c = GetCharPressed()) != 0;) got.push_back(c);
    EXPECT_EQ(got, (std::vector<int>{'a', 0xE9, 0x20AC, 0x1F642, 'z'}));
    frame();
    EXPECT_EQ(GetCharPressed(), 0) << "code points of a frame are gone in the next";

    // A paste of 100,000 characters: no frame hands out more than a few dozen, memory stays bounded, and
    // the first ones arrive in order.
    std::string paste;
    for (int i = 0; i < 100000; ++i) paste += static_cast<char>('a' + i % 26);
    gfxtest::InjectText(paste.c_str());
    long total = 0;
    int most = 0;
    std::string arrived;
    for (int f = 0; f < 400; ++f) {
        frame();
        int count = 0;
        // The cast loses nothing here, since the paste holds only the letters a to z.
        for (int c; (c = GetCharPressed()) != 0; ++count) arrived += static_cast<char>(c);
        most = std::max(most, count);
        total += count;
    }
    EXPECT_LE(most, 64);
    EXPECT_GT(total, 1000);
    EXPECT_LT(total, 100000) << "the queue is bounded, so most of a huge paste is dropped";
    // 52 characters are two rounds of the alphabet, enough to show a letter lost, doubled or
    // swapped at the start.
    EXPECT_EQ(arrived.substr(0, 52), paste.substr(0, 52));
}

TEST_F(GfxWindow, MouseEdgesPositionDeltaAndWheel) {
    gfxtest::InjectMouseMove(100, 120);
    frame();
    gfxtest::InjectMouseMove(130, 100);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    gfxtest::InjectMouseWheel(1);
    gfxtest::InjectMouseWheel(2);
    frame();
    EXPECT_EQ(GetMousePosition().x, 130);
    EXPECT_EQ(GetMousePosition().y, 100);
    // The delta is measured between frames: from (100, 120) to (130, 100) is +30 and -20. The two
    // wheel steps in the same frame add up to 3.
    EXPECT_EQ(GetMouseDelta().x, 30);
    EXPECT_EQ(GetMouseDelta().y, -20);
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_FLOAT_EQ(GetMouseWheelMove(), 3.0f);
    frame();
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    // With no new movement the delta falls back to 0 while the held button stays down: edges and
    // deltas last a frame, states last until they change.
    EXPECT_EQ(GetMouseDelta().x, 0);
    EXPECT_EQ(GetMouseWheelMove(), 0.0f);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_RIGHT, true);
    frame();
    EXPECT_TRUE(IsMouseButtonReleased(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    // A button number beyond the named ones must answer false.
    EXPECT_FALSE(IsMouseButtonPressed(7));

    // The left and top edges belong to the rectangle, the right and bottom ones do not: with x 10
    // and width 5, 10 is inside and 15 is outside. Two rectangles side by side thus never both
    // claim a point.
    EXPECT_TRUE(CheckCollisionPointRec({10, 10}, {10, 10, 5, 5}));
    EXPECT_FALSE(CheckCollisionPointRec({15, 10}, {10, 10, 5, 5}));
    EXPECT_FALSE(CheckCollisionPointRec({10, 15}, {10, 10, 5, 5}));
}

TEST_F(GfxWindow, TouchPointsAndFocus) {
    EXPECT_EQ(GetTouchPointCount(), 0);
    gfxtest::InjectTouch(1, 100, 200, true);
    gfxtest::InjectTouch(2, 300, 400, true);
    frame();
    ASSERT_EQ(GetTouchPointCount(), 2);
    // Positions get half a pixel of tolerance, since SDL reports touches as fractions of the
    // window and scaling them back may round.
    EXPECT_NEAR(GetTouchPosition(0).x, 100, 0.5);
    EXPECT_NEAR(GetTouchPosition(1).y, 400, 0.5);
    gfxtest::InjectTouch(1, 0, 0, false);
    frame();
    ASSERT_EQ(GetTouchPointCount(), 1);
    // Touch points are numbered by place, not by finger id: once finger 1 lifts, finger 2 moves
    // from index 1 to index 0. An index past the end reads as 0.
    EXPECT_NEAR(GetTouchPosition(0).x, 300, 0.5);
    EXPECT_EQ(GetTouchPosition(5).x, 0);

    gfxtest::InjectFocus(false);
    frame();
    EXPECT_FALSE(IsWindowFocused());
    gfxtest::InjectFocus(true);
    frame();
    EXPECT_TRUE(IsWindowFocused());
}

// ---- Real input and clipboard through the X server (x11 only) -----------------------------------------

// A shell command run beside the frame loop, so the window keeps answering the X server meanwhile.
class Background {
public:
    explicit Background(const std::string& command) {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child without running the test program's
            // exit handlers or flushing its copied output buffers; 127 is the shell's own code for
            // a command it could not run.
            _exit(127);
        }
    }
    ~Background() {
        // The pid check matters because kill(-1) after a failed fork would signal every process it
        // may reach. A finished child is already reaped, and its number may belong to another
        // process by now.
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // True once the command has ended; its exit status is then in status().
    bool finished() {
        // A failed fork counts as finished, with status -1, so a caller waits for nothing and its
        // status check fails.
        if (done_ || pid_ <= 0) return true;
        int status = 0;
        // WNOHANG returns 0 while the child runs, which keeps the frame loop going. A child can be
        // reaped once only, so `done_` and the status are stored for later calls.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            done_ = true;
            // Death by a signal has no exit status and is given as -1, the same value as before
            // the end.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return done_;
    }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = -1;
};

// Fixture for input that comes from other programs through the X server. It opens its own window
// instead of calling the base SetUp, so that the title can carry the process id.
class GfxX11 : public GfxWindow {
protected:
    void SetUp() override {
        if (videoDriver() != "x11") GTEST_SKIP() << "needs the X server";
        title = "gfx input " + std::to_string(getpid());
        SetConfigFlags(FLAG_WINDOW_RESIZABLE);
        InitWindow(640, 480, title.c_str());
        ASSERT_TRUE(IsWindowReady());
        // With no exit key, an Escape sent by a test arrives as a key and does not ask the window
        // to close. TearDown puts the default back.
        SetExitKey(0);
        gfxtest::SetFixedFrameTime(1.0 / 60.0);
        for (int i = 0; i < 3; ++i) frame();
    }
    void TearDown() override {
        SetExitKey(KEY_ESCAPE);
        GfxWindow::TearDown();
    }
    // xdotool commands with $W set to this window.
    std::string withWindow(const std::string& commands) {
        // The ^ and $ make the title match whole, and the process id in it tells this window from
        // others. The steps are joined by &&, so a window not found or not focused shows in the
        // command's exit status.
        return "W=$(xdotool search --sync --name '^" + title + "$' | head -n 1) && xdotool windowfocus --sync $W && " +
               commands;
    }
    // Runs frames until the command ends, calling `each` after every frame; false when it never ends.
    template <typename Each>
    bool runWhile(Background& command, Each each) {
        // The limit runs on the steady clock, which the fixed frame step does not touch. After a
        // timeout the caller's Background object still stops the command when it is destroyed.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            // The end is noted before the frame is run, so at least one full frame and the ten
            // below follow it and take the input sent last.
            bool ended = command.finished();
            frame();
            each();
            if (ended) {
                // A few more frames for events still on their way.
                for (int i = 0; i < 10; ++i) {
                    usleep(5000);
                    frame();
                    each();
                }
                return true;
            }
            usleep(2000);
        }
        return false;
    }
    std::string title;
};

TEST_F(GfxX11, XdotoolClicksAndWheel) {
    Background command(
        withWindow("xdotool mousemove --window $W 100 120 && sleep 0.2 && xdotool click 1 && "
                   "xdotool click 4 click 4 click 4 click 5"));
    // Totals are kept over all frames, because clicks and wheel steps may land in one frame or be
    // spread over several. The position is taken in the frame of the press.
    int pressed = 0, released = 0;
    float wheel = 0;
    Vector2 pressedAt{-1, -1};
    ASSERT_TRUE(runWhile(command, [&] {
        if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
            ++pressed;
            pressedAt = GetMousePosition();
        }
        released += IsMouseButtonReleased(MOUSE_BUTTON_LEFT);
        wheel += GetMouseWheelMove();
    }));
    EXPECT_EQ(command.status(), 0);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(pressedAt.x, 100);
    EXPECT_EQ(pressedAt.y, 120);
    // Button 4 is a wheel step up and button 5 a step down: three up and one down make 3 - 1 = 2.
    EXPECT_FLOAT_EQ(wheel, 2.0f);
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
}

TEST_F(GfxX11, XdotoolTypingGivesCodePointsInOrder) {
    // A French layout holds the accented letters on keys of their own, so xdotool types them with real
    // key presses instead of rebinding a spare key for each, which races the window's reading of the key.
    Background command(
        withWindow("setxkbmap fr && xdotool type --delay 40 'a\xc3\xa9\xc3\xa0\xc3\xa7\xc3\xb9 z' && "
                   "xdotool key Escape"));
    std::vector<int> typed;
    int escapes = 0;
    ASSERT_TRUE(runWhile(command, [&] {
        // Characters are drained after every frame, since those left unread are gone in the next.
        for (int c; (c = GetCharPressed()) != 0;) typed.push_back(c);
        escapes += IsKeyPressed(KEY_ESCAPE);
    }));
    EXPECT_EQ(command.status(), 0);
    EXPECT_EQ(typed, (std::vector<int>{'a', 0xE9, 0xE0, 0xE7, 0xF9, ' ', 'z'}));
    EXPECT_EQ(escapes, 1);
    EXPECT_FALSE(WindowShouldClose()) << "Escape is no exit key once SetExitKey(0) ran";
}

TEST_F(GfxX11, HeldBackspaceRepeats) {
    Background command(
        withWindow("xset r rate 200 30; xdotool keydown BackSpace && sleep 1 && "
                   "xdotool keyup BackSpace"));
    int pressed = 0, repeats = 0, framesDown = 0;
    ASSERT_TRUE(runWhile(command, [&] {
        pressed += IsKeyPressed(KEY_BACKSPACE);
        repeats += IsKeyPressedRepeat(KEY_BACKSPACE);
        framesDown += IsKeyDown(KEY_BACKSPACE);
    }));
    EXPECT_EQ(command.status(), 0);
    EXPECT_EQ(pressed, 1);
    // Held for a second with a delay of 200 ms and 30 repeats a second, the key repeats about 24
    // times. The bound is low because repeats within one frame count once and a loaded machine
    // runs fewer frames.
    EXPECT_GE(repeats, 2);
    EXPECT_GT(framesDown, 2);
    EXPECT_FALSE(IsKeyDown(KEY_BACKSPACE));
}

TEST_F(GfxX11, ResizedWindowDrawsAtItsNewSize) {
    Background command(withWindow("xdotool windowsize --sync $W 900 600"));
    // Nothing needs checking per frame; the loop only keeps the window taking events, among them
    // the new size.
    ASSERT_TRUE(runWhile(command, [] {}));
    EXPECT_EQ(command.status(), 0);
    EXPECT_EQ(GetScreenWidth(), 900);
    EXPECT_EQ(GetScreenHeight(), 600);
    BeginDrawing();
    ClearBackground(BLACK);
    // The square fills the bottom right corner of the new size, outside the old 640 by 480, so it
    // shows only if the drawing area grew with the window. (870, 590) is just left of it.
    DrawRectangle(880, 580, 20, 20, RED);
    EndDrawing();
    gfxtest::Pixels pixels = gfxtest::ReadScreenPixels();
    ASSERT_EQ(pixels.width, 900);
    ASSERT_EQ(pixels.height, 600);
    EXPECT_TRUE(near(pixels.at(890, 590), RED));
    EXPECT_TRUE(near(pixels.at(870, 590), BLACK));
}

TEST_F(GfxX11, ClipboardRoundTripsWithXclip) {
    const std::string ours = "Pelmora: cl\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93";
    SetClipboardText(ours.c_str());
    std::filesystem::path out = scratchDirectory() / "clipboard.txt";
    {
        // The window owns the selection and answers xclip only while frames pump its events.
        Background reader("xclip -selection clipboard -o > '" + out.string() + "'");
        ASSERT_TRUE(runWhile(reader, [] {}));
        EXPECT_EQ(reader.status(), 0);
    }
    std::ifstream in(out, std::ios::binary);
    std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, ours);

    const std::string theirs = "coll\xc3\xa9 depuis xclip \xc3\xbc\xc3\xb1\xc3\xaf";
    // -quiet keeps xclip in the foreground, where it goes on serving the selection while the loop
    // below asks for it. The text holds no single quote, which the shell quoting depends on.
    Background writer("printf '%s' '" + theirs + "' | xclip -selection clipboard -i -quiet");
    std::string got;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Until xclip takes the selection over, the clipboard still gives the older text, so it is
    // polled under a time limit rather than read once.
    while (got != theirs && std::chrono::steady_clock::now() < limit) {
        frame();
        got = GetClipboardText();
        usleep(20000);
    }
    EXPECT_EQ(got, theirs);
}

// ---- Frame clock ---------------------------------------------------------------------------------------

TEST_F(GfxWindow, FixedClockStepsWithoutWaiting) {
    gfxtest::SetFixedFrameTime(0.25);
    SetTargetFPS(1);  // would wait a second per frame on the real clock
    double start = GetTime();
    auto wall = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) frame();
    // 40 * 0.25 = 10, and 0.25 is exact in binary, so the sum gathers no rounding error. The rate
    // is 1 / 0.25 = 4 frames a second.
    EXPECT_DOUBLE_EQ(GetTime() - start, 10.0);
    EXPECT_FLOAT_EQ(GetFrameTime(), 0.25f);
    EXPECT_EQ(GetFPS(), 4);
    // Waiting for the cap of one frame a second would take about 40 seconds, so finishing in under
    // 20 shows that the fixed clock skips the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - wall, std::chrono::seconds(20));
}

// The step is the window layer's, not the window's: set before InitWindow it holds after it as it does
// when set after, and a later window keeps it.
TEST_F(GfxWindow, FixedStepHoldsWhetherSetBeforeOrAfterTheWindowOpens) {
    struct Case {
        const char* order;
        bool setBefore;
        bool setAfter;
    };
    // The order of the cases matters: the last one sets nothing and relies on the step left by
    // those before it.
    for (const Case& c :
         {Case{"before", true, false}, Case{"after", false, true}, Case{"kept from the last window", false, false}}) {
        SCOPED_TRACE(c.order);
        CloseWindow();
        if (c.setBefore) gfxtest::SetFixedFrameTime(0.125);
        InitWindow(320, 240, "gfx test");
        ASSERT_TRUE(IsWindowReady());
        if (c.setAfter) gfxtest::SetFixedFrameTime(0.125);
        // Time starts again at 0 with each window, while the step carries over; eight frames of
        // 0.125 then make exactly 1.
        EXPECT_DOUBLE_EQ(GetTime(), 0.0);
        for (int i = 0; i < 8; ++i) frame();
        EXPECT_DOUBLE_EQ(GetTime(), 1.0);
        EXPECT_FLOAT_EQ(GetFrameTime(), 0.125f);
    }
}

TEST_F(GfxWindow, FixedClockFromTheEnvironment) {
    CloseWindow();
    setenv("PELMORA_GFX_FIXED_FRAME_TIME", "0.5", 1);
    InitWindow(320, 240, "gfx test");
    // The variable is needed only while InitWindow runs. Removing it at once keeps windows opened
    // later in this process from picking it up, and the two frames of 0.5 below still give 1.0.
    unsetenv("PELMORA_GFX_FIXED_FRAME_TIME");
    ASSERT_TRUE(IsWindowReady());
    frame();
    frame();
    EXPECT_DOUBLE_EQ(GetTime(), 1.0);
}

TEST_F(GfxWindow, FrameCapWaitsInEndDrawing) {
    // A step of 0 goes back to the real clock, on which the cap does wait.
    gfxtest::SetFixedFrameTime(0);
    SetTargetFPS(20);
    // This frame is not timed; it gives the cap a starting point, so that each of the three
    // measured frames waits its full 50 ms. They need 150 ms, and the bound of 140 leaves a little
    // for timer rounding.
    frame();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) frame();
    // Only a lower bound: a loaded machine may take longer, never shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    EXPECT_GE(GetFrameTime(), 0.049f);
    SetTargetFPS(0);
}

// ---- Screenshots ---------------------------------------------------------------------------------------

TEST_F(GfxWindow, ScreenshotHoldsTheFrameJustShown) {
    std::filesystem::path dir = scratchDirectory();
    probe::SceneResources resources = probe::prepareScene();
    BeginDrawing();
    probe::drawScene(resources);
    EndDrawing();
    std::filesystem::path previous = std::filesystem::current_path();
    // The working directory is changed to see where a relative name ends up. It is put back before
    // any check, so a failure cannot leave later tests in the scratch directory.
    std::filesystem::current_path(dir);
    bool relative = TakeScreenshot("relative.png");
    std::filesystem::current_path(previous);
    std::filesystem::path absolute = dir / "absolute.png";
    // Replaces an older file.
    std::ofstream(absolute) << "old";
    bool absoluteOk = TakeScreenshot(absolute.c_str());
    EXPECT_TRUE(relative);
    EXPECT_TRUE(absoluteOk);
    for (const std::filesystem::path& path : {dir / "relative.png", absolute}) {
        int width = 0, height = 0, channels = 0;
        // Asking for 4 channels gives RGBA whatever the PNG stores, which is the layout Pixels
        // expects; `channels` gets the file's own count.
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(data, nullptr) << path;
        gfxtest::Pixels pixels;
        pixels.width = width;
        pixels.height = height;
        // The cast makes the product a size_t: 1280 * 720 * 4 = 3,686,400 bytes. The data is
        // copied before stb's buffer is freed.
        pixels.rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
        stbi_image_free(data);
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 720);
        SCOPED_TRACE(path.filename().string());
        checkScene(pixels, 0, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "absolute.png.tmp"));
    // A missing folder is not created; it gives false, as an empty name does.
    EXPECT_FALSE(TakeScreenshot((dir / "no-such-folder" / "shot.png").c_str()));
    EXPECT_FALSE(TakeScreenshot(""));
    probe::releaseScene(resources);
}

// ---- Window set-up -------------------------------------------------------------------------------------

TEST_F(GfxWindow, MultisamplingRequestOpensAWindow) {
    CloseWindow();
    // The flags are set while no window is open, since multisampling is chosen when the window is
    // made.
    SetConfigFlags(FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT | FLAG_WINDOW_RESIZABLE);
    InitWindow(800, 480, "gfx test");
    ASSERT_TRUE(IsWindowReady());
    SetWindowMinSize(800, 480);
    EXPECT_EQ(GetScreenWidth(), 800);
    EXPECT_EQ(GetScreenHeight(), 480);
    BeginDrawing();
    ClearBackground(BLACK);
    DrawCircleV({400, 240}, 100, WHITE);
    EndDrawing();
    gfxtest::Pixels pixels = gfxtest::ReadScreenPixels();
    EXPECT_TRUE(near(pixels.at(400, 240), WHITE));
    EXPECT_TRUE(near(pixels.at(10, 10), BLACK));
    // The multisampled frame is resolved: the circle's rim has pixels between black and white.
    int partial = 0;
    // The area leaves 10 pixels round the circle, which spans x 300 to 500 and y 140 to 340. The
    // limits of 20 and 235 leave out pixels that are nearly black or nearly white.
    for (int y = 130; y < 350; ++y)
        for (int x = 290; x < 510; ++x) partial += pixels.at(x, y).r > 20 && pixels.at(x, y).r < 235;
    EXPECT_GT(partial, 100);
    SetConfigFlags(FLAG_WINDOW_RESIZABLE);
}

TEST(GfxDriver, NoDisplayFailsCleanlyUnlessOffscreenIsAsked) {
    if (videoDriver() == "offscreen") GTEST_SKIP() << "the case needs the x11 run";
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    // The child does the attempt, so its changed environment and whatever SDL leaves behind never
    // reach the other tests. Its error output comes back through the pipe.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errors[1], 2);
        close(errors[0]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        InitWindow(320, 240, "gfx test");
        // The status is turned round: 0 means that no window opened, which is the result wanted.
        // _exit keeps the child from running on into the rest of the test program.
        _exit(IsWindowReady() ? 1 : 0);
    }
    // The parent must close its own copy of the writing end, or the read loop below would never
    // see the end of the output.
    close(errors[1]);
    std::string text;
    char buffer[256];
    // The output is read to its end before waitpid. The other way round, a child filling the pipe
    // would block and both would wait for ever.
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a window opened without a display";
    // One line of ours (libraries SDL tries on the way may add their own).
    size_t first = text.find("GFX: no window");
    EXPECT_NE(first, std::string::npos) << text;
    // The search starts one past the first match, so a second line with the prefix is found and
    // fails the test.
    EXPECT_EQ(text.find("GFX:", first + 1), std::string::npos) << text;
}

// ---- Files ---------------------------------------------------------------------------------------------

TEST(GfxFiles, TextFilesApplicationDirectoryAndUtf8) {
    std::filesystem::path dir = scratchDirectory();
    std::filesystem::path file = dir / "text.txt";
    std::ofstream(file, std::ios::binary) << "cl\xc3\xa9 = valeur\n";
    char* text = LoadFileText(file.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "cl\xc3\xa9 = valeur\n");
    UnloadFileText(text);
    EXPECT_EQ(LoadFileText((dir / "missing.txt").c_str()), nullptr);
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists((dir / "missing.txt").c_str()));

    std::string appDir = GetApplicationDirectory();
    ASSERT_FALSE(appDir.empty());
    EXPECT_EQ(appDir.back(), '/');
    // The trailing slash checked above is what lets a file name be appended directly; the test's
    // own program serves as a file that must be there.
    EXPECT_TRUE(std::filesystem::exists(appDir + "pelmora_gfx_test"));

    struct Case {
        int codepoint;
        const char* utf8;
    };
    // The first four cases need 1, 2, 3 and 4 bytes. The last two are not valid characters, a
    // surrogate half and a value just past U+10FFFF, and must give length 0.
    for (const Case& c : {Case{'A', "A"}, Case{0xE9, "\xc3\xa9"}, Case{0x20AC, "\xe2\x82\xac"},
                          Case{0x1F642, "\xf0\x9f\x99\x82"}, Case{0xD800, ""}, Case{0x110000, ""}}) {
        int size = -1;
        const char* bytes = CodepointToUTF8(c.codepoint, &size);
        // The string is built from the returned size, so the length is checked along with the
        // bytes and no terminator is assumed.
        EXPECT_EQ(std::string(bytes, size), c.utf8) << c.codepoint;
    }
    unsigned char* zeroed = static_cast<unsigned char*>(MemAlloc(64));
    ASSERT_NE(zeroed, nullptr);
    // MemAlloc must hand back zeroed memory, and all 64 bytes are counted.
    EXPECT_EQ(std::count(zeroed, zeroed + 64, 0), 64);
    MemFree(zeroed);
    // This test has no fixture to clear the scratch directory, so it does so itself.
    std::filesystem::remove_all(dir);
}

}  // namespace
