// Counts allocations made through operator new (engine/allocation_count.hpp) and SDL's allocator in a
// program that links pelmora_gfx_allocation_count; the probe program, the benches and the tests use it to
// check that steady frames allocate nothing.
#pragma once

#include "engine/allocation_count.hpp"
