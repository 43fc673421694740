// Counts the heap allocations of the whole process, whoever makes them, so
// that a benchmark can report how many blocks one call takes.
#ifndef QXCAM_BENCH_ALLOC_COUNTER_H
#define QXCAM_BENCH_ALLOC_COUNTER_H

// The number of malloc, calloc and realloc calls (operator new included)
// since the program started.
unsigned long AllocCounter_Count();

// False where the allocator cannot be wrapped (another C library, or a
// sanitizer that brings its own allocator); the count then stays 0.
bool AllocCounter_Active();

#endif
