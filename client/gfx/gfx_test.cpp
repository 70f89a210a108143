// Graphics layer tests on a real window: under Xvfb (x11) and on SDL's offscreen driver. Pictures are
// read back and checked with pixel probes; input goes through the window's own event path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "gfx.hpp"
#include "gfx_probe_scene.hpp"
#include "gfx_testing.hpp"

namespace {

bool near(Color a, Color b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string show(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// The colour at (x, y), or within `slack` pixels of it.
bool found(const gfxtest::Pixels& pixels, int x, int y, Color expected, int slack) {
  for (int dy = -slack; dy <= slack; ++dy)
    for (int dx = -slack; dx <= slack; ++dx)
      if (near(pixels.at(x + dx, y + dy), expected)) return true;
  return false;
}

void checkScene(const gfxtest::Pixels& pixels, int originX, int originY) {
  ASSERT_GE(pixels.width, originX + probe::kSceneWidth);
  ASSERT_GE(pixels.height, originY + probe::kSceneHeight);
  for (const probe::Expected& e : probe::expectations()) {
    EXPECT_TRUE(found(pixels, originX + e.x, originY + e.y, e.color, e.slack))
        << e.what << " at (" << e.x << ", " << e.y << "): expected " << show(e.color) << ", found "
        << show(pixels.at(originX + e.x, originY + e.y));
  }
}

[[maybe_unused]] std::string videoDriver() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver ? driver : "x11";
}

class GfxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetConfigFlags(FLAG_WINDOW_RESIZABLE);
    InitWindow(1280, 720, "gfx test");
    ASSERT_TRUE(IsWindowReady());
    gfxtest::SetFixedFrameTime(1.0 / 60.0);
  }
  void TearDown() override { CloseWindow(); }

  // One frame with nothing but a clear: takes the input queued so far.
  void frame() {
    BeginDrawing();
    ClearBackground(BLACK);
    EndDrawing();
  }
};

TEST_F(GfxWindow, SceneProbesOnTheWindowAndInARenderTexture) {
  probe::SceneResources resources = probe::prepareScene();
  RenderTexture2D target = LoadRenderTexture(probe::kSceneWidth, probe::kSceneHeight);
  ASSERT_NE(target.id, 0u);
  BeginTextureMode(target);
  probe::drawScene(resources);
  EndTextureMode();
  {
    SCOPED_TRACE("render texture");
    checkScene(gfxtest::ReadRenderTexturePixels(target), 0, 0);
  }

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
  for (int i = 0; i < 1000; ++i) DrawRectangle((i * 7) % 1200, (i * 13) % 700, 10, 10, RED);
  EndDrawing();
  gfxtest::FrameStats stats = gfxtest::GetLastFrameStats();
  EXPECT_EQ(stats.drawCalls, 1);
  EXPECT_EQ(stats.vertices, 6000);
}

}  // namespace
