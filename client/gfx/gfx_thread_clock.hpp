// The calling thread's processor time, for the benchmark programs: beside the wall clock it shows what
// the machine's other work does not add.
#pragma once

#include <time.h>

inline double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
