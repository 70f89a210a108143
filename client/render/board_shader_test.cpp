// The board shader on a real GL 3.3 context (SDL's offscreen driver, llvmpipe): pixel probes of the
// lighting, the ambient floor, the ink outline, the cartoon bands and hatching, the sway of marked
// decoration vertices and the sea swell; toModel's upload and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "board_renderer.hpp"
#include "board_shader.hpp"
#include "gfx.hpp"
#include "gfx_testing.hpp"
#include "gfx_testing_3d.hpp"
#include "mesh_builder.hpp"

namespace {

using namespace pelmora::client::render;

constexpr int kSize = 256;

std::string show(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

::testing::AssertionResult near(Color found, float r, float g, float b, float tolerance = 2.5f) {
    if (std::fabs(found.r - r) <= tolerance && std::fabs(found.g - g) <= tolerance &&
        std::fabs(found.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "found " << show(found) << ", expected (" << r << ", " << g << ", " << b
                                         << ")";
}

// A square facing +z in the x-y plane, with or without per-vertex colours.
Model square(const Color* vertexColor, float low = -1.0f, float high = 1.0f) {
    MeshBuilder b;
    b.addFace({-1, low, 0}, {1, low, 0}, {1, high, 0});
    b.addFace({-1, low, 0}, {1, high, 0}, {-1, high, 0});
    Model model = toModel(b, Shader{0, nullptr}, 0.0f);
    if (vertexColor) {
        Mesh& mesh = model.meshes[0];
        // Re-upload with colours: the builder itself never carries any.
        std::vector<unsigned char> rgba;
        for (int v = 0; v < mesh.vertexCount; ++v)
            rgba.insert(rgba.end(), {vertexColor->r, vertexColor->g, vertexColor->b, vertexColor->a});
        Mesh coloured{};
        coloured.vertexCount = mesh.vertexCount;
        coloured.triangleCount = mesh.triangleCount;
        auto copy = [](const void* from, std::size_t bytes) {
            void* to = MemAlloc(static_cast<unsigned int>(bytes));
            std::memcpy(to, from, bytes);
            return to;
        };
        coloured.vertices = static_cast<float*>(copy(mesh.vertices, mesh.vertexCount * 12u));
        coloured.normals = static_cast<float*>(copy(mesh.normals, mesh.vertexCount * 12u));
        coloured.colors = static_cast<unsigned char*>(copy(rgba.data(), rgba.size()));
        UploadMesh(&coloured, false);
        UnloadModel(model);
        model = LoadModelFromMesh(coloured);
    }
    return model;
}

class BoardShader : public ::testing::Test {
protected:
    void SetUp() override {
        InitWindow(kSize, kSize, "board shader test");
        ASSERT_TRUE(IsWindowReady());
        gfxtest::SetFixedFrameTime(1.0 / 60.0);
        shader = loadBoardShader();
        ASSERT_NE(shader.id, 0u);
        setShaderToon(shader, false, 0.0f);
        setShaderAnimation(shader, 0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        if (shader.id != 0) UnloadShader(shader);
        CloseWindow();
    }

    // The model seen from +z, centred, drawn once with the tint over black.
    gfxtest::Pixels draw(Model& model, Color tint) {
        model.materials[0].shader = shader;
        Camera3D camera{{0, 0.25f, 4}, {0, 0.25f, 0}, {0, 1, 0}, 45.0f, CAMERA_PERSPECTIVE};
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(camera);
        DrawModel(model, {0, 0, 0}, 1.0f, tint);
        EndMode3D();
        EndDrawing();
        lastCamera = camera;
        return gfxtest::ReadScreenPixels();
    }

    // A light direction that meets the square's normal (+z) at d = dot(n, -lightDir).
    static Vector3 lightFor(float d) { return {0.0f, -std::sqrt(1.0f - d * d), -d}; }

    Shader shader{};
    Camera3D lastCamera{};
};

TEST_F(BoardShader, LightsTheTintOfAMeshWithoutColours) {
    Model model = square(nullptr);
    for (float ambient : {0.25f, 0.6f}) {
        setShaderLight(shader, lightFor(0.6f), ambient);
        auto pixels = draw(model, Color{200, 100, 50, 255});
        float k = ambient + (1 - ambient) * 0.6f;
        EXPECT_TRUE(near(pixels.at(kSize / 2, kSize / 2), 200 * k, 100 * k, 50 * k)) << "ambient " << ambient;
    }
    // A light along the normal gives the tint itself; a light from behind only the ambient floor.
    setShaderLight(shader, {0, 0, -5}, 0.3f);
    EXPECT_TRUE(near(draw(model, Color{200, 100, 50, 255}).at(kSize / 2, kSize / 2), 200, 100, 50));
    setShaderLight(shader, {0, 0, 5}, 0.3f);
    EXPECT_TRUE(near(draw(model, Color{200, 100, 50, 255}).at(kSize / 2, kSize / 2), 60, 30, 15));
    UnloadModel(model);
}

// For the uniforms last set, the companion that boardShaderFor gives draws exactly what the board
// shader draws, pixel for pixel, whatever is on (light, sway, swell, the ink outline), and follows the
// setters; only the cartoon shading's own pass stays with the board shader.
TEST_F(BoardShader, CompanionsDrawWhatTheBoardShaderDrawsForTheirUniforms) {
    MeshBuilder builder;
    builder.addBox({0, 0.5f, 0}, {0.8f, 1.0f, 0.6f});
    builder.addRock({0.6f, 0.0f, 0.2f}, 0.35f, 0.5f, 4, 7, 0.3f, 5);
    Model model = toModel(builder, shader, 0.3f);
    auto drawWith = [&](Shader program, Color tint) {
        Model copy = model;
        Material material = model.materials[0];
        material.shader = program;
        copy.materials = &material;
        Camera3D camera{{1.5f, 1.8f, 3.5f}, {0, 0.4f, 0}, {0, 1, 0}, 45.0f, CAMERA_PERSPECTIVE};
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(camera);
        DrawModelEx(copy, {0, 0, 0}, {0, 1, 0}, 25.0f, {1, 1, 1}, tint);
        EndMode3D();
        EndDrawing();
        return gfxtest::ReadScreenPixels();
    };
    std::vector<unsigned int> programs;
    auto matches = [&](Color tint) {
        const Shader companion = boardShaderFor(shader);
        EXPECT_NE(companion.id, shader.id);
        programs.push_back(companion.id);
        return drawWith(shader, tint).rgba == drawWith(companion, tint).rgba;
    };
    setShaderLight(shader, {-0.4f, -1.0f, -0.3f}, 0.35f);
    const gfxtest::Pixels lit = drawWith(shader, Color{200, 160, 120, 255});
    EXPECT_TRUE(matches(Color{200, 160, 120, 255}));
    // A later light reaches the companions too; a tint of alpha 250 marks every vertex for the sway.
    setShaderLight(shader, {0.7f, -0.5f, 0.2f}, 0.6f);
    EXPECT_FALSE(lit.rgba == drawWith(shader, Color{200, 160, 120, 255}).rgba);
    setShaderAnimation(shader, 1.25f, 0.2f, 0.0f);
    EXPECT_TRUE(matches(Color{120, 200, 90, 250}));
    setShaderAnimation(shader, 1.25f, 0.0f, 0.8f);
    EXPECT_TRUE(matches(WHITE));
    setShaderAnimation(shader, 0.0f, 0.0f, 0.0f);
    setShaderToon(shader, true, 0.03f);  // the cartoon style's ink outline
    EXPECT_TRUE(matches(WHITE));
    // The first companion handed out again carries the light set after it was made.
    setShaderToon(shader, false, 0.0f);
    EXPECT_TRUE(matches(Color{200, 160, 120, 255}));
    // Each set of steps has its own program.
    std::sort(programs.begin(), programs.end());
    EXPECT_EQ(std::unique(programs.begin(), programs.end()) - programs.begin(), 4);
    // The cartoon shading itself has no companion.
    setShaderToon(shader, true, 0.0f);
    EXPECT_EQ(boardShaderFor(shader).id, shader.id);
    setShaderToon(shader, false, 0.0f);
    UnloadModel(model);
}

TEST_F(BoardShader, ZeroLightLeavesTheAmbientTerm) {
    Model model = square(nullptr);
    setShaderLight(shader, {0, 0, 0}, 0.4f);
    EXPECT_TRUE(near(draw(model, Color{250, 150, 100, 255}).at(kSize / 2, kSize / 2), 100, 60, 40));
    // Cartoon: band 0.5, a tenth of paper, the grain between 0.95 and 1.02, and hatching; away from the
    // hatching lines the colour stays in that range.
    setShaderToon(shader, true, 0.0f);
    auto pixels = draw(model, Color{250, 150, 100, 255});
    float k = 0.4f + 0.6f * 0.5f;
    float r = (250 * k * 0.9f + 0.97f * 255 * 0.1f), g = (150 * k * 0.9f + 0.94f * 255 * 0.1f);
    int checked = 0;
    for (int x = kSize / 2 - 20; x < kSize / 2 + 20; ++x) {
        int y = kSize / 2;
        float fx = x + 0.5f, fy = (kSize - 1 - y) + 0.5f;
        if (std::fmod(fx + fy, 7.0f) < 1.5f || std::fmod(fx - fy + 700.0f, 7.0f) < 1.5f) continue;
        Color c = pixels.at(x, y);
        EXPECT_GE(c.r, r * 0.95f - 2) << x;
        EXPECT_LE(c.r, r * 1.02f + 2) << x;
        EXPECT_GE(c.g, g * 0.95f - 2) << x;
        EXPECT_LE(c.g, g * 1.02f + 2) << x;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    UnloadModel(model);
}

TEST_F(BoardShader, OutlineIsInkWhateverTheStyle) {
    Model model = square(nullptr);
    setShaderLight(shader, lightFor(0.8f), 0.5f);
    for (bool toon : {false, true}) {
        setShaderToon(shader, toon, 0.04f);
        auto pixels = draw(model, Color{240, 240, 240, 255});
        for (int x : {kSize / 2 - 30, kSize / 2, kSize / 2 + 30})
            EXPECT_TRUE(near(pixels.at(x, kSize / 2), 0.08f * 255, 0.06f * 255, 0.06f * 255)) << "toon " << toon;
    }
    // The outline keeps the base alpha: half-transparent ink over white is halfway to white.
    setShaderToon(shader, false, 0.04f);
    model.materials[0].shader = shader;
    BeginDrawing();
    ClearBackground(WHITE);
    BeginMode3D(Camera3D{{0, 0.25f, 4}, {0, 0.25f, 0}, {0, 1, 0}, 45.0f, CAMERA_PERSPECTIVE});
    DrawModel(model, {0, 0, 0}, 1.0f, Color{240, 240, 240, 128});
    EndMode3D();
    EndDrawing();
    float a = 128 / 255.0f;
    EXPECT_TRUE(near(gfxtest::ReadScreenPixels().at(kSize / 2, kSize / 2), 20.4f * a + 255 * (1 - a),
                     15.3f * a + 255 * (1 - a), 15.3f * a + 255 * (1 - a), 3.0f));
    UnloadModel(model);
}

// Hatching in window coordinates: family 1 along x + y, family 2 along x - y, every 7 pixels.
TEST_F(BoardShader, CartoonHatchingFollowsTheLight) {
    Model model = square(nullptr);
    setShaderToon(shader, true, 0.0f);
    struct Case {
        float d;
        bool family1, family2;
    } cases[] = {{0.9f, false, false}, {0.45f, true, false}, {0.1f, true, true}};
    for (const Case& c : cases) {
        setShaderLight(shader, lightFor(c.d), 0.3f);
        auto pixels = draw(model, Color{230, 230, 230, 255});
        // Mean brightness of pixels on the lines of one family only, and of pixels on neither.
        double on1 = 0, on2 = 0, off = 0;
        int n1 = 0, n2 = 0, n0 = 0;
        for (int y = kSize / 2 - 30; y < kSize / 2 + 30; ++y) {
            for (int x = kSize / 2 - 30; x < kSize / 2 + 30; ++x) {
                float fx = x + 0.5f, fy = (kSize - 1 - y) + 0.5f;
                bool h1 = std::fmod(fx + fy, 7.0f) < 1.3f, h2 = std::fmod(fx - fy + 7000.0f, 7.0f) < 1.3f;
                double value = pixels.at(x, y).g;
                if (h1 && !h2) on1 += value, ++n1;
                else if (h2 && !h1) on2 += value, ++n2;
                else if (!h1 && !h2) off += value, ++n0;
            }
        }
        ASSERT_GT(n1 * n2 * n0, 0);
        on1 /= n1, on2 /= n2, off /= n0;
        SCOPED_TRACE("d " + std::to_string(c.d));
        // Ink mixes half-way towards 0.09: a hatched pixel is far darker than an unhatched one.
        EXPECT_EQ(on1 < off * 0.8, c.family1) << on1 << " against " << off;
        EXPECT_EQ(on2 < off * 0.8, c.family2) << on2 << " against " << off;
    }
    UnloadModel(model);
}

TEST_F(BoardShader, SwayMovesOnlyMarkedVerticesAboveTheTileTop) {
    setShaderLight(shader, {0, 0, -1}, 0.3f);
    // Two squares stacked at the tile top (0.22): the lower one's vertices never move.
    auto build = [](Color color) {
        Model lower = square(&color, -1.0f, 0.22f), upper = square(&color, 0.22f, 1.5f);
        return std::pair<Model, Model>{lower, upper};
    };
    auto frame = [&](std::pair<Model, Model>& parts) {
        parts.first.materials[0].shader = shader;
        parts.second.materials[0].shader = shader;
        Camera3D camera{{0, 0.25f, 4}, {0, 0.25f, 0}, {0, 1, 0}, 45.0f, CAMERA_PERSPECTIVE};
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(camera);
        DrawModel(parts.first, {0, 0, 0}, 1.0f, WHITE);
        DrawModel(parts.second, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
        EndDrawing();
        lastCamera = camera;
        return gfxtest::ReadScreenPixels();
    };
    auto marked = build(Color{255, 255, 255, 250});
    auto plain = build(Color{255, 255, 255, 255});

    setShaderAnimation(shader, 0.0f, 0.0f, 0.0f);
    auto still = frame(marked);
    Vector2 topLeft = GetWorldToScreen({-1.0f, 1.45f, 0}, lastCamera);
    Vector2 lowLeft = GetWorldToScreen({-1.0f, -0.5f, 0}, lastCamera);
    int topRow = static_cast<int>(topLeft.y), lowRow = static_cast<int>(lowLeft.y);
    int inside = static_cast<int>(topLeft.x) + 4, outside = static_cast<int>(topLeft.x) - 12;
    // sway 0: in place, and alpha 250 blends 250/255 of white over black.
    EXPECT_TRUE(near(still.at(inside, topRow), 250, 250, 250, 1.5f));
    EXPECT_TRUE(near(still.at(outside, topRow), 0, 0, 0));

    // sway 0.3 at time 1.2: the top vertices at x = -1 move by sin(2.04 - 3.1) x 0.3 x 1.28, about -0.34;
    // those at y 0.22 and below stay.
    setShaderAnimation(shader, 1.2f, 0.3f, 0.0f);
    auto swaying = frame(marked);
    EXPECT_TRUE(near(swaying.at(outside, topRow), 255, 255, 255)) << "the top moved left, drawn opaque";
    EXPECT_TRUE(near(swaying.at(inside, lowRow), 255, 255, 255)) << "the foot is drawn opaque";
    EXPECT_TRUE(near(swaying.at(outside, lowRow), 0, 0, 0)) << "the foot stayed";
    auto unmarked = frame(plain);
    EXPECT_TRUE(near(unmarked.at(outside, topRow), 0, 0, 0)) << "vertices with alpha 255 never sway";
    for (auto* parts : {&marked, &plain}) {
        UnloadModel(parts->first);
        UnloadModel(parts->second);
    }
}

// A model drawn on its own with its placement given to the shader looks like the same model merged into
// a batch of board coordinates: it sways from its tint's mark, and its ink outline is as wide in board
// units whatever the model's scale.
TEST_F(BoardShader, ModelDrawnOnItsOwnMatchesTheMergedBoard) {
    setShaderLight(shader, {-0.4f, -1.0f, -0.3f}, 0.4f);
    MeshBuilder builder;
    builder.addBox({0, 0.6f, 0}, {0.6f, 1.2f, 0.4f});
    Model model = toModel(builder, shader, 0.0f);
    const Vector3 at{0.3f, 0.0f, -0.2f};
    const float rotation = 30.0f, scale = 1.5f;
    const Color tint{200, 180, 160, 250};
    StaticBatch batch;
    batch.append(model, at, rotation, scale, tint);
    Mesh mesh{};
    mesh.vertexCount = static_cast<int>(batch.positions.size());
    mesh.triangleCount = mesh.vertexCount / 3;
    auto copy = [](const void* from, std::size_t bytes) {
        void* to = MemAlloc(static_cast<unsigned int>(bytes));
        std::memcpy(to, from, bytes);
        return to;
    };
    mesh.vertices = static_cast<float*>(copy(batch.positions.data(), batch.positions.size() * sizeof(Vector3)));
    mesh.normals = static_cast<float*>(copy(batch.normals.data(), batch.normals.size() * sizeof(Vector3)));
    mesh.colors = static_cast<unsigned char*>(copy(batch.colors.data(), batch.colors.size() * sizeof(Color)));
    UploadMesh(&mesh, false);
    Model merged = LoadModelFromMesh(mesh);
    merged.materials[0].shader = shader;

    Camera3D camera{{0, 2.5f, 5}, {0, 0.6f, 0}, {0, 1, 0}, 45.0f, CAMERA_PERSPECTIVE};
    auto shoot = [&](bool direct) {
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode3D(camera);
        if (direct) {
            ShaderPlacement placement(shader);
            placement.set(modelTransform(model, at, rotation, scale));
            drawModelAt(model, at, rotation, scale, tint);
            placement.clear();
        } else {
            DrawModel(merged, {0, 0, 0}, 1.0f, WHITE);
        }
        EndMode3D();
        EndDrawing();
        return gfxtest::ReadScreenPixels();
    };
    auto differing = [](const gfxtest::Pixels& a, const gfxtest::Pixels& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                Color p = a.at(x, y), q = b.at(x, y);
                n += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2;
            }
        return n;
    };
    const gfxtest::Pixels still = shoot(false);
    EXPECT_LE(differing(still, shoot(true)), kSize * kSize / 200) << "at rest";

    setShaderAnimation(shader, 1.2f, 0.3f, 0.0f);
    const gfxtest::Pixels swaying = shoot(false);
    EXPECT_GT(differing(still, swaying), 200) << "the merged copy sways";
    EXPECT_LE(differing(swaying, shoot(true)), kSize * kSize / 200) << "swaying";
    setShaderAnimation(shader, 0.0f, 0.0f, 0.0f);

    setShaderToon(shader, true, 0.15f);
    const gfxtest::Pixels ink = shoot(false);
    EXPECT_GT(differing(still, ink), 500) << "the outline widens the box";
    EXPECT_LE(differing(ink, shoot(true)), kSize * kSize / 200) << "outlined";
    setShaderToon(shader, false, 0.0f);
    UnloadModel(merged);
    UnloadModel(model);
}

// The swell lifts every vertex by (sin(a) x 0.022 + sin(b) x 0.016) x waves: at time 0 the square's
// corners at x = -1 sink by 0.022 x waves and those at x = +1 rise by as much (b is 0 at z = 0), and the
// normal becomes the swell's.
TEST_F(BoardShader, SwellMovesEveryVertexWhileWavesAreSet) {
    Model model = square(nullptr);
    setShaderLight(shader, {0, 0, -1}, 0.3f);
    auto flat = draw(model, WHITE);
    Vector2 left = GetWorldToScreen({-0.9f, 1.0f, 0}, lastCamera),
            right = GetWorldToScreen({0.9f, 1.0f, 0}, lastCamera);
    int x0 = static_cast<int>(left.x), x1 = static_cast<int>(right.x);
    int below = static_cast<int>(left.y) + 3, above = static_cast<int>(left.y) - 3;
    EXPECT_GT(flat.at(x0, below).r, 200);
    EXPECT_EQ(flat.at(x1, above).r, 0);
    setShaderAnimation(shader, 0.0f, 0.0f, 4.0f);
    auto swell = draw(model, WHITE);
    EXPECT_EQ(swell.at(x0, below).r, 0) << "the left edge sank";
    EXPECT_GT(swell.at(x1, above).r, 50) << "the right edge rose";
    // The swell's normal is nearly +y, so a light along -z leaves the ambient floor only.
    EXPECT_TRUE(near(swell.at(kSize / 2, kSize / 2), 0.3f * 255, 0.3f * 255, 0.3f * 255));
    setShaderAnimation(shader, 0.0f, 0.0f, 0.0f);
    UnloadModel(model);
}

TEST_F(BoardShader, ToModelUploadsTheBuilderUnchanged) {
    int before = gfxtest::GetLiveGlObjects();
    MeshBuilder empty;
    Model none = toModel(empty, shader, 0.5f);
    EXPECT_EQ(none.meshCount, 1);
    EXPECT_EQ(none.meshes[0].vertexCount, 0);
    UnloadModel(none);

    MeshBuilder box;
    box.addBox({0, 0.5f, 0}, {1, 1, 1});
    Model plain = toModel(box, shader, 0.0f);
    Model shaded = toModel(box, shader, 0.5f);
    EXPECT_EQ(box.triangleCount(), 12u);  // left as it was
    EXPECT_EQ(plain.meshes[0].vertexCount, 36);
    EXPECT_EQ(plain.meshes[0].triangleCount, 12);
    EXPECT_EQ(plain.meshes[0].colors, nullptr);
    ASSERT_NE(shaded.meshes[0].colors, nullptr);
    EXPECT_EQ(shaded.materials[0].shader.id, shader.id);
    EXPECT_EQ(std::memcmp(shaded.meshes[0].vertices, box.positions.data(), 36 * 12), 0);
    EXPECT_EQ(std::memcmp(shaded.meshes[0].normals, box.normals.data(), 36 * 12), 0);
    EXPECT_NE(plain.meshes[0].vaoId, 0u);

    // A shader that did not compile (id 0) is never put on the material: it keeps the default shader,
    // and the setters skip it.
    Model fallback = toModel(box, Shader{0, nullptr}, 0.0f);
    EXPECT_EQ(fallback.materials[0].shader.id, 0u);
    EXPECT_EQ(fallback.materials[0].shader.locs, nullptr);
    setShaderLight(Shader{0, nullptr}, {0, -1, 0}, 0.5f);
    setShaderToon(Shader{0, nullptr}, true, 0.04f);
    setShaderAnimation(Shader{0, nullptr}, 1, 1, 1);
    for (Model* m : {&plain, &shaded, &fallback}) UnloadModel(*m);
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before);
}

}  // namespace
