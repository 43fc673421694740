// Test-only: the seams through which the unit tests and the fuzzers reach
// inside the library. No host can reach them (the shared library exports the
// twenty quorFlyCam_ functions alone); the library defines them and consults
// them, and only test code sets them.
#ifndef QXCAM_TESTING_TEST_HOOKS_H
#define QXCAM_TESTING_TEST_HOOKS_H

// Consulted by TrackedAlloc before the allocator; a true answer makes the
// allocation fail as if the allocator had refused it. Null: never fails.
extern bool (*trackedAllocFailHook)(unsigned long bytes, const char* file, int line);

#endif
