/*
 * Turns a finished Comparison into a text report, a JSON document and a markdown summary. The text
 * and the markdown share their wording: RowOf formats a bin's cells, and OverallText, LevelsLine,
 * RuleText and CautionText supply the sentences around the table. The JSON goes through BinJson
 * instead, keeps figures as numbers and uses null where a value does not apply. Nothing is tested
 * or decided again here; the few numbers worked out on the way are medians over bins, the loops
 * needed and the share of spread that pairing removed.
 */
#include "analysis/comparison_output.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "analysis/descriptive.h"
#include "analysis/figure_text.h"

using nlohmann::json;

namespace {

// The unit an estimate of what is needed counts, as the table says it.
std::string NeededUnit(const Comparison& c, const BinComparison& b)
{
    // The plan of a paired comparison counts rounds, not the run pairs its test uses, so the bin's
    // own unit is not consulted.
    if (c.paired)
        return "rounds";
    return b.unit == Unit::Runs ? "runs a side" : "loops a side";
}

const char* UnitName(Unit unit)
{
    // The switch has no default, which lets compilers warn when a unit is added; Loops falls out
    // to the return at the end.
    switch (unit) {
    case Unit::Runs:
        return "runs";
    case Unit::RunPairs:
        return "run pairs";
    case Unit::Loops:
        break;
    }
    return "loops";
}

std::string Percent(double share)
{
    // 0.034 becomes "3.4 %"; NaN and infinity become a dash.
    return std::isfinite(share) ? fmt::format("{:.1f} %", share * 100.0) : "-";
}

std::string LevelText(double level)
{
    // Four significant digits keep the split levels readable: 0.95 is "95 %", and three looks give
    // 1 - 0.05 / 3, shown as "98.33 %".
    return fmt::format("{:.4g} %", level * 100.0);
}

std::string Change(double ratio)
{
    // The ratio is infinite when BASE's figure is 0 and NEW's is not.
    return std::isinf(ratio) ? "+inf %" : ChangeText(ratio);
}

std::string ShareText(double share)
{
    return std::isfinite(share) ? fmt::format("{:.2f}", share) : "-";
}

// Why an unknown verdict is unknown, or what would decide it.
std::string UnknownWhy(const BinComparison& b, const Comparison& c)
{
    // The order of these tests matters. needed is 0 for several reasons, so missing loops and an
    // unknown spread have to be ruled out before a 0 can be read as "none within the cap".
    if (b.baseSamples == 0 || b.newSamples == 0) {
        // Short loops mean that frames were there but too few for the metric, which is a different
        // answer from a side that never reached the bin.
        if (b.shortLoops > 0)
            return fmt::format("fewer than {} frames a loop here, too few for {}",
                               MetricMinFrames(c.metric), MetricName(c.metric));
        return "a side has no loop here";
    }
    if (!b.spreadKnown)
        return c.paired ? "too few rounds to see the spread"
                        : fmt::format("too few {} to see the spread", UnitName(b.unit));
    if (b.needed > 0)
        return fmt::format("~{} {}", b.needed, NeededUnit(c, b));
    return fmt::format("not decidable at this noise within {} {}", c.neededCap, NeededUnit(c, b));
}

std::string VerdictText(const BinComparison& b, const Comparison& c)
{
    std::string text = VerdictName(b.verdict);
    if (b.verdict == Verdict::Unknown)
        text += " (" + UnknownWhy(b, c) + ")";
    // Marks a bin compared in milliseconds, whose figures are arithmetic means and whose interval
    // is Fieller's.
    if (!b.logScale)
        text += " [ms]";
    return text;
}

std::string RuleText(const Comparison& c, std::size_t bins)
{
    // The threshold is a share and is shown in percent, 0.02 as 2. The bins are the number in the
    // table, including those without a p, and the looks are mentioned only when there are several.
    return fmt::format("same within +-{:g} %; slower or faster needs p < {:g} (Holm across {} "
                       "bins and the overall{}) and the {} interval beyond +-{:g} %",
                       c.rule.threshold * 100.0, c.rule.alpha, bins,
                       c.looks > 1 ? fmt::format(", times {} looks", c.looks) : "",
                       LevelText(c.level), c.rule.threshold * 100.0);
}

std::string MetricText(const Comparison& c)
{
    // The unit named is the overall's; single bins may have fallen back to loops, which their own
    // verdicts and the JSON show.
    return fmt::format("per loop, the {} in each bin and overall the {} of a complete loop; each "
                       "side's figure is the geometric mean over its {}",
                       MetricWords(c.metric, false), MetricWords(c.metric, true),
                       c.paired ? "run pairs" : (c.overall.unit == Unit::Runs ? "runs" : "loops"));
}

// The median over the bins of a spread.
double BinsMedian(const Comparison& c, double Spread::*level)
{
    std::vector<double> v;
    // Spreads of bins compared in milliseconds are on another scale and cannot be ranked among
    // shares of the figure, so only bins on the log scale enter the median.
    for (const BinComparison& b : c.bins)
        if (b.logScale && std::isfinite(b.spread.*level))
            v.push_back(b.spread.*level);
    return Median(v);
}

std::string LevelsLine(const Comparison& c)
{
    const BinComparison& o = c.overall;
    // The first bin stands for all of them: distance bins carry a segment of -1. Without bins the
    // word is "segment".
    const std::string bins = c.bins.empty() || c.bins.front().segment >= 0 ? "segment" : "bin";
    const double between = BinsMedian(c, &Spread::between);
    const double within = BinsMedian(c, &Spread::within);
    // One sentence for each kind of unit, as the spreads mean different things: between run pairs
    // and their loop pairs, between runs and their loops, or among loops alone. When paired,
    // baseUnits is the count for both sides.
    if (c.paired)
        return fmt::format("run pairs are the unit ({}): overall {} between run pairs beyond "
                           "their loops, {} between the loop pairs of one; per {} (median) {} "
                           "and {}",
                           o.baseUnits, Percent(o.spread.between), Percent(o.spread.within), bins,
                           Percent(between), Percent(within));
    if (o.unit == Unit::Runs)
        return fmt::format("runs are the unit ({} and {}): overall {} between runs beyond their "
                           "loops, {} between the loops of one; per {} (median) {} and {}",
                           o.baseUnits, o.newUnits, Percent(o.spread.between),
                           Percent(o.spread.within), bins, Percent(between), Percent(within));
    // With loops as the unit there is no spread between runs to report, so the sentence says that
    // the interval leaves it out.
    return fmt::format("{}: the loops are the unit, and run-to-run variation is not in the "
                       "interval; loops spread by {} overall, {} per {} (median)",
                       c.baseRuns <= 1 && c.newRuns <= 1 ? "one run a side" : "one run on a side",
                       Percent(o.spread.within), Percent(within), bins);
}

std::string BinList(const Comparison& c, Verdict verdict, bool withChange)
{
    std::string list;
    std::size_t count = 0;
    for (const BinComparison& b : c.bins) {
        if (b.verdict != verdict)
            continue;
        ++count;
        list += (list.empty() ? "" : ", ") + BinName({b.segment, b.from, b.to}) +
                (withChange ? " (" + Change(b.ratio) + ")" : "");
    }
    // An empty string tells VerdictLine that no bin has this verdict; otherwise the list would be
    // a bare "bins ".
    if (count == 0)
        return "";
    const bool segments = !c.bins.empty() && c.bins.front().segment >= 0;
    // The noun goes in front once the count is known, singular for one bin and plural for more.
    return (segments ? (count == 1 ? "segment " : "segments ") : (count == 1 ? "bin " : "bins ")) +
           list;
}

// The verdict and what made it: the slower bins (and the overall), then
// the faster ones and the undecided ones.
std::string VerdictLine(const Comparison& c)
{
    std::vector<std::string> parts;
    // Puts the overall in front of the bins that share its verdict, and returns an empty string
    // when neither has it.
    auto withOverall = [&](Verdict v, const std::string& bins) {
        std::string list = c.overall.verdict == v ? "overall " + Change(c.overall.ratio) : "";
        if (!bins.empty())
            list += (list.empty() ? "" : ", ") + bins;
        return list;
    };
    const std::string slower = withOverall(Verdict::Slower, BinList(c, Verdict::Slower, true));
    const std::string faster = withOverall(Verdict::Faster, BinList(c, Verdict::Faster, true));
    if (!slower.empty())
        parts.push_back(slower);
    // The line opens with the verdict's name, so the label is left out when that name already says
    // faster; under another verdict, or after a slower part, it is needed to tell the two lists
    // apart.
    if (!faster.empty())
        parts.push_back(c.verdict == Verdict::Faster && slower.empty() ? faster
                                                                       : "faster: " + faster);
    std::size_t unknown = 0;
    for (const BinComparison& b : c.bins)
        unknown += b.verdict == Verdict::Unknown ? 1 : 0;
    // When every bin is undecided, their number says as much as a list of all the names would.
    if (unknown > 0 && unknown == c.bins.size())
        parts.push_back(fmt::format("undecided: all {} bins", c.bins.size()));
    else if (unknown > 0)
        parts.push_back("undecided: " + BinList(c, Verdict::Unknown, false));
    // The parts follow the verdict as "slower: ...; faster: ...; undecided: ...", with a colon
    // before the first part and semicolons before the rest.
    std::string line = VerdictName(c.verdict);
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? ": " : "; ") + parts[i];
    return line;
}

std::string LooksLine(const Comparison& c)
{
    std::string rounds;
    for (int r : c.lookRounds)
        rounds += (rounds.empty() ? "" : ", ") + std::to_string(r);
    // Only called when there are look rounds, so the list of rounds is never empty here.
    return fmt::format("after rounds {} ({} look{}, each at alpha / {} with its intervals at {}); "
                       "stopped after round {} of at most {}: {}",
                       rounds, c.looks, c.looks == 1 ? "" : "s", c.looks, LevelText(c.level),
                       c.rounds, c.maxRounds, c.stopped);
}

json NeededJson(const BinComparison& b, const Comparison& c)
{
    // A decided bin needs no more units, so the whole entry is null.
    if (b.verdict != Verdict::Unknown)
        return json();
    // decidable has three states: true with a count, false when the spread is known but no number
    // of units up to the cap would do, and null when the spread itself is unknown and no estimate
    // was made.
    return {{"count", b.needed > 0 ? json(b.needed) : json()},
            {"unit", c.paired ? "rounds" : (b.unit == Unit::Runs ? "runs" : "loops")},
            {"within", c.neededCap},
            {"decidable", b.spreadKnown && b.needed > 0 ? json(true)
                          : b.spreadKnown               ? json(false)
                                                        : json()}};
}

json BinJson(const BinComparison& b, const Comparison& c, bool overall)
{
    json j;
    // The overall has no place on the path, so it goes without the three position keys; a distance
    // bin keeps them, with null for its segment.
    if (!overall) {
        j["segment"] = b.segment >= 0 ? json(b.segment) : json();
        j["from"] = b.from;
        j["to"] = b.to;
    }
    j["base_ms"] = NumberJson(b.baseMs);
    j["new_ms"] = NumberJson(b.newMs);
    j["ratio"] = NumberJson(b.ratio);
    j["ci"] = {NumberJson(b.ci.lo), NumberJson(b.ci.hi)};
    j["p"] = NumberJson(b.p);
    j["p_raw"] = NumberJson(b.rawP);
    j["verdict"] = VerdictName(b.verdict);
    j["unit"] = UnitName(b.unit);
    j["df"] = NumberJson(b.df);
    j["scale"] = b.logScale ? "log" : "ms";
    j["slower_share"] = NumberJson(b.slowerShare);
    j["spread"] = {{"between", NumberJson(b.spread.between)},
                   {"within", NumberJson(b.spread.within)}};
    j["needed"] = NeededJson(b, c);
    j["short_loops"] = b.shortLoops;
    // needed is 0 both for decided bins and for undecided ones without an estimate; both become
    // null below, so that a reader does not take 0 as "no more needed".
    const bool counted = b.verdict == Verdict::Unknown && b.needed > 0;
    if (c.paired) {
        // Loop pairs and run pairs are the same number on both sides, so one number stands for
        // both; the unpaired branch writes an object per side under "units".
        j["pairs"] = b.baseSamples;
        j["units"] = b.baseUnits;
        j["rounds_needed"] = counted ? json(b.needed) : json();
    } else {
        j["loops"] = {{"base", b.baseSamples}, {"new", b.newSamples}};
        j["units"] = {{"base", b.baseUnits}, {"new", b.newUnits}};
        // Runs needed, in loops a side at the loops a run seen.
        long loops = b.needed;
        // Runs are turned into loops with the side that has more loops a run: 12 loops in 3 runs
        // are 4, 10 in 2 are 5, so 6 runs needed are 30 loops. The units cannot be 0 here, since
        // runs are the unit only with two or more on each side.
        if (b.unit == Unit::Runs) {
            const double perRun =
                std::max(static_cast<double>(b.baseSamples) / static_cast<double>(b.baseUnits),
                         static_cast<double>(b.newSamples) / static_cast<double>(b.newUnits));
            // Rounds up to whole loops. The small subtraction keeps a product that lands a hair
            // above 30 through rounding from becoming 31.
            loops = static_cast<long>(std::ceil(static_cast<double>(b.needed) * perRun - 1e-9));
        }
        j["loops_needed"] = counted ? json(loops) : json();
    }
    return j;
}

// Each bin's row of the table: what the text and the markdown show.
struct Row {
    // Holds finished strings, so the text and the markdown cannot round or word the same bin
    // differently.
    std::string bin, from, to, base, fresh, change, interval, p, share, verdict;
};

Row RowOf(const BinComparison& b, const Comparison& c)
{
    // The values are matched to Row's fields by position and are all strings, so a swapped pair
    // would still compile and land in the wrong column.
    return {BinName({b.segment, b.from, b.to}),
            DistanceText(b.from),
            DistanceText(b.to),
            MsText(b.baseMs),
            MsText(b.newMs),
            Change(b.ratio),
            IntervalText(b.ci.lo, b.ci.hi),
            PText(b.p),
            ShareText(b.slowerShare),
            VerdictText(b, c)};
}

std::string OverallText(const Comparison& c)
{
    const BinComparison& o = c.overall;
    return fmt::format("{} -> {} ms, {} ({}), p {}, P(slower) {}: {}", MsText(o.baseMs),
                       MsText(o.newMs), Change(o.ratio), IntervalText(o.ci.lo, o.ci.hi), PText(o.p),
                       ShareText(o.slowerShare), VerdictText(o, c));
}

} // namespace

std::string SideText(const std::vector<RunData>& runs, std::size_t loops)
{
    // The folders in the order their first run comes, with their counts.
    std::vector<std::pair<std::string, std::size_t>> folders;
    // A linear search instead of a map keeps the folders in the order in which the runs name them.
    for (const RunData& run : runs) {
        const std::string folder = std::filesystem::path(run.shown).parent_path().string();
        auto it = std::find_if(folders.begin(), folders.end(),
                               [&](const auto& f) { return f.first == folder; });
        if (it == folders.end())
            folders.emplace_back(folder, 1);
        else
            ++it->second;
    }
    const auto count = [](std::size_t n, const char* what) {
        return fmt::format("{} {}{}", n, what, n == 1 ? "" : "s");
    };
    std::string where;
    // One run is shown by its own path, runs from one folder by that folder, and runs from several
    // by each folder with its count. Runs a/x, a/y and b/z with 12 loops read "a (2 runs), b (1
    // run): 3 runs, 12 loops". A path without a folder shows as ".".
    if (runs.size() == 1)
        where = runs.front().shown;
    else if (folders.size() == 1)
        where = folders.front().first.empty() ? "." : folders.front().first;
    else
        for (const auto& [folder, n] : folders)
            where += (where.empty() ? "" : ", ") + (folder.empty() ? "." : folder) + " (" +
                     count(n, "run") + ")";
    return fmt::format("{}: {}, {}", where, count(runs.size(), "run"), count(loops, "loop"));
}

std::string CautionText(const Comparison& c)
{
    // Pairing loops flown side by side is itself the remedy that the text below proposes, so a
    // paired comparison gets no caution.
    if (c.paired)
        return "";
    std::vector<std::string> why;
    if (c.sidesApart)
        why.push_back("BASE and NEW were flown one after the other");
    // The p is NaN for a side with fewer than two runs, which then gives no reason. Each side's p
    // is held against alpha as it is, outside the Holm family of the bins.
    for (const auto& [side, p] :
         {std::pair<const char*, double>{"BASE", c.baseRunsP}, {"NEW", c.newRunsP}})
        if (std::isfinite(p) && p < c.rule.alpha)
            why.push_back(fmt::format("the runs of {} differ among themselves beyond their loops "
                                      "(p {})",
                                      side, PText(p)));
    // Callers take the empty string as "nothing to warn of" and leave the line out, or write null
    // in the JSON.
    if (why.empty())
        return "";
    std::string line;
    for (const std::string& w : why)
        line += (line.empty() ? "" : ", and ") + w;
    return line + ": a machine that drifts or changes between runs looks like a change; "
                  "qxcam ab flies BASE and NEW interleaved and pairs them in time";
}

std::string ComparisonText(const Comparison& c, const FlightPath& path, const SidesText& sides)
{
    std::string out;
    out += fmt::format("BASE       {}\n", sides.base);
    out += fmt::format("NEW        {}\n", sides.fresh);
    out +=
        fmt::format("path       {} ({}), {} {}, loop {:.3f}\n", path.name, path.hash, c.bins.size(),
                    path.bins.segments ? "segments" : "bins", path.bins.loopLength);
    out += fmt::format("metric     {}\n", MetricText(c));
    // Spreads of 0.03 per pair and 0.05 unpaired mean that pairing removed 40 %. The share turns
    // negative when the pairs spread more than independent loops would: 0.06 against 0.05 gives
    // -20 %.
    if (c.paired)
        out += fmt::format("pairs      {} loop pairs in {} run pairs, {} round{} of BASE NEW NEW "
                           "BASE; the pairing removed {:.0f} % of the spread (per pair {:.1f} %, "
                           "unpaired {:.1f} %)\n",
                           c.pairs, c.runPairs, c.rounds, c.rounds == 1 ? "" : "s",
                           (1.0 - c.pairedSpread / c.unpairedSpread) * 100.0,
                           c.pairedSpread * 100.0, c.unpairedSpread * 100.0);
    out += fmt::format("levels     {}\n", LevelsLine(c));
    // Filled only for a comparison that looked several times or could have; an ordinary one has no
    // such line.
    if (!c.lookRounds.empty())
        out += fmt::format("looks      {}\n", LooksLine(c));
    out += fmt::format("rule       {}\n", RuleText(c, c.bins.size()));
    const std::string caution = CautionText(c);
    if (!caution.empty())
        out += fmt::format("caution    {}\n", caution);
    out += fmt::format("\noverall    {}\n\n", OverallText(c));
    // The heading and the bins go through the same format, which keeps the columns aligned. The
    // verdict comes last and without a width, because its explanation can be of any length.
    const auto line = [](const Row& r) {
        return fmt::format("{:>9} {:>9} {:>9} {:>8} {:>8} {:>9} {:>19} {:>9} {:>9}  {}\n", r.bin,
                           r.from, r.to, r.base, r.fresh, r.change, r.interval, r.p, r.share,
                           r.verdict);
    };
    // The interval's heading carries the level in use, which rises above 95 % when the looks share
    // it.
    out += line({path.bins.segments ? "segment" : "bin", "from", "to", "base ms", "new ms",
                 "change", LevelText(c.level) + " interval", "p", "P(slower)", "verdict"});
    for (const BinComparison& b : c.bins)
        out += line(RowOf(b, c));
    out += fmt::format("\nverdict    {}\n", VerdictLine(c));
    return out;
}

std::string ComparisonJson(const Comparison& c, const FlightPath& path)
{
    json bins = json::array();
    for (const BinComparison& b : c.bins)
        bins.push_back(BinJson(b, c, false));
    json overall = BinJson(c.overall, c, true);
    // The keys that both kinds of comparison have; the branches below add the rest, so a reader
    // has to look at "paired" before expecting "rounds" or "caution".
    json doc = {{"schema", 1},
                {"verdict", VerdictName(c.verdict)},
                {"paired", c.paired},
                {"metric", MetricName(c.metric)},
                {"loops", {{"base", c.baseLoops}, {"new", c.newLoops}}},
                {"runs", {{"base", c.baseRuns}, {"new", c.newRuns}}},
                {"threshold", c.rule.threshold},
                {"alpha", c.rule.alpha},
                {"bootstrap_resamples", nullptr},
                {"level", c.level},
                {"path", PathJson(path)},
                {"overall", overall},
                {"bins", bins}};
    if (c.paired) {
        doc["rounds"] = c.rounds;
        doc["pairs"] = c.pairs;
        doc["run_pairs"] = c.runPairs;
        doc["spread"] = {{"paired", NumberJson(c.pairedSpread)},
                         {"unpaired", NumberJson(c.unpairedSpread)},
                         {"removed", NumberJson(1.0 - c.pairedSpread / c.unpairedSpread)}};
        // Without planned looks the document reports a single one, after the last round flown, and
        // takes that round as the maximum, so that readers find the same keys either way.
        doc["looks"] = {{"rounds", c.lookRounds.empty() ? json(std::vector<int>{c.rounds})
                                                        : json(c.lookRounds)},
                        {"max_rounds", c.maxRounds > 0 ? c.maxRounds : c.rounds},
                        {"stopped", c.stopped.empty() ? json() : json(c.stopped)}};
    } else {
        const std::string text = CautionText(c);
        // False means that loops were the unit overall and the interval therefore says nothing
        // about how runs vary.
        doc["run_to_run_in_interval"] = c.overall.unit == Unit::Runs;
        doc["caution"] = {
            {"sides_apart", c.sidesApart},
            {"runs_differ", {{"base", NumberJson(c.baseRunsP)}, {"new", NumberJson(c.newRunsP)}}},
            {"text", text.empty() ? json() : json(text)}};
    }
    // Indents by two spaces. The library throws when a string in the document is not valid UTF-8,
    // such as a name taken from a file.
    return doc.dump(2) + "\n";
}

std::string ComparisonMarkdown(const Comparison& c, const FlightPath& path, const SidesText& sides)
{
    std::string out = fmt::format("### qxcam {}: **{}**\n\n", c.paired ? "ab" : "compare",
                                  VerdictName(c.verdict));
    out += fmt::format(
        "BASE {} against NEW {}, path {} ({}){}.\n\n", sides.base, sides.fresh, path.name,
        path.hash, c.paired ? fmt::format(", {} round{}", c.rounds, c.rounds == 1 ? "" : "s") : "");
    out += fmt::format("**overall** {}\n\n", OverallText(c));
    const std::string caution = CautionText(c);
    if (!caution.empty())
        out += fmt::format("> caution: {}\n\n", caution);
    const std::string name = path.bins.segments ? "segment" : "bin";
    // Built once, because the decided and the undecided bins each get a table of their own. The
    // distances from and to are left out here, unlike in the text report.
    const std::string head =
        fmt::format("| {} | base ms | new ms | change | {} interval | p | P(slower) | verdict |\n"
                    "|---:|---:|---:|---:|---:|---:|---:|---|\n",
                    name, LevelText(c.level));
    const auto row = [&](const BinComparison& b) {
        const Row r = RowOf(b, c);
        // Bold marks the bins that changed; "same" and undecided rows stay plain.
        const bool loud = b.verdict == Verdict::Slower || b.verdict == Verdict::Faster;
        return fmt::format("| {} | {} | {} | {} | {} | {} | {} | {} |\n", r.bin, r.base, r.fresh,
                           r.change, r.interval, r.p, r.share,
                           loud ? "**" + r.verdict + "**" : r.verdict);
    };
    std::string decided, undecided;
    std::size_t open = 0;
    // One pass per verdict puts the slower bins first, then the faster ones, then the unchanged,
    // each group in path order.
    for (Verdict v : {Verdict::Slower, Verdict::Faster, Verdict::Same})
        for (const BinComparison& b : c.bins)
            if (b.verdict == v)
                decided += row(b);
    for (const BinComparison& b : c.bins)
        if (b.verdict == Verdict::Unknown) {
            undecided += row(b);
            ++open;
        }
    // A table of headings without rows is avoided by a sentence in its place.
    if (!decided.empty())
        out += head + decided + "\n";
    else
        out += fmt::format("No {} is decided.\n\n", name);
    // The undecided bins are folded away under their count. The blank line after the summary is
    // needed for the table inside the HTML block to be read as markdown.
    if (open > 0)
        out += fmt::format("<details><summary>{} undecided {}{}</summary>\n\n{}{}\n</details>\n\n",
                           open, name, open == 1 ? "" : "s", head, undecided);
    out += fmt::format("{}; {}.\n", LevelsLine(c), RuleText(c, c.bins.size()));
    return out;
}
