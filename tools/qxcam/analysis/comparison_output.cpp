/*
 * Renders one finished Comparison three ways, as a table for the terminal, a JSON document and
 * markdown, without computing any statistics of its own beyond the share of spread removed by
 * pairing. The text and markdown forms share the helpers for intervals, verdicts, the rule and the
 * closing verdict line, so their wording agrees. JSON goes through BinJson for the overall and for
 * the bins alike. The paired flag switches units, keys and extra lines throughout. Figures that do
 * not exist come out as "-" in the tables and null in JSON, by way of figure_text.h.
 */
#include "analysis/comparison_output.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "analysis/bootstrap.h"
#include "analysis/figure_text.h"

using nlohmann::json;

namespace {

std::string Unit(const Comparison& c)
{
    return c.paired ? "rounds" : "loops a side";
}

// Both bounds as changes with one shared percent sign: 0.988 and 1.034 give "-1.2 .. +3.4 %". The
// last two characters cut from the lower bound are the " %" that ChangeText ends with, so a change
// to that suffix must be made here too.
std::string IntervalText(const Interval& ci)
{
    // One missing bound hides the whole interval, so half an interval is never shown.
    if (!std::isfinite(ci.lo) || !std::isfinite(ci.hi))
        return "-";
    return ChangeText(ci.lo).substr(0, ChangeText(ci.lo).size() - 2) + " .. " + ChangeText(ci.hi);
}

// The verdict, with the estimated effort added while it is unknown, as in "unknown (~40 rounds)".
// An estimate at or above kMaxSamplesNeeded reads "over", and one of 0 is left out.
std::string VerdictText(const BinComparison& b, const Comparison& c)
{
    std::string text = VerdictName(b.verdict);
    if (b.verdict == Verdict::Unknown && b.needed > 0)
        text += fmt::format(" ({}{} {})", b.needed >= kMaxSamplesNeeded ? "over " : "~", b.needed,
                            Unit(c));
    return text;
}

// The threshold is a fraction and is printed in percent: 0.02 reads "+-2 %". alpha is printed as
// it stands.
std::string RuleText(const Comparison& c, std::size_t bins)
{
    return fmt::format(
        "same within +-{:g} %; slower or faster needs p < {:g} (Holm across {} bins) "
        "and the 95 % interval beyond +-{:g} %",
        c.rule.threshold * 100.0, c.rule.alpha, bins, c.rule.threshold * 100.0);
}

// The bins with one verdict, in the order of c.bins, as in "segments 3 (+4.2 %), 7 (+3.1 %)". It
// is empty when no bin has the verdict, which VerdictLine uses to drop that part.
std::string BinList(const Comparison& c, Verdict verdict, bool withChange)
{
    std::string list;
    std::size_t count = 0;
    for (const BinComparison& b : c.bins) {
        if (b.verdict != verdict)
            continue;
        ++count;
        list += (list.empty() ? "" : ", ") + BinName({b.segment, b.from, b.to}) +
                (withChange ? " (" + ChangeText(b.ratio) + ")" : "");
    }
    if (count == 0)
        return "";
    // The first bin decides the noun for the whole list, so the bins must be all segments or all
    // distance bins.
    const bool segments = !c.bins.empty() && c.bins.front().segment >= 0;
    return (segments ? (count == 1 ? "segment " : "segments ") : (count == 1 ? "bin " : "bins ")) +
           list;
}

// The verdict and what made it: the slower bins (and the overall), then
// the faster ones and the undecided ones.
std::string VerdictLine(const Comparison& c)
{
    std::vector<std::string> parts;
    // Puts the overall before the bins when it has the same verdict; the result is empty when
    // neither does.
    auto withOverall = [&](Verdict v, const std::string& bins) {
        std::string list = c.overall.verdict == v ? "overall " + ChangeText(c.overall.ratio) : "";
        if (!bins.empty())
            list += (list.empty() ? "" : ", ") + bins;
        return list;
    };
    const std::string slower = withOverall(Verdict::Slower, BinList(c, Verdict::Slower, true));
    const std::string faster = withOverall(Verdict::Faster, BinList(c, Verdict::Faster, true));
    if (!slower.empty())
        parts.push_back(slower);
    // The line already opens with the verdict's name, so the label is dropped when that name is
    // "faster" and nothing slower comes first. Otherwise it is needed to tell the parts apart, as
    // in "slower: segment 3 (+4.2 %); faster: segment 5 (-3.0 %)".
    if (!faster.empty())
        parts.push_back(c.verdict == Verdict::Faster && slower.empty() ? faster
                                                                       : "faster: " + faster);
    std::size_t unknown = 0;
    for (const BinComparison& b : c.bins)
        unknown += b.verdict == Verdict::Unknown ? 1 : 0;
    // When no bin is decided a count replaces the list, which would name the entire path. The test
    // for more than 0 keeps an empty set of bins from reading "all 0 bins".
    if (unknown > 0 && unknown == c.bins.size())
        parts.push_back(fmt::format("undecided: all {} bins", c.bins.size()));
    else if (unknown > 0)
        parts.push_back("undecided: " + BinList(c, Verdict::Unknown, false));
    std::string line = VerdictName(c.verdict);
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? ": " : "; ") + parts[i];
    return line;
}

// One shape for the overall and the bins. The overall has no place on the path and no Holm
// adjustment, so the position keys and p_raw are left out for it.
json BinJson(const BinComparison& b, const Comparison& c, bool overall)
{
    json j;
    if (!overall) {
        // A default json is null, which keeps the key present for distance bins.
        j["segment"] = b.segment >= 0 ? json(b.segment) : json();
        j["from"] = b.from;
        j["to"] = b.to;
    }
    j["base_ms"] = NumberJson(b.baseMs);
    j["new_ms"] = NumberJson(b.newMs);
    j["ratio"] = NumberJson(b.ratio);
    // nlohmann reads a braced list as an object only if its elements are pairs led by a string, so
    // two numbers or nulls become an array.
    j["ci"] = {NumberJson(b.ci.lo), NumberJson(b.ci.hi)};
    j["p"] = NumberJson(b.p);
    if (!overall)
        j["p_raw"] = NumberJson(b.rawP);
    j["verdict"] = VerdictName(b.verdict);
    // When paired, both sample counts hold the number of pairs, so one of them is enough.
    if (c.paired)
        j["pairs"] = b.baseSamples;
    else
        j["loops"] = {{"base", b.baseSamples}, {"new", b.newSamples}};
    // The key is written for decided bins too, as null. An unknown verdict writes its number even
    // when that is 0, unlike VerdictText.
    j[c.paired ? "rounds_needed" : "loops_needed"] =
        b.verdict == Verdict::Unknown ? json(b.needed) : json();
    return j;
}

} // namespace

std::string SideText(const std::vector<RunData>& runs, std::size_t loops)
{
    std::string names;
    for (const RunData& run : runs)
        names += (names.empty() ? "" : ", ") + run.shown;
    return fmt::format("{} run{}, {} loop{}: {}", runs.size(), runs.size() == 1 ? "" : "s", loops,
                       loops == 1 ? "" : "s", names);
}

std::string ComparisonText(const Comparison& c, const FlightPath& path, const SidesText& sides)
{
    std::string out;
    out += fmt::format("BASE       {}\n", sides.base);
    out += fmt::format("NEW        {}\n", sides.fresh);
    out +=
        fmt::format("path       {} ({}), {} {}, loop {:.3f}\n", path.name, path.hash, c.bins.size(),
                    path.bins.segments ? "segments" : "bins", path.bins.loopLength);
    // The share removed is 1 - paired / unpaired: spreads of 0.01 and 0.04 give 75 %. It goes
    // negative when the pairs scatter more than the unpaired loops. The spreads are of logs, so
    // times 100 they read as percent only approximately.
    if (c.paired)
        out += fmt::format("pairs      {} in {} round{} of BASE NEW NEW BASE; the pairing removed "
                           "{:.0f} % of the spread (per pair {:.1f} %, unpaired {:.1f} %)\n",
                           c.pairs, c.rounds, c.rounds == 1 ? "" : "s",
                           (1.0 - c.pairedSpread / c.unpairedSpread) * 100.0,
                           c.pairedSpread * 100.0, c.unpairedSpread * 100.0);
    out += fmt::format("rule       {}\n\n", RuleText(c, c.bins.size()));
    const BinComparison& o = c.overall;
    out += fmt::format("overall    {} -> {} ms, {} ({}), p {}: {}\n\n", MsText(o.baseMs),
                       MsText(o.newMs), ChangeText(o.ratio), IntervalText(o.ci), PText(o.p),
                       VerdictText(o, c));
    // The widths here and in the row format below must stay equal, or the columns drift apart.
    out += fmt::format("{:>9} {:>9} {:>9} {:>8} {:>8} {:>9} {:>19} {:>9}  {}\n",
                       path.bins.segments ? "segment" : "bin", "from", "to", "base ms", "new ms",
                       "change", "95 % interval", "p", "verdict");
    for (const BinComparison& b : c.bins)
        out += fmt::format("{:>9} {:>9} {:>9} {:>8} {:>8} {:>9} {:>19} {:>9}  {}\n",
                           BinName({b.segment, b.from, b.to}), DistanceText(b.from),
                           DistanceText(b.to), MsText(b.baseMs), MsText(b.newMs),
                           ChangeText(b.ratio), IntervalText(b.ci), PText(b.p), VerdictText(b, c));
    out += fmt::format("\nverdict    {}\n", VerdictLine(c));
    return out;
}

std::string ComparisonJson(const Comparison& c, const FlightPath& path)
{
    // Starts as an array so that a comparison without bins writes [] and not null.
    json bins = json::array();
    for (const BinComparison& b : c.bins)
        bins.push_back(BinJson(b, c, false));
    // These pairs led by strings make an object. Its keys are kept sorted by name, so the output
    // order is not the order written here.
    json doc = {{"schema", 1},
                {"verdict", VerdictName(c.verdict)},
                {"paired", c.paired},
                {"loops", {{"base", c.baseLoops}, {"new", c.newLoops}}},
                {"threshold", c.rule.threshold},
                {"alpha", c.rule.alpha},
                {"bootstrap_resamples", kBootstrapResamples},
                {"path", PathJson(path)},
                {"overall", BinJson(c.overall, c, true)},
                {"bins", bins}};
    if (c.paired) {
        doc["rounds"] = c.rounds;
        doc["pairs"] = c.pairs;
        // Two spreads of 0 make the quotient NaN, which NumberJson turns into null.
        doc["spread"] = {{"paired", NumberJson(c.pairedSpread)},
                         {"unpaired", NumberJson(c.unpairedSpread)},
                         {"removed", NumberJson(1.0 - c.pairedSpread / c.unpairedSpread)}};
    }
    return doc.dump(2) + "\n";
}

std::string ComparisonMarkdown(const Comparison& c, const FlightPath& path, const SidesText& sides)
{
    const BinComparison& o = c.overall;
    std::string out = fmt::format("### qxcam {}: **{}**\n\n", c.paired ? "ab" : "compare",
                                  VerdictName(c.verdict));
    out += fmt::format("- BASE: {}\n- NEW: {}\n- path: {} ({})\n", sides.base, sides.fresh,
                       path.name, path.hash);
    if (c.paired)
        out += fmt::format("- {} pairs in {} rounds; the pairing removed {:.0f} % of the spread\n",
                           c.pairs, c.rounds, (1.0 - c.pairedSpread / c.unpairedSpread) * 100.0);
    out += fmt::format("- overall: {} -> {} ms, {} ({}), p {}: **{}**\n", MsText(o.baseMs),
                       MsText(o.newMs), ChangeText(o.ratio), IntervalText(o.ci), PText(o.p),
                       VerdictText(o, c));
    out += fmt::format("- {}\n\n", VerdictLine(c));
    // The alignment row must have as many cells as the header and the rows: eight right-aligned
    // figures, then the verdict.
    out += fmt::format("| {} | from | to | base ms | new ms | change | 95 % interval | p | verdict "
                       "|\n|---:|---:|---:|---:|---:|---:|---:|---:|---|\n",
                       path.bins.segments ? "segment" : "bin");
    for (const BinComparison& b : c.bins) {
        const std::string verdict = VerdictText(b, c);
        // Bold marks only the bins that changed; same and unknown stay plain.
        const bool loud = b.verdict == Verdict::Slower || b.verdict == Verdict::Faster;
        out +=
            fmt::format("| {} | {} | {} | {} | {} | {} | {} | {} | {} |\n",
                        BinName({b.segment, b.from, b.to}), DistanceText(b.from),
                        DistanceText(b.to), MsText(b.baseMs), MsText(b.newMs), ChangeText(b.ratio),
                        IntervalText(b.ci), PText(b.p), loud ? "**" + verdict + "**" : verdict);
    }
    out += fmt::format("\n{}\n", RuleText(c, c.bins.size()));
    return out;
}
