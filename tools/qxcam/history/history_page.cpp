/*
 * Builds a run history as one HTML page with its style and SVG drawings inline. HistoryPage walks
 * the series; each gets a table of its reported changes, a view of the path from above if the path
 * is stored, and a chart per part. The table, the top view and the change marks read the reported
 * changes in h.changes, while a chart's level line is cut at the changes found in its own part,
 * including those too small to report. The pieces are strings joined in order, so text from the
 * history has to pass through Escaped once on its way in.
 */
#include "history/history_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <unistd.h>

#include "analysis/figure_text.h"
#include "analysis/metric.h"
#include "draw/chart_kit.h"
#include "draw/path_views.h"
#include "draw/plot_frame.h"
#include "history/history_output.h"
#include "message_text.h"
#include "path_file.h"
#include "tool_error.h"

namespace fs = std::filesystem;

namespace {

constexpr double kChartWidth = 560.0, kChartHeight = 200.0;
constexpr double kTopViewSize = 460.0;
// Above this many runs in a chart, a commit shows its spread and median
// without a dot per run.
constexpr std::size_t kDotsUpTo = 600;

// The class names slower and faster are shared by table rows, SVG lines and SVG texts, and the
// code below emits them literally, so a rename has to be made in both places.
constexpr const char* kStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; color: #2b3038; background: #f4f5f7; margin: 24px; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 28px 0 4px; }
p.note { color: #727d8a; margin: 2px 0; }
table.changes { border-collapse: collapse; background: #fff; margin: 12px 0; }
table.changes th, table.changes td { padding: 4px 10px; border-bottom: 1px solid #e8eaee; text-align: right; }
table.changes th { background: #eceef1; }
table.changes td.commit { text-align: left; font-family: monospace; }
tr.slower td.direction { color: #b3172b; font-weight: 600; }
tr.faster td.direction { color: #2166ab; font-weight: 600; }
.views { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }
figure { background: #fff; border: 1px solid #d1d6dd; border-radius: 6px; margin: 0; padding: 8px; }
figcaption { font-weight: 600; margin-bottom: 4px; }
svg text { font: 11px system-ui, sans-serif; fill: #2b3038; }
svg text.muted { fill: #727d8a; }
svg text.slower { fill: #b3172b; font-weight: 600; }
svg text.faster { fill: #2166ab; font-weight: 600; }
svg .grid { stroke: #e8eaee; }
svg .box { fill: none; stroke: #d1d6dd; }
svg .spread { stroke: #8e99a6; stroke-width: 1.5; }
svg .run { fill: #55606d; }
svg .level { fill: none; stroke: #e08a1e; stroke-width: 2; }
svg line.slower { stroke: #b3172b; stroke-dasharray: 4 3; stroke-width: 1.5; }
svg line.faster { stroke: #2166ab; stroke-dasharray: 4 3; stroke-width: 1.5; }
)";

std::string Num(double v)
{
    return fmt::format("{:.1f}", v);
}

std::string Hex(const Rgb& c)
{
    // Channels outside 0 to 1 are clamped first, so each gives exactly two hex digits: 0.5 becomes
    // 127.5, rounds to 128 and prints as 80.
    const auto byte = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

std::string Cut(const std::string& text, std::size_t size)
{
    // The result, dots included, is at most size characters: with 16, a 40-character ID keeps its
    // first 13. size must be at least 3, or the unsigned subtraction wraps. Cut before escaping,
    // never after, or an entity such as &amp; could be split.
    return text.size() <= size ? text : text.substr(0, size - 3) + "...";
}

std::string PartName(int segment)
{
    return segment < 0 ? "whole loop" : "segment " + std::to_string(segment);
}

// The curve of a stored path as the camera flies it, from a file of the
// path's knots made for the camera to load.
PathPicture PictureOf(const StoredPath& path)
{
    static int made = 0;
    // Process ID, counter and clock together keep the name distinct between running tools and
    // between the series of one page.
    const fs::path file = fs::temp_directory_path() /
                          fmt::format("qxcam-history-{}-{}-{}.quorFlyCam", getpid(), ++made,
                                      std::chrono::steady_clock::now().time_since_epoch().count());
    const std::vector<std::uint8_t> bytes = PathFileBytes(path.knots);
    {
        // The inner block closes the stream, and so flushes it, before MakePathPicture is given
        // the file's name.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            FailFile(file.string(), "cannot write the path for the top view");
    }
    // Deletes the temporary file on return and also when MakePathPicture throws. The error_code
    // form of remove keeps a failed deletion from throwing out of the destructor.
    struct Remove {
        fs::path file;
        ~Remove()
        {
            std::error_code ec;
            fs::remove(file, ec);
        }
    } remove{file};
    FlightPath flight;
    flight.known = true;
    flight.shown = flight.file = file.string();
    flight.name = path.name;
    flight.hash = path.hash;
    flight.knots = path.knots;
    flight.bins = path.bins;
    return MakePathPicture(flight);
}

// The largest change on the colour scale, in percent: at least three
// thresholds, enough for every change shown.
double ColourRange(const HistoryChanges& h)
{
    // Works in percent. A threshold of 0.02 starts the range at 6; a change of ratio 1.08 then
    // asks for 0.08 * 125 = 10, a quarter more than its own 8 %, so the largest change stays short
    // of the end of the scale.
    double range = h.rule.threshold * 300.0;
    for (const HistoryChange& c : h.changes)
        range = std::max(range, std::fabs(c.change.ratio - 1.0) * 125.0);
    return RoundUp(range);
}

std::string TopView(const HistoryChanges& h, std::size_t seriesIndex, const PathPicture& picture,
                    const PathBins& bins)
{
    const SeriesHistory& series = h.series[seriesIndex];
    // Each segment's latest change, by the commit order.
    std::vector<const HistoryChange*> latest(series.segments, nullptr);
    // The changes come sorted by commit, so a later one simply overwrites an earlier one of the
    // same segment. Whole-loop changes have no stretch of the curve to colour and are skipped.
    for (const HistoryChange& c : h.changes)
        if (c.series == seriesIndex && c.segment >= 0)
            latest[static_cast<std::size_t>(c.segment)] = &c;
    const double range = ColourRange(h);
    // A bin without a change, or beyond the series' segments, gets the colour of zero change.
    const auto colour = [&](std::size_t bin) {
        const HistoryChange* c = bin < latest.size() ? latest[bin] : nullptr;
        return ChangeColor(c ? (c->change.ratio - 1.0) * 100.0 / range : 0.0);
    };

    const std::vector<PlotPoint>& curve = picture.curve;
    // Must come before the extremes are taken, since minmax_element on an empty curve returns end
    // iterators that may not be dereferenced.
    if (curve.empty())
        return "";
    const auto [left, right] =
        std::minmax_element(curve.begin(), curve.end(),
                            [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
    const auto [bottom, top] =
        std::minmax_element(curve.begin(), curve.end(),
                            [](const PlotPoint& a, const PlotPoint& b) { return a.z < b.z; });
    const Mapping m = EqualScaleMapping({30, 30, kTopViewSize - 60, kTopViewSize - 60},
                                        Padded(left->x, right->x, 0.02, 1.0),
                                        Padded(bottom->z, top->z, 0.02, 1.0));
    std::string svg = fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" class="top-view" )"
                                  R"(width="{0}" height="{0}" viewBox="0 0 {0} {0}">)",
                                  Num(kTopViewSize));
    svg += "<title>" + Escaped(series.pathName) + " from above</title>";
    // The curve, bin by bin: each stretch runs on to the first point of the next.
    for (std::size_t i = 0; i < curve.size();) {
        // The inner loop takes the point at i at least, so i moves on each time. If points 0 to 4
        // lie in one bin and 5 starts the next, the first polyline runs 0 to 5 and the second
        // starts again at 5; without the shared point a gap would show at each border.
        const int bin = BinAt(bins, curve[i].distance);
        std::string points;
        std::size_t j = i;
        for (; j < curve.size() && BinAt(bins, curve[j].distance) == bin; ++j)
            points += Num(m.X(curve[j].x)) + "," + Num(m.Y(curve[j].z)) + " ";
        if (j < curve.size())
            points += Num(m.X(curve[j].x)) + "," + Num(m.Y(curve[j].z));
        svg +=
            fmt::format(R"(<polyline fill="none" stroke="{}" stroke-width="5" )"
                        R"(stroke-linecap="round" points="{}"><title>{}</title></polyline>)",
                        Hex(colour(static_cast<std::size_t>(bin))), points, Escaped(PartName(bin)));
        i = j;
    }
    for (const PlotKnot& k : picture.knots)
        svg += fmt::format(R"(<circle cx="{}" cy="{}" r="{}" fill="#fff" stroke="{}" )"
                           R"(stroke-width="1.5"/>)",
                           Num(m.X(k.x)), Num(m.Y(k.z)), k.index == 0 ? "4.5" : "3",
                           k.index == 0 ? Hex(kStart) : Hex(kInk));
    // The segments' numbers, and their latest change where there is one.
    for (std::size_t b = 0; b < picture.bins.size() && b < series.segments; ++b) {
        // The label sits at the curve point nearest the middle of the bin by distance along the
        // path: a bin from 100 to 140 looks for 120. The loop is bounded by series.segments as
        // well because latest has just that many entries.
        const double middle = (picture.bins[b].from + picture.bins[b].to) / 2.0;
        const auto mid = std::min_element(
            curve.begin(), curve.end(), [&](const PlotPoint& a, const PlotPoint& c) {
                return std::fabs(a.distance - middle) < std::fabs(c.distance - middle);
            });
        if (mid == curve.end())
            continue;
        const HistoryChange* c = latest[b];
        const std::string label = c ? fmt::format("{} {} at {}", b, ChangeText(c->change.ratio),
                                                  Cut(h.commits[c->commit].id, 16))
                                    : std::to_string(b);
        // paint-order puts the white stroke under the glyphs, which keeps the number readable
        // where it crosses the curve.
        svg += fmt::format(R"(<text x="{}" y="{}" class="{}" paint-order="stroke" )"
                           R"(stroke="#fff" stroke-width="3">{}</text>)",
                           Num(m.X(mid->x) + 7), Num(m.Y(mid->z) - 7),
                           c ? (c->slower ? "slower" : "faster") : "muted", Escaped(label));
    }
    svg += "</svg>";
    return svg;
}

std::string Chart(const HistoryChanges& h, std::size_t seriesIndex, const SegmentHistory& part)
{
    // The plot area is 490 by 136. The 56 on the left holds the tick labels and the ms title, the
    // 30 on top the names of the changes, and the 34 below it the two lines of text at 16 and 30
    // under the axis.
    const Rect box{56, 30, kChartWidth - 70, kChartHeight - 64};
    std::string svg = fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" class="chart" )"
                                  R"(width="{0}" height="{1}" viewBox="0 0 {0} {1}">)",
                                  Num(kChartWidth), Num(kChartHeight));
    // Everything below relies on at least one point: front, back and the extremes are undefined on
    // an empty part.
    if (part.levels.empty()) {
        svg += fmt::format(R"(<text x="{}" y="{}" class="muted">no run reached it</text></svg>)",
                           Num(box.x), Num(box.y + box.h / 2));
        return svg;
    }
    double lo = 1e300, hi = -1e300;
    std::size_t runs = 0;
    for (const std::vector<double>& levels : part.levels) {
        lo = std::min(lo, *std::min_element(levels.begin(), levels.end()));
        hi = std::max(hi, *std::max_element(levels.begin(), levels.end()));
        runs += levels.size();
    }
    // The last argument follows the level, so that a flat series still gets an axis of some
    // height: 0.2 for a lowest level of 10 ms, and 0.001 for levels under 0.05 ms.
    const Range v = Padded(lo, hi, 0.08, std::max(1e-3, lo * 0.02));
    // The x axis counts in the history's commit order, not in the part's own points, so commits
    // without a level here leave a gap. Half a step on either side keeps the width above zero for
    // a single commit: commits 3 to 7 span 2.5 to 7.5.
    const double first = static_cast<double>(part.commits.front());
    const double last = static_cast<double>(part.commits.back());
    const Mapping m{box, first - 0.5, last + 0.5, v.lo, v.hi};
    const double step = NiceStep(v.hi - v.lo, 4);
    for (double t : Ticks(v.lo, v.hi, step))
        svg += fmt::format(R"(<line class="grid" x1="{0}" x2="{1}" y1="{2}" y2="{2}"/>)"
                           R"(<text x="{3}" y="{4}" text-anchor="end" class="muted">{5}</text>)",
                           Num(box.x), Num(box.x + box.w), Num(m.Y(t)), Num(box.x - 6),
                           Num(m.Y(t) + 4), TickText(t, step, std::max(std::fabs(lo), hi)));
    svg += fmt::format(R"(<rect class="box" x="{}" y="{}" width="{}" height="{}"/>)", Num(box.x),
                       Num(box.y), Num(box.w), Num(box.h));
    // The raw string needs its own delimiter because rotate(...) followed by a quote would end a
    // plain one.
    svg +=
        fmt::format(R"svg(<text x="{0}" y="{1}" class="muted" transform="rotate(-90 {0} {1})" )svg"
                    R"(text-anchor="middle">ms</text>)",
                    Num(14), Num(box.y + box.h / 2));

    // The runs: each commit's spread, and a dot per run (or its median).
    for (std::size_t k = 0; k < part.levels.size(); ++k) {
        std::vector<double> levels = part.levels[k];
        std::sort(levels.begin(), levels.end());
        const double x = m.X(static_cast<double>(part.commits[k]));
        const std::string& id = h.commits[part.commits[k]].id;
        svg += "<g>";
        svg += fmt::format("<title>{}: {}, {} .. {} ms</title>", Escaped(id),
                           Counted(levels.size(), "run"), MsText(levels.front()),
                           MsText(levels.back()));
        if (levels.size() > 1)
            svg += fmt::format(R"(<line class="spread" x1="{0}" x2="{0}" y1="{1}" y2="{2}"/>)",
                               Num(x), Num(m.Y(levels.front())), Num(m.Y(levels.back())));
        // The limit is on the runs of the whole chart, not of one commit, so a chart shows either
        // dots or medians throughout.
        if (runs <= kDotsUpTo) {
            for (double level : levels)
                svg += fmt::format(R"(<circle class="run" cx="{}" cy="{}" r="2.2"/>)", Num(x),
                                   Num(m.Y(level)));
        } else {
            // levels is sorted by now; with an even count this takes the upper of the two middle
            // runs, the third of four.
            svg += fmt::format(R"(<circle class="run" cx="{}" cy="{}" r="1.6"/>)", Num(x),
                               Num(m.Y(levels[levels.size() / 2])));
        }
        svg += "</g>";
    }

    // The level between the changes found: the mean of the runs' logs.
    std::vector<std::size_t> cuts = {0};
    // Each change gives the index of the first point after it, and these must ascend. Ten points
    // with changes at 4 and 7 give the cuts 0, 4, 7, 10 and so the stretches 0 to 3, 4 to 6 and 7
    // to 9.
    for (const LevelChange& c : part.changes)
        cuts.push_back(c.point);
    cuts.push_back(part.levels.size());
    std::string d;
    for (std::size_t s = 0; s + 1 < cuts.size(); ++s) {
        // Averaging logs gives the geometric mean, in keeping with changes being ratios: levels of
        // 8 and 12.5 ms give 10, not 10.25. Runs weigh equally, so a commit with more runs counts
        // for more. A stretch must hold at least one run, or this divides by zero.
        double sum = 0.0, count = 0.0;
        for (std::size_t k = cuts[s]; k < cuts[s + 1]; ++k)
            for (double level : part.levels[k]) {
                sum += std::log(level);
                count += 1.0;
            }
        const double y = m.Y(std::exp(sum / count));
        // A stretch reaches half a commit past its ends, so neighbouring commits join in a
        // vertical step. Where commits are missing between two stretches the joining line slants:
        // one ending at commit 3 and the next starting at 6 are linked from 3.5 to 5.5.
        const double x0 = m.X(static_cast<double>(part.commits[cuts[s]]) - 0.5);
        const double x1 = m.X(static_cast<double>(part.commits[cuts[s + 1] - 1]) + 0.5);
        d += fmt::format("{}{} {} H {} ", s == 0 ? "M " : "L ", Num(x0), Num(y), Num(x1));
    }
    svg += fmt::format(
        R"(<path class="level" d="{}"><title>level between the changes</title></path>)", d);

    // The changes that count, named.
    double lastLabel = -1e300;
    for (const HistoryChange& c : h.changes) {
        // The whole loop is -1 on both sides, so overall changes land on its chart by the same
        // test.
        if (c.series != seriesIndex || c.segment != part.segment)
            continue;
        // Half a step to the left puts the mark between the commit and the one before it, not
        // through the commit's own runs.
        const double x = m.X(static_cast<double>(c.commit) - 0.5);
        const char* kind = c.slower ? "slower" : "faster";
        const std::string label =
            fmt::format("{} {}", Cut(h.commits[c.commit].id, 18), ChangeText(c.change.ratio));
        svg += fmt::format(R"(<line class="{0}" x1="{1}" x2="{1}" y1="{2}" y2="{3}"/>)", kind,
                           Num(x), Num(box.y - 4), Num(box.y + box.h));
        // A label less than 130 pixels right of the previous mark moves up by 10, so marks at 200
        // and 300 get names at two heights. The start value of lastLabel puts the first name on
        // the lower line.
        const double y = x - lastLabel < 130.0 ? box.y - 16 : box.y - 6;
        // Only the text is clamped, to between 96 and 506, so that names near the edges stay in
        // the picture; the line keeps its true place.
        svg += fmt::format(R"(<text x="{}" y="{}" class="{}" text-anchor="middle">{}</text>)",
                           Num(std::clamp(x, box.x + 40, box.x + box.w - 40)), Num(y), kind,
                           Escaped(label));
        lastLabel = x;
    }
    // The first and last commits under the axis.
    svg +=
        fmt::format(R"(<text x="{}" y="{}" class="muted">{}</text>)", Num(box.x),
                    Num(box.y + box.h + 16), Escaped(Cut(h.commits[part.commits.front()].id, 24)));
    svg += fmt::format(R"(<text x="{}" y="{}" class="muted" text-anchor="end">{}</text>)",
                       Num(box.x + box.w), Num(box.y + box.h + 16),
                       Escaped(Cut(h.commits[part.commits.back()].id, 24)));
    svg += fmt::format(R"(<text x="{}" y="{}" class="muted" text-anchor="middle">{}, {}</text>)",
                       Num(box.x + box.w / 2), Num(box.y + box.h + 30),
                       Counted(part.levels.size(), "commit"), Counted(runs, "run"));
    svg += "</svg>";
    return svg;
}

std::string ChangesTable(const HistoryChanges& h, std::size_t seriesIndex)
{
    std::string rows;
    for (const HistoryChange& c : h.changes) {
        if (c.series != seriesIndex)
            continue;
        const LevelChange& l = c.change;
        // The p text is escaped as well, since one written with a less-than sign would otherwise
        // open a tag.
        rows += fmt::format(
            R"(<tr class="{}"><td>{}</td><td class="commit">{}</td><td>{}</td><td>{}</td>)"
            R"(<td>{}</td><td>{}</td><td>{}</td><td>{}/{}</td><td class="direction">{}</td></tr>)",
            c.slower ? "slower" : "faster", c.segment < 0 ? "overall" : std::to_string(c.segment),
            Escaped(h.commits[c.commit].id), ChangeText(l.ratio), IntervalText(l.lo, l.hi),
            Escaped(PText(l.p)), MsText(l.before), MsText(l.after), l.runsBefore, l.runsAfter,
            c.slower ? "slower" : "faster");
    }
    if (rows.empty())
        return fmt::format(R"(<p class="note">No change beyond &#177;{:g} %.</p>)",
                           h.rule.threshold * 100.0);
    return "<table class=\"changes\"><thead><tr><th>segment</th><th>commit</th><th>change</th>"
           "<th>95 % interval</th><th>p</th><th>before ms</th><th>after ms</th>"
           "<th>runs before/after</th><th>direction</th></tr></thead><tbody>" +
           rows + "</tbody></table>";
}

} // namespace

std::string Escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Quotes are replaced too, so the result fits attribute values as well as text. One pass over
    // the input leaves the new ampersands alone, but a second call would not: a<b becomes a&lt;b,
    // and then a&amp;lt;b.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string HistoryPage(const HistoryChanges& h, const std::map<std::string, StoredPath>& paths,
                        const std::string& shownDb)
{
    std::size_t runs = 0;
    for (const CommitPoint& c : h.commits)
        runs += c.runs;
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<title>qxcam history: " + Escaped(shownDb) + "</title>\n";
    // The style is joined on and not passed through fmt::format, which would read its braces as
    // replacement fields.
    page += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
    page += "<h1>Run history</h1>\n";
    // The page takes no since commit: counts and changes cover the whole history it is given.
    page += fmt::format(
        "<p class=\"note\">{}: {}, {}. A change needs p &lt; {:g} "
        "(Holm across the segments and the whole loop) and a ratio beyond &#177;{:g} %; levels are "
        "the {} of each loop on a segment and the {} of a loop flown whole, the median over a "
        "run's loops, runs the replicates of a commit.</p>\n",
        Escaped(shownDb), Counted(h.commits.size(), "commit"), Counted(runs, "run"), h.rule.alpha,
        h.rule.threshold * 100.0, MetricWords(h.metric, false), MetricWords(h.metric, true));
    for (std::size_t i = 0; i < h.series.size(); ++i) {
        const SeriesHistory& series = h.series[i];
        page +=
            fmt::format("<section class=\"series\">\n<h2>{}</h2>\n", Escaped(SeriesName(series)));
        page +=
            fmt::format("<p class=\"note\">{}, {}, {}</p>\n", Counted(series.segments, "segment"),
                        Counted(series.commits, "commit"), Counted(series.runs, "run"));
        page += ChangesTable(h, i) + "\n<div class=\"views\">\n";
        const auto path = paths.find(series.pathHash);
        // A series whose path is not stored still gets its table and charts, just no top view.
        if (path != paths.end())
            page += "<figure><figcaption>The path from above, each segment coloured by its "
                    "latest change</figcaption>" +
                    TopView(h, i, PictureOf(path->second), path->second.bins) + "</figure>\n";
        // The parts begin with the whole loop. Each chart also gets the series index, because the
        // reported changes sit in one list for all series.
        for (const SegmentHistory& part : series.parts)
            page += fmt::format("<figure class=\"part\"><figcaption>{}</figcaption>{}</figure>\n",
                                part.segment < 0 ? "Whole loop" : PartName(part.segment),
                                Chart(h, i, part));
        page += "</div>\n</section>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}
