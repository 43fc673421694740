#include "history/run_summaries.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/descriptive.h"
#include "analysis/loop_samples.h"
#include "tool_error.h"

FrameFigures FiguresOf(std::vector<double>& frameMs)
{
    FrameFigures f;
    const std::size_t n = frameMs.size();
    if (n == 0)
        return f;
    f.frames = static_cast<std::int64_t>(n);
    double sum = 0.0;
    for (double ms : frameMs)
        sum += ms;
    f.meanMs = sum / static_cast<double>(n);
    f.medianMs = MedianInPlace(frameMs);
    f.p99Ms = NearestRankInPlace(frameMs, 0.99);
    // The slowest floor(n / 100), at least one: the top of the values once
    // the one before them is in place.
    const std::size_t slowest = std::max<std::size_t>(1, n / 100);
    const auto first = frameMs.begin() + static_cast<std::ptrdiff_t>(n - slowest);
    std::nth_element(frameMs.begin(), first, frameMs.end());
    double tail = 0.0;
    for (auto it = first; it != frameMs.end(); ++it)
        tail += *it;
    f.low1Ms = tail / static_cast<double>(slowest);
    return f;
}

double FigureOf(const FrameFigures& figures, Metric metric)
{
    switch (metric) {
    case Metric::Median:
        return figures.medianMs;
    case Metric::P99:
        return figures.p99Ms;
    case Metric::Low1:
        return figures.low1Ms;
    case Metric::Mean:
        return figures.meanMs;
    }
    return std::nan("");
}

RunSummary SummariseRun(const AnalysedRun& run, const PathBins& bins)
{
    const std::vector<double>& ms = run.data->columns.frameMs;
    const Placement& place = run.place;
    RunSummary summary;
    summary.frames = static_cast<std::int64_t>(ms.size());
    summary.warmupFrames = static_cast<std::int64_t>(run.warmup);

    // Placed frames by (loop, bin); frames flown in order come that way.
    struct Placed {
        int loop;
        int bin;
        double ms;
    };
    std::vector<Placed> placed;
    placed.reserve(ms.size());
    for (std::size_t i = 0; i < ms.size(); ++i)
        if (place.bin[i] >= 0 && place.loop[i] >= 0)
            placed.push_back({place.loop[i], place.bin[i], ms[i]});
    const auto before = [](const Placed& a, const Placed& b) {
        return a.loop != b.loop ? a.loop < b.loop : a.bin < b.bin;
    };
    if (!std::is_sorted(placed.begin(), placed.end(), before))
        std::stable_sort(placed.begin(), placed.end(), before);

    std::vector<double> loopMs, binMs;
    for (std::size_t i = 0; i < placed.size();) {
        LoopSummary loop;
        loop.loop = placed[i].loop;
        loop.bins.resize(bins.bins.size());
        loopMs.clear();
        double covered = 0.0;
        while (i < placed.size() && placed[i].loop == loop.loop) {
            const int bin = placed[i].bin;
            binMs.clear();
            for (; i < placed.size() && placed[i].loop == loop.loop && placed[i].bin == bin; ++i)
                binMs.push_back(placed[i].ms);
            loopMs.insert(loopMs.end(), binMs.begin(), binMs.end());
            const PathBin& b = bins.bins[static_cast<std::size_t>(bin)];
            covered += b.to - b.from;
            loop.bins[static_cast<std::size_t>(bin)] = FiguresOf(binMs);
        }
        loop.complete = covered >= kCompleteLoopShare * bins.loopLength;
        loop.whole = FiguresOf(loopMs);
        summary.loops.push_back(std::move(loop));
    }
    return summary;
}

double RunLevel(const std::vector<LoopSummary>& loops, Metric metric, int bin)
{
    std::vector<double> values;
    for (const LoopSummary& loop : loops) {
        double v = std::nan("");
        if (bin < 0) {
            if (loop.complete)
                v = FigureOf(loop.whole, metric);
        } else if (static_cast<std::size_t>(bin) < loop.bins.size()) {
            v = FigureOf(loop.bins[static_cast<std::size_t>(bin)], metric);
        }
        if (std::isfinite(v))
            values.push_back(v);
    }
    return MedianInPlace(values);
}
