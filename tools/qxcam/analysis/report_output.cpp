/*
 * Writes a finished Report as aligned text, JSON or markdown. The figures come ready from the
 * report; the helpers at the top turn them into phrases that the text and the markdown share, so
 * both word the warm-up, the longest frame and the stability alike. Runs and loops are held from 0
 * and written from 1, while the longest frame's number already counts from 1. Text and markdown
 * stop before the bin table when the report has no bins; JSON then writes an empty array.
 */
#include "analysis/report_output.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "analysis/figure_text.h"
#include "analysis/stutters.h"
#include "message_text.h"

using nlohmann::json;

namespace {

// The derived case is asked first. A run read from a CSV keeps the flag distanceColumn but not the
// distances themselves, so the flag answers for it; the test of columns.distance is for runs whose
// columns were filled in memory.
const char* DistanceSource(const RunData& run)
{
    if (run.derivedDistance)
        return "derived";
    return run.distanceColumn || !run.columns.distance.empty() ? "column" : "none";
}

// Sums over all runs: two runs with 30 warm-up frames each give 60. The seconds go through the
// pointer, which must not be null and is set to zero first, so the caller's value does not matter.
std::size_t WarmupTotal(const Report& r, double* seconds)
{
    std::size_t frames = 0;
    *seconds = 0.0;
    for (const RunFigures& run : r.runs) {
        frames += run.warmupFrames;
        *seconds += run.warmupSeconds;
    }
    return frames;
}

// Says the rule and then what it really left out, since a rule other than "none" can also leave
// out nothing.
std::string WarmupLine(const Report& r)
{
    double seconds = 0.0;
    const std::size_t frames = WarmupTotal(r, &seconds);
    std::string rule;
    switch (r.warmup.kind) {
    case WarmupRule::Kind::Auto:
        // The 2 s and 10 % are written out here, not taken from the rule's code, so a change of
        // the rule has to be repeated in this text.
        rule = "auto (up to the last stutter in the first 2 s and 10 % of each run)";
        break;
    case WarmupRule::Kind::None:
        rule = "none";
        break;
    case WarmupRule::Kind::Loops:
        // The amount is a number of loops for this kind and a number of seconds for the next.
        rule = "the first " + Counted(static_cast<std::uint64_t>(r.warmup.amount), "loop") +
               " of each run";
        break;
    case WarmupRule::Kind::Seconds:
        rule = "the first " + NumberText(r.warmup.amount) + " s of each run";
        break;
    }
    if (frames == 0)
        return rule + ": nothing left out";
    return fmt::format("{}: {} left out ({} s)", rule, Counted(frames, "frame"),
                       FixedText(seconds, 3));
}

std::string RunLine(const RunFigures& r)
{
    const RunData& run = *r.run;
    std::string distance = "no distances: frame times only";
    // Made a std::string because comparing two const char* would compare addresses, not the words.
    if (DistanceSource(run) != std::string("none"))
        distance = run.derivedDistance ? "distances derived from the frame times at speed " +
                                             NumberText(run.derivedSpeed)
                                       : "distances from the CSV";
    // The frames here are all those of the file, warm-up included, while the loops are those with
    // placed frames after the warm-up. The two therefore need not match the summary.
    return fmt::format("{}: {}, {}, {}; {}", run.shown,
                       Counted(run.columns.frameMs.size(), "frame"), Counted(r.loops, "loop"),
                       distance, ProvenanceLine(run.provenance));
}

// Three cases by the number of loops with a mean. The interval appears from two loops on, as its
// half width is NaN below that.
std::string StabilityLine(const Stability& s)
{
    if (s.loopMs.empty())
        return "no complete loop";
    if (s.loopMs.size() == 1)
        return fmt::format("one complete loop, {} ms a frame: no spread to show", MsText(s.meanMs));
    return fmt::format("per-loop mean {} ms, +-{} % (95 % interval over {}); loops {} .. {} ms",
                       MsText(s.meanMs), FixedText(s.halfWidthPct, 1),
                       Counted(s.loopMs.size(), "loop"), MsText(s.minMs), MsText(s.maxMs));
}

// The length comes from the summary and the place from r.longest; both describe the frames after
// the warm-up, so they belong together.
std::string LongestLine(const Report& r)
{
    const FramePlace& p = r.longest;
    // The frame number counts from the run's first frame, not from the end of its warm-up: after a
    // warm-up of 100 frames the first one kept is frame 101.
    std::string where = fmt::format("run {} frame {}", p.run + 1, p.frame);
    // Loop and bin are taken from the same span, and a placed frame has both, so testing the loop
    // is enough before the bin is used as an index. The loop is widened before 1 is added so that
    // the sum cannot overflow an int.
    if (p.loop >= 0)
        where += fmt::format(" (loop {}, {})", static_cast<long long>(p.loop) + 1,
                             r.bins[static_cast<std::size_t>(p.bin)].bin.segment >= 0
                                 ? "segment " + std::to_string(p.bin)
                                 : "bin " + BinName(r.bins[static_cast<std::size_t>(p.bin)].bin));
    return fmt::format("{} ms, {}", MsText(r.summary.longestMs), where);
}

} // namespace

// The labels fill eleven columns above the blank line and fifteen below it; a new line has to keep
// to the width of its block for the values to line up.
std::string ReportText(const Report& r, const FlightPath& path)
{
    const FrameSummary& s = r.summary;
    std::string out;
    if (path.known)
        out += fmt::format("path       {} ({}), {}, loop {}\n", path.name, path.hash,
                           Counted(path.bins.bins.size(), path.bins.segments ? "segment" : "bin"),
                           FixedText(path.bins.loopLength, 3));
    else
        out += "path       unknown: give --path FILE (and --speed S without a distance column) "
               "for the figures along the path\n";
    // "run ", the number padded to six and a space make the same eleven columns as "path" and
    // "warm-up".
    for (std::size_t i = 0; i < r.runs.size(); ++i)
        out += fmt::format("run {:<6} {}\n", i + 1, RunLine(r.runs[i]));
    out += fmt::format("warm-up    {}\n\n", WarmupLine(r));
    out += fmt::format("frames         {} in {} s, {} FPS on average\n", s.frames,
                       FixedText(s.seconds, 2), FpsText(s.averageFps));
    // The rate is that of the median frame time, not a median taken over rates.
    out += fmt::format("median         {} ms, {} FPS\n", MsText(s.medianMs),
                       FpsText(FpsOf(s.medianMs)));
    out += fmt::format("P1 / P0.1      {} / {} FPS: the rate of the 99th / 99.9th percentile "
                       "frame\n",
                       FpsText(s.p1Fps), FpsText(s.p01Fps));
    out += fmt::format("1% / 0.1% low  {} / {} FPS: the kernel's lows, the average rate of the "
                       "slowest 1 % / 0.1 % of the frames\n",
                       FpsText(s.low1Fps), FpsText(s.low01Fps));
    out += fmt::format("p99 / p99.9    {} / {} ms\n", MsText(s.p99Ms), MsText(s.p999Ms));
    out += fmt::format("longest        {}\n", LongestLine(r));
    // The window is the frame itself and kStutterHalfWindow frames on either side: a half window
    // of 15 gives 31.
    out += fmt::format("stutters       {}: frames over {} times the median of the {} frames "
                       "around them\n",
                       s.stutters, NumberText(kStutterFactor), 2 * kStutterHalfWindow + 1);
    out += fmt::format("stability      {}\n", StabilityLine(r.stability));
    // Without a known path there are no bins, and the text ends with the stability.
    if (r.bins.empty())
        return out;
    // The heading and the rows below use the same eight widths, so one must not change without the
    // other.
    out += fmt::format("\n{:>9} {:>9} {:>9} {:>8} {:>10} {:>8} {:>9} {:>9}\n",
                       path.bins.segments ? "segment" : "bin", "from", "to", "frames", "median ms",
                       "p99 ms", "worst ms", "stutters");
    for (const BinReport& b : r.bins)
        out += fmt::format("{:>9} {:>9} {:>9} {:>8} {:>10} {:>8} {:>9} {:>9}\n", BinName(b.bin),
                           DistanceText(b.bin.from), DistanceText(b.bin.to), b.frames,
                           MsText(b.medianMs), MsText(b.p99Ms), MsText(b.worstMs), b.stutters);
    return out;
}

// Numbers go out unrounded, unlike in the text. The field names are a promise to readers of the
// schema, so one may be added but not renamed.
std::string ReportJson(const Report& r, const FlightPath& path)
{
    const FrameSummary& s = r.summary;
    double warmupSeconds = 0.0;
    const std::size_t warmupFrames = WarmupTotal(r, &warmupSeconds);
    json runs = json::array();
    // "frames" counts the whole file, while the average and the median cover the frames after the
    // warm-up.
    for (const RunFigures& run : r.runs)
        runs.push_back({{"file", run.run->shown},
                        {"frames", run.run->columns.frameMs.size()},
                        {"warmup_frames", run.warmupFrames},
                        {"warmup_seconds", run.warmupSeconds},
                        {"loops", run.loops},
                        {"distance", DistanceSource(*run.run)},
                        {"average_fps", NumberJson(run.summary.averageFps)},
                        {"median_ms", NumberJson(run.summary.medianMs)},
                        {"provenance", ProvenanceJson(run.run->provenance)}});
    json bins = json::array();
    // A default json() is null, which marks a bin that is not a path segment.
    for (const BinReport& b : r.bins)
        bins.push_back({{"segment", b.bin.segment >= 0 ? json(b.bin.segment) : json()},
                        {"from", b.bin.from},
                        {"to", b.bin.to},
                        {"frames", b.frames},
                        {"median_ms", NumberJson(b.medianMs)},
                        {"p99_ms", NumberJson(b.p99Ms)},
                        {"worst_ms", NumberJson(b.worstMs)},
                        {"stutters", b.stutters}});
    // Stays null when no loop has a mean. With exactly one loop the object is there but ci_percent
    // has no value; the other numbers cannot be NaN for want of loops, since LoopStability dropped
    // such means.
    json stability = nullptr;
    if (!r.stability.loopMs.empty())
        stability = {{"loops", r.stability.loopMs.size()},
                     {"per_loop_ms", r.stability.loopMs},
                     {"mean_ms", r.stability.meanMs},
                     {"ci_percent", NumberJson(r.stability.halfWidthPct)},
                     {"min_ms", r.stability.minMs},
                     {"max_ms", r.stability.maxMs}};
    const FramePlace& l = r.longest;
    // nlohmann reads a braced list of pairs that start with a string as an object, so each entry
    // needs its key first. Its default object type sorts by key, so the output does not follow the
    // order written here.
    json doc = {
        {"schema", 1},
        {"path", PathJson(path)},
        {"warmup", {{"rule", r.warmup.text}, {"frames", warmupFrames}, {"seconds", warmupSeconds}}},
        {"stutter_rule", {{"factor", kStutterFactor}, {"window", 2 * kStutterHalfWindow + 1}}},
        {"runs", runs},
        {"summary",
         {{"frames", s.frames},
          {"seconds", s.seconds},
          {"average_fps", s.averageFps},
          {"median_ms", s.medianMs},
          {"median_fps", FpsOf(s.medianMs)},
          {"p1_fps", s.p1Fps},
          {"p0_1_fps", s.p01Fps},
          {"low_1_percent_fps", s.low1Fps},
          {"low_0_1_percent_fps", s.low01Fps},
          {"p99_ms", s.p99Ms},
          {"p99_9_ms", s.p999Ms},
          {"longest_ms", s.longestMs},
          {"stutters", s.stutters}}},
        {"longest",
         {{"run", l.run + 1},
          {"frame", l.frame},
          {"loop", l.loop >= 0 ? json(static_cast<long long>(l.loop) + 1) : json()},
          {"bin", l.bin >= 0 ? json(l.bin) : json()}}},
        {"stability", stability},
        {"bins", bins},
    };
    return doc.dump(2) + "\n";
}

// The runs are only counted here, not listed one by one as in the text and the JSON.
std::string ReportMarkdown(const Report& r, const FlightPath& path)
{
    const FrameSummary& s = r.summary;
    std::string out = "### qxcam report";
    if (path.known)
        out += fmt::format(": {}", path.name);
    // The blank line ends the heading; the path's name has to be added before it.
    out += "\n\n";
    out += fmt::format("{}, {} in {} s; warm-up {}.\n\n", Counted(r.runs.size(), "run"),
                       Counted(s.frames, "frame"), FixedText(s.seconds, 2), WarmupLine(r));
    out += "| figure | value |\n|---|---|\n";
    out += fmt::format("| average | {} FPS |\n", FpsText(s.averageFps));
    out += fmt::format("| median | {} ms ({} FPS) |\n", MsText(s.medianMs),
                       FpsText(FpsOf(s.medianMs)));
    out += fmt::format("| P1 / P0.1 (rate of the p99 / p99.9 frame) | {} / {} FPS |\n",
                       FpsText(s.p1Fps), FpsText(s.p01Fps));
    out += fmt::format("| 1% / 0.1% low (kernel: mean rate of the slowest) | {} / {} FPS |\n",
                       FpsText(s.low1Fps), FpsText(s.low01Fps));
    out += fmt::format("| p99 / p99.9 | {} / {} ms |\n", MsText(s.p99Ms), MsText(s.p999Ms));
    out += fmt::format("| longest | {} |\n", LongestLine(r));
    out += fmt::format("| stutters | {} |\n", s.stutters);
    out += fmt::format("| stability | {} |\n", StabilityLine(r.stability));
    if (r.bins.empty())
        return out;
    // The leading line break leaves a blank line after the figures, without which markdown would
    // read the bins as more rows of that table.
    out += fmt::format("\n| {} | from | to | frames | median ms | p99 ms | worst ms | stutters |\n"
                       "|---:|---:|---:|---:|---:|---:|---:|---:|\n",
                       path.bins.segments ? "segment" : "bin");
    for (const BinReport& b : r.bins)
        out += fmt::format("| {} | {} | {} | {} | {} | {} | {} | {} |\n", BinName(b.bin),
                           DistanceText(b.bin.from), DistanceText(b.bin.to), b.frames,
                           MsText(b.medianMs), MsText(b.p99Ms), MsText(b.worstMs), b.stutters);
    return out;
}
