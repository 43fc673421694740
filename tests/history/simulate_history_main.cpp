// qxcam_simulate_history: writes a history of commits flown on the
// simulated host (simulated_history.h) as run data, for the history
// command's tests and benchmarks.
//
//   qxcam_simulate_history OUT [--commits N] [--runs R] [--loops L]
//       [--segments S] [--frames-per-segment F] [--seed X]
//       [--step COMMIT:SEGMENT:FACTOR]... [--first-commit K]
//
// OUT/path.quorFlyCam is a regular polygon of S segments (16 by default);
// run r of commit c goes to OUT/commit-CCCC/run-r.csv with its stats JSON,
// whose build commit is commit-CCCC and whose start time is c hours and r
// minutes after 2026-01-01T00:00:00Z. A step's SEGMENT -1 is every segment.
// --first-commit writes the commits from K on only (the others of the same
// history: what an add of the next commit sees).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "iso_time.h"
#include "path_file.h"
#include "simulated_history.h"

namespace {

[[noreturn]] void Usage(const std::string& what)
{
    std::fprintf(stderr, "qxcam_simulate_history: %s\n", what.c_str());
    std::exit(2);
}

double Number(const char* text, const char* option)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0')
        Usage(fmt::format("{} {}: not a number", option, text));
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        Usage("give the folder to write");
    const std::filesystem::path out = argv[1];
    HistoryModel model;
    int segments = 16;
    std::size_t first = 0;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            Usage(option + " needs a value");
        const char* value = argv[i + 1];
        if (option == "--commits")
            model.commits = static_cast<std::size_t>(Number(value, "--commits"));
        else if (option == "--runs")
            model.runsPerCommit = static_cast<std::size_t>(Number(value, "--runs"));
        else if (option == "--loops")
            model.host.loops = static_cast<int>(Number(value, "--loops"));
        else if (option == "--segments")
            segments = static_cast<int>(Number(value, "--segments"));
        else if (option == "--frames-per-segment")
            model.framesPerSegment = Number(value, "--frames-per-segment");
        else if (option == "--seed")
            model.host.seed = static_cast<std::uint64_t>(Number(value, "--seed"));
        else if (option == "--first-commit")
            first = static_cast<std::size_t>(Number(value, "--first-commit"));
        else if (option == "--step") {
            std::size_t commit = 0;
            int segment = 0;
            double factor = 1.0;
            if (std::sscanf(value, "%zu:%d:%lf", &commit, &segment, &factor) != 3)
                Usage(fmt::format("--step {}: give COMMIT:SEGMENT:FACTOR", value));
            model.steps.push_back({commit, segment, factor});
        } else
            Usage("unknown option " + option);
    }
    if (segments < 3 || model.host.loops < 1 || model.runsPerCommit < 1 ||
        !(model.framesPerSegment > 0.0))
        Usage("give at least 3 segments, 1 loop, 1 run and frames on a segment");

    std::filesystem::create_directories(out);
    const KnotList knots = PolygonKnots(segments);
    const std::string pathFile = (out / "path.quorFlyCam").string();
    const std::vector<std::uint8_t> bytes = PathFileBytes(knots);
    std::ofstream(pathFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const PathBins bins = SegmentBins(knots, pathFile);
    std::int64_t start = 0;
    ParseIsoTime("2026-01-01T00:00:00Z", &start);
    try {
        for (std::size_t c = first; c < model.commits; ++c) {
            const std::string commit = fmt::format("commit-{:04}", c);
            const std::filesystem::path folder = out / commit;
            std::filesystem::create_directories(folder);
            const HostModel host = CommitHost(model, bins, c);
            for (std::size_t r = 0; r < model.runsPerCommit; ++r) {
                const std::string name = fmt::format("run-{}", r + 1);
                WriteRun(host, bins, HistoryRun(model, c, r), (folder / (name + ".csv")).string(),
                         (folder / (name + ".json")).string(),
                         {"qxcam_simulate_history", pathFile, commit,
                          IsoTimeText(start + static_cast<std::int64_t>(c) * 3600000 +
                                      static_cast<std::int64_t>(r) * 60000)});
            }
        }
    } catch (const std::exception& e) {
        Usage(e.what());
    }
    return 0;
}
