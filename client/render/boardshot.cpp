// pelmora-boardshot: renders the board's models offscreen into PNG files, for review and for tests.
//   pelmora-boardshot --models FILE   a contact sheet of every model of the library, each tinted, lit
//                                     and named; prints the library's build time and vertex counts.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board_shader.hpp"
#include "gfx.hpp"
#include "model_library.hpp"

namespace {

using namespace pelmora::client::render;

constexpr int kColumns = 11;
constexpr int kCell = 150;
constexpr int kLabel = 18;
constexpr Color kSheetBackground{38, 42, 50, 255};
constexpr Color kCellBackground{70, 78, 92, 255};
constexpr Color kLabelColor{235, 235, 235, 255};
constexpr Color kTints[] = {{222, 178, 112, 255}, {126, 178, 92, 255}, {206, 112, 92, 255}, {112, 156, 210, 255},
                            {228, 206, 120, 255}, {176, 134, 206, 255}, {170, 170, 170, 255}, {236, 232, 220, 255}};

int usage() {
  std::fprintf(stderr, "usage: pelmora-boardshot --models FILE\n");
  return 2;
}

// A camera that frames the model's bounding sphere from the front right, a little from above.
Camera3D framing(const Model& model) {
  Vector3 low{0, 0, 0}, high{0, 0, 0};
  bool any = false;
  for (int m = 0; m < model.meshCount; ++m) {
    const Mesh& mesh = model.meshes[m];
    for (int v = 0; mesh.vertices && v < mesh.vertexCount; ++v) {
      Vector3 p = Vector3Transform({mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]},
                                   model.transform);
      if (!any) low = high = p;
      any = true;
      low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
      high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
  }
  Vector3 centre = Vector3Scale(Vector3Add(low, high), 0.5f);
  float radius = std::fmax(Vector3Length(Vector3Subtract(high, low)) * 0.5f, 0.01f);
  const float fovy = 35.0f;
  float distance = radius / std::sin(fovy * 0.5f * DEG2RAD) * 1.05f;
  Vector3 direction = Vector3Normalize({0.55f, 0.62f, 0.9f});
  return Camera3D{Vector3Add(centre, Vector3Scale(direction, distance)), centre, {0, 1, 0}, fovy, CAMERA_PERSPECTIVE};
}

int contactSheet(const char* file) {
  const std::vector<ModelSlot>& slots = modelSlots();
  const int rows = (static_cast<int>(slots.size()) + kColumns - 1) / kColumns;
  InitWindow(kColumns * kCell, rows * (kCell + kLabel), "pelmora-boardshot");
  if (!IsWindowReady()) {
    std::fprintf(stderr, "pelmora-boardshot: no window could be opened\n");
    return 1;
  }
  Shader shader = loadBoardShader();
  setShaderLight(shader, {-0.45f, -1.0f, -0.35f}, 0.45f);
  setShaderToon(shader, false, 0.0f);
  setShaderAnimation(shader, 0.0f, 0.0f, 0.0f);

  ModelLibrary library;
  auto start = std::chrono::steady_clock::now();
  library.build(std::string(GetApplicationDirectory()) + "assets/", shader);
  double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("library built in %.1f ms\n", milliseconds);
  for (const ModelSlot& slot : slots) {
    const Model& model = library.*slot.member;
    long vertices = 0;
    for (int m = 0; m < model.meshCount; ++m) vertices += model.meshes[m].vertexCount;
    std::printf("%.*s %ld vertices\n", static_cast<int>(slot.name.size()), slot.name.data(), vertices);
  }

  std::vector<RenderTexture2D> cells;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Model& model = library.*slots[i].member;
    RenderTexture2D cell = LoadRenderTexture(kCell, kCell);
    BeginTextureMode(cell);
    ClearBackground(kCellBackground);
    BeginMode3D(framing(model));
    DrawModel(model, {0, 0, 0}, 1.0f, kTints[i % (sizeof kTints / sizeof kTints[0])]);
    EndMode3D();
    EndTextureMode();
    cells.push_back(cell);
  }
  BeginDrawing();
  ClearBackground(kSheetBackground);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    int x = static_cast<int>(i) % kColumns * kCell, y = static_cast<int>(i) / kColumns * (kCell + kLabel);
    // Render textures are stored bottom row first.
    DrawTexturePro(cells[i].texture, {0, 0, static_cast<float>(kCell), -static_cast<float>(kCell)},
                   {static_cast<float>(x + 1), static_cast<float>(y + 1), kCell - 2.0f, kCell - 2.0f}, {0, 0}, 0.0f,
                   WHITE);
    std::string name(slots[i].name);
    DrawText(name.c_str(), x + 4, y + kCell + 3, 10, kLabelColor);
  }
  EndDrawing();
  bool written = TakeScreenshot(file);
  for (RenderTexture2D& cell : cells) UnloadRenderTexture(cell);
  library.unloadAll();
  if (shader.id != 0) UnloadShader(shader);
  CloseWindow();
  if (!written) {
    std::fprintf(stderr, "pelmora-boardshot: cannot write %s\n", file);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless the caller picked a video driver: the program never needs a display.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (argc == 3 && std::strcmp(argv[1], "--models") == 0) return contactSheet(argv[2]);
  return usage();
}
