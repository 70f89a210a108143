// Counts the heap blocks a program takes through any form of the global operator new, in a program that
// links the object library pelmora_allocation_count (it replaces the global operators). Tests and
// benchmarks use it to check that a state copy or a steady frame allocates nothing.
#pragma once

long allocationCount();

// Counts one block taken outside operator new, by a library's own allocation hooks.
void countAllocation();
