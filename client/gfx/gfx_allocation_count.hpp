// Counts allocations made through operator new in the program that links gfx_allocation_count.cpp; the
// probe program and the tests use it to check that steady frames allocate nothing.
#pragma once

long allocationCount();
