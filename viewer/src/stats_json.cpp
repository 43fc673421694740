/*
 * Builds the pieces of the stats document as ordered JSON, so that keys come out in the order they
 * are added. Summary, machine, build and option objects are independent of each other, and
 * StatsJsonText wraps the caller's finished list of runs and turns it into text. A value that
 * cannot be known or written as a number becomes null, so its key is still present.
 */
#include "stats_json.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "iso_time.h"
#include "qxCam.h"
#include "viewer_build_info.h"

namespace {

// JSON has no infinity or NaN, so these become null.
nlohmann::ordered_json Finite(double value)
{
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// A variable set to nothing gives an empty string, which stays distinct from the null of an unset
// one.
nlohmann::ordered_json Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

std::string CpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only there, which makes this a starts-with
        // test.
        if (line.rfind("model name", 0) != 0)
            continue;
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos)
            break;
        std::string model = line.substr(colon + 1);
        // A value of blanks alone is erased whole, and MachineJson turns the empty result into
        // null.
        model.erase(0, model.find_first_not_of(' '));
        return model;
    }
    return "";
}

} // namespace

nlohmann::ordered_json SummaryJson(const zekRunSummary& s)
{
    // In the order of kSummaryKeys.
    const double values[] = {s.totalTime,       s.averageFps,     s.minimalFps,      s.maximalFps,
                             s.medianFps,       s.low1PercentFps, s.low01PercentFps, s.p99FrameMs,
                             s.averageVertices, s.averageFaces,   s.averageDpCalls};
    // This catches a value added or dropped, but not two in the wrong order.
    static_assert(std::size(values) == 11, "every summary value but the frame count");
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j[kSummaryKeys[0]] = s.frameCount;
    // Key 0 is the frame count, so value 0 goes under key 1 and value 10 under key 11.
    for (std::size_t i = 0; i < std::size(values); ++i)
        j[kSummaryKeys[i + 1]] = Finite(values[i]);
    return j;
}

nlohmann::ordered_json MachineJson()
{
    nlohmann::ordered_json j;
    const std::string cpu = CpuModel();
    // In the order of kMachineKeys.
    j[kMachineKeys[0]] =
        cpu.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(cpu);
    struct utsname name {};
    if (uname(&name) == 0)
        j[kMachineKeys[1]] = std::string(name.sysname) + " " + name.release + " " + name.machine;
    else
        j[kMachineKeys[1]] = nullptr;
    j[kMachineKeys[2]] = Variable("LP_NUM_THREADS");
    j[kMachineKeys[3]] = Variable("GALLIUM_DRIVER");
    return j;
}

nlohmann::ordered_json BuildJson()
{
    const std::string commit = QXCAM_VIEWER_COMMIT;
    return {{kKeyBuildType, QXCAM_VIEWER_BUILD_TYPE},
            {kKeyBuildCommit,
             commit.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(commit)}};
}

std::string UtcNow()
{
    const std::int64_t ms = NowMs();
    // Drops the part below a second: 1500 ms becomes 1000.
    return IsoTimeText(ms - ms % 1000);
}

nlohmann::ordered_json OptionsJson(const std::vector<std::pair<std::string, std::string>>& given)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // A name given twice keeps its first place but takes the last value.
    for (const auto& option : given)
        j[option.first] = option.second;
    return j;
}

std::string StatsJsonText(const nlohmann::ordered_json& runs)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j[kKeySchema] = kRunDataSchema;
    j[kKeyProgram] = "qxcam-viewer";
    j[kKeyVersion] = QXCAM_VERSION_STRING;
    j[kKeyRuns] = runs;
    // The replace handler matters because the default one throws on bytes that are not UTF-8.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
