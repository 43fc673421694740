/*
 * Boils an analysed run down to a few figures per loop and segment, and gets a single level per
 * run back out of them. SummariseRun fills the LoopSummary list. RunLevel later picks one metric
 * from each loop through FigureOf and takes the median over the loops.
 */
#include "history/run_summaries.h"

#include <cmath>
#include <utility>

#include "analysis/descriptive.h"
#include "analysis/loop_samples.h"

double FigureOf(const FrameFigures& figures, Metric metric)
{
    // Too few frames for the metric gives NaN even if a figure is there, so the minimum applies to
    // stored runs as well.
    if (figures.frames < static_cast<std::int64_t>(MetricMinFrames(metric)))
        return std::nan("");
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
    RunSummary summary;
    summary.frames = static_cast<std::int64_t>(run.data->columns.frameMs.size());
    summary.warmupFrames = static_cast<std::int64_t>(run.warmup);

    // The samples of each metric: the same loops and bins, in the same order.
    const std::vector<LoopSample> medians = SampleLoops(run, bins, 0, Metric::Median);
    const std::vector<LoopSample> p99 = SampleLoops(run, bins, 0, Metric::P99);
    const std::vector<LoopSample> low1 = SampleLoops(run, bins, 0, Metric::Low1);
    const std::vector<LoopSample> means = SampleLoops(run, bins, 0, Metric::Mean);
    for (std::size_t l = 0; l < medians.size(); ++l) {
        const LoopSample& sample = medians[l];
        LoopSummary loop;
        loop.loop = sample.loop;
        // A loop counts as complete when its sample has a mean.
        loop.complete = !std::isnan(sample.meanMs);
        loop.bins.resize(bins.bins.size());
        for (std::size_t k = 0; k < sample.bins.size(); ++k) {
            // A sample may cover fewer bins than the path has, so each goes to its own index:
            // samples for bins 0 and 3 of 5 leave 1, 2 and 4 untouched.
            FrameFigures& f = loop.bins[sample.bins[k].bin];
            f.frames = sample.bins[k].frames;
            f.medianMs = sample.bins[k].value;
            f.p99Ms = p99[l].bins[k].value;
            f.low1Ms = low1[l].bins[k].value;
            f.meanMs = means[l].bins[k].value;
            loop.whole.frames += f.frames;
        }
        loop.whole.meanMs = sample.meanMs;
        loop.whole.p99Ms = p99[l].overall;
        loop.whole.low1Ms = low1[l].overall;
        summary.loops.push_back(std::move(loop));
    }
    return summary;
}

double RunLevel(const std::vector<LoopSummary>& loops, Metric metric, int bin)
{
    std::vector<double> values;
    for (const LoopSummary& loop : loops) {
        double v = std::nan("");
        // A negative `bin` asks for the whole loop, and then only complete loops count. A
        // segment's figure is taken from incomplete loops too.
        if (bin < 0) {
            if (loop.complete)
                v = FigureOf(loop.whole, OverallMetric(metric));
        } else if (static_cast<std::size_t>(bin) < loop.bins.size()) {
            v = FigureOf(loop.bins[static_cast<std::size_t>(bin)], metric);
        }
        // NaN has no place in an ordering, so it is left out before the median: 10, NaN, 14 and 11
        // give 11.
        if (std::isfinite(v))
            values.push_back(v);
    }
    return MedianInPlace(values);
}
