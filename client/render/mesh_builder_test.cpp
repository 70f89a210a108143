// The mesh builder without a window: the single-precision noise, the primitives' triangle counts, their
// orientation (closed bodies face outward), the smooth normals and the baked shading colours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh_builder.hpp"

namespace {

using pelmora::client::render::MeshBuilder;
using pelmora::client::render::noiseHash;
using pelmora::client::render::shadingColors;

// Crosses the two edges that leave the first corner, so the direction follows the stored winding
// and the length is twice the triangle's area. It is not a unit vector: sign checks use it as it
// is, angle checks normalise it first, and a degenerate triangle gives zero.
Vector3 faceNormal(const MeshBuilder& b, std::size_t t) {
    Vector3 a = b.positions[3 * t], p = b.positions[3 * t + 1], c = b.positions[3 * t + 2];
    return Vector3CrossProduct(Vector3Subtract(p, a), Vector3Subtract(c, a));
}

Vector3 centroid(const MeshBuilder& b, std::size_t t) {
    return Vector3Scale(Vector3Add(Vector3Add(b.positions[3 * t], b.positions[3 * t + 1]), b.positions[3 * t + 2]),
                        1.0f / 3.0f);
}

// Every triangle's winding normal points away from the centre (or lies across it).
void expectOutward(const MeshBuilder& b, Vector3 centre, const char* what) {
    // ASSERT_GE leaves only this helper at the first bad triangle; the calling test goes on with
    // its next shape. The small negative bound absorbs rounding, and a builder without triangles
    // passes.
    for (std::size_t t = 0; t < b.triangleCount(); ++t)
        ASSERT_GE(Vector3DotProduct(faceNormal(b, t), Vector3Subtract(centroid(b, t), centre)), -1e-7f)
            << what << " triangle " << t;
}

TEST(MeshBuilder, NoiseHashIsSinglePrecision) {
    // Reference values rounded to binary32 after each step (argument, sine, product, fraction); the same
    // formula in double precision gives 0.443..., 0.149... and 0.888... instead.
    EXPECT_FLOAT_EQ(noiseHash(1, 2, 20), 0.103515625f);
    EXPECT_FLOAT_EQ(noiseHash(0, 3, 18), 0.474609375f);
    EXPECT_FLOAT_EQ(noiseHash(5, 7, 40), 0.8203125f);
    EXPECT_FLOAT_EQ(noiseHash(97, -53, 3), 0.291015625f);
    // The sine of infinity is NaN, yet the hash has to come out as exactly 0.
    EXPECT_EQ(noiseHash(std::numeric_limits<float>::infinity(), 0, 0), 0.0f);
    // Negative coordinates matter here: subtracting the floor keeps the fraction non-negative
    // (-0.25 gives 0.75), where dropping the integer part would give -0.25.
    for (int i = -50; i < 50; ++i) {
        float h = noiseHash(static_cast<float>(i), static_cast<float>(3 * i), 7.5f);
        ASSERT_GE(h, 0.0f);
        ASSERT_LT(h, 1.0f);
    }
}

TEST(MeshBuilder, TriangleCountsOfPrimitives) {
    struct Case {
        const char* what;
        void (*add)(MeshBuilder&);
        std::size_t triangles;
    } cases[] = {
        {"empty", [](MeshBuilder&) {}, 0},
        {"box",
         [](MeshBuilder& b) {
             b.addBox({0, 0, 0}, {1, 2, 3});
         },
         12},
        {"gable",
         [](MeshBuilder& b) {
             b.addGable({0, 0, 0}, 1, 1, 1);
         },
         6},
        {"cone of 7",
         [](MeshBuilder& b) {
             // A top radius of 0 collapses each side quad to one triangle, hence 7 for 7 segments;
             // the base disc in the next row adds one more per segment.
             b.addCylinder({0, 0, 0}, 1, 0, 1, 7, 0, false);
         },
         7},
        {"cone with base",
         [](MeshBuilder& b) {
             b.addCylinder({0, 0, 0}, 1, 0, 1, 7, 0, true);
         },
         14},
        {"cylinder",
         [](MeshBuilder& b) {
             // Five side quads make 10 triangles and the top disc adds 5. The tube further down
             // has the same sides without the disc, so it stops at 10.
             b.addCylinder({0, 0, 0}, 1, 0.5f, 1, 5, 0, false);
         },
         15},
        {"segments 0",
         [](MeshBuilder& b) {
             b.addCylinder({0, 0, 0}, 1, 1, 1, 0, 0, true);
         },
         0},
        {"segments -3",
         [](MeshBuilder& b) {
             b.addFrustum({0, 0, 0}, 1, 1, 1, -3, 0);
         },
         0},
        {"rock 1 ring",
         [](MeshBuilder& b) {
             b.addRock({0, 0, 0}, 1, 1, 1, 9, 0.2f, 3);
         },
         9},
        {"rock 3 rings",
         [](MeshBuilder& b) {
             // Two bands of 9 quads give 36 triangles and the fan to the apex gives 9. With a
             // single ring no band is left, only the fan.
             b.addRock({0, 0, 0}, 1, 1, 3, 9, 0.2f, 3);
         },
         45},
        {"rock 0 rings",
         [](MeshBuilder& b) {
             b.addRock({0, 0, 0}, 1, 1, 0, 9, 0.2f, 3);
         },
         0},
        {"blob 5x8",
         [](MeshBuilder& b) {
             b.addBlob({0, 0, 0}, 1, 1, 1, 5, 8, 0.1f, 1);
         },
         64},
        {"blob 0 segments",
         [](MeshBuilder& b) {
             b.addBlob({0, 0, 0}, 1, 1, 1, 5, 0, 0.1f, 1);
         },
         0},
        {"beam",
         [](MeshBuilder& b) {
             b.addBeam({0, 0, 0}, {1, 1, 0}, 0.1f, 0.1f);
         },
         12},
        {"rail",
         [](MeshBuilder& b) {
             b.addRail({0, 0, 0}, {1, 0.1f, 0}, 0.1f, 0.1f);
         },
         6},
        {"tube of 5",
         [](MeshBuilder& b) {
             b.addTube({0, 0, 0}, 1, 0.5f, 1, 5, 0);
         },
         10},
        {"tube 0 segments",
         [](MeshBuilder& b) {
             b.addTube({0, 0, 0}, 1, 0.5f, 1, 0, 0);
         },
         0},
    };
    for (const Case& c : cases) {
        MeshBuilder b;
        c.add(b);
        EXPECT_EQ(b.triangleCount(), c.triangles) << c.what;
        EXPECT_EQ(b.normals.size(), b.positions.size()) << c.what;
    }
}

TEST(MeshBuilder, ClosedPrimitivesFaceOutward) {
    MeshBuilder box;
    box.addBox({1, 2, 3}, {0.5f, 0.2f, 0.8f});
    expectOutward(box, {1, 2, 3}, "box");
    // Flat normals follow the winding.
    for (std::size_t t = 0; t < box.triangleCount(); ++t) {
        Vector3 n = Vector3Normalize(faceNormal(box, t));
        for (int v = 0; v < 3; ++v) ASSERT_NEAR(Vector3DotProduct(n, box.normals[3 * t + v]), 1.0f, 1e-5f);
    }
    MeshBuilder cylinder;
    cylinder.addCylinder({0, 0, 0}, 0.4f, 0.3f, 0.6f, 9, 0.2f, false);
    expectOutward(cylinder, {0, 0.3f, 0}, "cylinder");
    MeshBuilder cone;
    cone.addCylinder({0, 0, 0}, 0.4f, 0, 0.6f, 9, 0, false);
    expectOutward(cone, {0, 0.2f, 0}, "cone");
    MeshBuilder gable;
    gable.addGable({0, 1, 0}, 1, 0.5f, 0.4f);
    expectOutward(gable, {0, 1.1f, 0}, "gable");
    MeshBuilder beam;
    beam.addBeam({0, 0, 0}, {1, 0.3f, 0.2f}, 0.1f, 0.05f);
    expectOutward(beam, {0.5f, 0.15f, 0.1f}, "beam");
    // A rail is the beam's top and sides: the same outward faces, none of them looking down or along it.
    MeshBuilder rail;
    rail.addRail({0, 0, 0}, {1, 0.0f, 0.2f}, 0.1f, 0.05f);
    expectOutward(rail, {0.5f, 0.0f, 0.1f}, "rail");
    for (std::size_t t = 0; t < rail.triangleCount(); ++t) {
        // Two checks pin down the remaining sides: no normal points down, which rules out a
        // bottom, and each is perpendicular to the rail's direction, which rules out the ends.
        Vector3 n = Vector3Normalize(faceNormal(rail, t));
        EXPECT_GT(n.y, -1e-5f) << "rail triangle " << t;
        EXPECT_NEAR(Vector3DotProduct(n, Vector3Normalize({1, 0, 0.2f})), 0.0f, 1e-5f) << "rail triangle " << t;
    }
    MeshBuilder tube;
    tube.addTube({0, 0, 0}, 0.4f, 0.3f, 0.6f, 7, 0.1f);
    expectOutward(tube, {0, 0.3f, 0}, "tube");
    // The flag may change only the vertex normals, so the winding has to hold with it off and on.
    for (bool smooth : {false, true}) {
        MeshBuilder blob;
        blob.smooth = smooth;
        blob.addBlob({0, 1, 0}, 0.3f, 0.2f, 0.25f, 6, 10, 0.2f, 4);
        expectOutward(blob, {0, 1, 0}, "blob");
        // A rock faces away from its axis (it has no bottom face).
        MeshBuilder rock;
        rock.smooth = smooth;
        rock.addRock({0, 0, 0}, 0.4f, 0.8f, 5, 12, 0.2f, 9);
        for (std::size_t t = 0; t < rock.triangleCount(); ++t) {
            // Dropping the centroid's height leaves the horizontal direction from the rock's axis,
            // which is x = z = 0 here.
            Vector3 m = centroid(rock, t);
            ASSERT_GE(Vector3DotProduct(faceNormal(rock, t), {m.x, 0, m.z}), 0.0f) << "rock triangle " << t;
        }
    }
    // The base disc faces up: it is the visible top of flat discs.
    MeshBuilder disc;
    disc.addCylinder({0, 0, 0}, 1, 0, 0.1f, 6, 0, true);
    // Each segment stores its side triangle first and its base triangle second, so the odd indices
    // are the disc. Looking up from the foot of the cone it faces inward, which is why this shape
    // is not passed to expectOutward.
    for (std::size_t t = 1; t < disc.triangleCount(); t += 2) EXPECT_GT(faceNormal(disc, t).y, 0.0f);
}

TEST(MeshBuilder, OrientedFacesAndSmoothNormals) {
    Vector3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};  // winding normal +z
    MeshBuilder onPlane;
    // The reference lies in the triangle's own plane, so the normal favours neither side, and the
    // tie keeps the given order.
    onPlane.addOrientedFace(a, b, c, {5, 5, 0});
    EXPECT_EQ(onPlane.positions[1].x, 1.0f);  // kept as (a, b, c)
    MeshBuilder behind;
    // Here the reference is on the side the winding normal points to, so the last two corners
    // swap: the corner with y = 1 moves to index 1.
    behind.addOrientedFace(a, b, c, {0, 0, 1});
    EXPECT_EQ(behind.positions[1].y, 1.0f);  // stored as (a, c, b), facing away from the reference
    EXPECT_LT(behind.normals[0].z, 0.0f);

    MeshBuilder smooth;
    smooth.smooth = true;
    smooth.addOrientedFace({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    for (int v = 0; v < 3; ++v) {
        Vector3 expected = Vector3Normalize(smooth.positions[v]);
        EXPECT_NEAR(Vector3DotProduct(smooth.normals[v], expected), 1.0f, 1e-6f);
    }
    // A zero-length difference keeps the zero vector; a degenerate face keeps a zero normal.
    MeshBuilder zero;
    zero.smooth = true;
    // The first corner coincides with the reference, so there is no direction to normalise.
    // Comparing the length with 0 also catches NaN, which equals nothing.
    zero.addOrientedFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    EXPECT_EQ(Vector3Length(zero.normals[0]), 0.0f);
    MeshBuilder degenerate;
    degenerate.addFace({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(Vector3Length(degenerate.normals[0]), 0.0f);
}

TEST(MeshBuilder, RockWithOneRingIsAFanToTheApex) {
    MeshBuilder rock;
    rock.addRock({0, 0, 0}, 1, 2, 1, 6, 0.3f, 5);
    ASSERT_EQ(rock.triangleCount(), 6u);
    for (std::size_t t = 0; t < 6; ++t) {
        int onGround = 0, apex = 0;
        for (int v = 0; v < 3; ++v) {
            // The heights are compared exactly, so roughness 0.3 may shift neither the ground ring
            // off y = 0 nor the apex off y = 2.
            float y = rock.positions[3 * t + v].y;
            onGround += y == 0.0f;
            apex += y == 2.0f;
        }
        EXPECT_EQ(onGround, 2);
        EXPECT_EQ(apex, 1);
    }
}

TEST(MeshBuilder, VerticalBeamLiesAlongX) {
    MeshBuilder beam;
    // A vertical beam has no horizontal direction to take its sideways axis from, so a fixed
    // choice must apply: width 0.2 along x and thickness 0.1 along z.
    beam.addBeam({0, 0, 0}, {0, 2, 0}, 0.2f, 0.1f);
    float minX = 9, maxX = -9, minZ = 9, maxZ = -9;
    for (Vector3 p : beam.positions) {
        minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
        minZ = std::fmin(minZ, p.z), maxZ = std::fmax(maxZ, p.z);
    }
    EXPECT_NEAR(maxX - minX, 0.2f, 1e-6f);
    EXPECT_NEAR(maxZ - minZ, 0.1f, 1e-6f);
}

TEST(MeshBuilder, ShadingColours) {
    MeshBuilder flat;
    // Height 0 leaves no range to scale a vertex's height by. Such a mesh has to stay almost
    // white: full shading at 0.8 would bring it down to about 51.
    flat.addCylinder({0, 0.3f, 0}, 1, 1, 0, 12, 0, true);  // every vertex at y 0.3
    std::vector<unsigned char> colors = shadingColors(flat.positions, 0.8f);
    ASSERT_EQ(colors.size(), flat.positions.size() * 4);
    for (std::size_t v = 0; v < flat.positions.size(); ++v) {
        EXPECT_GE(colors[4 * v], 239) << v;  // 1 - 0.06 at worst
        EXPECT_EQ(colors[4 * v], colors[4 * v + 1]);
        EXPECT_EQ(colors[4 * v], colors[4 * v + 2]);
        EXPECT_EQ(colors[4 * v + 3], 255);
    }
    EXPECT_TRUE(shadingColors(flat.positions, 0.0f).empty());
    EXPECT_TRUE(shadingColors(flat.positions, -1.0f).empty());

    // A box darkens towards its foot by the shade, within the speckle.
    MeshBuilder box;
    box.addBox({0, 0.5f, 0}, {1, 1, 1});
    colors = shadingColors(box.positions, 0.5f);
    for (std::size_t v = 0; v < box.positions.size(); ++v) {
        // The box spans y 0 to 1: its top corners keep full brightness, its bottom ones 1 - 0.5 of
        // it, which is 127.5.
        float expected = box.positions[v].y > 0.5f ? 255.0f : 127.5f;
        EXPECT_NEAR(colors[4 * v], expected, 0.06f * 255 + 1) << v;
    }
}

}  // namespace
