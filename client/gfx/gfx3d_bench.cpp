// Figures of the 3D drawing at 1280×720: the cost of one DrawMesh, of one 2D batch flush, and of drawing a
// 500,000-vertex static mesh (the order of the merged board) per frame with a lit shader. Prints the
// figures; run it on the machine that matters (SDL_VIDEODRIVER=offscreen for llvmpipe without X):
//   pelmora_gfx3d_bench [FRAMES]
#include "gfx_gl.hpp"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx.hpp"
#include "gfx_testing.hpp"

namespace {

// The count is at least 1 once main has read the argument, so msPerFrame can divide by it.
int gFrames = 40;  // timed frames per figure; the first argument sets it

// The normal is transformed with w = 0, so a translation in matNormal has no effect on it.
const char* const kLitVertex = R"(#version 330
in vec3 vertexPosition;
in vec3 vertexNormal;
in vec4 vertexColor;
uniform mat4 mvp;
uniform mat4 matNormal;
out vec3 fragNormal;
out vec4 fragColor;
void main() {
  fragNormal = normalize((matNormal * vec4(vertexNormal, 0.0)).xyz);
  fragColor = vertexColor;
  gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";
// lightDir points from the light towards the scene, hence the minus sign. A surface facing the
// light gets 0.4 + 0.6 = 1.0 of its colour, one turned away 0.4; alpha is left as it is. The
// normal is normalised again because interpolation can shorten it.
const char* const kLitFragment = R"(#version 330
in vec3 fragNormal;
in vec4 fragColor;
uniform vec4 colDiffuse;
uniform vec3 lightDir;
out vec4 finalColor;
void main() {
  float d = max(dot(normalize(fragNormal), -lightDir), 0.0);
  vec4 base = colDiffuse * fragColor;
  finalColor = vec4(base.rgb * (0.4 + 0.6 * d), base.a);
}
)";

// Mesh arrays have to come from MemAlloc, since UnloadModel frees them later; a vector's own
// storage could not be handed over.
template <typename T>
T* memCopy(const std::vector<T>& values) {
    auto* out = static_cast<T*>(MemAlloc(static_cast<unsigned int>(values.size() * sizeof(T))));
    std::copy(values.begin(), values.end(), out);
    return out;
}

// A wavy surface of plain triangles (no index buffer), vertex colours and normals, about `vertices`.
Model surface(int vertices) {
    // Each cell takes two triangles, six vertices, and the root is rounded down: 500000 / 6 gives
    // 288 cells a side, so 288 * 288 * 6 = 497664 vertices.
    int cells = static_cast<int>(std::sqrt(vertices / 6.0));
    std::vector<float> positions, normals;
    std::vector<unsigned char> colors;
    auto height = [](float x, float z) { return 0.2f * std::sin(x * 3.1f) * std::cos(z * 2.3f); };
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            // The far edge of one cell uses the same expression as the near edge of the next, so
            // neighbours meet without cracks over -8 to 8.
            float x0 = -8 + 16.0f * i / cells, x1 = -8 + 16.0f * (i + 1) / cells;
            float z0 = -8 + 16.0f * j / cells, z1 = -8 + 16.0f * (j + 1) / cells;
            Vector3 a{x0, height(x0, z0), z0}, b{x0, height(x0, z1), z1}, c{x1, height(x1, z1), z1},
                d{x1, height(x1, z0), z0};
            // Both triangles run counter-clockwise seen from above, so back-face culling keeps
            // them for a camera over the surface.
            for (Vector3 p : {a, b, c, a, c, d}) {
                positions.insert(positions.end(), {p.x, p.y, p.z});
                // The normal is straight up everywhere and ignores the wave, so the light term is
                // uniform.
                normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
                colors.insert(colors.end(), {static_cast<unsigned char>(100 + (i % 100)), 180,
                                             static_cast<unsigned char>(90 + (j % 100)), 255});
            }
        }
    }
    // Zeroing leaves both index pointers null, which makes this a mesh of plain triangles.
    Mesh mesh{};
    mesh.vertexCount = static_cast<int>(positions.size() / 3);
    mesh.triangleCount = mesh.vertexCount / 3;
    mesh.vertices = memCopy(positions);
    mesh.normals = memCopy(normals);
    mesh.colors = memCopy(colors);
    UploadMesh(&mesh, false);
    // The model takes the mesh over, so only UnloadModel may free it.
    return LoadModelFromMesh(mesh);
}

// A cube of side 0.2 with flat normals and no colour array: the shader then reads white, and the
// colour comes from material and tint.
Model cube() {
    std::vector<float> positions, normals;
    const float s = 0.1f;
    const Vector3 faces[6][4] = {
        {{-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}}, {{s, -s, -s}, {-s, -s, -s}, {-s, s, -s}, {s, s, -s}},
        {{s, -s, s}, {s, -s, -s}, {s, s, -s}, {s, s, s}}, {{-s, -s, -s}, {-s, -s, s}, {-s, s, s}, {-s, s, -s}},
        {{-s, s, s}, {s, s, s}, {s, s, -s}, {-s, s, -s}}, {{-s, -s, -s}, {s, -s, -s}, {s, -s, s}, {-s, -s, s}}};
    for (const auto& f : faces) {
        // Corners run counter-clockwise from outside, so the cross product points outwards: for
        // the first face (0.2, 0, 0) × (0.2, 0.2, 0) gives +z.
        Vector3 n = Vector3Normalize(Vector3CrossProduct(Vector3Subtract(f[1], f[0]), Vector3Subtract(f[2], f[0])));
        for (int k : {0, 1, 2, 0, 2, 3}) {
            positions.insert(positions.end(), {f[k].x, f[k].y, f[k].z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
        }
    }
    Mesh mesh{};
    mesh.vertexCount = 36;
    mesh.triangleCount = 12;
    mesh.vertices = memCopy(positions);
    mesh.normals = memCopy(normals);
    UploadMesh(&mesh, false);
    return LoadModelFromMesh(mesh);
}

// Milliseconds per frame of draw(), GPU work included (glFinish before the clock stops).
template <typename F>
double msPerFrame(F&& draw) {
    // Untimed frames keep first-use costs out of the figure.
    for (int warm = 0; warm < 3; ++warm) {
        BeginDrawing();
        ClearBackground(BLACK);
        draw();
        EndDrawing();
    }
    // Waits for the warm-up's GPU work, which would otherwise run into the timed part.
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < gFrames; ++frame) {
        BeginDrawing();
        ClearBackground(BLACK);
        draw();
        EndDrawing();
    }
    glFinish();
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / gFrames;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 1.
    if (argc > 1) gFrames = std::max(1, std::atoi(argv[1]));
    InitWindow(1280, 720, "gfx 3d bench");
    if (!IsWindowReady()) return 1;
    // A frame cap would add its waiting time to the figures.
    SetTargetFPS(0);
    gfxtest::SetFixedFrameTime(1.0 / 60.0);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    Shader lit = LoadShaderFromMemory(kLitVertex, kLitFragment);
    Vector3 light = Vector3Normalize({-0.4f, -1.0f, -0.3f});
    SetShaderValue(lit, GetShaderLocation(lit, "lightDir"), &light, SHADER_UNIFORM_VEC3);
    Camera3D camera{{0, 10.574402f, 7.96188f}, {0, 0, 0.4f}, {0, 1, 0}, 40.0f, CAMERA_PERSPECTIVE};

    Model small = cube();
    small.materials[0].shader = lit;
    const int calls = 2000;
    auto drawCubes = [&] {
        BeginMode3D(camera);
        // The grid is 40 by 40, so cube 85 sits in column 5, row 2, and from cube 1600 on
        // positions repeat.
        for (int i = 0; i < calls; ++i)
            DrawModel(small, {-6.0f + 0.3f * (i % 40), 0.2f, -6.0f + 0.3f * (i / 40 % 40)}, 1.0f, WHITE);
        EndMode3D();
    };
    double cubes = msPerFrame(drawCubes);
    // The whole frame, clearing and presenting included, is divided by the calls: 4 ms would print
    // as 2 us.
    std::printf("DrawMesh: %d small meshes per frame, %.2f ms/frame, %.2f us per DrawMesh\n", calls, cubes,
                cubes * 1000.0 / calls);

    // Every flush costs far more than a rectangle: fewer of them keep the run short.
    const int rects = 200;
    double batched = msPerFrame([&] {
        for (int i = 0; i < rects; ++i) DrawRectangle(i % 1200, (i * 7) % 700, 20, 10, Color{200, 80, 40, 255});
    });
    double flushed = msPerFrame([&] {
        for (int i = 0; i < rects; ++i) {
            DrawRectangle(i % 1200, (i * 7) % 700, 20, 10, Color{200, 80, 40, 255});
            rlDrawRenderBatchActive();
        }
    });
    // Subtracting the batched run cancels the costs both share: 1 ms against 3 ms would give 10 us
    // per flush.
    std::printf("flush: %d rectangles batched %.2f ms/frame, flushed one by one %.2f ms/frame, %.2f us per flush\n",
                rects, batched, flushed, (flushed - batched) * 1000.0 / rects);

    Model board = surface(500000);
    board.materials[0].shader = lit;
    double big = msPerFrame([&] {
        BeginMode3D(camera);
        DrawModel(board, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
    });
    // Read straight after the timed run, so the counts belong to a board frame.
    auto stats = gfxtest::GetLastFrameStats();
    std::printf(
        "static mesh: %d vertices, one DrawMesh, %.2f ms/frame (%d draw calls, %d vertices in the last frame)\n",
        board.meshes[0].vertexCount, big, stats.drawCalls, stats.vertices);

    // GL objects go while the context still exists; the shader needs its own call because
    // UnloadModel leaves it alone.
    UnloadModel(board);
    UnloadModel(small);
    UnloadShader(lit);
    CloseWindow();
    return 0;
}
