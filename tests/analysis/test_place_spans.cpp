#include "analysis/place_spans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The places frame by frame that the spans stand for.
std::vector<std::pair<int, int>> Expand(const PlaceSpans& spans)
{
    std::vector<std::pair<int, int>> out;
    for (const PlaceSpan& s : spans)
        out.insert(out.end(), s.frames, {s.loop, s.bin});
    return out;
}

TEST(PlaceSpans, FramesInARowWithOnePlaceMakeOneSpan)
{
    const std::vector<std::int32_t> loop = {-1, 0, 0, 0, 0, 1, 1, -1, -1, 1, 7};
    const std::vector<std::int32_t> bin = {-1, 0, 0, 1, 1, 0, 0, -1, -1, 0, 3};
    const PlaceSpans spans = SpansOf(loop, bin);
    ASSERT_EQ(spans.size(), 7u);
    EXPECT_EQ(FramesIn(spans), loop.size());
    const auto places = Expand(spans);
    for (std::size_t i = 0; i < loop.size(); ++i)
        EXPECT_EQ(places[i], std::make_pair(loop[i], bin[i])) << i;
    // A frame without a bin has no loop either.
    EXPECT_EQ(Expand(SpansOf({4}, {-1})).front(), std::make_pair(-1, -1));
    // More frames than a span counts go on in the next.
    PlaceSpans many;
    AppendUnplaced(many, 5'000'000'000ULL);
    AppendUnplaced(many, 3);
    EXPECT_EQ(many.size(), 2u);
    EXPECT_EQ(FramesIn(many), 5'000'000'003ULL);
    // A full span takes no more: they start the next.
    PlaceSpans full;
    AppendUnplaced(full, 4'294'967'295ULL);
    AppendUnplaced(full, 3);
    EXPECT_EQ(full.size(), 2u);
    EXPECT_EQ(FramesIn(full), 4'294'967'298ULL);
}

TEST(PlaceSpans, TheFirstFramesUnplacedAnywhereInASpan)
{
    std::mt19937_64 random(3);
    std::vector<std::int32_t> loop, bin;
    for (int i = 0; i < 300; ++i) {
        const bool placed = random() % 6 != 0;
        loop.push_back(placed ? static_cast<std::int32_t>(i / 40) : -1);
        bin.push_back(placed ? static_cast<std::int32_t>(i / 10 % 4) : -1);
    }
    for (std::size_t cut : {0, 1, 9, 10, 11, 40, 155, 299, 300, 400}) {
        SCOPED_TRACE(cut);
        PlaceSpans spans = SpansOf(loop, bin);
        UnplaceFirst(spans, cut);
        const auto places = Expand(spans);
        ASSERT_EQ(places.size(), loop.size());
        for (std::size_t i = 0; i < loop.size(); ++i)
            ASSERT_EQ(places[i], i < cut ? std::make_pair(-1, -1) : std::make_pair(loop[i], bin[i]))
                << i;
        // The unplaced start is one span.
        if (cut > 0 && cut < loop.size() && bin[cut] >= 0) {
            EXPECT_EQ(spans.front().frames, cut);
        }
    }
}

} // namespace
