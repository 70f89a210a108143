// What the 3D sources share beyond the layer's internal state: mesh buffer slots, the one near/far
// pair, the count of live GL objects.
#pragma once

#include "gfx_internal.hpp"

namespace pelmora::gfx {

// Mesh::vboId entries.
enum MeshBuffer { kBufferPositions = 0, kBufferNormals, kBufferColors, kBufferIndices, kMeshBufferCount };

// One near/far pair for drawing, projection to the screen and picking rays.
inline constexpr double kNearPlane = 0.01;
inline constexpr double kFarPlane = 1000.0;

// GL objects made by meshes and shaders, for the test hook.
void countGlObjects(int delta);

}  // namespace pelmora::gfx
