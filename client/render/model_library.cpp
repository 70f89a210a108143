// Building, overriding and releasing the models of the library.
#include "model_library.hpp"

#include "model_recipes.hpp"

namespace pelmora::client::render {

namespace {

// Walks one table of names and member pointers to fill and free every model of the library. build
// visits the slots in order and, for each but the sea plane, tries a model file through
// loadOverride before running the recipe of the same name. The mine layout is made on the way and
// passed to later recipes, so the table's order matters. unloadAll walks the same table and leaves
// each member empty, which is the state build expects to find.
#define PELMORA_SLOT(name) \
    ModelSlot { #name, &ModelLibrary::name }

// mine_mountain must stay ahead of mine_track: its slot computes the layout from which the track's
// recipe lays its rails. Each name here except sea_plane needs a recipe, because build
// dereferences what the lookup returns.
std::vector<ModelSlot> slotsInBuildOrder() {
    return {
        PELMORA_SLOT(hex_tile),   PELMORA_SLOT(sea),        PELMORA_SLOT(frame),         PELMORA_SLOT(foliage),
        PELMORA_SLOT(trunk),      PELMORA_SLOT(mound),      PELMORA_SLOT(peak),          PELMORA_SLOT(snow),
        PELMORA_SLOT(sheep),      PELMORA_SLOT(wheat),      PELMORA_SLOT(dune),          PELMORA_SLOT(cactus),
        PELMORA_SLOT(token),      PELMORA_SLOT(road),       PELMORA_SLOT(settlement),    PELMORA_SLOT(settlement_roof),
        PELMORA_SLOT(city),       PELMORA_SLOT(city_roof),  PELMORA_SLOT(robber),        PELMORA_SLOT(dock),
        PELMORA_SLOT(ship),       PELMORA_SLOT(ship_sail),  PELMORA_SLOT(marker),        PELMORA_SLOT(ring),
        PELMORA_SLOT(die),        PELMORA_SLOT(die_pips),   PELMORA_SLOT(bark),          PELMORA_SLOT(pine),
        PELMORA_SLOT(leafy),      PELMORA_SLOT(bush),       PELMORA_SLOT(grass),         PELMORA_SLOT(rock),
        PELMORA_SLOT(wheat_tuft), PELMORA_SLOT(sheep_wool), PELMORA_SLOT(sheep_head),    PELMORA_SLOT(sheep_legs),
        PELMORA_SLOT(fence),      PELMORA_SLOT(hay),        PELMORA_SLOT(trough),        PELMORA_SLOT(brick_stack),
        PELMORA_SLOT(kiln),       PELMORA_SLOT(mine_frame), PELMORA_SLOT(mine_hole),     PELMORA_SLOT(cart),
        PELMORA_SLOT(cart_ore),   PELMORA_SLOT(glint),      PELMORA_SLOT(mine_mountain), PELMORA_SLOT(mine_snow),
        PELMORA_SLOT(mine_track), PELMORA_SLOT(barn),       PELMORA_SLOT(barn_roof),     PELMORA_SLOT(well),
        PELMORA_SLOT(chicken),    PELMORA_SLOT(haystack),   PELMORA_SLOT(brick_row),     PELMORA_SLOT(pool),
        PELMORA_SLOT(clay_pit),   PELMORA_SLOT(palm_trunk), PELMORA_SLOT(palm_leaves),   PELMORA_SLOT(saguaro),
        PELMORA_SLOT(tumbleweed), PELMORA_SLOT(mill),       PELMORA_SLOT(mill_sails),    PELMORA_SLOT(gull),
        PELMORA_SLOT(puff),       PELMORA_SLOT(sea_plane)};
}

#undef PELMORA_SLOT

constexpr std::string_view kSeaPlane = "sea_plane";

void useShader(Model& model, Shader shader) {
    if (shader.id == 0) return;
    for (int i = 0; i < model.materialCount; ++i) model.materials[i].shader = shader;
}

}  // namespace

const std::vector<ModelSlot>& modelSlots() {
    static const std::vector<ModelSlot> slots = slotsInBuildOrder();
    return slots;
}

bool ModelLibrary::loadOverride(const std::string& assetsDirectory, std::string_view name, Shader shader,
                                Model& output) {
    // Only the fixed names of the table: a name from elsewhere never reaches the file system.
    if (name == kSeaPlane || findRecipe(name) == nullptr) return false;
    // The order sets the priority: an .obj is reached only when the .glb is absent or holds no
    // mesh.
    for (const char* extension : {".glb", ".obj"}) {
        std::string path = assetsDirectory + "models/" + std::string(name) + extension;
        if (!FileExists(path.c_str())) continue;
        Model loaded = LoadModel(path.c_str());
        if (loaded.meshCount < 1) {
            UnloadModel(loaded);
            continue;
        }
        useShader(loaded, shader);
        // Written on success only, and without releasing what output held, so callers pass an
        // empty Model.
        output = loaded;
        return true;
    }
    return false;
}

void ModelLibrary::build(const std::string& assetsDirectory, Shader shader) {
    // Stays empty until the mine_mountain slot fills it; the recipes of earlier slots get the
    // empty layout.
    MineLayout mine;
    for (const ModelSlot& slot : modelSlots()) {
        Model& model = this->*slot.member;
        if (slot.name == kSeaPlane) {
            // 80 by 80 cells of 0.75 units need 81 * 81 = 6561 vertices, which 16-bit mesh indices
            // can still address.
            model = LoadModelFromMesh(GenMeshPlane(60.0f, 60.0f, 80, 80));
            if (shader.id != 0) model.materials[0].shader = shader;
            continue;
        }
        if (slot.name == "mine_mountain") {
            // The track data comes from the layout whatever file replaces the track's mesh.
            minePeaks.assign(kMinePeaks.begin(), kMinePeaks.end());
            mine = buildMineLayout();
            trackPoints = mine.track;
            trackPortals = mine.portals;
            trackTimes = mineTrackTimes(trackPoints);
        }
        if (loadOverride(assetsDirectory, slot.name, shader, model)) continue;
        const Recipe* recipe = findRecipe(slot.name);
        MeshBuilder builder;
        recipe->build(builder, mine);
        model = toModel(builder, shader, recipe->shade);
    }
}

void ModelLibrary::unloadAll() {
    for (const ModelSlot& slot : modelSlots()) {
        Model& model = this->*slot.member;
        if (model.meshCount > 0) UnloadModel(model);
        // The reset brings meshCount back to 0, so a second call skips the slot instead of freeing
        // it twice. The track vectors keep their contents until the next build.
        model = Model{};
    }
}

}  // namespace pelmora::client::render
