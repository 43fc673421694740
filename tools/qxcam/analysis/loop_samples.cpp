/*
 * Turns a run's placed frames into one sample per loop. SampleLoops walks the spans once to note
 * where each placed stretch begins in the frame times and when each loop began, and sorts the
 * stretches by loop and bin only when they came out of order. It then gathers the frames of each
 * key for BinMetric and those of the whole loop for LoopMetric. BinValue searches a finished
 * sample and relies on the ascending bins that this walk leaves.
 */
#include "analysis/loop_samples.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/descriptive.h"

// A binary search, so the sample's bins must be in ascending order. NaN can also be the stored
// value of a bin with too few frames, so the result does not tell the two cases apart.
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
    PlaceSpans made;
    const PlaceSpans& spans = SpansOfRun(run, made);
    const std::uint64_t binCount = bins.bins.size();
    // The placed spans with their first frames, and each loop's first frame
    // in time. Frames flown in order come sorted by (loop, bin) already;
    // only others need an order of their own, which keeps the order of the
    // frames within a key.
    struct Stretch {
        std::uint64_t key;
        std::size_t first;
        std::uint32_t frames;
    };
    std::vector<Stretch> placed;
    std::vector<std::pair<int, double>> loopStart; // (loop, ms before its first frame)
    bool sorted = true;
    double before = 0.0;
    std::size_t at = 0;
    for (const PlaceSpan& span : spans) {
        if (span.bin >= 0) {
            // A loop that is left and entered again gets a second entry. The stable sort below
            // keeps the earlier one first, and that is the one the search for startSeconds stops
            // at.
            if (loopStart.empty() || loopStart.back().first != span.loop)
                loopStart.emplace_back(span.loop, before);
            // With 10 bins, loop 2 and bin 3 give key 23; dividing by 10 gives the loop back and
            // the remainder the bin. This holds only while bin is below binCount.
            const std::uint64_t key = static_cast<std::uint64_t>(span.loop) * binCount +
                                      static_cast<std::uint64_t>(span.bin);
            sorted = sorted && (placed.empty() || key >= placed.back().key);
            placed.push_back({key, at, span.frames});
        }
        // Unplaced spans move the position and the clock too, otherwise later stretches would
        // point at the wrong frames.
        for (std::size_t end = at + span.frames; at < end; ++at)
            before += ms[at];
    }
    if (!sorted) {
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Stretch& a, const Stretch& b) { return a.key < b.key; });
        std::stable_sort(loopStart.begin(), loopStart.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    std::vector<LoopSample> samples;
    std::vector<double> group, loopFrames;
    double loopSum = 0.0, covered = 0.0;
    std::size_t startAt = 0;
    const auto closeLoop = [&]() {
        LoopSample& s = samples.back();
        // Coverage counts a bin's full length however few frames fell in it: a loop of length 100
        // is complete once the bins it touched add up to 90.
        const bool complete = covered >= kCompleteLoopShare * bins.loopLength;
        s.meanMs = complete ? loopSum / static_cast<double>(loopFrames.size()) : std::nan("");
        s.overall = complete ? LoopMetric(metric, loopFrames, loopSum) : std::nan("");
        s.medianMs = complete ? MedianInPlace(loopFrames) : std::nan("");
        s.seconds = complete ? loopSum / 1000.0 : 0.0;
    };
    for (std::size_t k = 0; k < placed.size();) {
        const std::uint64_t key = placed[k].key;
        const int loop = static_cast<int>(key / binCount);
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
        // Stretches with the same key lie side by side here, so a bin visited twice in a loop
        // still gives one figure.
        for (; k < placed.size() && placed[k].key == key; ++k)
            for (std::size_t i = placed[k].first; i < placed[k].first + placed[k].frames; ++i) {
                group.push_back(ms[i]);
                loopFrames.push_back(ms[i]);
                loopSum += ms[i];
            }
        covered += bins.bins[bin].to - bins.bins[bin].from;
        const std::uint32_t frames = static_cast<std::uint32_t>(group.size());
        samples.back().bins.push_back({bin, frames, BinMetric(metric, group)});
    }
    // A loop is closed when the next one starts, so the last one has to be closed here.
    if (!samples.empty())
        closeLoop();
    return samples;
}
