// Conversion of model files (glTF binary, Wavefront OBJ with MTL) into CPU-side models: bounds-checked
// against the file's own buffers, no GL. LoadModel uploads the result; the fuzz target calls these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gfx.hpp"

namespace pelmora::gfx {

// One mesh being built: every three vertices (or indices) a triangle.
struct MeshArrays {
    std::vector<float> positions;         // 3 per vertex
    std::vector<float> normals;           // 3 per vertex, or empty
    std::vector<unsigned char> colors;    // 4 per vertex, or empty
    std::vector<unsigned short> indices;  // empty: plain triangles
    int material = 0;
};

// Caps what one file may make us allocate: a fixed floor plus a multiple of its size, so that aliased
// accessors, shared meshes or huge polygons cannot turn a small file into gigabytes.
class ModelBudget {
public:
    explicit ModelBudget(std::size_t fileSize);
    // False (and the budget spent) when bytes exceed what is left.
    bool take(std::size_t bytes);

private:
    std::size_t remaining_;
};

// Moves the arrays into a MemAlloc-owned model (meshes not uploaded). materialColors gives the diffuse
// colour of each material; an empty list of meshes gives meshCount 0 and no materials.
Model modelFromArrays(std::vector<MeshArrays>& meshes, const std::vector<Color>& materialColors);

// Each triangle primitive becomes a mesh with its material; node transforms are baked in. False with
// a reason when the container or its JSON is malformed; bad primitives are dropped, not fatal.
bool convertGlb(const unsigned char* bytes, std::size_t size, Model* out, std::string* error);

// One mesh per material that has faces; mtlText is the text of the material libraries.
bool convertObj(std::string_view objText, std::string_view mtlText, Model* out, std::string* error);

// The plane of GenMeshPlane before upload: (resX + 1) × (resZ + 1) vertices, indexed.
Mesh planeMesh(float width, float length, int resX, int resZ);

// The names on the "mtllib" lines of an OBJ text that are plain file names (no folder part); the
// others are skipped so a file cannot point the loader at paths outside its own folder.
std::vector<std::string> objMaterialLibraries(std::string_view objText);

}  // namespace pelmora::gfx
