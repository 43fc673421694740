/*
 * Builds and edits the run-length coding of frame places. Unplacing frames changes their labels
 * but keeps the total count, so the spans stay in step with the frame times they describe.
 */
#include "analysis/place_spans.h"

#include <algorithm>

void AppendUnplaced(PlaceSpans& spans, std::size_t count)
{
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
    // The last span is filled up to what its 32-bit count can hold before new ones are added.
    if (count > 0 && !spans.empty() && spans.back().bin < 0 && spans.back().loop < 0) {
        const std::size_t more = std::min(count, kMost - spans.back().frames);
        spans.back().frames += static_cast<std::uint32_t>(more);
        count -= more;
    }
    while (count > 0) {
        const std::size_t part = std::min(count, kMost);
        spans.push_back({static_cast<std::uint32_t>(part), -1, -1});
        count -= part;
    }
}

PlaceSpans SpansOf(const std::vector<std::int32_t>& loop, const std::vector<std::int32_t>& bin)
{
    PlaceSpans spans;
    // A negative bin drops the loop number too, so neighbouring unplaced frames share one span
    // whatever their loops were.
    for (std::size_t i = 0; i < bin.size(); ++i)
        AppendPlace(spans, bin[i] < 0 ? -1 : loop[i], bin[i] < 0 ? -1 : bin[i]);
    return spans;
}

std::size_t FramesIn(const PlaceSpans& spans)
{
    std::size_t frames = 0;
    for (const PlaceSpan& s : spans)
        frames += s.frames;
    return frames;
}

void UnplaceFirst(PlaceSpans& spans, std::size_t frames)
{
    if (frames == 0)
        return;
    std::size_t covered = 0, whole = 0; // the spans wholly within those frames
    while (whole < spans.size() && covered + spans[whole].frames <= frames)
        covered += spans[whole++].frames;
    PlaceSpans out;
    AppendUnplaced(out, covered);
    // With spans of 5 and 5 frames and 7 to unplace, the first goes whole, 2 more are taken from
    // the second, and it keeps 3.
    if (whole < spans.size() && covered < frames) {
        AppendUnplaced(out, frames - covered);
        spans[whole].frames -= static_cast<std::uint32_t>(frames - covered);
    }
    for (std::size_t i = whole; i < spans.size(); ++i) {
        if (i == whole && spans[i].bin < 0)
            AppendUnplaced(out, spans[i].frames);
        else
            out.push_back(spans[i]);
    }
    spans.swap(out);
}
