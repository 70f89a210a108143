// 3D drawing on a real window (Xvfb, or SDL's offscreen driver): pixel probes of culling, colours,
// normals, depth and aspect, DrawModelEx against GetWorldToScreen, picking rays on the window and in a
// render texture, shader fallbacks, model files loaded from disk and what UnloadModel gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gfx.hpp"
#include "gfx_allocation_count.hpp"
#include "gfx_model_fixture.hpp"
#include "gfx_testing.hpp"
#include "gfx_testing_3d.hpp"

namespace {

constexpr int kWidth = 640, kHeight = 360;

bool near(Color a, Color b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string show(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

#define EXPECT_PIXEL(pixels, x, y, expected)       \
    EXPECT_TRUE(near((pixels).at(x, y), expected)) \
        << "at (" << (x) << ", " << (y) << "): expected " << show(expected) << ", found " << show((pixels).at(x, y))

// A mesh owned by the test: plain triangles, optional per-vertex colours.
struct MeshBuild {
    std::vector<float> positions, normals;
    std::vector<unsigned char> colors;

    void triangle(Vector3 a, Vector3 b, Vector3 c, Color color) {
        Vector3 n = Vector3Normalize(Vector3CrossProduct(Vector3Subtract(b, a), Vector3Subtract(c, a)));
        for (Vector3 p : {a, b, c}) {
            positions.insert(positions.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
            colors.insert(colors.end(), {color.r, color.g, color.b, color.a});
        }
    }
    void quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color) {
        triangle(a, b, c, color);
        triangle(a, c, d, color);
    }
    // An axis-aligned box whose faces run counter-clockwise seen from outside; faces +z, -z, +x, -x, +y,
    // -y in the six colours.
    void box(Vector3 centre, float half, const Color (&faces)[6]) {
        auto p = [&](float x, float y, float z) {
            return Vector3{centre.x + x * half, centre.y + y * half, centre.z + z * half};
        };
        quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), faces[0]);
        quad(p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), faces[1]);
        quad(p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), faces[2]);
        quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), faces[3]);
        quad(p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), p(-1, 1, -1), faces[4]);
        quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), faces[5]);
    }

    // withColors false: the mesh has no colour array.
    Model upload(bool withColors = true) const {
        Mesh mesh{};
        mesh.vertexCount = static_cast<int>(positions.size() / 3);
        mesh.triangleCount = mesh.vertexCount / 3;
        mesh.vertices = copy(positions);
        mesh.normals = copy(normals);
        if (withColors) mesh.colors = copy(colors);
        UploadMesh(&mesh, false);
        return LoadModelFromMesh(mesh);
    }

    template <typename T>
    static T* copy(const std::vector<T>& values) {
        auto* out = static_cast<T*>(MemAlloc(static_cast<unsigned int>(values.size() * sizeof(T))));
        std::copy(values.begin(), values.end(), out);
        return out;
    }
};

const Color kFaces[6] = {{255, 0, 0, 255},   {0, 0, 255, 255},   {0, 255, 0, 255},
                         {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};

Camera3D frontCamera() { return Camera3D{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 45.0f, CAMERA_PERSPECTIVE}; }

std::filesystem::path scratch() {
    auto dir =
        std::filesystem::temp_directory_path() / ("pelmora-gfx3d-test-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    return dir;
}

class Gfx3D : public ::testing::Test {
protected:
    void SetUp() override {
        InitWindow(kWidth, kHeight, "gfx 3d test");
        ASSERT_TRUE(IsWindowReady());
        gfxtest::SetFixedFrameTime(1.0 / 60.0);
    }
    void TearDown() override {
        CloseWindow();
        std::error_code ignored;
        std::filesystem::remove_all(scratch(), ignored);
    }

    // One frame: clear, draw(), shown; returns the frame as shown.
    template <typename F>
    gfxtest::Pixels frame(F&& draw, Color background = BLACK) {
        BeginDrawing();
        ClearBackground(background);
        draw();
        EndDrawing();
        return gfxtest::ReadScreenPixels();
    }
};

TEST_F(Gfx3D, CubeShowsItsOutsideUnderDefaultCullingAndItsInsideWithFrontCulling) {
    MeshBuild cube;
    cube.box({0, 0, 0}, 1.0f, kFaces);
    Model model = cube.upload();
    Camera3D camera = frontCamera();
    auto outside = frame([&] {
        BeginMode3D(camera);
        DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
    });
    EXPECT_PIXEL(outside, kWidth / 2, kHeight / 2, kFaces[0]);  // the near face, seen from outside
    auto inside = frame([&] {
        BeginMode3D(camera);
        rlSetCullFace(RL_CULL_FACE_FRONT);
        DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
        rlSetCullFace(RL_CULL_FACE_BACK);
        EndMode3D();
    });
    EXPECT_PIXEL(inside, kWidth / 2, kHeight / 2, kFaces[1]);  // the far face, seen from within
    // Back to back-face culling: the outside again.
    auto again = frame([&] {
        BeginMode3D(camera);
        DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
    });
    EXPECT_PIXEL(again, kWidth / 2, kHeight / 2, kFaces[0]);
    UnloadModel(model);
}

// Without colours a mesh draws exactly colDiffuse: the material's diffuse times the tint.
TEST_F(Gfx3D, MeshWithoutColoursDrawsExactlyColDiffuse) {
    MeshBuild square;
    square.quad({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, WHITE);
    Model model = square.upload(false);
    ASSERT_EQ(model.meshes[0].colors, nullptr);
    struct Case {
        Color diffuse, tint, expected;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {{128, 255, 0, 255}, {200, 100, 50, 255}, {100, 100, 0, 255}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        model.materials[0].maps[MATERIAL_MAP_DIFFUSE].color = c.diffuse;
        auto pixels = frame([&] {
            BeginMode3D(frontCamera());
            DrawModel(model, {0, 0, 0}, 1.0f, c.tint);
            EndMode3D();
        });
        EXPECT_PIXEL(pixels, kWidth / 2, kHeight / 2, c.expected);
    }
    UnloadModel(model);
}

const char* const kNormalVertex = R"(#version 330
in vec3 vertexPosition;
in vec3 vertexNormal;
uniform mat4 mvp;
uniform mat4 matNormal;
out vec3 fragNormal;
void main() {
  fragNormal = normalize((matNormal * vec4(vertexNormal, 0.0)).xyz);
  gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";
const char* const kNormalFragment = R"(#version 330
in vec3 fragNormal;
out vec4 finalColor;
void main() { finalColor = vec4(normalize(fragNormal) * 0.5 + 0.5, 1.0); }
)";

// A face with normal (1, 0, 1)/√2 stretched four times along x: its normal becomes (1/4, 0, 1)
// normalised. The model matrix itself would give (4, 0, 1) normalised.
TEST_F(Gfx3D, NormalMatrixHoldsUnderNonUniformScale) {
    Shader shader = LoadShaderFromMemory(kNormalVertex, kNormalFragment);
    ASSERT_NE(shader.id, 0u);
    MeshBuild face;
    face.triangle({-1, -1, 1}, {1, -1, -1}, {0, 1, 0}, WHITE);
    Model model = face.upload(false);
    model.materials[0].shader = shader;
    Camera3D camera = frontCamera();
    Vector2 centre{};
    auto pixels = frame([&] {
        BeginMode3D(camera);
        DrawModelEx(model, {0, 0, 0}, {0, 1, 0}, 0.0f, {4, 1, 1}, WHITE);
        EndMode3D();
        centre = GetWorldToScreen({0, -1.0f / 3.0f, 0}, camera);
    });
    Vector3 n = Vector3Normalize({0.25f, 0, 1});
    Color expected = {static_cast<unsigned char>(std::lround((n.x * 0.5f + 0.5f) * 255)), 128,
                      static_cast<unsigned char>(std::lround((n.z * 0.5f + 0.5f) * 255)), 255};
    EXPECT_PIXEL(pixels, static_cast<int>(centre.x), static_cast<int>(centre.y), expected);
    UnloadModel(model);
    UnloadShader(shader);
}

// A quad close to the camera writes depth over the whole centre; a rectangle drawn after EndMode3D
// still shows on top.
TEST_F(Gfx3D, TwoDAfterEndMode3DIsNeverDepthTested) {
    MeshBuild square;
    square.quad({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, WHITE);
    Model model = square.upload();
    auto pixels = frame([&] {
        BeginMode3D(frontCamera());
        DrawModel(model, {0, 0, 4}, 1.0f, BLUE);
        EndMode3D();
        DrawRectangle(kWidth / 2 - 20, kHeight / 2 - 20, 40, 40, Color{250, 10, 10, 255});
    });
    EXPECT_PIXEL(pixels, kWidth / 2, kHeight / 2, (Color{250, 10, 10, 255}));
    EXPECT_PIXEL(pixels, kWidth / 2 - 40, kHeight / 2, BLUE);
    UnloadModel(model);
}

// The extent of a colour in the picture: width and height of its bounding box.
void extent(const gfxtest::Pixels& pixels, Color color, int* width, int* height) {
    int minX = pixels.width, maxX = -1, minY = pixels.height, maxY = -1;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (near(pixels.at(x, y), color)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    *width = maxX - minX + 1;
    *height = maxY - minY + 1;
}

TEST_F(Gfx3D, SquareStaysSquareInAWideRenderTexture) {
    // The sea plane's kind of mesh: in x-z, facing up; seen from straight above.
    Mesh plane = GenMeshPlane(1, 1, 4, 4);
    Model model = LoadModelFromMesh(plane);
    RenderTexture2D target = LoadRenderTexture(360, 180);
    ASSERT_NE(target.id, 0u);
    Camera3D above{{0, 4, 0}, {0, 0, 0}, {0, 0, -1}, 40.0f, CAMERA_PERSPECTIVE};
    BeginDrawing();
    ClearBackground(BLACK);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    BeginMode3D(above);
    DrawModel(model, {0, 0, 0}, 1.0f, GREEN);
    EndMode3D();
    EndTextureMode();
    EndDrawing();
    auto pixels = gfxtest::ReadRenderTexturePixels(target);
    int width = 0, height = 0;
    extent(pixels, GREEN, &width, &height);
    EXPECT_GT(width, 40);
    EXPECT_NEAR(width, height, 1) << "a square drawn " << width << " by " << height;
    UnloadRenderTexture(target);
    UnloadModel(model);
}

// DrawModelEx: model.transform, then scale, rotation (degrees about the axis), translation. A small cube
// around a point of the model lands on the pixel GetWorldToScreen gives for that point so composed, and
// the draw log holds the composed matrix.
TEST_F(Gfx3D, DrawModelExCompositionMatchesGetWorldToScreen) {
    struct Case {
        const char* name;
        Matrix modelTransform;
        Vector3 position, axis;
        float angle;
        Vector3 scale;
    };
    const Vector3 local = {0.5f, 0, 0};
    const Case cases[] = {
        {"translation only", MatrixIdentity(), {-1, 0.5f, 0}, {0, 1, 0}, 0, {1, 1, 1}},
        {"scale then turn about y", MatrixIdentity(), {0, 0, 0}, {0, 1, 0}, 90, {2, 2, 2}},
        {"turn about z then move", MatrixIdentity(), {1, 0, 0}, {0, 0, 1}, 90, {1, 1, 1}},
        {"model transform first", MatrixTranslate(0, 0.5f, 0), {0, 0, 0}, {0, 0, 1}, 90, {2, 1, 1}},
        {"non-uniform scale, slanted axis", MatrixRotateX(0.3f), {0.5f, -0.5f, 0.5f}, {1, 1, 0}, 45, {3, 1, 0.5f}},
    };
    MeshBuild marker;
    const Color red[6] = {RED, RED, RED, RED, RED, RED};
    marker.box(local, 0.08f, red);
    Model model = marker.upload();
    Camera3D camera = frontCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.transform = c.modelTransform;
        Matrix expected =
            MatrixMultiply(c.modelTransform, MatrixMultiply(MatrixMultiply(MatrixScale(c.scale.x, c.scale.y, c.scale.z),
                                                                           MatrixRotate(c.axis, c.angle * DEG2RAD)),
                                                            MatrixTranslate(c.position.x, c.position.y, c.position.z)));
        Vector2 pixel{};
        gfxtest::SetMeshDrawLog(true);
        auto pixels = frame([&] {
            BeginMode3D(camera);
            DrawModelEx(model, c.position, c.axis, c.angle, c.scale, WHITE);
            EndMode3D();
            pixel = GetWorldToScreen(Vector3Transform(local, expected), camera);
        });
        ASSERT_EQ(gfxtest::GetMeshDrawLog().size(), 1u);
        const float* logged = &gfxtest::GetMeshDrawLog()[0].transform.m0;
        const float* wanted = &expected.m0;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(logged[i], wanted[i], 1e-5) << "m" << i;
        gfxtest::SetMeshDrawLog(false);
        EXPECT_PIXEL(pixels, static_cast<int>(pixel.x), static_cast<int>(pixel.y), RED);
        EXPECT_PIXEL(pixels, static_cast<int>(pixel.x) + 60, static_cast<int>(pixel.y), BLACK);
    }
    UnloadModel(model);
}

// A world point, its pixel, and the ray back through that pixel meet within 1e-3; the point is drawn
// where it was projected. On the window, then in a render texture of another aspect.
TEST_F(Gfx3D, RayThroughTheProjectedPixelMeetsThePoint) {
    const Vector3 points[] = {{0, 0, 0}, {1.2f, 0.4f, -0.5f}, {-1.5f, -0.8f, 1.0f}, {0.3f, 0.22f, 2.0f}};
    Camera3D board{{0, 10.574402f, 7.96188f}, {0, 0, 0.4f}, {0, 1, 0}, 40.0f, CAMERA_PERSPECTIVE};
    Camera3D front = frontCamera();
    MeshBuild marker;
    const Color green[6] = {GREEN, GREEN, GREEN, GREEN, GREEN, GREEN};
    marker.box({0, 0, 0}, 0.05f, green);
    Model model = marker.upload();
    RenderTexture2D target = LoadRenderTexture(360, 180);
    for (const Camera3D& camera : {board, front}) {
        for (bool inTexture : {false, true}) {
            SCOPED_TRACE(inTexture ? "render texture" : "window");
            for (Vector3 point : points) {
                Vector2 pixel{};
                Ray ray{};
                BeginDrawing();
                ClearBackground(BLACK);
                if (inTexture) {
                    BeginTextureMode(target);
                    ClearBackground(BLACK);
                }
                BeginMode3D(camera);
                DrawModel(model, point, 1.0f, WHITE);
                EndMode3D();
                pixel = GetWorldToScreen(point, camera);
                ray = GetScreenToWorldRay(pixel, camera);
                if (inTexture) EndTextureMode();
                EndDrawing();
                auto pixels = inTexture ? gfxtest::ReadRenderTexturePixels(target) : gfxtest::ReadScreenPixels();
                EXPECT_NEAR(Vector3Length(ray.direction), 1.0f, 1e-5);
                Vector3 toPoint = Vector3Subtract(point, ray.position);
                Vector3 closest =
                    Vector3Add(ray.position, Vector3Scale(ray.direction, Vector3DotProduct(toPoint, ray.direction)));
                EXPECT_LT(Vector3Distance(closest, point), 1e-3f);
                EXPECT_PIXEL(pixels, static_cast<int>(pixel.x), static_cast<int>(pixel.y), GREEN);
            }
        }
    }
    // Outside texture mode the window's size counts again.
    Vector2 centre = GetWorldToScreen(front.target, front);
    EXPECT_NEAR(centre.x, kWidth / 2.0f, 1e-3);
    EXPECT_NEAR(centre.y, kHeight / 2.0f, 1e-3);
    UnloadRenderTexture(target);
    UnloadModel(model);
}

// A shader that does not compile has id 0; drawing with it, or with a shader without a location
// table, uses the default shader (the mesh shows colDiffuse) and the GLSL log appears once.
TEST_F(Gfx3D, UnusableShadersDrawWithTheDefaultShader) {
    testing::internal::CaptureStderr();
    Shader broken = LoadShaderFromMemory(kNormalVertex, "#version 330\nvoid main() { this is not glsl }\n");
    EXPECT_EQ(broken.id, 0u);
    EXPECT_EQ(broken.locs, nullptr);
    EXPECT_EQ(GetShaderLocation(broken, "colDiffuse"), -1);
    float value = 1.0f;
    SetShaderValue(broken, 0, &value, SHADER_UNIFORM_FLOAT);
    MeshBuild square;
    square.quad({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, WHITE);
    Model model = square.upload(false);
    for (Shader shader : {broken, Shader{12345, nullptr}}) {
        model.materials[0].shader = shader;
        gfxtest::SetMeshDrawLog(true);
        auto pixels = frame([&] {
            BeginMode3D(frontCamera());
            for (int i = 0; i < 3; ++i) DrawModel(model, {0, 0, 0}, 1.0f, Color{30, 160, 90, 255});
            EndMode3D();
        });
        EXPECT_PIXEL(pixels, kWidth / 2, kHeight / 2, (Color{30, 160, 90, 255}));
        ASSERT_EQ(gfxtest::GetMeshDrawLog().size(), 3u);
        EXPECT_NE(gfxtest::GetMeshDrawLog()[0].program, 0u);
        EXPECT_NE(gfxtest::GetMeshDrawLog()[0].program, shader.id);
        gfxtest::SetMeshDrawLog(false);
    }
    std::string log = testing::internal::GetCapturedStderr();
    std::size_t first = log.find("did not compile");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("did not compile", first + 1), std::string::npos) << log;
    model.materials[0].shader = Shader{0, nullptr};
    UnloadModel(model);
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Model files from disk: OBJ with its material library beside it, libraries outside the folder ignored,
// unreadable files; every GL object comes back with UnloadModel, and a shared shader survives it.
TEST_F(Gfx3D, LoadModelFromFilesAndUnloadModelGivesEverythingBack) {
    const std::filesystem::path dir = scratch();
    writeFile(dir / "parts.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    writeFile(
        dir / "piece.obj",
        "mtllib parts.mtl ../parts.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n");
    writeFile(dir / "outside.obj",
              "mtllib ../" + dir.filename().string() + "/parts.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    writeFile(dir / "empty.glb", "glTF");
    writeFile(dir / "tree.glb", fixture::glb(fixture::kMainJson, fixture::mainBin()));
    writeFile(dir / "notes.txt", "v 0 0 0\n");

    Shader shared = LoadShaderFromMemory(nullptr, nullptr);
    ASSERT_NE(shared.id, 0u);
    const int before = gfxtest::GetLiveGlObjects();
    Model model = LoadModel((dir / "piece.obj").string().c_str());
    ASSERT_EQ(model.meshCount, 2);
    ASSERT_EQ(model.materialCount, 2);
    EXPECT_EQ(model.materials[model.meshMaterial[0]].maps[MATERIAL_MAP_DIFFUSE].color.r, 255);
    EXPECT_EQ(model.materials[model.meshMaterial[1]].maps[MATERIAL_MAP_DIFFUSE].color.b, 255);
    // Each mesh: a vertex array, positions and normals.
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before + 2 * 3);
    for (int i = 0; i < model.materialCount; ++i) model.materials[i].shader = shared;
    auto pixels = frame([&] {
        BeginMode3D(frontCamera());
        DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
    });
    EXPECT_PIXEL(pixels, kWidth / 2 + 40, kHeight / 2 + 20,
                 (Color{255, 0, 0, 255}));  // below the diagonal: the first face
    EXPECT_PIXEL(pixels, kWidth / 2 - 40, kHeight / 2 - 20, (Color{0, 0, 255, 255}));
    UnloadModel(model);
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before);

    // The shader is the caller's: still there and drawing after the model that used it is gone.
    MeshBuild square;
    square.quad({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, WHITE);
    Model other = square.upload(false);
    other.materials[0].shader = shared;
    gfxtest::SetMeshDrawLog(true);
    pixels = frame([&] {
        BeginMode3D(frontCamera());
        DrawModel(other, {0, 0, 0}, 1.0f, GREEN);
        EndMode3D();
    });
    ASSERT_EQ(gfxtest::GetMeshDrawLog().size(), 1u);
    EXPECT_EQ(gfxtest::GetMeshDrawLog()[0].program, shared.id);
    gfxtest::SetMeshDrawLog(false);
    EXPECT_PIXEL(pixels, kWidth / 2, kHeight / 2, GREEN);
    UnloadModel(other);

    // The glTF fixture: three meshes, the first indexed (a vertex array, positions, normals, colours and
    // indices), the two expanded ones without an index buffer (the second with colours).
    Model tree = LoadModel((dir / "tree.glb").string().c_str());
    ASSERT_EQ(tree.meshCount, 3);
    EXPECT_EQ(tree.materialCount, 3);
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before + 5 + 4 + 3);
    UnloadModel(tree);
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before);

    // A library named with a folder part is not read: the face takes the white default.
    Model outside = LoadModel((dir / "outside.obj").string().c_str());
    ASSERT_EQ(outside.meshCount, 1);
    EXPECT_EQ(outside.materials[outside.meshMaterial[0]].maps[MATERIAL_MAP_DIFFUSE].color.g, 255);
    UnloadModel(outside);

    for (const char* name : {"empty.glb", "missing.obj", "notes.txt"}) {
        Model none = LoadModel((dir / name).string().c_str());
        EXPECT_EQ(none.meshCount, 0) << name;
        UnloadModel(none);
    }
    UnloadShader(shared);
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before - 1);
}

// A steady 3D frame allocates nothing: models, culling switches, uniforms, projections and rays, a
// render texture pass and 2D on top.
TEST_F(Gfx3D, SteadyThreeDFramesAllocateNothing) {
    MeshBuild cube;
    cube.box({0, 0, 0}, 0.5f, kFaces);
    Model model = cube.upload();
    Model plane = LoadModelFromMesh(GenMeshPlane(6, 6, 8, 8));
    Shader shader = LoadShaderFromMemory(kNormalVertex, kNormalFragment);
    model.materials[0].shader = shader;
    RenderTexture2D target = LoadRenderTexture(360, 180);
    const int location = GetShaderLocation(shader, "matNormal");
    Camera3D camera = frontCamera();
    auto draw = [&](int frameNumber) {
        BeginTextureMode(target);
        ClearBackground(BLANK);
        BeginMode3D(camera);
        DrawModelEx(model, {0, 0, 0}, {1, 1, 0}, static_cast<float>(frameNumber), {1, 1, 1}, WHITE);
        EndMode3D();
        EndTextureMode();
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(camera);
        DrawModel(plane, {0, -1, 0}, 1.0f, BLUE);
        for (int i = 0; i < 10; ++i)
            DrawModelEx(model, {i * 0.3f - 1.5f, 0, 0}, {0, 1, 0}, 10.0f * i, {1, 2, 1}, WHITE);
        rlDrawRenderBatchActive();
        rlSetCullFace(RL_CULL_FACE_FRONT);
        DrawModel(model, {0, 0.5f, 0}, 1.1f, WHITE);
        rlSetCullFace(RL_CULL_FACE_BACK);
        EndMode3D();
        float value = 0.5f;
        SetShaderValue(shader, location, &value, SHADER_UNIFORM_FLOAT);
        Vector2 pixel = GetWorldToScreen({0, 0, 0}, camera);
        Ray ray = GetScreenToWorldRay(pixel, camera);
        DrawRectangle(static_cast<int>(pixel.x), static_cast<int>(pixel.y + ray.direction.y), 10, 10, RED);
        DrawTexturePro(target.texture, {0, 0, 360, -180}, {0, 0, 180, 90}, {0, 0}, 0, WHITE);
        EndDrawing();
    };
    for (int i = 0; i < 5; ++i) draw(i);
    long before = allocationCount();
    for (int i = 5; i < 35; ++i) draw(i);
    EXPECT_EQ(allocationCount() - before, 0) << "allocations in 30 steady frames";
    UnloadRenderTexture(target);
    model.materials[0].shader = Shader{0, nullptr};
    UnloadModel(model);
    UnloadModel(plane);
    UnloadShader(shader);
}

}  // namespace

// A large mesh goes to the GL in parts, each flushed: the frame is the same pixel for pixel whatever the
// part size, for plain, 16-bit and 32-bit indexed meshes. Translucent triangles laid over each other in
// turn show a part drawn twice, left out or out of its order.
TEST_F(Gfx3D, MeshesDrawnInPartsGiveTheSamePixels) {
    MeshBuild layers;
    const Color colours[3] = {{230, 40, 40, 120}, {40, 200, 60, 110}, {50, 80, 230, 100}};
    for (int i = 0; i < 301; ++i) {
        const float x = -2.2f + 0.0145f * static_cast<float>(i), y = -1.0f + 0.006f * static_cast<float>(i % 50);
        layers.triangle({x, y, 0}, {x + 0.9f, y + 0.1f, 0}, {x + 0.3f, y + 0.9f, 0}, colours[i % 3]);
    }
    const int vertexCount = static_cast<int>(layers.positions.size() / 3);
    Model plain = layers.upload();
    Model narrow = layers.upload();
    Model wide = layers.upload();
    auto indexed = [&](Model& model, bool wideIndices) {
        Mesh& mesh = model.meshes[0];
        UnloadMesh(mesh);
        mesh = Mesh{};
        mesh.vertexCount = vertexCount;
        mesh.triangleCount = vertexCount / 3;
        mesh.vertices = MeshBuild::copy(layers.positions);
        mesh.normals = MeshBuild::copy(layers.normals);
        mesh.colors = MeshBuild::copy(layers.colors);
        // The triangles in their order, each read through the index of its last corner first.
        std::vector<unsigned int> order;
        for (int t = 0; t < mesh.triangleCount; ++t) order.insert(order.end(), {3u * t + 2, 3u * t, 3u * t + 1});
        if (wideIndices) {
            mesh.wideIndices = MeshBuild::copy(order);
        } else {
            mesh.indices = MeshBuild::copy(std::vector<unsigned short>(order.begin(), order.end()));
        }
        UploadMesh(&mesh, false);
    };
    indexed(narrow, false);
    indexed(wide, true);
    Camera3D camera = frontCamera();
    auto scene = [&](Model& model) {
        return frame([&] {
            BeginMode3D(camera);
            DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
            EndMode3D();
        });
    };
    for (Model* model : {&plain, &narrow, &wide}) {
        gfxtest::SetMeshPartTriangles(0);
        const gfxtest::Pixels whole = scene(*model);
        // The layers are there: three translucent colours over black, mixed where they overlap.
        EXPECT_GT(whole.at(kWidth / 2, kHeight / 2).r + whole.at(kWidth / 2, kHeight / 2).b, 40);
        for (int part : {1, 7, 100, 300, 301, 5000}) {
            gfxtest::SetMeshPartTriangles(part);
            const gfxtest::Pixels parts = scene(*model);
            std::size_t differing = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const Color a = whole.at(x, y), b = parts.at(x, y);
                    differing += a.r != b.r || a.g != b.g || a.b != b.b;
                }
            EXPECT_EQ(differing, 0u) << "parts of " << part << " triangles, mesh "
                                     << (model == &plain    ? "plain"
                                         : model == &narrow ? "16-bit"
                                                            : "32-bit");
        }
    }
    gfxtest::SetMeshPartTriangles(-1);
    UnloadModel(plain);
    UnloadModel(narrow);
    UnloadModel(wide);
}
