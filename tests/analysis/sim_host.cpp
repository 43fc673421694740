// qxcam_sim_host: one run of the simulated host (simulated_host.h), for
// the command-line tests and the Monte Carlo of qxcam compare and ab; BASE
// and NEW commands that differ only in --effect fly the same machine.
//
//   qxcam_sim_host --path FILE --csv OUT --run N [--seed S] [--loops L]
//       [--effect SEG:FACTOR]... [--run-sd X] [--loop-sd X] [--segment-sd X]
//       [--frame-sd X] [--stutters P] [--drift X] [--hog-share X]
//       [--hog-factor F] [--span-runs N] [--speed S]
//
// writes OUT and OUT.json (the stats JSON naming OUT and the path). An
// effect's SEG -1 is every segment. Run N starts at 2024-01-01T00:00:00Z
// plus its start on the simulated clock.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "iso_time.h"
#include "path_file.h"
#include "simulated_host.h"

namespace {

// The simulated clock's start: 2024-01-01T00:00:00Z.
constexpr std::int64_t kClockStartSeconds = 1704067200;

int Fly(const HostModel& m, const std::string& pathFile, const std::string& csv, int run)
{
    KnotList knots;
    std::string error;
    if (!ReadPathFile(pathFile, pathFile, &knots, &error)) {
        std::fprintf(stderr, "qxcam_sim_host: %s\n", error.c_str());
        return 2;
    }
    const PathBins bins = SegmentBins(knots, pathFile);
    const auto started =
        static_cast<std::int64_t>(kClockStartSeconds + RunStartSeconds(m, bins, run));
    try {
        WriteRun(m, bins, run, csv, csv + ".json",
                 {"qxcam_sim_host", pathFile, "", IsoTimeText(started * 1000)});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qxcam_sim_host: %s\n", e.what());
        return 2;
    }
    return 0;
}

// "SEG:FACTOR".
void AddEffect(HostModel& m, const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw std::invalid_argument("--effect " + text + ": give SEG:FACTOR");
    m.effects[std::stoi(text.substr(0, colon))] = std::stod(text.substr(colon + 1));
}

} // namespace

int main(int argc, char** argv)
{
    HostModel m;
    std::string path, csv;
    int run = 1;
    // --option value pairs, each a field of the model.
    const std::map<std::string, std::function<void(const std::string&)>> options = {
        {"--path", [&](const std::string& v) { path = v; }},
        {"--csv", [&](const std::string& v) { csv = v; }},
        {"--run", [&](const std::string& v) { run = std::stoi(v); }},
        {"--seed", [&](const std::string& v) { m.seed = std::stoull(v); }},
        {"--loops", [&](const std::string& v) { m.loops = std::stoi(v); }},
        {"--speed", [&](const std::string& v) { m.speed = std::stod(v); }},
        {"--effect", [&](const std::string& v) { AddEffect(m, v); }},
        {"--run-sd", [&](const std::string& v) { m.runSd = std::stod(v); }},
        {"--loop-sd", [&](const std::string& v) { m.loopSd = std::stod(v); }},
        {"--segment-sd", [&](const std::string& v) { m.segmentSd = std::stod(v); }},
        {"--frame-sd", [&](const std::string& v) { m.frameSd = std::stod(v); }},
        {"--stutters", [&](const std::string& v) { m.stutters = std::stod(v); }},
        {"--drift", [&](const std::string& v) { m.drift = std::stod(v); }},
        {"--hog-share", [&](const std::string& v) { m.hogShare = std::stod(v); }},
        {"--hog-factor", [&](const std::string& v) { m.hogFactor = std::stod(v); }},
        {"--span-runs", [&](const std::string& v) { m.spanRuns = std::stoi(v); }},
    };
    try {
        for (int i = 1; i < argc; i += 2) {
            const auto it = options.find(argv[i]);
            if (it == options.end() || i + 1 >= argc)
                throw std::invalid_argument(argv[i]);
            it->second(argv[i + 1]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qxcam_sim_host: bad option or value near %s\n", e.what());
        return 2;
    }
    if (path.empty() || csv.empty() || run < 1 || m.loops < 1 || !(m.speed > 0.0) ||
        m.spanRuns < 1 || !(m.hogShare >= 0.0 && m.hogShare <= 1.0)) {
        std::fprintf(stderr, "qxcam_sim_host: --path and --csv are needed; --run, --loops, "
                             "--speed, --span-runs and --hog-share must be in range\n");
        return 2;
    }
    return Fly(m, path, csv, run);
}
