// Keep(value): makes the compiler treat value as used, so that the work
// producing it is not dropped. It goes through benchmark::DoNotOptimize's
// read-only form: the read-write form's "+m,r" constraint is miscompiled by
// GCC with link-time optimisation (a value read after it came back stale).
#ifndef QXCAM_BENCH_KEEP_H
#define QXCAM_BENCH_KEEP_H

#include <benchmark/benchmark.h>

template <typename T> inline void Keep(const T& value)
{
    benchmark::DoNotOptimize(value);
}

#endif
