#include "analysis/report.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "analysis/descriptive.h"

namespace {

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
    const std::size_t binCount = path.known ? path.bins.bins.size() : 0;
    report.bins.resize(binCount);
    for (std::size_t b = 0; b < binCount; ++b)
        report.bins[b].bin = path.bins.bins[b];

    // One buffer holds the frame times after the warm-up, run by run: each
    // run's summary reorders its own part, the overall one the whole, and
    // then it holds the placed frames bin by bin.
    std::size_t kept = 0;
    for (const AnalysedRun& a : set.analysed)
        kept += a.data->columns.frameMs.size() - a.warmup;
    std::vector<double> buffer;
    buffer.reserve(kept);
    std::size_t stutters = 0;
    double longest = -1.0;
    for (std::size_t r = 0; r < set.analysed.size(); ++r) {
        const AnalysedRun& a = set.analysed[r];
        const std::vector<double>& ms = a.data->columns.frameMs;
        RunFigures run;
        run.run = a.data;
        run.warmupFrames = a.warmup;
        for (std::size_t i = 0; i < a.warmup; ++i)
            run.warmupSeconds += ms[i] / 1000.0;
        const std::size_t from = buffer.size();
        std::size_t ownStutters = 0;
        int lastLoop = -1;
        for (std::size_t i = a.warmup; i < ms.size(); ++i) {
            buffer.push_back(ms[i]);
            ownStutters += a.stutters[i] ? 1 : 0;
            const int bin = a.place.bin[i];
            if (bin >= 0) {
                BinReport& b = report.bins[static_cast<std::size_t>(bin)];
                ++b.frames;
                b.stutters += a.stutters[i] ? 1 : 0;
                if (a.place.loop[i] != lastLoop) {
                    ++run.loops;
                    lastLoop = a.place.loop[i];
                }
            }
            if (ms[i] > longest) {
                longest = ms[i];
                report.longest = {r, i + 1, a.place.loop[i], bin};
            }
        }
        stutters += ownStutters;
        if (set.analysed.size() > 1)
            run.summary = SummarizeFrames(buffer.data() + from, buffer.size() - from, ownStutters);
        report.runs.push_back(run);
    }
    report.summary = SummarizeFrames(buffer, stutters);
    if (report.runs.size() == 1)
        report.runs.front().summary = report.summary;

    std::vector<std::size_t> start(binCount + 1, 0);
    for (std::size_t b = 0; b < binCount; ++b)
        start[b + 1] = start[b] + report.bins[b].frames;
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const AnalysedRun& a : set.analysed) {
        const std::vector<double>& ms = a.data->columns.frameMs;
        for (std::size_t i = a.warmup; i < ms.size(); ++i)
            if (a.place.bin[i] >= 0)
                buffer[next[static_cast<std::size_t>(a.place.bin[i])]++] = ms[i];
    }
    for (std::size_t b = 0; b < binCount; ++b) {
        BinReport& out = report.bins[b];
        double* frames = buffer.data() + start[b];
        if (out.frames == 0) {
            out.medianMs = out.p99Ms = out.worstMs = std::nan("");
            continue;
        }
        out.worstMs = *std::max_element(frames, frames + out.frames);
        out.p99Ms = NearestRankInPlace(frames, out.frames, 0.99);
        out.medianMs = MedianInPlace(frames, out.frames);
    }
    report.stability = LoopStability(set.loops);
    return report;
}
