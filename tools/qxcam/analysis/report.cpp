/*
 * Turns the analysed runs into the figures of one report. BuildReport walks each run once and
 * reads frame times, stutter marks and placement by the same index. Along the way it pools the
 * frames after the warm-up, sorts them by bin and tracks the longest. Totals and per-bin figures
 * are worked out only after that walk, when the pools are complete. The loop means come ready-made
 * in the run set, and LoopStability condenses them.
 */
#include "analysis/report.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "analysis/descriptive.h"

namespace {

// Loop means that are NaN are dropped first, so they count neither in the mean nor in the number
// of loops behind the interval. With none left the defaults stand.
Stability LoopStability(const std::vector<LoopSample>& loops)
{
    Stability s;
    for (const LoopSample& l : loops)
        if (!std::isnan(l.meanMs))
            s.loopMs.push_back(l.meanMs);
    if (s.loopMs.empty())
        return s;
    s.meanMs = Mean(s.loopMs);
    s.minMs = *std::min_element(s.loopMs.begin(), s.loopMs.end());
    s.maxMs = *std::max_element(s.loopMs.begin(), s.loopMs.end());
    // One loop has no spread, and t with k - 1 = 0 degrees of freedom does not exist, so NaN stays
    // unless there are two.
    s.halfWidthPct = std::nan("");
    if (s.loopMs.size() >= 2) {
        const double k = static_cast<double>(s.loopMs.size());
        const boost::math::students_t t(k - 1.0);
        s.halfWidthPct = boost::math::quantile(t, 0.975) * StandardDeviation(s.loopMs) /
                         std::sqrt(k) / s.meanMs * 100.0;
    }
    return s;
}

} // namespace

Report BuildReport(const RunSet& set, const FlightPath& path, const WarmupRule& warmup)
{
    Report report;
    report.warmup = warmup;
    std::vector<double> all;
    std::size_t stutters = 0;
    const std::size_t binCount = path.known ? path.bins.bins.size() : 0;
    std::vector<std::vector<double>> binFrames(binCount);
    report.bins.resize(binCount);
    for (std::size_t b = 0; b < binCount; ++b)
        report.bins[b].bin = path.bins.bins[b];
    // Starts below zero so that even a frame of 0 ms replaces it.
    double longest = -1.0;

    for (std::size_t r = 0; r < set.analysed.size(); ++r) {
        const AnalysedRun& a = set.analysed[r];
        const std::vector<double>& ms = a.data->columns.frameMs;
        RunFigures run;
        run.run = a.data;
        run.warmupFrames = a.warmup;
        std::vector<double> own(ms.begin() + static_cast<std::ptrdiff_t>(a.warmup), ms.end());
        for (std::size_t i = 0; i < a.warmup; ++i)
            run.warmupSeconds += ms[i] / 1000.0;
        std::size_t ownStutters = 0;
        int lastLoop = -1;
        for (std::size_t i = a.warmup; i < ms.size(); ++i) {
            ownStutters += a.stutters[i] ? 1 : 0;
            const int bin = a.place.bin[i];
            if (bin >= 0) {
                binFrames[static_cast<std::size_t>(bin)].push_back(ms[i]);
                report.bins[static_cast<std::size_t>(bin)].stutters += a.stutters[i] ? 1 : 0;
                // Counts changes of the loop number, not distinct numbers: 0, 0, 1, 1 gives 2, and
                // going back to 0 would give 3.
                if (a.place.loop[i] != lastLoop) {
                    ++run.loops;
                    lastLoop = a.place.loop[i];
                }
            }
            // The strict comparison keeps the earliest of equally long frames. Its number counts
            // from the start of the run, warm-up included.
            if (ms[i] > longest) {
                longest = ms[i];
                report.longest = {r, i + 1, a.place.loop[i], bin};
            }
        }
        stutters += ownStutters;
        // A single run hands its frames over without a copy and receives the total as its own
        // summary after the loop.
        if (set.analysed.size() > 1) {
            all.insert(all.end(), own.begin(), own.end());
            run.summary = SummarizeFrames(own, ownStutters);
        } else {
            all.swap(own);
        }
        report.runs.push_back(run);
    }
    report.summary = SummarizeFrames(all, stutters);
    if (report.runs.size() == 1)
        report.runs.front().summary = report.summary;
    for (std::size_t b = 0; b < binCount; ++b) {
        BinReport& out = report.bins[b];
        std::vector<double>& frames = binFrames[b];
        out.frames = frames.size();
        if (frames.empty()) {
            out.medianMs = out.p99Ms = out.worstMs = std::nan("");
            continue;
        }
        // The calls below work in place, so from here on the order of the bin's frames means
        // nothing.
        out.worstMs = *std::max_element(frames.begin(), frames.end());
        out.p99Ms = NearestRankInPlace(frames, 0.99);
        out.medianMs = MedianInPlace(frames);
    }
    report.stability = LoopStability(set.loops);
    return report;
}
