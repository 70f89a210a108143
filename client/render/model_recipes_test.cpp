// The recipes without a window: triangle counts worked out by hand from each recipe, and the shapes the
// recipes promise (tile extents and corners, plate orientations, die faces, placements of parts).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <string>

#include "model_library.hpp"
#include "model_recipes.hpp"

namespace {

using namespace pelmora::client::render;

MeshBuilder built(std::string_view name) {
    MeshBuilder b;
    const Recipe* recipe = findRecipe(name);
    EXPECT_NE(recipe, nullptr) << name;
    if (recipe) recipe->build(b, buildMineLayout());
    return b;
}

TEST(ModelRecipes, EveryNamedModelHasOneRecipe) {
    int named = 0;
    for (const ModelSlot& slot : modelSlots()) {
        if (slot.name == "sea_plane") {
            EXPECT_EQ(findRecipe(slot.name), nullptr);
            continue;
        }
        ++named;
        EXPECT_NE(findRecipe(slot.name), nullptr) << slot.name;
    }
    EXPECT_EQ(named, 65);
    EXPECT_EQ(boardRecipes().size() + terrainRecipes().size() + animatedRecipes().size(), 65u);
    EXPECT_EQ(findRecipe("../settlement"), nullptr);
}

// Per model: the faces of each operation of its recipe (a box 12; a ring of n sides 3n with a top face,
// n as a cone, n more with a base disc, 2n as a tube; a blob of r rings and s segments 2s(r-1); a rock of
// r rings 2s(r-1) + s), less for pine, leafy and bush the faces inside their other parts (pine 90 - 7,
// leafy 160 - 13, bush 90 - 3; see LeftOutFacesAreHiddenFromAbove).
TEST(ModelRecipes, TriangleCountsByHand) {
    const std::map<std::string, std::size_t> expected{
        {"hex_tile", 36},
        {"sea", 18},
        {"frame", 18},
        {"foliage", 12},
        {"trunk", 12},
        {"mound", 28},
        {"peak", 5},
        {"snow", 5},
        {"sheep", 24},
        {"wheat", 4},
        {"dune", 24},
        {"cactus", 24},
        {"token", 48},
        {"road", 12},
        {"settlement", 12},
        {"settlement_roof", 18},
        {"city", 24},
        {"city_roof", 22},
        {"robber", 80},
        {"dock", 24},
        {"ship", 36},
        {"ship_sail", 12},
        {"marker", 36},
        {"ring", 18},
        {"die", 12},
        {"die_pips", 252},
        {"bark", 10},
        {"pine", 83},
        {"leafy", 147},
        {"bush", 87},
        {"grass", 18},
        {"rock", 28},
        {"wheat_tuft", 45},
        {"sheep_wool", 324},
        {"sheep_head", 48},
        {"sheep_legs", 48},
        {"fence", 48},
        {"hay", 100},
        {"trough", 36},
        {"brick_stack", 144},
        {"kiln", 24},
        {"mine_frame", 36},
        {"mine_hole", 12},
        {"cart", 36},
        {"cart_ore", 64},
        {"glint", 4},
        {"mine_mountain", 208},
        {"mine_snow", 48},
        {"barn", 12},
        {"barn_roof", 6},
        {"well", 60},
        {"chicken", 66},
        {"haystack", 48},
        {"brick_row", 84},
        {"pool", 54},
        {"clay_pit", 42},
        {"palm_trunk", 105},
        {"palm_leaves", 28},
        {"saguaro", 102},
        {"tumbleweed", 42},
        {"mill", 52},
        {"mill_sails", 60},
        {"gull", 16},
        {"puff", 64},
    };
    for (const auto& [name, triangles] : expected) EXPECT_EQ(built(name).triangleCount(), triangles) << name;
    EXPECT_EQ(expected.size(), 64u);  // mine_track depends on the layout (MineLayout tests)
}

struct Extent {
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
};

Extent extentOf(const MeshBuilder& b, std::size_t first = 0, std::size_t count = ~std::size_t{0}) {
    Extent e;
    for (std::size_t v = first; v < b.positions.size() && v - first < count; ++v) {
        Vector3 p = b.positions[v];
        e.low = {std::fmin(e.low.x, p.x), std::fmin(e.low.y, p.y), std::fmin(e.low.z, p.z)};
        e.high = {std::fmax(e.high.x, p.x), std::fmax(e.high.y, p.y), std::fmax(e.high.z, p.z)};
    }
    return e;
}

bool hasVertexNear(const MeshBuilder& b, Vector3 p, float tolerance = 1e-5f) {
    for (Vector3 v : b.positions)
        if (Vector3Distance(v, p) < tolerance) return true;
    return false;
}

TEST(ModelRecipes, TileAndPlates) {
    MeshBuilder tile = built("hex_tile");
    Extent e = extentOf(tile);
    EXPECT_NEAR(e.low.y, 0.0f, 1e-6f);
    EXPECT_NEAR(e.high.y, 0.22f, 1e-6f);
    for (float y : {0.0f, 0.17f}) {
        EXPECT_TRUE(hasVertexNear(tile, {0, y, -0.98f})) << y;
        EXPECT_TRUE(hasVertexNear(tile, {0, y, 0.98f})) << y;
    }
    // Flat sides face -x and +x, at 0.98 cos 30 degrees.
    EXPECT_NEAR(e.high.x, 0.98f * std::cos(30 * 3.1415927f / 180), 1e-5f);
    EXPECT_NEAR(e.low.x, -0.98f * std::cos(30 * 3.1415927f / 180), 1e-5f);

    // ring: corners like the tile's (along z); sea and frame turned by 30 degrees (corners along x).
    MeshBuilder ring = built("ring");
    EXPECT_TRUE(hasVertexNear(ring, {0, 0, -0.86f}));
    EXPECT_TRUE(hasVertexNear(ring, {0, 0.015f, 0.86f}));
    EXPECT_FALSE(hasVertexNear(ring, {0.86f, 0, 0}, 1e-3f));
    MeshBuilder sea = built("sea");
    EXPECT_TRUE(hasVertexNear(sea, {60, -0.02f, 0}, 1e-4f));
    EXPECT_NEAR(extentOf(sea).high.y, 0.0f, 1e-6f);
    MeshBuilder frame = built("frame");
    EXPECT_TRUE(hasVertexNear(frame, {5.9f, -0.04f, 0}));
    EXPECT_TRUE(hasVertexNear(frame, {5.7f, 0.04f, 0}));
    EXPECT_FALSE(hasVertexNear(frame, {0, -0.04f, 5.9f}, 1e-3f));
}

TEST(ModelRecipes, DiePipsShowOneTwoThreeOnPlusYXZ) {
    MeshBuilder pips = built("die_pips");
    // Each pip is 36 vertices; count the pips whose centre stands out along each axis.
    std::map<std::string, int> count;
    for (std::size_t p = 0; p < pips.positions.size() / 36; ++p) {
        Extent e = extentOf(pips, p * 36, 36);
        Vector3 c = Vector3Scale(Vector3Add(e.low, e.high), 0.5f);
        const char* face = c.y > 0.5f    ? "+y"
                           : c.y < -0.5f ? "-y"
                           : c.x > 0.5f  ? "+x"
                           : c.x < -0.5f ? "-x"
                           : c.z > 0.5f  ? "+z"
                                         : "-z";
        ++count[face];
        // 0.14 wide, proud of the face from 0.495 to 0.515.
        Vector3 size = Vector3Subtract(e.high, e.low);
        EXPECT_NEAR(size.x + size.y + size.z, 0.14f + 0.14f + 0.02f, 1e-5f);
    }
    EXPECT_EQ(count["+y"], 1);
    EXPECT_EQ(count["+x"], 2);
    EXPECT_EQ(count["+z"], 3);
    EXPECT_EQ(count["-z"], 4);
    EXPECT_EQ(count["-x"], 5);
    EXPECT_EQ(count["-y"], 6);
}

TEST(ModelRecipes, PlacementsOfParts) {
    // pine: five tiers, bases rising from 0.06 to 0.32, radius 0.15 down to 0.046: each base ring keeps
    // its vertices (what is left out is inside the tier above).
    MeshBuilder pine = built("pine");
    for (int tier = 0; tier < 5; ++tier) {
        const float base = 0.06f + 0.065f * tier, radius = 0.15f - 0.026f * tier;
        int ring = 0;
        for (Vector3 v : pine.positions) {
            if (std::fabs(v.y - base) > 1e-5f) continue;
            ++ring;
            const float r = std::sqrt(v.x * v.x + v.z * v.z);
            EXPECT_LE(r, radius * 1.18f + 1e-5f) << tier;
            EXPECT_GE(r, radius * 0.82f - 1e-5f) << tier;
        }
        EXPECT_GT(ring, 0) << tier;
    }
    EXPECT_EQ(built("pine").positions[17].x, pine.positions[17].x);  // the same at every build

    // grass blade 0 leans towards +x, its height 0.05 + 0.02 n(0, 3, 18).
    MeshBuilder grass = built("grass");
    EXPECT_NEAR(grass.positions[2].x, 0.03f, 1e-6f);
    EXPECT_NEAR(grass.positions[2].z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(grass.positions[2].y, 0.05f + 0.02f * (2 * noiseHash(0, 3, 18) - 1));

    // wheat_tuft stalk 0 stands at the centre.
    MeshBuilder tuft = built("wheat_tuft");
    EXPECT_NEAR(tuft.positions[2].x, 0.0f, 1e-7f);
    EXPECT_NEAR(tuft.positions[2].z, 0.0f, 1e-7f);

    // brick_stack: courses 1 and 3 shifted by 0.022 towards +x (each course three bricks of 36 vertices).
    MeshBuilder bricks = built("brick_stack");
    for (int course = 0; course < 4; ++course) {
        Extent e = extentOf(bricks, static_cast<std::size_t>(course) * 108, 108);
        EXPECT_NEAR(e.low.x, -0.044f - 0.021f + (course % 2 ? 0.022f : 0.0f), 1e-6f) << course;
    }

    // palm_trunk segment i stands at x = 0.006 i^2, its base at 0.05 i.
    MeshBuilder palm = built("palm_trunk");
    for (int i = 0; i < 5; ++i) {
        Extent e = extentOf(palm, static_cast<std::size_t>(i) * 63, 63);
        EXPECT_NEAR((e.low.x + e.high.x) / 2, 0.006f * i * i, 2e-3f) << i;
        EXPECT_NEAR(e.low.y, 0.05f * i, 1e-6f) << i;
    }
    EXPECT_NEAR(extentOf(palm).high.y, 0.252f, 1e-6f);

    // The tower roof of city_roof tops out at 0.46, the robber's hood at 0.5, the mill's roof at 0.35.
    EXPECT_NEAR(extentOf(built("city_roof")).high.y, 0.46f, 1e-6f);
    EXPECT_NEAR(extentOf(built("robber")).high.y, 0.5f, 1e-6f);
    EXPECT_NEAR(extentOf(built("mill")).high.y, 0.35f, 1e-6f);
    EXPECT_NEAR(extentOf(built("mine_snow")).low.y, 0.612f, 1e-6f);
}

// Where a ray from `from` along `direction` meets the triangle (Moller-Trumbore), beyond a small start.
bool meets(Vector3 from, Vector3 direction, Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 e1 = Vector3Subtract(b, a), e2 = Vector3Subtract(c, a);
    const Vector3 p = Vector3CrossProduct(direction, e2);
    const float det = Vector3DotProduct(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const Vector3 s = Vector3Subtract(from, a);
    const float u = Vector3DotProduct(s, p) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const Vector3 q = Vector3CrossProduct(s, e1);
    const float v = Vector3DotProduct(direction, q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    return Vector3DotProduct(e2, q) / det > 1e-5f;
}

// The crowns leave out the faces inside their other parts. Built whole here from the same parts, every
// face left out is hidden from the board camera (20 to 83 degrees up, any side): rays from points inside
// it towards the camera meet a face that was kept.
TEST(ModelRecipes, LeftOutFacesAreHiddenFromAbove) {
    struct Blob {
        Vector3 centre;
        float rx, ry, rz;
        int rings, segments;
        float roughness;
        int seed;
    };
    MeshBuilder leafy, bush, pine;
    leafy.smooth = bush.smooth = true;
    for (const Blob& p : {Blob{{0, 0.19f, 0}, 0.12f, 0.1f, 0.12f, 4, 8, 0.12f, 4},
                          Blob{{0.07f, 0.24f, 0.03f}, 0.08f, 0.07f, 0.08f, 3, 7, 0.14f, 5},
                          Blob{{-0.07f, 0.22f, -0.04f}, 0.075f, 0.065f, 0.075f, 3, 7, 0.14f, 6},
                          Blob{{0.01f, 0.28f, -0.05f}, 0.07f, 0.06f, 0.07f, 3, 7, 0.14f, 13},
                          Blob{{-0.03f, 0.27f, 0.06f}, 0.065f, 0.055f, 0.065f, 3, 7, 0.14f, 14}})
        leafy.addBlob(p.centre, p.rx, p.ry, p.rz, p.rings, p.segments, p.roughness, p.seed);
    for (const Blob& p : {Blob{{0, 0.03f, 0}, 0.06f, 0.045f, 0.06f, 4, 7, 0.15f, 15},
                          Blob{{0.045f, 0.025f, 0.02f}, 0.04f, 0.035f, 0.04f, 3, 6, 0.15f, 16},
                          Blob{{-0.035f, 0.02f, -0.03f}, 0.04f, 0.03f, 0.04f, 3, 6, 0.15f, 17}})
        bush.addBlob(p.centre, p.rx, p.ry, p.rz, p.rings, p.segments, p.roughness, p.seed);
    for (int i = 0; i < 5; ++i)
        pine.addRock({0, 0.06f + 0.065f * i, 0}, 0.15f - 0.026f * i, 0.16f - 0.012f * i, 2, 6, 0.18f, 20 + i);

    for (const auto& [name, whole] : {std::pair{"leafy", &leafy}, std::pair{"bush", &bush}, std::pair{"pine", &pine}}) {
        const MeshBuilder kept = built(name);
        auto key = [](const MeshBuilder& b, std::size_t t) {
            return std::tuple{b.positions[3 * t].x,     b.positions[3 * t].y,     b.positions[3 * t].z,
                              b.positions[3 * t + 1].x, b.positions[3 * t + 1].y, b.positions[3 * t + 2].x,
                              b.positions[3 * t + 2].z};
        };
        std::set<decltype(key(kept, 0))> keptFaces;
        for (std::size_t t = 0; t < kept.triangleCount(); ++t) keptFaces.insert(key(kept, t));
        // Every kept face is a face of the whole model.
        std::size_t found = 0;
        for (std::size_t t = 0; t < whole->triangleCount(); ++t) found += keptFaces.count(key(*whole, t));
        EXPECT_EQ(found, kept.triangleCount()) << name;
        EXPECT_LT(kept.triangleCount(), whole->triangleCount()) << name;

        for (std::size_t t = 0; t < whole->triangleCount(); ++t) {
            if (keptFaces.count(key(*whole, t))) continue;
            const Vector3* v = &whole->positions[3 * t];
            const Vector3 centre = Vector3Scale(Vector3Add(Vector3Add(v[0], v[1]), v[2]), 1.0f / 3.0f);
            for (int corner = 0; corner < 4; ++corner) {
                const Vector3 from = corner == 3 ? centre : Vector3Lerp(v[corner], centre, 0.4f);
                for (float elevation : {20.0f, 40.0f, 60.0f, 83.0f})
                    for (int side = 0; side < 24; ++side) {
                        const float a = 15.0f * static_cast<float>(side) * DEG2RAD, e = elevation * DEG2RAD;
                        const Vector3 towards{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
                        bool covered = false;
                        for (std::size_t k = 0; k < kept.triangleCount() && !covered; ++k)
                            covered = meets(from, towards, kept.positions[3 * k], kept.positions[3 * k + 1],
                                            kept.positions[3 * k + 2]);
                        ASSERT_TRUE(covered)
                            << name << " face " << t << " seen at " << elevation << " degrees up, side " << side;
                    }
            }
        }
    }
}

}  // namespace
