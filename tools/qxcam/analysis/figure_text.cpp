/*
 * Turns single figures, bins, paths and provenance into table text or JSON. Whatever is not finite
 * or not known becomes "-" or null, so callers can pass values through unchecked.
 */
#include "analysis/figure_text.h"

#include <cmath>

#include <fmt/format.h>

std::string MsText(double ms)
{
    return std::isfinite(ms) ? fmt::format("{:.2f}", ms) : "-";
}

std::string FpsText(double fps)
{
    return std::isfinite(fps) ? fmt::format("{:.1f}", fps) : "-";
}

std::string DistanceText(double distance)
{
    return std::isfinite(distance) ? fmt::format("{:.1f}", distance) : "-";
}

nlohmann::json NumberJson(double v)
{
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json();
}

// 1.042 gives "+4.2 %". The interval text in comparison_output.cpp cuts the last two characters
// off this result, so the " %" ending matters.
std::string ChangeText(double ratio)
{
    return std::isfinite(ratio) ? fmt::format("{:+.1f} %", (ratio - 1.0) * 100.0) : "-";
}

std::string PText(double p)
{
    // Tested first because a NaN fails the comparison below and would be printed as a number.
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
    return fmt::format("{:.0f}-{:.0f}", bin.from, bin.to);
}

nlohmann::json ProvenanceJson(const Provenance& p)
{
    if (!p.known)
        return nullptr;
    // An empty string means the value was not recorded, so it becomes null and not "".
    auto orNull = [](const std::string& s) {
        return s.empty() ? nlohmann::json() : nlohmann::json(s);
    };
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

// Joins the known parts with semicolons and skips the empty ones. If nothing is left, the line
// names the stats JSON instead.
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
    return line.empty() ? "stats JSON " + p.statsJson : line;
}
