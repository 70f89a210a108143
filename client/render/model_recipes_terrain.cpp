// Recipes of the static terrain decorations and farm props that the tile emission scatters.
#include <cmath>

#include "model_recipes.hpp"

namespace pelmora::client::render {

namespace {

// Each builder appends one prop's triangles to the caller's MeshBuilder around a local origin,
// with y up, and ignores the mine layout that the shared signature hands over. Plain props add
// boxes, cones and blobs straight to it; the crowns and the bush build each part in a builder of
// its own and copy over the faces that no other part hides. Variation comes from noiseHash with
// fixed arguments, so a rebuild gives the same vertices. The table at the end ties builders to
// names. Tests count triangles and read some vertices by index, so the order of the add calls
// matters too.
constexpr float kPi = 3.1415927f;
constexpr float kDegree = kPi / 180.0f;

// n(i, j, k): the noise spread over -1 to 1.
float spread(float i, float j, float k) { return 2.0f * noiseHash(i, j, k) - 1.0f; }

// A triangle seen from both sides.
void twoSided(MeshBuilder& b, Vector3 a, Vector3 c, Vector3 t) {
    // The second face swaps two corners and so winds the other way. Each call costs two triangles:
    // nine grass blades make 18.
    b.addFace(a, c, t);
    b.addFace(c, a, t);
}

void foliage(MeshBuilder& b, const MineLayout&) {
    b.addCylinder({0, 0.06f, 0}, 0.13f, 0, 0.22f, 6, 0, false);
    // The upper cone starts at 0.16, well below the lower one's tip at 0.06 + 0.22 = 0.28, so no
    // gap shows between them.
    b.addCylinder({0, 0.16f, 0}, 0.1f, 0, 0.18f, 6, 0.5f, false);
}
void trunk(MeshBuilder& b, const MineLayout&) { b.addBox({0, 0.04f, 0}, {0.04f, 0.08f, 0.04f}); }
void mound(MeshBuilder& b, const MineLayout&) {
    b.addCylinder({0, 0, 0}, 0.22f, 0.1f, 0.1f, 7, 0, false);
    b.addCylinder({0, 0.1f, 0}, 0.1f, 0, 0.05f, 7, 0, false);
}
void peak(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.3f, 0, 0.42f, 5, 0.3f, false); }
// Fits over the tip of peak, whose radius at height 0.3 is 0.3 * (1 - 0.3 / 0.42) = 0.0857, just
// under the 0.086 here. Sides and turn must stay those of peak, and both must be placed with one
// position, rotation and scale, or rock pokes through the snow.
void snow(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0.3f, 0}, 0.086f, 0, 0.125f, 5, 0.3f, false); }
void sheep(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.05f, 0}, {0.12f, 0.08f, 0.08f});
    // The head spans x 0.0525 to 0.0975 and so starts inside the body, which ends at 0.06. It
    // makes +x the front.
    b.addBox({0.075f, 0.07f, 0}, {0.045f, 0.045f, 0.045f});
}
void wheat(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.035f, 0, 0.2f, 4, 0, false); }
void dune(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.3f, 0.12f, 0.05f, 8, 0, false); }
void cactus(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.08f, 0}, {0.05f, 0.16f, 0.05f});
    b.addBox({0.04f, 0.1f, 0}, {0.04f, 0.04f, 0.04f});
}
// The trunk's top is inside the crown.
void bark(MeshBuilder& b, const MineLayout&) { b.addTube({0, 0, 0}, 0.024f, 0.014f, 0.14f, 5, 0); }

// Appends the triangles of `part` that are not wholly inside the solid that `inside` tells.
template <class Inside>
void appendOutside(MeshBuilder& b, const MeshBuilder& part, Inside inside) {
    for (std::size_t v = 0; v + 2 < part.positions.size(); v += 3) {
        // Nothing is clipped: one corner outside keeps the whole triangle, because some of it may
        // show.
        if (inside(part.positions[v]) && inside(part.positions[v + 1]) && inside(part.positions[v + 2])) continue;
        // The normals are copied from the part, so leaving out neighbouring faces does not change
        // the shading of those that stay.
        b.addTriangle(part.positions[v], part.positions[v + 1], part.positions[v + 2], part.normals[v],
                      part.normals[v + 1], part.normals[v + 2]);
    }
}

// Whether p lies inside the ellipsoid, shrunk by the blob's roughness and its facets, so that a point the
// test calls inside is inside the blob whatever its noise.
struct Ellipsoid {
    Vector3 centre;
    // The radii must be above zero and the roughness below 1, since holds divides by their
    // shrunken product.
    float rx, ry, rz, roughness;
    bool holds(Vector3 p) const {
        // With roughness 0.12 the factor is 0.85 * 0.88 = 0.748, so a blob of radius 0.12 claims
        // points only out to about 0.09.
        float k = 0.85f * (1.0f - roughness);
        float x = (p.x - centre.x) / (rx * k), y = (p.y - centre.y) / (ry * k), z = (p.z - centre.z) / (rz * k);
        return x * x + y * y + z * z < 1.0f;
    }
};

// Overlapping blobs without the faces that lie inside another of them.
void addBlobs(MeshBuilder& b, const Ellipsoid* blobs, const std::int32_t (*steps)[3], int count) {
    for (int i = 0; i < count; ++i) {
        MeshBuilder part;
        // The part is a fresh builder and makes its own normals, so it has to take over the smooth
        // flag before the blob is added.
        part.smooth = b.smooth;
        const Ellipsoid& e = blobs[i];
        // A row of steps holds rings, segments and noise seed. The row {4, 8, 4} gives 2 * 8 * 3 =
        // 48 triangles before any are left out.
        part.addBlob(e.centre, e.rx, e.ry, e.rz, steps[i][0], steps[i][1], e.roughness, steps[i][2]);
        appendOutside(b, part, [&](Vector3 p) {
            // Every other blob is asked, earlier ones included, so where two overlap both lose
            // their buried faces. The shrunken test leaves a margin that keeps the seam closed.
            for (int j = 0; j < count; ++j)
                if (j != i && blobs[j].holds(p)) return true;
            return false;
        });
    }
}

// Five stacked cones; the top of each is inside the one above it, whose skirt is open below but never
// seen from under.
void pine(MeshBuilder& b, const MineLayout&) {
    constexpr int kLayers = 5;
    constexpr float kRoughness = 0.18f;
    // Bases rise by 0.065 while heights start at 0.16, so tiers overlap: tier 0 reaches 0.22 and
    // tier 1 begins at 0.125. The recipe tests repeat these three formulas.
    auto base = [](int i) { return 0.06f + 0.065f * static_cast<float>(i); };
    auto radius = [](int i) { return 0.15f - 0.026f * static_cast<float>(i); };
    auto height = [](int i) { return 0.16f - 0.012f * static_cast<float>(i); };
    for (int i = 0; i < kLayers; ++i) {
        MeshBuilder part;
        part.addRock({0, base(i), 0}, radius(i), height(i), 2, 6, kRoughness, 20 + i);
        // The top tier has nothing above it and keeps all its 18 faces; the general case would
        // measure it against a sixth tier that is not built.
        if (i + 1 == kLayers) {
            appendOutside(b, part, [](Vector3) { return false; });
            continue;
        }
        const int above = i + 1;
        appendOutside(b, part, [&](Vector3 p) {
            float t = (p.y - base(above)) / height(above);
            // Below 2 percent of the upper tier's height a point counts as outside, which keeps
            // faces near its open skirt. The upper bound stops the cone at its tip.
            if (t <= 0.02f || t >= 1.0f) return false;
            float r = std::sqrt(p.x * p.x + p.z * p.z);
            // The allowed radius shrinks linearly to zero at the tip. For the tip of tier 0, at y
            // 0.22 on the axis, t is 0.095 / 0.148 = 0.64 and the limit about 0.031, so the point
            // is inside.
            return r < 0.85f * radius(above) * (1.0f - kRoughness) * (1.0f - t);
        });
    }
}

void leafy(MeshBuilder& b, const MineLayout&) {
    // Must come before addBlobs, which copies the flag into each part.
    b.smooth = true;
    static constexpr Ellipsoid kBlobs[] = {{{0, 0.19f, 0}, 0.12f, 0.1f, 0.12f, 0.12f},
                                           {{0.07f, 0.24f, 0.03f}, 0.08f, 0.07f, 0.08f, 0.14f},
                                           {{-0.07f, 0.22f, -0.04f}, 0.075f, 0.065f, 0.075f, 0.14f},
                                           {{0.01f, 0.28f, -0.05f}, 0.07f, 0.06f, 0.07f, 0.14f},
                                           {{-0.03f, 0.27f, 0.06f}, 0.065f, 0.055f, 0.065f, 0.14f}};
    // Row i belongs to kBlobs[i], and the count passed below must match both arrays. The last
    // column is the seed; a new one changes the blob's outline and perhaps how many faces are
    // hidden.
    static constexpr std::int32_t kSteps[][3] = {{4, 8, 4}, {3, 7, 5}, {3, 7, 6}, {3, 7, 13}, {3, 7, 14}};
    addBlobs(b, kBlobs, kSteps, 5);
}

void bush(MeshBuilder& b, const MineLayout&) {
    b.smooth = true;
    // Each blob's lower radius exceeds its centre's height, as 0.045 does 0.03, so the bush sinks
    // a little into the ground instead of touching it at a point.
    static constexpr Ellipsoid kBlobs[] = {{{0, 0.03f, 0}, 0.06f, 0.045f, 0.06f, 0.15f},
                                           {{0.045f, 0.025f, 0.02f}, 0.04f, 0.035f, 0.04f, 0.15f},
                                           {{-0.035f, 0.02f, -0.03f}, 0.04f, 0.03f, 0.04f, 0.15f}};
    static constexpr std::int32_t kSteps[][3] = {{4, 7, 15}, {3, 6, 16}, {3, 6, 17}};
    addBlobs(b, kBlobs, kSteps, 3);
}

void grass(MeshBuilder& b, const MineLayout&) {
    for (int i = 0; i < 9; ++i) {
        // Steps of 2.4 radians, about 137.5 degrees, spread the nine blades around without lining
        // any two up.
        float phi = 2.4f * static_cast<float>(i);
        float h = 0.05f + 0.02f * spread(static_cast<float>(i), 3, 18);
        float s = std::sin(phi), c = std::cos(phi);
        // The root is 0.014 wide and lies across the lean (c, s), so the blade shows its flat side
        // along it. The tip is the third corner, which the tests read as positions[2].
        twoSided(b, {-0.007f * s, 0, 0.007f * c}, {0.007f * s, 0, -0.007f * c}, {0.03f * c, h, 0.03f * s});
    }
}

void rock(MeshBuilder& b, const MineLayout&) { b.addBlob({0, 0.02f, 0}, 0.1f, 0.065f, 0.085f, 3, 7, 0.26f, 7); }

void wheatTuft(MeshBuilder& b, const MineLayout&) {
    for (int i = 0; i < 9; ++i) {
        float fi = static_cast<float>(i);
        float x = 0, z = 0;
        if (i > 0) {
            // Stalk 0 stays in the centre; the others stand 0.018 to 0.042 away from it.
            float r = 0.03f + 0.012f * spread(fi, 1, 8);
            float phi = 2.4f * fi;
            x = r * std::cos(phi);
            z = r * std::sin(phi);
        }
        float length = 0.15f + 0.03f * spread(fi, 2, 8);
        twoSided(b, {x - 0.004f, 0, z}, {x + 0.004f, 0, z}, {x, length, z});
        // The ear runs from 0.02 below the stalk's tip to 0.06 above it, so the two stay joined at
        // any drawn length.
        const Vector3 apex{x, length + 0.06f, z};
        // Three sides, as wide on average as a round ear of radius 0.016: the ear is two pixels across at the
        // board's distance.
        auto rim = [&](int j) {
            // The remainder makes rim(3) the very same point as rim(0), which closes the ear
            // without a crack.
            float a = 120.0f * static_cast<float>(j % 3) * kDegree;
            // A convex outline's mean width is its perimeter over pi: 3 * 1.732 * 0.0195 / 3.1416
            // is about 0.0323, against 0.032 for the round ear.
            return Vector3{x + 0.0195f * std::cos(a), length - 0.02f, z + 0.0195f * std::sin(a)};
        };
        for (int j = 0; j < 3; ++j) b.addFace(rim(j), apex, rim(j + 1));
    }
}

void fence(MeshBuilder& b, const MineLayout&) {
    b.addBox({-0.11f, 0.07f, 0}, {0.014f, 0.14f, 0.014f});
    b.addBox({0.11f, 0.07f, 0}, {0.014f, 0.14f, 0.014f});
    // The rails end at the post centres, 0.22 apart, so panels set at that spacing read as one
    // fence.
    b.addBox({0, 0.04f, 0}, {0.22f, 0.014f, 0.01f});
    b.addBox({0, 0.095f, 0}, {0.22f, 0.014f, 0.01f});
}

void hay(MeshBuilder& b, const MineLayout&) {
    b.smooth = true;
    b.addBlob({0, 0.05f, 0}, 0.07f, 0.05f, 0.05f, 6, 10, 0.12f, 30);
}

void trough(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.035f, 0}, {0.14f, 0.05f, 0.05f});
    b.addBox({-0.06f, 0.01f, 0}, {0.012f, 0.02f, 0.05f});
    b.addBox({0.06f, 0.01f, 0}, {0.012f, 0.02f, 0.05f});
}

void brickStack(MeshBuilder& b, const MineLayout&) {
    for (int c = 0; c < 4; ++c) {
        // Odd courses move by half the 0.044 brick pitch, so joints do not line up from one course
        // to the next.
        float d = c % 2 == 1 ? 0.022f : 0.0f;
        for (int k = 0; k < 3; ++k)
            b.addBox({0.044f * static_cast<float>(k) - 0.044f + d, 0.0125f + 0.025f * static_cast<float>(c), 0},
                     {0.042f, 0.023f, 0.06f});
    }
}

void kiln(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.06f, 0}, {0.16f, 0.12f, 0.14f});
    b.addBox({0.05f, 0.2f, -0.04f}, {0.035f, 0.1f, 0.035f});
}

void barn(MeshBuilder& b, const MineLayout&) { b.addBox({0, 0.065f, 0}, {0.2f, 0.13f, 0.15f}); }
// Starts at the barn's top, 0.13, and overhangs the walls by 0.015 on each side. It is a recipe of
// its own so that it can take another colour, and must share the barn's position, rotation and
// scale.
void barnRoof(MeshBuilder& b, const MineLayout&) { b.addGable({0, 0.13f, 0}, 0.23f, 0.18f, 0.09f); }

void well(MeshBuilder& b, const MineLayout&) {
    b.addCylinder({0, 0, 0}, 0.045f, 0.045f, 0.04f, 10, 0, false);
    // The posts run from 0.035 to 0.105, a little into the ring below and the roof above.
    b.addBox({-0.035f, 0.07f, 0}, {0.008f, 0.07f, 0.008f});
    b.addBox({0.035f, 0.07f, 0}, {0.008f, 0.07f, 0.008f});
    b.addGable({0, 0.1f, 0}, 0.1f, 0.07f, 0.035f);
}

void haystack(MeshBuilder& b, const MineLayout&) {
    b.addCylinder({0, 0, 0}, 0.07f, 0.06f, 0.06f, 12, 0, false);
    b.addCylinder({0, 0.06f, 0}, 0.06f, 0, 0.07f, 12, 0, false);
}

void brickRow(MeshBuilder& b, const MineLayout&) {
    for (int i = 0; i < 7; ++i) b.addBox({0.05f * static_cast<float>(i) - 0.15f, 0.006f, 0}, {0.04f, 0.012f, 0.022f});
}

void pool(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.14f, 0.14f, 0.008f, 18, 0, false); }
void clayPit(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.17f, 0.15f, 0.02f, 14, 0, false); }

void palmTrunk(MeshBuilder& b, const MineLayout&) {
    for (int i = 0; i < 5; ++i) {
        float fi = static_cast<float>(i);
        // The lean grows with the square of i: x is 0, 0.006, 0.024, 0.054, 0.096. Each segment is
        // 0.052 high on a 0.05 step, and its top radius equals the next one's bottom radius.
        b.addFrustum({0.006f * fi * fi, 0.05f * fi, 0}, 0.016f - 0.001f * fi, 0.015f - 0.001f * fi, 0.052f, 7, 0);
    }
}

void palmLeaves(MeshBuilder& b, const MineLayout&) {
    // Sits at the bent top of palmTrunk, near x 0.096 and y 0.252, so changing the trunk's curve
    // means moving this point as well.
    const Vector3 crown{0.1f, 0.25f, 0.0f};
    for (int k = 0; k < 7; ++k) {
        float phi = static_cast<float>(k) * 360.0f / 7.0f * kDegree;
        float c = std::cos(phi), s = std::sin(phi);
        Vector3 tip{0.1f + 0.14f * c, 0.21f, 0.14f * s};
        Vector3 left{0.1f + 0.07f * c - 0.022f * s, 0.27f, 0.07f * s + 0.022f * c};
        Vector3 right{0.1f + 0.07f * c + 0.022f * s, 0.27f, 0.07f * s - 0.022f * c};
        b.addFace(crown, left, right);
        b.addFace(crown, right, left);
        // A leaf is two triangles folded at its widest line, which lies above both crown and tip
        // so that the leaf arches. Each is added in both windings.
        b.addFace(left, tip, right);
        b.addFace(right, tip, left);
    }
}

void saguaro(MeshBuilder& b, const MineLayout&) {
    b.addCylinder({0, 0, 0}, 0.026f, 0.022f, 0.2f, 9, 0, false);
    auto rim = [](int i) {
        float a = 40.0f * static_cast<float>(i % 9) * kDegree;
        return Vector3{0.022f * std::cos(a), 0.2f, 0.022f * std::sin(a)};
    };
    // Nine faces close the column with a low point, from its top radius 0.022 at height 0.2 up to
    // 0.22.
    for (int i = 0; i < 9; ++i) b.addFace(rim(i), {0, 0.22f, 0}, rim(i + 1));
    for (int e = -1; e <= 1; e += 2) {
        float fe = static_cast<float>(e);
        // The arm on -x leaves the column lower than the one on +x, but both rise 0.07 from their
        // joint.
        float joint = e < 0 ? 0.08f : 0.11f, top = e < 0 ? 0.15f : 0.18f;
        b.addBox({0.035f * fe, joint, 0}, {0.05f, 0.018f, 0.018f});
        b.addFrustum({0.055f * fe, joint, 0}, 0.014f, 0.012f, top - joint, 7, 0);
    }
}

void mill(MeshBuilder& b, const MineLayout&) {
    b.addFrustum({0, 0, 0}, 0.075f, 0.055f, 0.26f, 10, 0);
    b.addCylinder({0, 0.26f, 0}, 0.068f, 0, 0.09f, 10, 0, false);
    b.addBox({0, 0.03f, 0.07f}, {0.03f, 0.05f, 0.012f});
}

// Lookup goes by these names, and the recipe tests expect 65 recipes over all the tables, so
// adding or removing a row changes that sum.
const Recipe kTerrainRecipes[] = {
    {"foliage", 0, foliage},
    {"trunk", 0, trunk},
    {"mound", 0, mound},
    {"peak", 0, peak},
    {"snow", 0, snow},
    {"sheep", 0, sheep},
    {"wheat", 0, wheat},
    {"dune", 0, dune},
    {"cactus", 0, cactus},
    {"bark", 0.5f, bark},
    {"pine", 0.6f, pine},
    {"leafy", 0.55f, leafy},
    {"bush", 0.6f, bush},
    {"grass", 0.7f, grass},
    {"rock", 0.45f, rock},
    {"wheat_tuft", 0.55f, wheatTuft},
    {"fence", 0.35f, fence},
    {"hay", 0.4f, hay},
    {"trough", 0.4f, trough},
    {"brick_stack", 0.35f, brickStack},
    {"kiln", 0.4f, kiln},
    {"barn", 0.35f, barn},
    {"barn_roof", 0.3f, barnRoof},
    {"well", 0.4f, well},
    {"haystack", 0.45f, haystack},
    {"brick_row", 0.2f, brickRow},
    {"pool", 0, pool},
    {"clay_pit", 0.3f, clayPit},
    {"palm_trunk", 0.4f, palmTrunk},
    {"palm_leaves", 0.3f, palmLeaves},
    {"saguaro", 0.4f, saguaro},
    {"mill", 0.4f, mill},
};

}  // namespace

// The span views a static array and so stays valid for the whole run.
std::span<const Recipe> terrainRecipes() { return kTerrainRecipes; }

}  // namespace pelmora::client::render
