/*
 * Turns figures, bins, paths and provenance into short strings and JSON values. The texts for
 * times, rates, distances and percentages all go through FixedText, which settles non-finite and
 * huge values in one place. A NaN figure becomes a dash in text, and null through NumberJson. The
 * functions keep no state, so they can be called in any order.
 */
#include "analysis/figure_text.h"

#include <cmath>

#include <fmt/format.h>

#include "message_text.h"

std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return "-";
    if (std::fabs(value) >= kFixedLimit)
        return NumberText(value);
    return fmt::format("{:.{}f}", value, decimals);
}

std::string MsText(double ms)
{
    return FixedText(ms, 2);
}

std::string FpsText(double fps)
{
    return FixedText(fps, 1);
}

std::string DistanceText(double distance)
{
    return FixedText(distance, 1);
}

nlohmann::json NumberJson(double v)
{
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json();
}

std::string ChangeText(double ratio)
{
    if (!std::isfinite(ratio))
        return "-";
    const double percent = (ratio - 1.0) * 100.0;
    // A negative number brings its own sign, so only the plus is added: 1.042 gives "+4.2 %" and
    // 0.958 gives "-4.2 %".
    return (percent >= 0.0 ? "+" : "") + FixedText(percent, 1) + " %";
}

std::string IntervalText(double lo, double hi)
{
    if (std::isnan(lo) || std::isnan(hi))
        return "-";
    const auto bound = [](double r) {
        return std::isinf(r) ? std::string("+inf %") : ChangeText(r);
    };
    const std::string from = bound(lo);
    // Both bounds end in " %", and those two characters are cut from the lower one so that the
    // unit stands once: 0.818 and 1.01 give "-18.2 .. +1.0 %". The NaN test above keeps out "-",
    // which is too short for the cut.
    return from.substr(0, from.size() - 2) + " .. " + bound(hi);
}

std::string PText(double p)
{
    if (!std::isfinite(p))
        return "-";
    if (p < 1e-4)
        return "< 0.0001";
    return fmt::format("{:.2g}", p);
}

std::string BinName(const PathBin& bin)
{
    if (bin.segment >= 0)
        return std::to_string(bin.segment);
    return FixedText(bin.from, 0) + "-" + FixedText(bin.to, 0);
}

nlohmann::json ProvenanceJson(const Provenance& p)
{
    if (!p.known)
        return nullptr;
    auto orNull = [](const std::string& s) {
        return s.empty() ? nlohmann::json() : nlohmann::json(s);
    };
    // An inner list of two that starts with a string is taken as a key and its value, so the
    // nested braces build objects, not arrays.
    return {{"stats_json", p.statsJson},
            {"program", orNull(p.program)},
            {"path",
             {{"name", orNull(p.pathName)},
              {"file", orNull(p.pathFile)},
              {"hash", orNull(p.pathHash)}}},
            {"speed", p.speed > 0.0 ? nlohmann::json(p.speed) : nlohmann::json()},
            {"renderer", orNull(p.renderer)},
            {"machine", orNull(p.machine)},
            {"frame", orNull(p.frame)},
            {"started", orNull(p.started)}};
}

nlohmann::json PathJson(const FlightPath& path)
{
    if (!path.known)
        return nullptr;
    return {{"name", path.name},
            {"file", path.file},
            {"hash", path.hash},
            {"length", path.bins.loopLength},
            {"bins", path.bins.segments ? "segments" : "distance"}};
}

std::string ProvenanceLine(const Provenance& p)
{
    if (!p.known)
        return "provenance unknown";
    std::string line;
    for (const std::string* part : {&p.program, &p.renderer, &p.machine, &p.frame})
        if (!part->empty())
            line += (line.empty() ? "" : "; ") + *part;
    if (!p.started.empty())
        line += (line.empty() ? "started " : "; started ") + p.started;
    // A known provenance may still have all of these fields empty; the stats JSON then names the
    // run.
    return line.empty() ? "stats JSON " + p.statsJson : line;
}
