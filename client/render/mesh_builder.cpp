// The mesh builder's primitives and the upload of its triangles. Everything computes in single
// precision: the recipes are fixed by these floats, and the noise of a double would give other models.
#include "mesh_builder.hpp"

#include <cmath>
#include <cstring>

namespace pelmora::client::render {

namespace {

// Assembles models from simple solids as plain triangle lists and uploads them. Each primitive
// works out its corners and ends in addTriangle, which appends three positions and three normals
// together, so both lists keep the same length, a multiple of three. Some primitives wind their
// faces by hand, others give addOrientedFace a reference point to turn away from. Calls add to
// what the builder already holds, and toModel finally copies the lists into a mesh, with greys
// from shadingColors. No vertices are shared between triangles.
constexpr float kPi = 3.1415927f;

Vector3 add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 scale(Vector3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vector3 v) { return std::sqrt(dot(v, v)); }
// A zero vector stays zero.
Vector3 normalize(Vector3 v) {
    // A triangle without area has a zero cross product, and this test gives it a zero normal
    // instead of NaN.
    float l = length(v);
    return l > 0.0f ? scale(v, 1.0f / l) : v;
}

}  // namespace

// A repeatable pseudo-random fraction from three numbers: equal inputs give equal results, which
// lets neighbouring faces recompute a shared corner and still meet.
float noiseHash(float i, float j, float k) {
    float argument = 12.9898f * i + 78.233f * j + 37.719f * k;
    float w = std::sin(argument) * 43758.5453f;
    // From 2^23 upwards a float has no fractional part left. The negated comparison also catches
    // NaN, from an argument that is not finite.
    if (!(std::fabs(w) < 8388608.0f)) return 0.0f;
    // floor, unlike truncation, keeps the result from going negative: -2.25 gives 0.75.
    return w - std::floor(w);
}

void MeshBuilder::addTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc) {
    positions.insert(positions.end(), {a, b, c});
    normals.insert(normals.end(), {na, nb, nc});
}

void MeshBuilder::addFace(Vector3 a, Vector3 b, Vector3 c) {
    // The order of the corners decides the side the normal points to: (0,0,0), (1,0,0), (0,1,0)
    // gives +z, and swapping two corners gives -z.
    Vector3 n = normalize(cross(sub(b, a), sub(c, a)));
    addTriangle(a, b, c, n, n, n);
}

// The caller need not care about winding; the reference has to lie on the inner side of the face.
void MeshBuilder::addOrientedFace(Vector3 a, Vector3 b, Vector3 c, Vector3 reference) {
    // Left unnormalised, because just the sign of the dot product below matters.
    Vector3 n = cross(sub(b, a), sub(c, a));
    Vector3 m = scale(add(add(a, b), c), 1.0f / 3.0f);
    // A normal pointing back towards the reference means the face is inside out, and exchanging
    // two corners turns it over.
    if (dot(sub(m, reference), n) < 0.0f) std::swap(b, c);
    if (!smooth) {
        addFace(a, b, c);
        return;
    }
    // Smooth normals radiate from the reference, so neighbouring faces given the same reference
    // get equal normals at a shared corner and the edge between them disappears in the lighting.
    addTriangle(a, b, c, normalize(sub(a, reference)), normalize(sub(b, reference)), normalize(sub(c, reference)));
}

void MeshBuilder::addBox(Vector3 centre, Vector3 size) {
    float x0 = centre.x - size.x / 2, x1 = centre.x + size.x / 2;
    float y0 = centre.y - size.y / 2, y1 = centre.y + size.y / 2;
    float z0 = centre.z - size.z / 2, z1 = centre.z + size.z / 2;
    // Each face: its minimum corner, across the diagonal, then closing the quad; wound to face outward.
    auto quad = [this](Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        addFace(a, b, c);
        addFace(a, c, d);
    };
    quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});  // z-
    quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});  // z+
    quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});  // x-
    quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});  // x+
    quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});  // y+
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});  // y-
}

// The ridge runs along x at base.y + height. Each slope takes two triangles and each end one;
// there is no underside.
void MeshBuilder::addGable(Vector3 base, float width, float depth, float height) {
    float x0 = base.x - width / 2, x1 = base.x + width / 2;
    float y0 = base.y, y1 = base.y + height;
    float zn = -depth / 2, zp = depth / 2;
    Vector3 eaveN0{x0, y0, zn}, eaveN1{x1, y0, zn}, eaveP0{x0, y0, zp}, eaveP1{x1, y0, zp};
    Vector3 ridge0{x0, y1, 0.0f}, ridge1{x1, y1, 0.0f};
    addFace(eaveN0, ridge0, ridge1);
    addFace(eaveN0, ridge1, eaveN1);
    addFace(eaveP0, eaveP1, ridge1);
    addFace(eaveP0, ridge1, ridge0);
    addFace(eaveN0, eaveP0, ridge0);
    addFace(eaveN1, ridge1, eaveP1);
}

void MeshBuilder::addCylinder(Vector3 base, float r0, float r1, float height, std::int32_t segments, float offset,
                              bool baseCap) {
    // Also keeps the division by segments in ring away from zero.
    if (segments <= 0) return;
    Vector3 top{base.x, base.y + height, base.z};
    auto ring = [&](int i, float radius, float y) {
        // The offset is in radians and turns the whole ring, for instance to put a flat side or a
        // corner towards the front.
        float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments) + offset;
        return Vector3{base.x + radius * std::cos(t), y, base.z + radius * std::sin(t)};
    };
    for (int i = 0; i < segments; ++i) {
        Vector3 b0 = ring(i, r0, base.y), b1 = ring(i + 1, r0, base.y);
        // A top radius of zero or less makes a cone, with one side triangle per segment. Otherwise
        // each segment has two side triangles and one for the top disc: 18 for 6 segments, against
        // 6 for the cone.
        if (r1 > 0.0f) {
            Vector3 t0 = ring(i, r1, top.y), t1 = ring(i + 1, r1, top.y);
            addFace(b0, t0, t1);
            addFace(b0, t1, b1);
            addFace(top, t1, t0);
        } else {
            addFace(b0, top, b1);
        }
        if (baseCap) addFace(base, b1, b0);
    }
}

// The bottom stays open, but the top is still closed when r1 is above zero.
void MeshBuilder::addFrustum(Vector3 base, float r0, float r1, float height, std::int32_t segments, float offset) {
    addCylinder(base, r0, r1, height, segments, offset, false);
}

// Open at both ends, with faces towards the outside. A top radius of 0 has no special case: t0 and
// t1 then coincide, and the first triangle of each segment has no area.
void MeshBuilder::addTube(Vector3 base, float r0, float r1, float height, std::int32_t segments, float offset) {
    if (segments <= 0) return;
    auto ring = [&](int i, float radius, float y) {
        float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments) + offset;
        return Vector3{base.x + radius * std::cos(t), y, base.z + radius * std::sin(t)};
    };
    for (int i = 0; i < segments; ++i) {
        Vector3 b0 = ring(i, r0, base.y), b1 = ring(i + 1, r0, base.y);
        Vector3 t0 = ring(i, r1, base.y + height), t1 = ring(i + 1, r1, base.y + height);
        addFace(b0, t0, t1);
        addFace(b0, t1, b1);
    }
}

void MeshBuilder::addRock(Vector3 centre, float a, float b, std::int32_t rings, std::int32_t segments, float d,
                          std::int32_t seed) {
    const float s = static_cast<float>(seed);
    // Noise from 0 to 1 is stretched to -1 to 1, so the tip leans by at most 0.08 of the radius
    // along each axis.
    Vector3 apex{centre.x + 0.08f * a * (2.0f * noiseHash(1, 2, s) - 1.0f), centre.y + b,
                 centre.z + 0.08f * a * (2.0f * noiseHash(3, 4, s) - 1.0f)};
    if (rings < 1 || segments < 1) return;
    auto vertex = [&](int o, int j) {
        // Wrapping makes the last segment end on the very corner where the first began, noise
        // included, so the ring closes without a gap.
        j %= segments;
        float t = static_cast<float>(o) / static_cast<float>(rings);
        // The radius shrinks linearly with height while d scales the noise. With a = 1, d = 0 and
        // 3 rings, the radii are 1, 2/3 and 1/3, and the apex stands in for the ring of radius 0.
        float radius =
            a * (1.0f + d * (2.0f * noiseHash(static_cast<float>(o), static_cast<float>(j), s) - 1.0f)) * (1.0f - t);
        // Swapped arguments and a shifted seed give the height different noise from the radius. At
        // ring 0 the factor t is zero, so the foot of the rock stays level.
        float height =
            t * b *
            (1.0f + 0.15f * d * (2.0f * noiseHash(static_cast<float>(j), static_cast<float>(o), s + 7.0f) - 1.0f));
        float angle = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        return Vector3{centre.x + radius * std::cos(angle), centre.y + height, centre.z + radius * std::sin(angle)};
    };
    // A point on the vertical axis, level with the middle of the two corners, serves as the inner
    // side for orienting faces.
    auto axis = [&](Vector3 p, Vector3 q) { return Vector3{centre.x, (p.y + q.y) / 2.0f, centre.z}; };
    for (int o = 0; o + 1 < rings; ++o) {
        for (int j = 0; j < segments; ++j) {
            Vector3 v00 = vertex(o, j), v10 = vertex(o + 1, j), v11 = vertex(o + 1, j + 1), v01 = vertex(o, j + 1);
            Vector3 reference = axis(v00, v01);
            addOrientedFace(v00, v10, v11, reference);
            addOrientedFace(v00, v11, v01, reference);
        }
    }
    // A fan closes the last ring to the apex. With one ring the loop above adds nothing, and the
    // rock is this fan alone.
    for (int j = 0; j < segments; ++j) {
        Vector3 v0 = vertex(rings - 1, j), v1 = vertex(rings - 1, j + 1);
        addOrientedFace(v0, apex, v1, axis(v0, v1));
    }
}

void MeshBuilder::addBlob(Vector3 centre, float rx, float ry, float rz, std::int32_t rings, std::int32_t segments,
                          float d, std::int32_t seed) {
    if (rings < 1 || segments < 1) return;
    const float s = static_cast<float>(seed);
    auto vertex = [&](int i, int j) {
        j %= segments;
        float p = kPi * static_cast<float>(i) / static_cast<float>(rings);
        float t = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        // At the poles the segments meet in one point. Noise there would depend on j and pull that
        // point apart, so it is left out.
        float k = (i == 0 || i == rings)
                      ? 1.0f
                      : 1.0f + d * (2.0f * noiseHash(static_cast<float>(i), static_cast<float>(j), s) - 1.0f);
        return Vector3{centre.x + rx * k * std::sin(p) * std::cos(t), centre.y + ry * k * std::cos(p),
                       centre.z + rz * k * std::sin(p) * std::sin(t)};
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // The first and last bands are fans around a pole, the others quads. With 4 rings and
            // 6 segments that makes 6 + 6 + 2 * 12 = 36 triangles; with 2 rings the fans meet
            // directly.
            if (i == 0) {
                addOrientedFace(vertex(0, 0), vertex(1, j), vertex(1, j + 1), centre);
            } else if (i == rings - 1) {
                addOrientedFace(vertex(i, j), vertex(i, j + 1), vertex(rings, 0), centre);
            } else {
                addOrientedFace(vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), centre);
                addOrientedFace(vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1), centre);
            }
        }
    }
}

namespace {

// The quads of a beam by its corners: 0-3 around the start, 4-7 around the end, from below on the left
// counter-clockwise seen from the start. The ends, the bottom, the top and the two sides.
constexpr int kBeamQuads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

}  // namespace

void MeshBuilder::addBeamQuads(Vector3 from, Vector3 to, float w, float t, int firstQuad) {
    Vector3 direction = sub(to, from);
    Vector3 side = cross(direction, {0.0f, 1.0f, 0.0f});
    // For a vertical beam the cross product vanishes and gives no sideways direction, so the x
    // axis is used.
    side = length(side) < 1e-6f ? Vector3{w / 2.0f, 0.0f, 0.0f} : scale(normalize(side), w / 2.0f);
    // Perpendicular to both the beam and its side, so the cross-section stays rectangular on a
    // sloping beam.
    Vector3 up = scale(normalize(cross(side, direction)), t / 2.0f);
    Vector3 offsets[4] = {sub(scale(side, -1.0f), up), sub(side, up), add(side, up), add(scale(side, -1.0f), up)};
    Vector3 corners[8];
    for (int i = 0; i < 4; ++i) {
        corners[i] = add(from, offsets[i]);
        corners[i + 4] = add(to, offsets[i]);
    }
    // The centre lies inside the box, so addOrientedFace can turn each quad outward whatever order
    // the table lists its corners in.
    Vector3 middle = scale(add(from, to), 0.5f);
    for (int k = firstQuad; k < 6; ++k) {
        const int* q = kBeamQuads[k];
        addOrientedFace(corners[q[0]], corners[q[1]], corners[q[2]], middle);
        addOrientedFace(corners[q[0]], corners[q[2]], corners[q[3]], middle);
    }
}

void MeshBuilder::addBeam(Vector3 from, Vector3 to, float w, float t) { addBeamQuads(from, to, w, t, 0); }

// Starting at quad 3 skips both ends and the bottom, leaving 6 triangles instead of the 12 of a
// full beam.
void MeshBuilder::addRail(Vector3 from, Vector3 to, float w, float t) { addBeamQuads(from, to, w, t, 3); }

std::vector<unsigned char> shadingColors(const std::vector<Vector3>& positions, float shade) {
    std::vector<unsigned char> colors;
    // A shade of zero or less, or NaN, gives an empty list, and toModel then leaves the mesh
    // without colours.
    if (!(shade > 0.0f)) return colors;
    colors.reserve(positions.size() * 4);
    float minY = 0.0f, maxY = 0.0f;
    // Starting from a real vertex matters: with 0 as the start, a model standing wholly above the
    // ground would get a wrong lower limit.
    if (!positions.empty()) minY = maxY = positions[0].y;
    for (const Vector3& p : positions) {
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    for (const Vector3& p : positions) {
        // Darkest at the foot and full at the top: with a shade of 0.4 the factor is 0.6 at the
        // bottom, 0.8 halfway and 1 at the top. A flat model has no height to divide by and stays
        // at 1.
        float g = maxY > minY ? 1.0f - (1.0f - (p.y - minY) / (maxY - minY)) * shade : 1.0f;
        // The noise depends on position alone, so corners of different triangles that coincide get
        // the same grey and no seam shows.
        float h = noiseHash(static_cast<float>(static_cast<std::int32_t>(97.0f * p.x)),
                            static_cast<float>(static_cast<std::int32_t>(97.0f * p.z + 53.0f * p.y)), 3.0f);
        g += 0.06f * (2.0f * h - 1.0f);
        // Clamped before the cast, as converting a float outside the range of unsigned char is
        // undefined; 0.8 becomes 204.
        unsigned char grey = g < 0.0f ? 0 : g > 1.0f ? 255 : static_cast<unsigned char>(255.0f * g);
        colors.insert(colors.end(), {grey, grey, grey, 255});
    }
    return colors;
}

// The geometry is copied, so the builder can be changed or dropped afterwards.
Model toModel(const MeshBuilder& builder, Shader shader, float shade) {
    Mesh mesh{};
    mesh.vertexCount = static_cast<int>(builder.positions.size());
    mesh.triangleCount = mesh.vertexCount / 3;
    const unsigned int floats = static_cast<unsigned int>(builder.positions.size() * 3 * sizeof(float));
    // The mesh arrays have to come from MemAlloc, because unloading the mesh later releases them
    // with the library's matching free.
    mesh.vertices = static_cast<float*>(MemAlloc(floats));
    mesh.normals = static_cast<float*>(MemAlloc(floats));
    if (!builder.positions.empty()) {
        std::memcpy(mesh.vertices, builder.positions.data(), floats);
        std::memcpy(mesh.normals, builder.normals.data(), floats);
    }
    std::vector<unsigned char> colors = shadingColors(builder.positions, shade);
    if (!colors.empty()) {
        mesh.colors = static_cast<unsigned char*>(MemAlloc(static_cast<unsigned int>(colors.size())));
        std::memcpy(mesh.colors, colors.data(), colors.size());
    }
    // The upload comes first because it writes the buffer ids into mesh, and the model is made
    // from that struct on the next line.
    UploadMesh(&mesh, false);
    Model model = LoadModelFromMesh(mesh);
    // A shader with id 0 leaves the model on the shader its default material came with.
    if (shader.id != 0) model.materials[0].shader = shader;
    return model;
}

}  // namespace pelmora::client::render
