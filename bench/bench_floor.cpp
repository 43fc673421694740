// The references the library is measured against: beside quorFlyCam_Update
// the floor (the frame written inline in 32-bit floats on data prepared
// beforehand) and glm (the same frame with glm's slerp and matrices), beside
// the rebuild the floor of its key build. Each is checked against the
// library's results before it is timed; a reference that does not do the
// library's work fails the run.
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include "bench_check.h"
#include "bench_path.h"
#include "keep.h"
#include "quorFlyCam/flycam.h"
#include "qxCam.h"
#include "rebuild_floor.h"
#include "reference_frames.h"

namespace {

template <typename Reference> void BM_Reference(benchmark::State& state, const char* name)
{
    if (!BenchPath_Fly()) {
        BenchFail(state, name, "the flight could not be recorded");
        return;
    }
    Reference reference(flyCam);
    const std::string mismatch = CheckReference(reference);
    quorFlyCam_Finalize();
    if (!mismatch.empty()) {
        BenchFail(state, name, mismatch);
        return;
    }
    // The frame time and the speed come from memory every frame, as they
    // do for the library, and are not folded into the code.
    volatile float frameTime = kFrameTime;
    volatile float speed = kSpeed;
    for (auto _ : state)
        reference.Time(frameTime * speed);
    Keep(reference.state);
}

void BM_Floor(benchmark::State& state)
{
    BM_Reference<FloorReference>(state, "Floor");
}

void BM_Glm(benchmark::State& state)
{
    BM_Reference<GlmReference>(state, "Glm");
}

// The key build of a rebuild of `knots` knots in all, as quorFlyCam_SetBank
// runs it.
void BM_RebuildFloor(benchmark::State& state)
{
    const int32_t knots = static_cast<int32_t>(state.range(0));
    if (!BenchPath_Record(knots - 1) || flyCam->knotCount != knots) {
        BenchFail(state, "RebuildFloor", "the path could not be recorded");
        return;
    }
    const std::vector<FlyCamKnot> path(flyCam->knots, flyCam->knots + flyCam->knotCount);
    const float bank = flyCam->bank;
    std::vector<Quaternion> keys(static_cast<size_t>(knots - 1));
    RebuildFloor(path, bank, keys);
    // Each key is the library's, or its negation, within float rounding.
    std::string mismatch;
    for (int32_t i = 0; i < knots - 1 && mismatch.empty(); ++i) {
        const Quaternion& a = keys[static_cast<size_t>(i)];
        const Quaternion& b = flyCam->keys[i];
        const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        if (!(fabsf(dot) > 1.0f - 1e-5f))
            mismatch = "key " + std::to_string(i) + " differs from the library's";
    }
    quorFlyCam_Finalize();
    if (!mismatch.empty()) {
        BenchFail(state, "RebuildFloor",
                  "the floor does not build the library's keys: " + mismatch);
        return;
    }
    for (auto _ : state) {
        RebuildFloor(path, bank, keys);
        Keep(keys.data());
    }
    state.counters["per_knot"] = benchmark::Counter(
        knots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_Floor)->Name("Floor");
BENCHMARK(BM_Glm)->Name("Glm");
BENCHMARK(BM_RebuildFloor)->Name("RebuildFloor")->Arg(10)->Arg(100)->Arg(1024);
