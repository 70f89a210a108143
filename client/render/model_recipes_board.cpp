// Recipes of the board itself, the playing pieces, the number token, the highlight marker and the dice;
// and the lookup of a recipe by name.
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "model_recipes.hpp"

namespace pelmora::client::render {

namespace {

// Adds the fixed geometry of the board, pieces and dice to a mesh builder, one function per model,
// and finds any recipe by its name. Boxes are given by centre and full size, cylinders by the
// middle of their base. A body and its roof or sail are separate models in matching coordinates,
// so their heights must be changed together. The table at the end ties each function to its name
// and shading value; findRecipe searches it along with the terrain and animated groups, and
// ModelLibrary::build runs the function it finds.
constexpr float kPi = 3.1415927f;
constexpr float kDegree = kPi / 180.0f;

// Corner k lies at -90 + 60k degrees, so corner 0 points to -z, and k % 6 makes corner 6 the very
// same point as corner 0, which closes the outline. Side walls rise to 0.17, then a bevel runs in
// from radius 0.98 to 0.9 at height 0.22. The underside gets no face.
void hexTile(MeshBuilder& b, const MineLayout&) {
    auto outer = [](int k, float y) {
        float t = (-90.0f + 60.0f * static_cast<float>(k % 6)) * kDegree;
        return Vector3{0.98f * std::cos(t), y, 0.98f * std::sin(t)};
    };
    auto inner = [](int k) {
        float t = (-90.0f + 60.0f * static_cast<float>(k % 6)) * kDegree;
        return Vector3{0.9f * std::cos(t), 0.22f, 0.9f * std::sin(t)};
    };
    for (int k = 0; k < 6; ++k) {
        b.addFace(outer(k, 0.0f), outer(k, 0.17f), outer(k + 1, 0.17f));
        b.addFace(outer(k, 0.0f), outer(k + 1, 0.17f), outer(k + 1, 0.0f));
        b.addFace({0.0f, 0.17f, 0.0f}, outer(k + 1, 0.17f), outer(k, 0.17f));
    }
    for (int k = 0; k < 6; ++k) {
        b.addFace(outer(k, 0.17f), inner(k), inner(k + 1));
        b.addFace(outer(k, 0.17f), inner(k + 1), outer(k + 1, 0.17f));
        b.addFace({0.0f, 0.22f, 0.0f}, inner(k + 1), inner(k));
    }
}

void sea(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, -0.02f, 0}, 60, 60, 0.02f, 6, 0, false); }
void frame(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, -0.04f, 0}, 5.9f, 5.7f, 0.08f, 6, 0, false); }
void token(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.26f, 0.26f, 0.04f, 16, 0, false); }
void road(MeshBuilder& b, const MineLayout&) { b.addBox({0, 0.05f, 0}, {0.72f, 0.1f, 0.11f}); }
void settlement(MeshBuilder& b, const MineLayout&) { b.addBox({0, 0.08f, 0}, {0.2f, 0.16f, 0.16f}); }

// 0.16 is the top of the settlement box: centre 0.08 plus half of 0.16.
void settlementRoof(MeshBuilder& b, const MineLayout&) {
    b.addGable({0, 0.16f, 0}, 0.23f, 0.2f, 0.12f);
    b.addBox({0.06f, 0.25f, 0.05f}, {0.035f, 0.08f, 0.035f});
}

void city(MeshBuilder& b, const MineLayout&) {
    b.addBox({-0.05f, 0.08f, 0}, {0.32f, 0.16f, 0.2f});
    b.addBox({0.09f, 0.17f, 0}, {0.14f, 0.34f, 0.2f});
}

void cityRoof(MeshBuilder& b, const MineLayout&) {
    b.addGable({-0.09f, 0.16f, 0}, 0.17f, 0.22f, 0.11f);
    b.addBox({-0.13f, 0.25f, 0.06f}, {0.035f, 0.08f, 0.035f});
    const Vector3 apex{0.09f, 0.46f, 0.0f};
    // Starting at 45 degrees puts the square's sides parallel to the axes, like the box below:
    // corner 0 is at about (0.168, 0.34, 0.078).
    auto corner = [](int i) {
        float a = (45.0f + 90.0f * static_cast<float>(i % 4)) * kDegree;
        return Vector3{0.09f + 0.11f * std::cos(a), 0.34f, 0.11f * std::sin(a)};
    };
    // Like the faces of a cone: a corner, the apex, the next corner.
    for (int i = 0; i < 4; ++i) b.addFace(corner(i), apex, corner(i + 1));
}

void robber(MeshBuilder& b, const MineLayout&) {
    b.addCylinder({0, 0, 0}, 0.16f, 0.1f, 0.3f, 10, 0, true);
    // Ten sides, 36 degrees apart, as in the cylinder below, whose top radius 0.1 at height 0.3 is
    // where the first ring starts.
    auto ring = [](int i, float radius, float y) {
        float phi = 36.0f * static_cast<float>(i % 10) * kDegree;
        return Vector3{radius * std::cos(phi), y, radius * std::sin(phi)};
    };
    for (int i = 0; i < 10; ++i) {
        Vector3 c0 = ring(i, 0.1f, 0.3f), c1 = ring(i + 1, 0.1f, 0.3f);
        Vector3 d0 = ring(i, 0.12f, 0.36f), d1 = ring(i + 1, 0.12f, 0.36f);
        b.addFace(c0, d0, d1);
        b.addFace(c0, d1, c1);
        b.addFace({0, 0.36f, 0}, d1, d0);
    }
    for (int i = 0; i < 10; ++i) b.addFace(ring(i, 0.12f, 0.36f), {0, 0.5f, 0}, ring(i + 1, 0.12f, 0.36f));
}

void dock(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.02f, 0}, {0.36f, 0.04f, 0.22f});
    b.addBox({0.12f, 0.16f, 0}, {0.03f, 0.28f, 0.03f});
}

void ship(MeshBuilder& b, const MineLayout&) {
    b.addBox({0, 0.06f, 0}, {0.5f, 0.09f, 0.17f});
    b.addBox({0.2f, 0.07f, 0}, {0.16f, 0.07f, 0.11f});
    b.addBox({0, 0.24f, 0}, {0.03f, 0.3f, 0.03f});
}

void shipSail(MeshBuilder& b, const MineLayout&) { b.addBox({0.01f, 0.27f, 0}, {0.03f, 0.22f, 0.24f}); }
void marker(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.13f, 0.13f, 0.03f, 12, 0, false); }
void ring(MeshBuilder& b, const MineLayout&) { b.addCylinder({0, 0, 0}, 0.86f, 0.86f, 0.015f, 6, -kPi / 2, false); }
void die(MeshBuilder& b, const MineLayout&) { b.addBox({0, 0, 0}, {1, 1, 1}); }

// n points out of the face; u and v span it, and pip positions are measured along them from the
// face's centre.
struct DieFace {
    int value;
    Vector3 n, u, v;
};

// Opposite faces add up to 7; 1 on +y, 2 on +x, 3 on +z.
constexpr std::array<DieFace, 6> kDieFaces{{
    {1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {6, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {5, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {3, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {4, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
}};

// The die's edge is 1, so 0.25 is halfway from a face's centre to its edge. Any value other than 1
// to 5 gets the six pips.
std::vector<Vector2> pipsOf(int value) {
    const float a = 0.25f;
    switch (value) {
        case 1: return {{0, 0}};
        case 2: return {{-a, -a}, {a, a}};
        case 3: return {{-a, -a}, {0, 0}, {a, a}};
        case 4: return {{-a, -a}, {a, -a}, {-a, a}, {a, a}};
        case 5: return {{-a, -a}, {a, -a}, {0, 0}, {-a, a}, {a, a}};
        default: return {{-a, -a}, {-a, 0}, {-a, a}, {a, -a}, {a, 0}, {a, a}};
    }
}

void diePips(MeshBuilder& b, const MineLayout&) {
    for (const DieFace& face : kDieFaces) {
        // Half-extents 0.01 along the face's normal axis, 0.07 along the two others.
        Vector3 size{std::fabs(face.n.x) > 0 ? 0.02f : 0.14f, std::fabs(face.n.y) > 0 ? 0.02f : 0.14f,
                     std::fabs(face.n.z) > 0 ? 0.02f : 0.14f};
        for (Vector2 pip : pipsOf(face.value)) {
            // The boxes reach from 0.495 to 0.515 along the normal: sunk 0.005 into the die, whose
            // faces lie at 0.5, and standing 0.015 out of it. On the 2 face, pip (-0.25, -0.25)
            // lands at (0.505, -0.25, -0.25).
            Vector3 centre{0.505f * face.n.x + pip.x * face.u.x + pip.y * face.v.x,
                           0.505f * face.n.y + pip.x * face.u.y + pip.y * face.v.y,
                           0.505f * face.n.z + pip.x * face.u.z + pip.y * face.v.z};
            b.addBox(centre, size);
        }
    }
}

const Recipe kBoardRecipes[] = {
    {"hex_tile", 0, hexTile},
    {"sea", 0, sea},
    {"frame", 0, frame},
    {"token", 0, token},
    {"road", 0, road},
    {"settlement", 0, settlement},
    {"settlement_roof", 0, settlementRoof},
    {"city", 0, city},
    {"city_roof", 0, cityRoof},
    {"robber", 0, robber},
    {"dock", 0, dock},
    {"ship", 0, ship},
    {"ship_sail", 0, shipSail},
    {"marker", 0, marker},
    {"ring", 0, ring},
    {"die", 0, die},
    {"die_pips", 0, diePips},
};

}  // namespace

std::span<const Recipe> boardRecipes() { return kBoardRecipes; }

// The match is exact and case-sensitive, and the result points into the recipe table itself, not
// to a copy. loadOverride also relies on null to refuse a name, so adding a recipe makes its name
// one that is looked up as a model file.
const Recipe* findRecipe(std::string_view name) {
    for (std::span<const Recipe> part : {boardRecipes(), terrainRecipes(), animatedRecipes()})
        for (const Recipe& recipe : part)
            if (recipe.name == name) return &recipe;
    return nullptr;
}

}  // namespace pelmora::client::render
