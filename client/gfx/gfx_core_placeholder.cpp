// Placeholder for the core graphics layer: memory helpers only.
#include <cstdlib>

#include "gfx.hpp"

void* MemAlloc(unsigned int size) { return std::calloc(size, 1); }
void MemFree(void* ptr) { std::free(ptr); }

#include "gfx_3d_internal.hpp"

namespace pelmora::gfx {
void flushBatch() {}
void currentTargetSize(int* width, int* height) {
  *width = 0;
  *height = 0;
}
Matrix current2DProjection() { return MatrixIdentity(); }
void countDrawCall() {}
}  // namespace pelmora::gfx
