// The calling thread's processor time, for the benchmark programs: beside the wall clock it shows what
// the machine's other work does not add.
#pragma once

#include <time.h>

#ifdef _WIN32
#include <ctime>
#endif

inline double threadCpuSeconds() {
#ifdef _WIN32
    // The process's processor time: the client's one drawing thread does nearly all of it.
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#else
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}
