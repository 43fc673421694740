// The floor of the per-frame work: the frame quorFlyCam_Update computes,
// written inline in 32-bit floats on data prepared beforehand, with no call
// into the library. Advance the distance along the precomputed chords, place
// the camera on the cubic Bezier of its segment, slerp the segment's two
// keys and build the view matrix from the orientation and the position.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdint.h>

#include "bench_path.h"
#include "floor_frame.h"
#include "keep.h"
#include "quorFlyCam/flycam.h"
#include "qxCam.h"

namespace {

// Frames over which the floor is checked against the library before it is
// timed: more than one loop of the flight, so every segment and the wrap
// to segment 0 are covered.
const int kCheckFrames = 3000;
// How far a view entry of the floor may lie from the library's, relative to
// the entry's size (at least 1): the two round differently.
const float kViewTolerance = 1e-3f;

// Flies the floor and the library side by side; true when every view of
// the floor lies within kViewTolerance of the library's.
bool FloorMatchesLibrary(const FloorPath& path)
{
    FloorState state = {0, 0.0f, 0.0f};
    float floorView[4][4];
    qxMatrix4 view;
    for (int frame = 0; frame < kCheckFrames; ++frame) {
        if (quorFlyCam_Update(kFrameTime, &view) != S_OK)
            return false;
        FloorFrame(path, state, kFrameTime * kSpeed, floorView);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const float expected = view.m[r][c];
                const float scale = fabsf(expected) > 1.0f ? fabsf(expected) : 1.0f;
                if (!(fabsf(floorView[r][c] - expected) <= kViewTolerance * scale))
                    return false;
            }
    }
    return true;
}

void BM_Floor(benchmark::State& state)
{
    if (!BenchPath_Fly()) {
        state.SkipWithError("the flight could not be recorded");
        return;
    }
    const FloorPath path = PrepareFloor(flyCam);
    const bool matches = FloorMatchesLibrary(path);
    quorFlyCam_Finalize();
    if (!matches) {
        state.SkipWithError("the floor does not fly the library's path");
        return;
    }

    // The frame time and the speed come from memory every frame, as they
    // do for the library, and are not folded into the code.
    volatile float frameTime = kFrameTime;
    volatile float speed = kSpeed;
    FloorState floor = {0, 0.0f, 0.0f};
    float view[4][4];
    for (auto _ : state) {
        FloorFrame(path, floor, frameTime * speed, view);
        Keep(view);
    }
    Keep(floor);
}

} // namespace

BENCHMARK(BM_Floor)->Name("Floor");
