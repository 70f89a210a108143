// The graphics layer's probe program: shows the probe picture on the window and through a 200 x 280
// render texture, optionally writes a screenshot, and with --bench measures frames of many rounded
// rectangles and glyphs (ms and draw calls per frame, allocations per steady frame).
//
//   pelmora_gfx_probe [--frames N] [--screenshot FILE] [--msaa] [--font TTF] [--bench [FRAMES]]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gfx.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_probe_scene.hpp"
#include "gfx_testing.hpp"

namespace {

// Draws one frame; gives the milliseconds spent filling the batch (before the flush and the swap).
double drawBenchFrame(Font font, int rectangles, int glyphs) {
    BeginDrawing();
    // The clock starts after BeginDrawing, so whatever that call costs stays out of the fill time.
    auto start = std::chrono::steady_clock::now();
    ClearBackground({30, 30, 40, 255});
    for (int i = 0; i < rectangles; ++i) {
        // The multipliers scatter the rectangles while the remainders keep them on the 1280 x 720
        // window: x is at most 1239 and the width 40, y at most 689 and the height 24. For i = 34,
        // 1258 wraps to x = 18.
        float x = static_cast<float>((i * 37) % 1240);
        float y = static_cast<float>((i * 53) % 690);
        // The cast wraps modulo 256, so the red part cycles: i = 40 gives 280 and then 24.
        DrawRectangleRounded({x, y, 40, 24}, 0.3f, 8, {static_cast<unsigned char>(i * 7), 120, 200, 255});
    }
    // 50 lines of 100 glyphs.
    static const char line[] =
        "Pelmora benchmark text: the quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTU";
    // Glyphs are drawn in whole lines, so a count is rounded up to the next hundred. 5000 fills
    // rows 0 to 49, the last at y = 696; further rows would start again at the top.
    for (int drawn = 0, row = 0; drawn < glyphs; drawn += 100, ++row)
        DrawTextEx(font, line, {10.0f, 10.0f + (row % 50) * 14.0f}, 14.0f, 14.0f / 40.0f, WHITE);
    double fill = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EndDrawing();
    return fill;
}

// The client's glyph set and size: Latin-1 and Latin Extended-A and a few punctuation marks rasterised at
// 64 pixels, mipmapped and filtered trilinearly. The built-in font when no path is given or it fails.
Font loadUiFont(const std::string& fontPath) {
    if (fontPath.empty()) return GetFontDefault();
    std::vector<int> codepoints;
    for (int c = 32; c < 127; ++c) codepoints.push_back(c);
    for (int c = 0xA0; c < 0x180; ++c) codepoints.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC}) codepoints.push_back(c);
    Font font = LoadFontEx(fontPath.c_str(), 64, codepoints.data(), static_cast<int>(codepoints.size()));
    // Texture id 0 marks a failed load. Callers recognise the fallback by comparing texture ids
    // with the built-in font.
    if (font.texture.id == 0) return GetFontDefault();
    // The mipmaps have to exist before the trilinear filter is of use, because it blends between
    // them when the 64 pixel glyphs are drawn smaller.
    GenTextureMipmaps(&font.texture);
    SetTextureFilter(font.texture, TEXTURE_FILTER_TRILINEAR);
    return font;
}

// Draws the measured box around each size of the sample, so a disagreement between MeasureTextEx
// and DrawTextEx shows at once. Spacing grows with the size: 0.3 at 12 and 1.6 at 64.
void drawTextSamples(Font font) {
    const char* sample =
        "\xc3\x89t\xc3\xa9 \xc3\xa0 la for\xc3\xaat : \xe2\x80\x9c"
        "bl\xc3\xa9\xe2\x80\x9d "
        "\xe2\x80\x93 5 \xe2\x82\xac \xe2\x80\xa6 \xc5\x93uvre \xce\xb1";
    float y = 20;
    for (float size : {12.0f, 17.0f, 19.0f, 26.0f, 40.0f, 64.0f}) {
        Vector2 box = MeasureTextEx(font, sample, size, size / 40);
        DrawRectangleLinesEx({440, y, box.x, box.y}, 1, {90, 90, 110, 255});
        DrawTextEx(font, sample, {440, y}, size, size / 40, WHITE);
        y += box.y + 12;
    }
}

// Needs frames above zero, since it divides by it; main calls it only then. Returns 1 when a
// requested font did not load, so that no figures are printed for the wrong font.
int bench(int frames, const std::string& fontPath) {
    Font font = loadUiFont(fontPath);
    if (!fontPath.empty() && font.texture.id == GetFontDefault().texture.id) return 1;
    // Rectangles alone, glyphs alone, then both, so the cost of each can be told apart.
    const int cases[][2] = {{2000, 0}, {0, 5000}, {2000, 5000}};
    for (const auto& c : cases) {
        // These ten frames run before the counter and the clock are read, which keeps first-use
        // costs out of the steady figures.
        for (int i = 0; i < 10; ++i) drawBenchFrame(font, c[0], c[1]);  // warm-up
        long allocationsBefore = allocationCount();
        auto start = std::chrono::steady_clock::now();
        double fill = 0;
        for (int i = 0; i < frames; ++i) fill += drawBenchFrame(font, c[0], c[1]);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        long allocations = allocationCount() - allocationsBefore;
        // These figures describe the last frame only, while the times are averages; every frame of
        // a case draws the same content.
        gfxtest::FrameStats stats = gfxtest::GetLastFrameStats();
        std::printf(
            "bench: %d rounded rectangles, %d glyphs (%s), %dx%d: %.2f ms per frame (%.2f filling the "
            "batch), %d draw calls, %d vertices, %.2f allocations per frame\n",
            c[0], c[1], fontPath.empty() ? "built-in font" : "TrueType font", GetScreenWidth(), GetScreenHeight(),
            ms / frames, fill / frames, stats.drawCalls, stats.vertices, static_cast<double>(allocations) / frames);
    }
    if (font.texture.id != GetFontDefault().texture.id) UnloadFont(font);
    return 0;
}

}  // namespace

// Exit status is 0 on success, 1 when the window, the bench font or the screenshot fails, and 2
// for bad arguments.
int main(int argc, char** argv) {
    int frames = 3;
    int benchFrames = 0;
    bool msaa = false;
    std::string screenshot;
    std::string fontPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but comes last fails this test and ends at the usage
        // message.
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (arg == "--font" && i + 1 < argc) {
            fontPath = argv[++i];
        } else if (arg == "--msaa") {
            msaa = true;
        } else if (arg == "--bench") {
            benchFrames = 200;
            // The count is optional: "--bench 50" takes 50, while "--bench --msaa" keeps 200 and
            // leaves the next option for the loop.
            if (i + 1 < argc && argv[i + 1][0] != '-') benchFrames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--screenshot FILE] [--msaa] [--font TTF] [--bench [FRAMES]]\n",
                         argv[0]);
            return 2;
        }
    }
    // The flags must be set before InitWindow, because multisampling is chosen when the window is
    // created.
    SetConfigFlags(FLAG_WINDOW_RESIZABLE | (msaa ? FLAG_MSAA_4X_HINT : 0u));
    InitWindow(1280, 720, "Pelmora graphics probe");
    if (!IsWindowReady()) return 1;
    SetExitKey(0);
    // Zero removes the frame rate cap, which would otherwise add waiting time to the bench.
    SetTargetFPS(0);
    int status = 0;
    if (benchFrames > 0) {
        status = bench(benchFrames, fontPath);
    } else {
        probe::SceneResources resources = probe::prepareScene();
        RenderTexture2D target = LoadRenderTexture(probe::kSceneWidth, probe::kSceneHeight);
        Font font = loadUiFont(fontPath);
        for (int i = 0; i < frames && !WindowShouldClose(); ++i) {
            // The texture pass is finished before BeginDrawing, so the window frame can show this
            // frame's texture.
            BeginTextureMode(target);
            probe::drawScene(resources);
            EndTextureMode();
            BeginDrawing();
            probe::drawScene(resources);
            // The negative source height flips the picture, since a render texture has its rows
            // bottom first. It stands at x = 220, 20 pixels right of the directly drawn scene, for
            // comparison side by side.
            DrawTexturePro(target.texture, {0, 0, probe::kSceneWidth, -probe::kSceneHeight},
                           {220, 0, probe::kSceneWidth, probe::kSceneHeight}, {0, 0}, 0, WHITE);
            DrawText("window | render texture", 10, 290, 20, WHITE);
            drawTextSamples(font);
            EndDrawing();
        }
        // Taken after the last frame and before CloseWindow, while there is still a framebuffer to
        // read.
        if (!screenshot.empty() && !TakeScreenshot(screenshot.c_str())) status = 1;
        UnloadFont(font);
        UnloadRenderTexture(target);
        probe::releaseScene(resources);
    }
    CloseWindow();
    return status;
}
