// What makes a benchmark run count: each reference frame (the floor, glm)
// must fly the library's path before it is timed, and every benchmark must
// measure what it claims. A failure skips the benchmark with its message and
// makes the program exit non-zero, so no ratio is computed from a frame that
// does not do the library's work.
#ifndef QXCAM_BENCH_BENCH_CHECK_H
#define QXCAM_BENCH_BENCH_CHECK_H

#include <benchmark/benchmark.h>
#include <math.h>

#include <string>
#include <vector>

#include "bench_path.h"
#include "qxCam.h"

// Frames over which a reference frame is checked against the library before
// it is timed: more than one loop of the flight, so every segment and the
// wrap to segment 0 are covered.
const int kCheckFrames = 3000;
// How far a view entry of a reference frame may lie from the library's,
// relative to the entry's size (at least 1): they round differently.
const float kViewTolerance = 1e-3f;

// Flies `frame` (called with the step and a float[4][4] to fill) beside the
// library, which must be playing the flight from its start. Empty when every
// view lies within kViewTolerance of the library's, else what differed.
template <typename Frame> std::string CompareWithLibrary(Frame frame)
{
    float reference[4][4];
    qxMatrix4 view;
    for (int n = 0; n < kCheckFrames; ++n) {
        if (quorFlyCam_Update(kFrameTime, &view) != S_OK)
            return "quorFlyCam_Update failed";
        frame(kFrameTime * kSpeed, reference);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const float expected = view.m[r][c];
                const float scale = fabsf(expected) > 1.0f ? fabsf(expected) : 1.0f;
                if (!(fabsf(reference[r][c] - expected) <= kViewTolerance * scale))
                    return "frame " + std::to_string(n) + ", entry [" + std::to_string(r) + "][" +
                           std::to_string(c) + "]: " + std::to_string(reference[r][c]) +
                           " where the library has " + std::to_string(expected);
            }
    }
    return std::string();
}

// The failures of this run, in order.
std::vector<std::string>& BenchFailures();

// Records the failure of `benchmark`, running in `state`, and skips it.
void BenchFail(benchmark::State& state, const char* benchmark, const std::string& message);

#endif
