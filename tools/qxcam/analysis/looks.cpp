/*
 * Lists the round counts at which to look at a comparison, reads which bins the user asked about,
 * and tells whether those bins are decided or can no longer be. CheckAskedBins has to pass before
 * AskedDecided or AskedUndecidable is called with the same bins, since EveryAsked indexes c.bins
 * without a range check.
 */
#include "analysis/looks.h"

#include <algorithm>
#include <charconv>

#include "tool_error.h"

std::vector<int> LookRounds(int first, int most)
{
    std::vector<int> rounds;
    // From 5 to 30 this gives 5, 10, 20 and then 30 itself; a first at or above most gives most
    // alone. first must be above 0, as doubling 0 never gets anywhere.
    for (long r = first; r < most; r *= 2)
        rounds.push_back(static_cast<int>(r));
    rounds.push_back(most);
    return rounds;
}

AskedBins ParseAskedBins(const std::string& text)
{
    AskedBins asked;
    asked.all = false;
    std::size_t from = 0;
    // The <= lets an empty last item be seen, so "3," and an empty text are refused.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        int bin = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), bin);
        if (item == "all")
            asked.all = true;
        else if (item == "overall")
            asked.bins.push_back(kOverall);
        else if (ec == std::errc() && end == item.data() + item.size() && bin >= 0)
            asked.bins.push_back(bin);
        else
            Fail("--segments " + text + ": \"" + item +
                 "\" is not a bin number, \"overall\" or \"all\"");
        from = comma + 1;
    }
    return asked;
}

void CheckAskedBins(const AskedBins& asked, std::size_t count)
{
    for (int bin : asked.bins)
        if (bin != kOverall && static_cast<std::size_t>(bin) >= count)
            Fail("--segments: there is no bin " + std::to_string(bin) + " (the path has " +
                 std::to_string(count) + ", from 0)");
}

namespace {

// A bin without a figure on a side (no loop reaches it, or none with the
// frames the metric needs) gets none from more rounds of the same runs.
bool Empty(const BinComparison& b)
{
    return b.baseSamples == 0 || b.newSamples == 0;
}

// Whether `test` holds for every bin asked for; "all" passes over the
// empty ones.
template <typename Test> bool EveryAsked(const Comparison& c, const AskedBins& asked, Test test)
{
    // A bin asked for by name is tested even when empty, unlike under "all". If every bin is
    // empty, "all" holds for any test.
    if (asked.all) {
        if (!Empty(c.overall) && !test(c.overall))
            return false;
        for (const BinComparison& b : c.bins)
            if (!Empty(b) && !test(b))
                return false;
    }
    for (int bin : asked.bins)
        if (!test(bin == kOverall ? c.overall : c.bins[static_cast<std::size_t>(bin)]))
            return false;
    return true;
}

} // namespace

bool AskedDecided(const Comparison& c, const AskedBins& asked)
{
    return EveryAsked(c, asked,
                      [](const BinComparison& b) { return b.verdict != Verdict::Unknown; });
}

bool AskedUndecidable(const Comparison& c, const AskedBins& asked)
{
    return EveryAsked(c, asked, [](const BinComparison& b) {
        // Also true when every bin already has its verdict, so AskedDecided is what tells the two
        // outcomes apart. A needed of 0 counts only once spreadKnown is set.
        return b.verdict != Verdict::Unknown || Empty(b) || (b.spreadKnown && b.needed == 0);
    });
}
