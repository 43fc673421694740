/*
 * Turns analysed runs into the figures of a report. Build first walks each run's spans, counting
 * frames and stutters, finding the longest frame and noting which stretches of frames lie in which
 * bin; the bins' percentiles then come from copies of those stretches. The summaries of whole runs
 * come after that, because the in-place variant reorders the frame times and the stretches would
 * then point at the wrong frames. Both public functions share Build and differ in whether they
 * hand it writable pointers to the frame times.
 */
#include "analysis/report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/math/distributions/students_t.hpp>

#include "analysis/descriptive.h"

namespace {

// Loops with a NaN mean are dropped before anything is counted. With none left, loopMs stays
// empty, which the writers of the report take as the sign that there is no stability to show.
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
        // The mean of k loops has k - 1 degrees of freedom, and the 0.975 quantile leaves 2.5 % in
        // each tail. Four loops with mean 10 ms and deviation 0.2 ms give 3.182 * 0.2 / 2 / 10 *
        // 100, about 3.2 %.
        const boost::math::students_t t(k - 1.0);
        s.halfWidthPct = boost::math::quantile(t, 0.975) * StandardDeviation(s.loopMs) /
                         std::sqrt(k) / s.meanMs * 100.0;
    }
    return s;
}

} // namespace

namespace {

// A stretch of placed frames after the warm-up: run r's frames from
// `first`, `frames` of them.
struct Stretch {
    std::size_t run;
    // An index into the run's whole array of frame times, warm-up included.
    std::size_t first;
    std::uint32_t frames;
};

// The report's figures. Given `inPlace`, each analysed run's frame times
// (inPlace[r], the same array as its own) are reordered for the summaries
// instead of copied.
Report Build(const RunSet& set, const FlightPath& path, const WarmupRule& warmup,
             const std::vector<double*>* inPlace)
{
    Report report;
    report.warmup = warmup;
    const std::size_t binCount = path.known ? path.bins.bins.size() : 0;
    report.bins.resize(binCount);
    for (std::size_t b = 0; b < binCount; ++b)
        report.bins[b].bin = path.bins.bins[b];

    // The counts, the longest frame and the placed stretches, bin by bin in
    // the order of the runs and their frames.
    std::vector<std::vector<Stretch>> stretches(binCount);
    std::vector<std::size_t> ownStutters(set.analysed.size(), 0);
    // Below zero, so that even a frame of 0 ms sets a place; of equally long frames the first is
    // kept.
    double longest = -1.0;
    for (std::size_t r = 0; r < set.analysed.size(); ++r) {
        const AnalysedRun& a = set.analysed[r];
        const std::vector<double>& ms = a.data->columns.frameMs;
        RunFigures run;
        run.run = a.data;
        run.warmupFrames = a.warmup;
        for (std::size_t i = 0; i < a.warmup; ++i)
            run.warmupSeconds += ms[i] / 1000.0;
        // A loop counts when a placed span's loop differs from that of the placed span before, so
        // loops 0, 0, 0, 1, 1 count as 2.
        int lastLoop = -1;
        std::size_t at = 0;
        // Storage for spans that SpansOfRun may have to build; it must outlive the loop over them.
        PlaceSpans made;
        for (const PlaceSpan& span : SpansOfRun(a, made)) {
            const std::size_t end = at + span.frames;
            if (end <= a.warmup) {
                at = end;
                continue;
            }
            // A span may straddle the end of the warm-up: with frames 90 to 119 and a warm-up of
            // 100, the last 20 count.
            const std::size_t from = std::max(at, a.warmup);
            std::size_t stutters = 0;
            for (std::size_t i = from; i < end; ++i) {
                stutters += a.stutters[i] ? 1 : 0;
                if (ms[i] > longest) {
                    longest = ms[i];
                    report.longest = {r, i + 1, span.loop, span.bin};
                }
            }
            ownStutters[r] += stutters;
            // Unplaced frames still count towards the run's stutters and the longest frame, but
            // belong to no bin.
            if (span.bin >= 0) {
                BinReport& b = report.bins[static_cast<std::size_t>(span.bin)];
                b.frames += end - from;
                b.stutters += stutters;
                if (span.loop != lastLoop) {
                    ++run.loops;
                    lastLoop = span.loop;
                }
                stretches[static_cast<std::size_t>(span.bin)].push_back(
                    {r, from, static_cast<std::uint32_t>(end - from)});
            }
            at = end;
        }
        report.runs.push_back(run);
    }

    // Each bin's frames gathered in turn.
    std::vector<double> frames;
    for (std::size_t b = 0; b < binCount; ++b) {
        BinReport& out = report.bins[b];
        if (out.frames == 0) {
            out.medianMs = out.p99Ms = out.worstMs = std::nan("");
            continue;
        }
        frames.clear();
        for (const Stretch& s : stretches[b]) {
            const double* from = set.analysed[s.run].data->columns.frameMs.data() + s.first;
            frames.insert(frames.end(), from, from + s.frames);
        }
        out.worstMs = *std::max_element(frames.begin(), frames.end());
        out.p99Ms = NearestRankInPlace(frames, 0.99);
        out.medianMs = MedianInPlace(frames);
    }
    // Assigning an empty vector gives the memory back, which clear() would not, before the
    // summaries need a buffer of their own.
    frames = std::vector<double>{};

    // The summaries: of each run's frames after its warm-up when there are
    // several, and of all of them, which come in the order the runs' own
    // summaries left them.
    std::size_t stutters = 0;
    for (std::size_t n : ownStutters)
        stutters += n;
    const auto kept = [&](std::size_t r) {
        const AnalysedRun& a = set.analysed[r];
        return a.data->columns.frameMs.size() - a.warmup;
    };
    // A single run handed over is summarized where it lies, without a buffer.
    if (inPlace && set.analysed.size() == 1) {
        report.summary = SummarizeFrames((*inPlace)[0] + set.analysed[0].warmup, kept(0), stutters);
    } else {
        std::vector<double> buffer;
        std::size_t total = 0;
        for (std::size_t r = 0; r < set.analysed.size(); ++r)
            total += kept(r);
        buffer.reserve(total);
        for (std::size_t r = 0; r < set.analysed.size(); ++r) {
            const AnalysedRun& a = set.analysed[r];
            const std::size_t from = buffer.size(), n = kept(r);
            double* ms = nullptr;
            if (inPlace) {
                ms = (*inPlace)[r] + a.warmup;
            } else {
                const double* own = a.data->columns.frameMs.data() + a.warmup;
                buffer.insert(buffer.end(), own, own + n);
                ms = buffer.data() + from;
            }
            if (set.analysed.size() > 1)
                report.runs[r].summary = SummarizeFrames(ms, n, ownStutters[r]);
            // Copied after the run's own summary, so the buffer holds the frames in the order that
            // summary left them, just as when it worked inside the buffer. The joint summary then
            // adds the same values in the same order either way.
            if (inPlace)
                buffer.insert(buffer.end(), ms, ms + n);
        }
        report.summary = SummarizeFrames(buffer, stutters);
    }
    // With one run the joint summary is also the run's own, so it is not worked out twice.
    if (report.runs.size() == 1)
        report.runs.front().summary = report.summary;
    report.stability = LoopStability(set.loops);
    return report;
}

} // namespace

Report BuildReport(const RunSet& set, const FlightPath& path, const WarmupRule& warmup)
{
    return Build(set, path, warmup, nullptr);
}

Report BuildReportInPlace(RunSet& set, const FlightPath& path, const WarmupRule& warmup)
{
    // Each analysed run points into set.runs, which the caller hands over.
    std::vector<double*> frames;
    frames.reserve(set.analysed.size());
    for (const AnalysedRun& a : set.analysed) {
        // The position of a.data within set.runs leads back to the writable run; this holds only
        // while a.data points into that vector.
        RunData& run = set.runs[static_cast<std::size_t>(a.data - set.runs.data())];
        frames.push_back(run.columns.frameMs.data());
    }
    return Build(set, path, warmup, &frames);
}
