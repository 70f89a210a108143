// The graphics layer's probe program: shows the probe picture on the window and through a 200 x 280
// render texture, optionally writes a screenshot, and with --bench measures frames of many rounded
// rectangles and glyphs (ms and draw calls per frame, allocations per steady frame).
//
//   pelmora_gfx_probe [--frames N] [--screenshot FILE] [--msaa] [--bench [FRAMES]]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "gfx.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_probe_scene.hpp"
#include "gfx_testing.hpp"



namespace {

void drawBenchFrame(Font font, int rectangles, int glyphs) {
  BeginDrawing();
  ClearBackground({30, 30, 40, 255});
  for (int i = 0; i < rectangles; ++i) {
    float x = static_cast<float>((i * 37) % 1240);
    float y = static_cast<float>((i * 53) % 690);
    DrawRectangleRounded({x, y, 40, 24}, 0.3f, 8, {static_cast<unsigned char>(i * 7), 120, 200, 255});
  }
  // 50 lines of 100 glyphs.
  static const char line[] =
      "Pelmora benchmark text: the quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTU";
  for (int drawn = 0, row = 0; drawn < glyphs; drawn += 100, ++row)
    DrawTextEx(font, line, {10.0f, 10.0f + (row % 50) * 14.0f}, 14.0f, 14.0f / 40.0f, WHITE);
  EndDrawing();
}

int bench(int frames) {
  Font font = GetFontDefault();
  const int cases[][2] = {{2000, 0}, {0, 5000}, {2000, 5000}};
  for (const auto& c : cases) {
    for (int i = 0; i < 10; ++i) drawBenchFrame(font, c[0], c[1]);  // warm-up
    long allocationsBefore = allocationCount();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) drawBenchFrame(font, c[0], c[1]);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    long allocations = allocationCount() - allocationsBefore;
    gfxtest::FrameStats stats = gfxtest::GetLastFrameStats();
    std::printf("bench: %d rounded rectangles, %d glyphs, %dx%d: %.2f ms per frame, %d draw calls, "
                "%d vertices, %.2f allocations per frame\n",
                c[0], c[1], GetScreenWidth(), GetScreenHeight(), ms / frames, stats.drawCalls, stats.vertices,
                static_cast<double>(allocations) / frames);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 3;
  int benchFrames = 0;
  bool msaa = false;
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (arg == "--screenshot" && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (arg == "--msaa") {
      msaa = true;
    } else if (arg == "--bench") {
      benchFrames = 200;
      if (i + 1 < argc && argv[i + 1][0] != '-') benchFrames = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--frames N] [--screenshot FILE] [--msaa] [--bench [FRAMES]]\n", argv[0]);
      return 2;
    }
  }
  SetConfigFlags(FLAG_WINDOW_RESIZABLE | (msaa ? FLAG_MSAA_4X_HINT : 0u));
  InitWindow(1280, 720, "Pelmora graphics probe");
  if (!IsWindowReady()) return 1;
  SetExitKey(0);
  SetTargetFPS(0);
  int status = 0;
  if (benchFrames > 0) {
    status = bench(benchFrames);
  } else {
    probe::SceneResources resources = probe::prepareScene();
    RenderTexture2D target = LoadRenderTexture(probe::kSceneWidth, probe::kSceneHeight);
    for (int i = 0; i < frames && !WindowShouldClose(); ++i) {
      BeginTextureMode(target);
      probe::drawScene(resources);
      EndTextureMode();
      BeginDrawing();
      probe::drawScene(resources);
      DrawTexturePro(target.texture, {0, 0, probe::kSceneWidth, -probe::kSceneHeight},
                     {220, 0, probe::kSceneWidth, probe::kSceneHeight}, {0, 0}, 0, WHITE);
      DrawText("window | render texture", 10, 290, 20, WHITE);
      EndDrawing();
    }
    if (!screenshot.empty() && !TakeScreenshot(screenshot.c_str())) status = 1;
    UnloadRenderTexture(target);
    probe::releaseScene(resources);
  }
  CloseWindow();
  return status;
}
