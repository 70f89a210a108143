// The procedural mesh builder: triangles with normals from a handful of primitives, and toModel, which
// uploads them as a model on the board shader with an optional grey shading by height. No GL here
// except in toModel.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx.hpp"

namespace pelmora::client::render {

// fract(sin(12.9898 i + 78.233 j + 37.719 k) x 43758.5453) in single precision, with fract(w) =
// w - floor(w) for |w| < 2^23 and 0 beyond (where a float has no fraction left).
float noiseHash(float i, float j, float k);

struct MeshBuilder {
    // false: flat face normals; true: addOrientedFace and addBeam give radial vertex normals.
    bool smooth = false;
    std::vector<Vector3> positions;  // three per triangle
    std::vector<Vector3> normals;    // one per position

    void addTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc);
    void addFace(Vector3 a, Vector3 b, Vector3 c);
    void addOrientedFace(Vector3 a, Vector3 b, Vector3 c, Vector3 reference);
    void addBox(Vector3 centre, Vector3 size);
    void addGable(Vector3 base, float width, float depth, float height);
    void addCylinder(Vector3 base, float bottomRadius, float topRadius, float height, std::int32_t segments,
                     float angleOffset, bool baseCap);
    void addFrustum(Vector3 base, float bottomRadius, float topRadius, float height, std::int32_t segments,
                    float angleOffset);
    // A frustum's sides alone, for a stem whose ends are inside other geometry.
    void addTube(Vector3 base, float bottomRadius, float topRadius, float height, std::int32_t segments,
                 float angleOffset);
    void addRock(Vector3 centre, float radius, float height, std::int32_t rings, std::int32_t segments, float roughness,
                 std::int32_t seed);
    void addBlob(Vector3 centre, float radiusX, float radiusY, float radiusZ, std::int32_t rings, std::int32_t segments,
                 float roughness, std::int32_t seed);
    void addBeam(Vector3 from, Vector3 to, float width, float thickness);
    // A beam's top and two sides: for beams that lie on the ground and join end to end, whose bottom and
    // ends are never seen.
    void addRail(Vector3 from, Vector3 to, float width, float thickness);

    std::size_t triangleCount() const { return positions.size() / 3; }

private:
    // The beam's quads from this one of its six on (see kBeamQuads).
    void addBeamQuads(Vector3 from, Vector3 to, float width, float thickness, int firstQuad);
};

// The grey shading colours toModel bakes for shade > 0 (RGBA per position); empty for shade <= 0.
std::vector<unsigned char> shadingColors(const std::vector<Vector3>& positions, float shade);

// One static mesh with the builder's positions and normals (and shading colours for shade > 0), one
// material whose shader is `shader`, unless that shader failed to compile (id 0): the material then keeps
// the layer's default shader. The builder is left unchanged.
Model toModel(const MeshBuilder& builder, Shader shader, float shade);

}  // namespace pelmora::client::render
