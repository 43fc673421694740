#include "analysis/loop_samples.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/descriptive.h"

double BinValue(const LoopSample& sample, std::size_t bin)
{
    const auto it =
        std::lower_bound(sample.bins.begin(), sample.bins.end(), bin,
                         [](const LoopBin& b, std::size_t wanted) { return b.bin < wanted; });
    return it != sample.bins.end() && it->bin == bin ? it->value : std::nan("");
}

std::vector<LoopSample> SampleLoops(const AnalysedRun& run, const PathBins& bins,
                                    std::size_t runIndex, Metric metric)
{
    const std::vector<double>& ms = run.data->columns.frameMs;
    const Placement& place = run.place;
    const std::uint64_t binCount = bins.bins.size();
    const auto keyOf = [&](std::size_t i) {
        return static_cast<std::uint64_t>(place.loop[i]) * binCount +
               static_cast<std::uint64_t>(place.bin[i]);
    };
    // The placed frames by (loop, bin), and each loop's first frame in time.
    // Frames flown in order come sorted by that key already; only others
    // need an order of their own.
    std::vector<std::size_t> order;
    std::vector<std::pair<int, double>> loopStart; // (loop, ms before its first frame)
    bool sorted = true;
    std::uint64_t last = 0;
    double before = 0.0;
    for (std::size_t i = 0; i < ms.size(); before += ms[i], ++i) {
        if (place.bin[i] < 0)
            continue;
        if (loopStart.empty() || loopStart.back().first != place.loop[i])
            loopStart.emplace_back(place.loop[i], before);
        const std::uint64_t key = keyOf(i);
        sorted = sorted && key >= last;
        last = key;
    }
    if (!sorted) {
        for (std::size_t i = 0; i < ms.size(); ++i)
            if (place.bin[i] >= 0)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
        std::stable_sort(loopStart.begin(), loopStart.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // The placed frames in key order: frame k of that order.
    std::size_t next = 0;
    const auto nextPlaced = [&]() -> std::size_t {
        if (!sorted)
            return next < order.size() ? order[next++] : ms.size();
        while (next < ms.size() && place.bin[next] < 0)
            ++next;
        return next < ms.size() ? next++ : ms.size();
    };

    std::vector<LoopSample> samples;
    std::vector<double> group, loopFrames;
    double loopSum = 0.0, covered = 0.0;
    std::size_t startAt = 0;
    const auto closeLoop = [&]() {
        LoopSample& s = samples.back();
        const bool complete = covered >= kCompleteLoopShare * bins.loopLength;
        s.meanMs = complete ? loopSum / static_cast<double>(loopFrames.size()) : std::nan("");
        s.overall = complete ? LoopMetric(metric, loopFrames, loopSum) : std::nan("");
        s.medianMs = complete ? MedianInPlace(loopFrames) : std::nan("");
        s.seconds = complete ? loopSum / 1000.0 : 0.0;
    };
    std::size_t i = nextPlaced();
    while (i < ms.size()) {
        const std::uint64_t key = keyOf(i);
        const int loop = place.loop[i];
        const std::uint32_t bin = static_cast<std::uint32_t>(key % binCount);
        if (samples.empty() || samples.back().loop != loop) {
            if (!samples.empty())
                closeLoop();
            LoopSample s;
            s.run = runIndex;
            s.loop = loop;
            s.wallSeconds = std::nan("");
            while (startAt < loopStart.size() && loopStart[startAt].first < loop)
                ++startAt;
            s.startSeconds = startAt < loopStart.size() ? loopStart[startAt].second / 1000.0 : 0.0;
            samples.push_back(std::move(s));
            loopSum = 0.0;
            covered = 0.0;
            loopFrames.clear();
        }
        group.clear();
        for (; i < ms.size() && keyOf(i) == key; i = nextPlaced()) {
            group.push_back(ms[i]);
            loopFrames.push_back(ms[i]);
            loopSum += ms[i];
        }
        covered += bins.bins[bin].to - bins.bins[bin].from;
        const std::uint32_t frames = static_cast<std::uint32_t>(group.size());
        samples.back().bins.push_back({bin, frames, BinMetric(metric, group)});
    }
    if (!samples.empty())
        closeLoop();
    return samples;
}
