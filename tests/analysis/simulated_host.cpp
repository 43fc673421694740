/*
 * Makes up the frame times of a run over a path and can leave them as a frames CSV with its stats
 * JSON. Each random factor is a hash of the seed and its place, so a run can be flown alone and in
 * any order. FlyRun makes the frames and hands them to a callback: FlyRunColumns collects them in
 * memory, WriteRun prints them as rows. RunStartSeconds sets the runs on one clock, where drift
 * and hog act.
 */
#include "simulated_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "path_identity.h"
#include "run_data_format.h"

namespace {

// Every number is a hash of the seed and where it is drawn, so any run,
// loop or frame gets the same draw on any side.
std::uint64_t Mix(std::uint64_t x)
{
    // A SplitMix64 step: unsigned arithmetic wraps, and each operation can be undone, so different
    // inputs give different results.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double Uniform(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0,
               std::uint64_t d = 0)
{
    // Mixing between the keys makes their order count: run 1, loop 2 is not run 2, loop 1.
    const std::uint64_t h = Mix(Mix(Mix(Mix(Mix(seed) ^ a) ^ b) ^ c) ^ d);
    // The top 53 bits plus a half are never 0, which keeps the logarithm in Normal finite.
    return (static_cast<double>(h >> 11) + 0.5) / 9007199254740992.0;
}

// A standard normal draw (Box-Muller).
double Normal(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0)
{
    const double u = Uniform(seed, a, b, c, 1), v = Uniform(seed, a, b, c, 2);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

// Keeps the levels' draws apart under equal indices; renumbering a tag changes its draws for every
// seed.
enum Tag : std::uint64_t { kRun = 1, kLoop, kSegment, kFrame, kStutter, kHog, kRunSegment };

} // namespace

std::vector<double> SegmentBaseMs(const HostModel& model, std::size_t segments)
{
    // A given list is used as it stands, so it needs an entry for each segment FlyRun can meet.
    if (!model.segmentMs.empty())
        return model.segmentMs;
    std::vector<double> base(segments);
    for (std::size_t s = 0; s < segments; ++s)
        base[s] = 8.0 + 4.0 * std::pow(std::sin(1.3 * static_cast<double>(s)), 2.0);
    return base;
}

// A run's nominal length is its loops at the speed, and a second to start.
double RunStartSeconds(const HostModel& model, const PathBins& bins, int run)
{
    // With a loop of 400, 6 loops and speed 600 a run takes 5 s, so run 3 starts at 10 s.
    return (run - 1) * (model.loops * bins.loopLength / model.speed + 1.0);
}

void FlyRun(const HostModel& m, const PathBins& bins, int run, const SimulatedFrame& frame)
{
    const std::size_t segments = bins.bins.size();
    const std::vector<double> base = SegmentBaseMs(m, segments);
    const double runStart = RunStartSeconds(m, bins, run);
    const double span = RunStartSeconds(m, bins, m.spanRuns + 1);
    const double hogLength = m.hogShare * span;
    // The draw takes no run number, so all runs share one window, which fits inside the span: 15 s
    // of 60 starts before 45 s.
    const double hogStart = Uniform(m.seed, kHog) * (span - hogLength);
    const auto every = m.effects.find(-1);

    const auto r = static_cast<std::uint64_t>(run);
    const double runLevel = std::exp(m.runSd * Normal(m.seed, kRun, r));
    double distance = 0.0, clock = 0.0;
    for (std::uint64_t f = 1; distance < m.loops * bins.loopLength; ++f) {
        // The cap keeps a quotient rounded up at the very end in the last loop.
        const int loop = std::min(m.loops - 1, static_cast<int>(distance / bins.loopLength));
        const double along = distance - loop * bins.loopLength;
        const auto segment = static_cast<std::size_t>(BinAt(bins, along));
        const auto l = static_cast<std::uint64_t>(loop);
        double ms = base[segment] * runLevel;
        ms *= std::exp(m.runSegmentSd * Normal(m.seed, kRunSegment, r, segment));
        ms *= std::exp(m.loopSd * Normal(m.seed, kLoop, r, l));
        // Loop and segment share one key, distinct while segments stay below 65536: loop 2,
        // segment 3 is 131075.
        ms *= std::exp(m.segmentSd * Normal(m.seed, kSegment, r, l * 65536 + segment));
        ms *= std::exp(m.frameSd * Normal(m.seed, kFrame, r, f));
        // The length needs a draw of its own (the 3): this one is below the share, so reusing it
        // would give barely over 2.
        if (Uniform(m.seed, kStutter, r, f) < m.stutters)
            ms *= 2.0 + 2.0 * Uniform(m.seed, kStutter, r, f, 3);
        const double now = runStart + clock;
        ms *= 1.0 + m.drift * now / 60.0;
        if (now >= hogStart && now < hogStart + hogLength)
            ms *= m.hogFactor;
        const auto planted = m.effects.find(static_cast<int>(segment));
        if (planted != m.effects.end())
            ms *= planted->second;
        // Multiplies with the segment's own effect: 1.2 and 1.1 make 1.32.
        if (every != m.effects.end())
            ms *= every->second;
        clock += ms / 1000.0;
        // Reported before the advance, so distance is where the frame began.
        frame(ms, distance, loop, static_cast<int>(segment));
        distance += m.speed * ms / 1000.0;
    }
}

FrameColumns FlyRunColumns(const HostModel& model, const PathBins& bins, int run)
{
    FrameColumns frames;
    FlyRun(model, bins, run, [&](double ms, double distance, int loop, int) {
        frames.frameMs.push_back(ms);
        frames.distance.push_back(distance);
        frames.loop.push_back(loop);
    });
    return frames;
}

void WriteRun(const HostModel& model, const PathBins& bins, int run, const std::string& csv,
              const std::string& json, const RunRecord& record)
{
    namespace fs = std::filesystem;
    // The row format below must follow this column order.
    std::vector<std::string> columns = kKernelFramesColumns;
    columns.insert(columns.end(), kPlaceFramesColumns.begin(), kPlaceFramesColumns.end());
    std::ofstream out(csv, std::ios::binary);
    out << FramesCsvHeader(columns);
    unsigned long long number = 0;
    double seconds = 0.0;
    char row[256];
    FlyRun(model, bins, run, [&](double ms, double distance, int loop, int segment) {
        seconds += ms / 1000.0;
        std::snprintf(row, sizeof row, "%llu,%.9f,%.6f,1000,2000,30,%.17g,%d,%d\n", ++number,
                      seconds, ms, distance, loop, segment);
        out << row;
    });
    // Closing flushes, so the check also catches a failed last write, as well as a failed open.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + csv);

    std::string identity, error;
    if (!FileIdentity(record.pathFile, record.pathFile, &identity, &error))
        throw std::runtime_error(error);
    nlohmann::json provenance = {
        {kKeyPath,
         {{kKeyPathName, fs::path(record.pathFile).stem().string()},
          {kKeyPathFile, fs::absolute(record.pathFile).string()},
          {kKeyPathHash, identity}}},
        {kKeySpeed, model.speed},
        {kKeyRenderer, {{"renderer", "simulated renderer"}, {"version", "1"}}},
        {kKeyMachine, {{"cpu", "simulated host"}, {"os", "simulated os"}}},
        {kKeyFrameSize, {{"width", 320}, {"height", 180}, {"samples", 4}}},
        {kKeyStarted, record.started}};
    if (!record.commit.empty())
        provenance[kKeyBuild] = {{kKeyBuildType, "Release"}, {kKeyBuildCommit, record.commit}};
    // The extra braces make the runs a list, here of one.
    const nlohmann::json doc = {{kKeySchema, kRunDataSchema},
                                {kKeyProgram, record.program},
                                {kKeyVersion, "1"},
                                {kKeyRuns,
                                 {{{kKeyRun, run},
                                   {kKeyFramesCsv, fs::path(csv).filename().string()},
                                   {kKeySummary, nlohmann::json::object()},
                                   {kKeyProvenance, provenance}}}}};
    std::ofstream stats(json, std::ios::binary);
    stats << doc.dump(2) << "\n";
    stats.close();
    if (!stats)
        throw std::runtime_error("cannot write " + json);
}
