// clock.h: the one clock of the benchmark's programs, in milliseconds.
#ifndef ZLV_BENCH_CLOCK_H
#define ZLV_BENCH_CLOCK_H

#include <windows.h>

inline double Now()
{
    static LARGE_INTEGER freq;
    if (!freq.QuadPart)
        QueryPerformanceFrequency(&freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / freq.QuadPart;
}

#endif
