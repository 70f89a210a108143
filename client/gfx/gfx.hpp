// Placeholder for the core graphics header: only what the 3D and audio parts use of it.
#pragma once

#include <cstddef>

struct Color {
  unsigned char r, g, b, a;
};

// Zeroed memory; MemFree(nullptr) does nothing.
void* MemAlloc(unsigned int size);
void MemFree(void* ptr);

#include "gfx_3d.hpp"
#include "gfx_audio.hpp"
