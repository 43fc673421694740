// Benchmarks of the camera through its own functions: one frame of playback,
// the path build, loading a path file and the seek.
#include <benchmark/benchmark.h>
#include <stdint.h>

#include "alloc_counter.h"
#include "bench_check.h"
#include "bench_host.h"
#include "bench_path.h"
#include "keep.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/side_state.h"
#include "qxCam.h"

namespace {

// Untimed calls over which the allocations per call are counted, before
// the timed loop, so that the benchmark's own bookkeeping is not counted.
const int kProbeFrames = 10000; // several loops of the flight
const int kProbeCalls = 20;

// Makes `calls` calls and shows the heap blocks (every malloc of the
// process) and the tracked blocks (the camera's TrackedAlloc) per call.
template <typename Call> void CountAllocations(benchmark::State& state, int calls, Call call)
{
    const unsigned long heap = AllocCounter_Count();
    const unsigned long tracked = BenchHost_TrackedAllocs();
    for (int i = 0; i < calls; ++i)
        call();
    const unsigned long heapAllocs = AllocCounter_Count() - heap;
    const unsigned long trackedAllocs = BenchHost_TrackedAllocs() - tracked;
    state.counters["tracked_allocs"] = static_cast<double>(trackedAllocs) / calls;
    if (AllocCounter_Active())
        state.counters["heap_allocs"] = static_cast<double>(heapAllocs) / calls;
}

// One frame of the flight recorded with `state.range(0)` knots: the same
// loop at the same speed, so the more knots, the more of them a frame
// passes (at 1024 knots one every other frame).
void BM_Update(benchmark::State& state)
{
    if (!BenchPath_Fly(static_cast<int32_t>(state.range(0)))) {
        BenchFail(state, "quorFlyCam_Update", "the flight could not be recorded");
        return;
    }
    qxMatrix4 view = {};
    auto frame = [&view] {
        quorFlyCam_Update(kFrameTime, &view);
        Keep(view);
    };
    CountAllocations(state, kProbeFrames, frame);
    for (auto _ : state)
        frame();
    if (BenchHost_RunsEnded() != 0 || quorFlyCam_GetState() != FC_PLAYING)
        BenchFail(state, "quorFlyCam_Update", "the run ended while it was measured");
    quorFlyCam_Finalize();
}

// A rebuild of a path of `knots` knots in all (the last one the closing
// copy), so that 1024 knots just fill the curve: the whole build, curve and
// keys, as after a recording (FlyCam_RebuildPath of knots it does not know),
// or the rebuild a host triggers with quorFlyCam_SetBank (the keys, on a
// curve that stands).
void Rebuild(benchmark::State& state, const char* name, bool wholeBuild)
{
    const int32_t knots = static_cast<int32_t>(state.range(0));
    if (!BenchPath_Record(knots - 1) || flyCam->knotCount != knots) {
        BenchFail(state, name, "the path could not be recorded");
        return;
    }
    bool built = true;
    auto rebuild = [&built, wholeBuild] {
        if (wholeBuild) {
            FlyCam_KnotsChanged(flyCam);
            built = FlyCam_RebuildPath(flyCam) && built;
        } else {
            built = quorFlyCam_SetBank(5.0f) == S_OK && built;
        }
        Keep(flyCam->keys);
    };
    CountAllocations(state, kProbeCalls, rebuild);
    for (auto _ : state)
        rebuild();
    state.SetComplexityN(knots);
    state.counters["per_knot"] = benchmark::Counter(
        knots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (!built || flyCam->keyCount != knots - 1)
        BenchFail(state, name, "the rebuild did not make one key per knot");
    quorFlyCam_Finalize();
}

void BM_RebuildPath(benchmark::State& state)
{
    Rebuild(state, "FlyCam_RebuildPath", true);
}

void BM_SetBank(benchmark::State& state)
{
    Rebuild(state, "quorFlyCam_SetBank", false);
}

void BM_LoadPath(benchmark::State& state)
{
    const int32_t knots = static_cast<int32_t>(state.range(0));
    const char* name = "bench_path";
    const char* file = BENCH_LAUNCH_DIRECTORY "base\\__worlds\\bench_path.quorFlyCam";
    const long fileBytes = 30 + 24 * static_cast<long>(knots);
    if (!BenchPath_Record(knots - 1) || quorFlyCam_SavePath(name) != S_OK ||
        BenchHost_FileSize(file) != fileBytes) {
        BenchFail(state, "quorFlyCam_LoadPath", "the path file could not be written");
        return;
    }
    bool loaded = true;
    auto load = [&loaded, name] {
        loaded = quorFlyCam_LoadPath(name) == S_OK && loaded;
        Keep(flyCam->knots);
    };
    CountAllocations(state, kProbeCalls, load);
    for (auto _ : state)
        load();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileBytes);
    if (!loaded || flyCam->knotCount != knots || flyCam->keyCount != knots - 1)
        BenchFail(state, "quorFlyCam_LoadPath", "the path file did not load");
    quorFlyCam_Finalize();
}

// A seek to just short of `loops` whole path lengths from knot 0: every
// argument lands on the last segment, 1 after a walk over all of them.
void BM_SetPosition(benchmark::State& state)
{
    const double loops = static_cast<double>(state.range(0));
    if (!BenchPath_Record(kFlightKnots)) {
        BenchFail(state, "quorFlyCam_SetPosition", "the flight could not be recorded");
        return;
    }
    const double length = quorFlyCam_GetLength();
    const float distance = static_cast<float>((loops - 0.002) * length);
    auto seek = [distance] {
        quorFlyCam_SetPosition(distance);
        Keep(flyCam->segmentDistance);
    };
    CountAllocations(state, kProbeCalls, seek);
    for (auto _ : state)
        seek();
    if (flyCam->currentKnot != kFlightKnots - 1)
        BenchFail(state, "quorFlyCam_SetPosition", "the seek did not land on the last segment");
    quorFlyCam_Finalize();
}

} // namespace

BENCHMARK(BM_Update)->Name("quorFlyCam_Update")->Arg(4)->Arg(10)->Arg(kFlightKnots)->Arg(1024);
BENCHMARK(BM_RebuildPath)
    ->Name("FlyCam_RebuildPath")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1024)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SetBank)->Name("quorFlyCam_SetBank")->Arg(10)->Arg(100)->Arg(1024);
BENCHMARK(BM_LoadPath)->Name("quorFlyCam_LoadPath")->Arg(1024)->Arg(QXCAM_MAX_FILE_KNOTS);
BENCHMARK(BM_SetPosition)->Name("quorFlyCam_SetPosition")->DenseRange(1, 10);
