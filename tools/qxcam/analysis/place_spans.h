// Where a run's frames lie on the path, run-length coded: a span is frames
// in a row, in the order they were flown, with one loop and one bin (both
// -1 for frames not placed). A run flown in order has a span for each loop
// and bin it passes, so its places cost next to nothing beside its frame
// times; the spans of a run cover all its frames.
#ifndef QXCAM_ANALYSIS_PLACE_SPANS_H
#define QXCAM_ANALYSIS_PLACE_SPANS_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct PlaceSpan {
    std::uint32_t frames = 0;
    std::int32_t loop = -1;
    std::int32_t bin = -1;
};

using PlaceSpans = std::vector<PlaceSpan>;

// One more frame at (loop, bin), after the frames of `spans`.
inline void AppendPlace(PlaceSpans& spans, std::int32_t loop, std::int32_t bin)
{
    if (!spans.empty()) {
        PlaceSpan& last = spans.back();
        if (last.loop == loop && last.bin == bin &&
            last.frames != std::numeric_limits<std::uint32_t>::max()) {
            ++last.frames;
            return;
        }
    }
    spans.push_back({1, loop, bin});
}

// `count` frames not placed, after the frames of `spans`.
void AppendUnplaced(PlaceSpans& spans, std::size_t count);

// The spans of places given frame by frame (equal counts of loops and bins).
PlaceSpans SpansOf(const std::vector<std::int32_t>& loop, const std::vector<std::int32_t>& bin);

// The frames the spans cover.
std::size_t FramesIn(const PlaceSpans& spans);

// The first `frames` frames (at most all of them) made unplaced.
void UnplaceFirst(PlaceSpans& spans, std::size_t frames);

#endif
