// The model library on a real GL context: the whole build, the model files of a temporary assets folder
// (which extension wins, files without a mesh, names that are never looked up, the mine track), the
// failed-shader fallback, and what unloadAll gives back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "board_shader.hpp"
#include "gfx.hpp"
#include "gfx_model_fixture.hpp"
#include "gfx_testing.hpp"
#include "gfx_testing_3d.hpp"
#include "model_library.hpp"

namespace {

using namespace pelmora::client::render;
namespace fs = std::filesystem;

// Models whose recipes have shading value 0: no vertex colours, only the tint.
const std::set<std::string> kUnshaded{
    "hex_tile",   "sea",       "frame",    "token",    "road",   "settlement", "settlement_roof",
    "city",       "city_roof", "robber",   "dock",     "ship",   "ship_sail",  "marker",
    "ring",       "die",       "die_pips", "foliage",  "trunk",  "mound",      "peak",
    "snow",       "sheep",     "wheat",    "dune",     "cactus", "pool",       "glint",
    "mill_sails", "gull",      "puff",     "sea_plane"};

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A square of four vertices in two triangles, with two materials.
std::string twoMaterialObj(const char* library) {
    return std::string("mtllib ") + library +
           "\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n";
}

class ModelLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitWindow(320, 240, "model library test");
        ASSERT_TRUE(IsWindowReady());
        gfxtest::SetFixedFrameTime(1.0 / 60.0);
        shader = loadBoardShader();
        ASSERT_NE(shader.id, 0u);
        assets = fs::temp_directory_path() / ("pelmora-render-assets-" + std::to_string(getpid()));
        fs::remove_all(assets);
        fs::create_directories(assets);
    }
    void TearDown() override {
        fs::remove_all(assets);
        if (shader.id != 0) UnloadShader(shader);
        CloseWindow();
    }
    std::string folder() const { return assets.string() + "/"; }

    Shader shader{};
    fs::path assets;
};

TEST_F(ModelLibraryTest, BuildsEveryModelOnTheBoardShaderAndUnloadsItAll) {
    ModelLibrary unbuilt;
    int before = gfxtest::GetLiveGlObjects();
    unbuilt.unloadAll();
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before);

    ModelLibrary library;
    library.build(folder(), shader);
    EXPECT_GT(gfxtest::GetLiveGlObjects(), before);
    ASSERT_EQ(modelSlots().size(), 66u);
    for (const ModelSlot& slot : modelSlots()) {
        const Model& model = library.*slot.member;
        std::string name(slot.name);
        SCOPED_TRACE(name);
        ASSERT_EQ(model.meshCount, 1);
        ASSERT_EQ(model.materialCount, 1);
        EXPECT_EQ(model.materials[0].shader.id, shader.id);
        EXPECT_GT(model.meshes[0].vertexCount, 0);
        EXPECT_NE(model.meshes[0].vaoId, 0u);
        EXPECT_EQ(model.meshes[0].colors == nullptr, kUnshaded.count(name) == 1);
    }
    EXPECT_EQ(library.sea_plane.meshes[0].vertexCount, 81 * 81);
    EXPECT_EQ(library.minePeaks.size(), 5u);
    EXPECT_EQ(library.trackPoints.size(), 288u);
    EXPECT_EQ(library.trackTimes.size(), 289u);
    EXPECT_FALSE(library.trackPortals.empty());

    library.unloadAll();
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before);
    EXPECT_EQ(library.hex_tile.meshCount, 0);
    library.unloadAll();  // a second call finds nothing left
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before);
}

TEST_F(ModelLibraryTest, ModelFilesReplaceOnlyTheirOwnModel) {
    ModelLibrary procedural;
    procedural.build(folder(), shader);

    const std::string glb = fixture::glb(fixture::kMainJson, fixture::mainBin());  // three meshes, two materials
    write(assets / "models/settlement.glb", glb);
    write(assets / "models/settlement.obj", twoMaterialObj("parts.mtl"));
    write(assets / "models/parts.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    write(assets / "models/ship.glb", "glTF");  // holds no mesh: the .obj beside it is used
    write(assets / "models/ship.obj", twoMaterialObj("parts.mtl"));
    write(assets / "models/sea_plane.glb", glb);
    write(assets / "models/sea_plane.obj", twoMaterialObj("parts.mtl"));
    write(assets / "models/mine_track.obj", twoMaterialObj("parts.mtl"));
    write(assets / "models/Road.obj", twoMaterialObj("parts.mtl"));  // names are lower case only

    ModelLibrary library;
    library.build(folder(), shader);
    ASSERT_EQ(library.settlement.meshCount, 3);
    for (int i = 0; i < library.settlement.materialCount; ++i)
        EXPECT_EQ(library.settlement.materials[i].shader.id, shader.id) << i;
    EXPECT_GE(library.settlement.materialCount, 2);
    EXPECT_EQ(library.settlement_roof.meshes[0].vertexCount, procedural.settlement_roof.meshes[0].vertexCount);

    ASSERT_GE(library.ship.meshCount, 1);
    EXPECT_EQ(library.ship.materialCount, 2);
    for (int i = 0; i < library.ship.materialCount; ++i) EXPECT_EQ(library.ship.materials[i].shader.id, shader.id) << i;
    EXPECT_EQ(library.ship_sail.meshes[0].vertexCount, procedural.ship_sail.meshes[0].vertexCount);

    EXPECT_EQ(library.sea_plane.meshCount, 1);
    EXPECT_EQ(library.sea_plane.meshes[0].vertexCount, 81 * 81);
    EXPECT_EQ(library.road.meshes[0].vertexCount, procedural.road.meshes[0].vertexCount);

    // The track file changes the rails' mesh only: path, times and portals stay the layout's.
    EXPECT_EQ(library.mine_track.materialCount, 2);
    ASSERT_EQ(library.trackPoints.size(), procedural.trackPoints.size());
    for (std::size_t i = 0; i < library.trackPoints.size(); ++i) {
        EXPECT_EQ(library.trackPoints[i].x, procedural.trackPoints[i].x);
        EXPECT_EQ(library.trackPoints[i].y, procedural.trackPoints[i].y);
    }
    EXPECT_EQ(library.trackTimes, procedural.trackTimes);
    ASSERT_EQ(library.trackPortals.size(), procedural.trackPortals.size());
    for (std::size_t i = 0; i < library.trackPortals.size(); ++i)
        EXPECT_EQ(library.trackPortals[i].w, procedural.trackPortals[i].w);

    // Only the fixed names are looked up: never sea_plane, nothing outside the models folder.
    Model untouched{};
    EXPECT_FALSE(ModelLibrary::loadOverride(folder(), "sea_plane", shader, untouched));
    write(assets / "escape.obj", twoMaterialObj("parts.mtl"));
    EXPECT_FALSE(ModelLibrary::loadOverride(folder(), "../escape", shader, untouched));
    EXPECT_FALSE(ModelLibrary::loadOverride(folder() + "models/", "../../escape", shader, untouched));
    EXPECT_FALSE(ModelLibrary::loadOverride(folder(), "dock", shader, untouched));  // no file
    EXPECT_EQ(untouched.meshCount, 0);

    // Meshless files are released before the next extension is tried (the leak check of the sanitizer
    // build sees any that is not), and leave no GL object behind.
    library.unloadAll();
    procedural.unloadAll();
    int before = gfxtest::GetLiveGlObjects();
    write(assets / "models/dock.glb", "glTF");
    write(assets / "models/dock.obj", "# nothing here\n");
    EXPECT_FALSE(ModelLibrary::loadOverride(folder(), "dock", shader, untouched));
    EXPECT_EQ(untouched.meshCount, 0);
    EXPECT_EQ(gfxtest::GetLiveGlObjects(), before);
}

// A board shader that failed to compile is id 0: the library still builds, every material keeps the
// layer's default shader, and the models draw unlit in their tint instead of vanishing.
TEST_F(ModelLibraryTest, FailedShaderLeavesTheDefaultShader) {
    write(assets / "models/dock.obj", twoMaterialObj("parts.mtl"));
    ModelLibrary library;
    library.build(folder(), Shader{0, nullptr});
    for (const ModelSlot& slot : modelSlots()) {
        const Model& model = library.*slot.member;
        for (int i = 0; i < model.materialCount; ++i) {
            EXPECT_EQ(model.materials[i].shader.id, 0u) << slot.name;
            EXPECT_EQ(model.materials[i].shader.locs, nullptr) << slot.name;
        }
    }
    Camera3D camera{{0, 2.5f, 2.5f}, {0, 0.1f, 0}, {0, 1, 0}, 45.0f, CAMERA_PERSPECTIVE};
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode3D(camera);
    DrawModel(library.hex_tile, {0, 0, 0}, 1.0f, Color{40, 160, 90, 255});
    EndMode3D();
    EndDrawing();
    Color centre = gfxtest::ReadScreenPixels().at(160, 120);
    EXPECT_EQ(centre.r, 40);
    EXPECT_EQ(centre.g, 160);
    EXPECT_EQ(centre.b, 90);
    library.unloadAll();
}

}  // namespace
