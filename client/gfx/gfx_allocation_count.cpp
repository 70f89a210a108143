// Counts SDL's allocations as well as those of operator new (engine/allocation_count.cpp), through SDL's
// memory functions set before it allocates anything.
#include "gfx_allocation_count.hpp"

#include <SDL.h>

#include <cstddef>
#include <cstdlib>

namespace {

void* SDLCALL countedMalloc(size_t size) {
    countAllocation();
    return std::malloc(size);
}
void* SDLCALL countedCalloc(size_t n, size_t size) {
    countAllocation();
    return std::calloc(n, size);
}
void* SDLCALL countedRealloc(void* p, size_t size) {
    countAllocation();
    return std::realloc(p, size);
}
void SDLCALL plainFree(void* p) { std::free(p); }

// Static initialisation runs before main, so before SDL's first allocation.
[[maybe_unused]] const bool gSdlCounted =
    SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, plainFree) == 0;

}  // namespace
