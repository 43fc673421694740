// qxcam_host_bench: the shared camera library with the default host
// libraries, as a host that ships none of its own runs it. LoadPath reads a
// real file through qxFileIO; the frame mark is qxKernel's monitor.
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_path.h"
#include "keep.h"
#include "qxCam.h"
#include "qxKernel.h"
#include "qxMemLeak.h"

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

// BenchPath_Record starts from a clean host: here, a tracker that has
// forgotten the blocks of earlier benchmarks.
void BenchHost_Reset()
{
    zekMemLeak_Reset();
}

namespace {

const int kProbeCalls = 20;

// A counter of /proc/self/io ("syscr": read system calls, "rchar": bytes
// read), or -1 where there is none.
long long ProcIo(const char* key)
{
    std::ifstream in("/proc/self/io");
    std::string name;
    long long value = 0;
    while (in >> name >> value)
        if (name == std::string(key) + ":")
            return value;
    return -1;
}

// Resident memory of the process in bytes, or -1 where it is not known.
long long ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    long long pages = 0, resident = 0;
    const bool read = std::fscanf(statm, "%lld %lld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// LoadPath of a file of `knots` knots (the last one the closing copy) from a
// folder of the system's temporary folder, named by its full path.
void BM_LoadPathDefaultHost(benchmark::State& state)
{
    const int32_t knots = static_cast<int32_t>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("qxcam_host_bench_" + std::to_string(knots));
    fs::create_directories(dir);
    const std::string path = (dir / "bench_path.quorFlyCam").string();
    const long fileBytes = 30 + 24 * static_cast<long>(knots);
    if (!BenchPath_Record(knots - 1) || quorFlyCam_SavePath(path.c_str()) != S_OK ||
        static_cast<long>(fs::file_size(path)) != fileBytes) {
        state.SkipWithError("the path file could not be written");
        return;
    }
    bool loaded = true;
    auto load = [&loaded, &path] { loaded = quorFlyCam_LoadPath(path.c_str()) == S_OK && loaded; };
    const long long calls = ProcIo("syscr");
    for (int i = 0; i < kProbeCalls; ++i)
        load();
    if (calls >= 0)
        state.counters["read_calls"] = static_cast<double>(ProcIo("syscr") - calls) / kProbeCalls;
    for (auto _ : state)
        load();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileBytes);
    if (!loaded || quorFlyCam_GetLength() <= 0.0f)
        state.SkipWithError("the path file did not load");
    quorFlyCam_Finalize();
    fs::remove_all(dir);
}

// The bytes of the file at `path`.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Clock = std::chrono::steady_clock;

uint32_t Nanoseconds(Clock::time_point from, Clock::time_point to)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return static_cast<uint32_t>(std::min<long long>(ns, UINT32_MAX));
}

// The latency of every one of `state.range(0)` frame marks of one run, each
// timed on its own: the median, the 99.99th percentile and the worst, and
// the resident memory the run's frames take, per frame. "clock_ns" is the
// median of an empty timing, included in every figure.
void BM_FrameMark(benchmark::State& state)
{
    const size_t frames = static_cast<size_t>(state.range(0));
    std::vector<uint32_t> latency(frames, 0); // touched before the run
    uint32_t clockNs = 0;
    long long bytes = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < 1000; ++i) {
            const Clock::time_point from = Clock::now();
            latency[i] = Nanoseconds(from, Clock::now());
        }
        std::nth_element(latency.begin(), latency.begin() + 500, latency.begin() + 1000);
        clockNs = latency[500];

        const long long before = ResidentBytes();
        zekKernel_StartFPSMonitor();
        for (size_t i = 0; i < frames; ++i) {
            const Clock::time_point from = Clock::now();
            zekKernel_FrameDone(static_cast<unsigned long>(i), 2, 3);
            latency[i] = Nanoseconds(from, Clock::now());
        }
        bytes = ResidentBytes() - before;
        zekKernel_StopFPSMonitor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    if (zekKernel_GetFrameCount() != frames) {
        state.SkipWithError("not every frame was recorded");
        return;
    }
    zekKernel_StartFPSMonitor(); // gives the frames' memory back
    zekKernel_StopFPSMonitor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    std::sort(latency.begin(), latency.end());
    const auto rank = [&latency](double fraction) {
        const double last = static_cast<double>(latency.size() - 1);
        return static_cast<double>(latency[static_cast<size_t>(fraction * last)]);
    };
    state.counters["median_ns"] = rank(0.5);
    state.counters["p99_99_ns"] = rank(0.9999);
    state.counters["worst_ns"] = static_cast<double>(latency.back());
    state.counters["clock_ns"] = clockNs;
    if (bytes >= 0)
        state.counters["bytes_per_frame"] =
            static_cast<double>(bytes) / static_cast<double>(frames);
}

// The floor of a save: `bytes` written as a careful program replaces a
// file, inline, with nothing else: a new file beside it, one write, fsync,
// close, the rename over the name, and fsync of the folder. False when a
// step failed.
bool SaveFloor(const std::string& bytes, const std::string& temporary, const std::string& path,
               const std::string& folder)
{
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = rename(temporary.c_str(), path.c_str()) == 0 && ok;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    ok = fsync(dir) == 0 && ok;
    return close(dir) == 0 && ok;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// SavePath of a path of `knots` knots (the last one the closing copy) over
// its own earlier save, in a folder of the system's temporary folder named
// by its full path, beside the floor of the same save (SaveFloor) of the
// same bytes over a file of its own in the same folder. The two take turns,
// each first every other time, and each is timed on its own: the time of
// an fsync moves with whatever else the disk serves, and the two of a pair
// meet the same. Counters: the medians of each (µs), the median of the
// ratios of the pairs, and the `write` system calls of one SavePath and of
// one floor (from /proc/self/io).
void BM_SavePathDefaultHost(benchmark::State& state)
{
    const int32_t knots = static_cast<int32_t>(state.range(0));
    const fs::path dir =
        fs::temp_directory_path() / ("qxcam_host_bench_save_" + std::to_string(knots));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "bench_path.quorFlyCam").string();
    const std::string floorPath = (dir / "floor.quorFlyCam").string();
    const std::string floorTemporary = (dir / ".floor.quorFlyCam.tmp").string();
    const std::string folder = dir.string();
    const long fileBytes = 30 + 24 * static_cast<long>(knots);
    if (!BenchPath_Record(knots - 1) || quorFlyCam_SavePath(path.c_str()) != S_OK ||
        static_cast<long>(fs::file_size(path)) != fileBytes) {
        state.SkipWithError("the path file could not be written");
        return;
    }
    const std::string bytes = FileBytes(path);
    bool saved = SaveFloor(bytes, floorTemporary, floorPath, folder);
    auto save = [&saved, &path] { saved = quorFlyCam_SavePath(path.c_str()) == S_OK && saved; };
    auto floor = [&] { saved = SaveFloor(bytes, floorTemporary, floorPath, folder) && saved; };
    long long calls = ProcIo("syscw");
    for (int i = 0; i < kProbeCalls; ++i)
        save();
    if (calls >= 0)
        state.counters["write_calls"] = static_cast<double>(ProcIo("syscw") - calls) / kProbeCalls;
    calls = ProcIo("syscw");
    for (int i = 0; i < kProbeCalls; ++i)
        floor();
    if (calls >= 0)
        state.counters["floor_write_calls"] =
            static_cast<double>(ProcIo("syscw") - calls) / kProbeCalls;

    std::vector<double> library, floors, ratios;
    auto timed = [](auto&& call) {
        const Clock::time_point from = Clock::now();
        call();
        return static_cast<double>(Nanoseconds(from, Clock::now())) / 1000.0;
    };
    for (auto _ : state) {
        const bool floorFirst = library.size() % 2 == 0;
        const double f1 = floorFirst ? timed(floor) : 0.0;
        const double l = timed(save);
        const double f = floorFirst ? f1 : timed(floor);
        library.push_back(l);
        floors.push_back(f);
        ratios.push_back(l / f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * fileBytes);
    state.counters["library_us"] = Median(library);
    state.counters["floor_us"] = Median(floors);
    state.counters["per_floor"] = Median(ratios);
    if (!saved || FileBytes(path) != bytes || FileBytes(floorPath) != bytes)
        state.SkipWithError("a save did not write the path file");
    quorFlyCam_Finalize();
    fs::remove_all(dir);
}

} // namespace

BENCHMARK(BM_LoadPathDefaultHost)->Name("quorFlyCam_LoadPath_default_host")->Arg(1024);
BENCHMARK(BM_SavePathDefaultHost)
    ->Name("quorFlyCam_SavePath_default_host")
    ->Arg(1024)
    ->Iterations(100)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMark)
    ->Name("zekKernel_FrameDone")
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
