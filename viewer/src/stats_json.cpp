/*
 * Builds the pieces of the viewer's run statistics as JSON: a run's summary, the machine, the
 * build, the options and the time. StatsJsonText wraps the finished runs with the schema and
 * version and turns them into text. Values that are unknown become null rather than being left
 * out, so the keys stay the same from run to run.
 */
#include "stats_json.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "qxCam.h"
#include "viewer_build_info.h"

namespace {

// JSON has no NaN or infinity, so such a value is stored as null.
nlohmann::ordered_json Finite(double value)
{
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// An unset variable gives null, while one set to nothing gives an empty string.
nlohmann::ordered_json Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// Takes the first "model name" line, as the file repeats it per processor. Where there is no such
// line or file the result is empty, which MachineJson turns into null.
std::string CpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) != 0)
            continue;
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos)
            break;
        std::string model = line.substr(colon + 1);
        // If only spaces follow the colon, the search gives npos and the erase empties the string.
        model.erase(0, model.find_first_not_of(' '));
        return model;
    }
    return "";
}

} // namespace

nlohmann::ordered_json SummaryJson(const zekRunSummary& s)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["frame_count"] = s.frameCount;
    j["total_time"] = Finite(s.totalTime);
    j["average_fps"] = Finite(s.averageFps);
    j["minimal_fps"] = Finite(s.minimalFps);
    j["maximal_fps"] = Finite(s.maximalFps);
    j["median_fps"] = Finite(s.medianFps);
    j["low_1_percent_fps"] = Finite(s.low1PercentFps);
    j["low_0_1_percent_fps"] = Finite(s.low01PercentFps);
    j["p99_frame_ms"] = Finite(s.p99FrameMs);
    j["average_vertices"] = Finite(s.averageVertices);
    j["average_faces"] = Finite(s.averageFaces);
    j["average_draw_calls"] = Finite(s.averageDpCalls);
    return j;
}

nlohmann::ordered_json MachineJson()
{
    nlohmann::ordered_json j;
    const std::string cpu = CpuModel();
    j["cpu"] = cpu.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(cpu);
    struct utsname name {};
    if (uname(&name) == 0)
        j["os"] = std::string(name.sysname) + " " + name.release + " " + name.machine;
    else
        j["os"] = nullptr;
    j["lp_num_threads"] = Variable("LP_NUM_THREADS");
    j["gallium_driver"] = Variable("GALLIUM_DRIVER");
    return j;
}

nlohmann::ordered_json BuildJson()
{
    const std::string commit = QXCAM_VIEWER_COMMIT;
    return {{"type", QXCAM_VIEWER_BUILD_TYPE},
            {"commit",
             commit.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(commit)}};
}

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The text takes 20 characters and a NUL.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

nlohmann::ordered_json OptionsJson(const std::vector<std::pair<std::string, std::string>>& given)
{
    // Starts as an object so that no options give {} and not null.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // An option given twice keeps its first place but its last value.
    for (const auto& option : given)
        j[option.first] = option.second;
    return j;
}

std::string StatsJsonText(const nlohmann::ordered_json& runs)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["schema"] = kRunDataSchema;
    j["program"] = "qxcam-viewer";
    j["version"] = QXCAM_VERSION_STRING;
    j["runs"] = runs;
    // Paths and variables may hold bytes that are not UTF-8; `replace` writes a substitute
    // character for them, where the default handler would throw and lose the whole output.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
