// A minimal host for the benchmarks: the zek* functions the camera imports,
// doing next to nothing. Files live in memory, the allocation tracker only
// counts, the console swallows its text and the monitors report zeros.
#ifndef QXCAM_BENCH_BENCH_HOST_H
#define QXCAM_BENCH_BENCH_HOST_H

#include <stddef.h>

// What zekKernel_GetLaunchDirectory reports.
#define BENCH_LAUNCH_DIRECTORY "/bench/"

// Forgets every file and zeroes the counters.
void BenchHost_Reset();

// Blocks the camera registered with the tracker (zekMemLeak_Alloc calls).
unsigned long BenchHost_TrackedAllocs();

// Runs that ended, counted by zekKernel_StopFPSMonitor.
unsigned long BenchHost_RunsEnded();

// Size in bytes of an in-memory file, or -1 when there is none.
long BenchHost_FileSize(const char* path);

#endif
