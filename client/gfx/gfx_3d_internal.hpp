// What the 3D part shares between its sources, and what it needs of the core layer (the 2D batch,
// the current target, the frame counters).
#pragma once

#include "gfx.hpp"

namespace pelmora::gfx {

// Fixed attribute slots, bound before every link, so one vertex array suits every program.
constexpr unsigned int kAttribPosition = 0;
constexpr unsigned int kAttribNormal = 1;
constexpr unsigned int kAttribColor = 2;

// Mesh::vboId entries.
enum MeshBuffer { kBufferPositions = 0, kBufferNormals, kBufferColors, kBufferIndices, kMeshBufferCount };

// One near/far pair for drawing, projection to the screen and picking rays.
constexpr double kNearPlane = 0.01;
constexpr double kFarPlane = 1000.0;

// GL object accounting for the test hook.
void countGlObjects(int delta);

// The program DrawMesh falls back to: vertex colour times colDiffuse. Built on first use.
Shader defaultMeshShader();
// Frees the default program (when the context goes away).
void releaseDefaultMeshShader();

// ---- from the core layer ----
// Draws and empties the pending 2D batch, so that GL state changes apply only to what follows.
void flushBatch();
// Size in pixels of the current target: the render texture in texture mode, else the window.
void currentTargetSize(int* width, int* height);
// The projection 2D drawing uses on the current target (pixels, y down).
Matrix current2DProjection();
// One more draw call in this frame's counters.
void countDrawCall();

}  // namespace pelmora::gfx
