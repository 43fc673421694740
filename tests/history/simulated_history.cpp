/*
 * Turns a HistoryModel into the run records a store would hold. The polygon is built once and
 * reduced to bytes, hash and bins; then each commit gets its own host, and each of its runs is
 * flown, analysed and summarised on those bins. Run numbers and ids both count on across commits,
 * so the order of the vector is the order flown.
 */
#include "simulated_history.h"

#include <cmath>

#include <fmt/format.h>

#include "analysis/run_data.h"
#include "history/run_summaries.h"
#include "path_file.h"
#include "path_identity.h"

HostModel HistoryHost()
{
    HostModel host;
    host.loops = 3;
    host.runSd = 0.02;
    host.runSegmentSd = 0.01;
    host.loopSd = 0.01;
    host.segmentSd = 0.0;
    host.frameSd = 0.05;
    host.stutters = 0.0;
    return host;
}

KnotList PolygonKnots(int sides)
{
    // A side is a chord of 2 * radius * sin(pi / sides), so this radius makes it 100 long: for 4
    // sides 50 / 0.7071 = 70.7.
    const double radius = 50.0 / std::sin(M_PI / sides);
    KnotList knots;
    // Gives sides + 1 knots. k % sides makes the last angle exactly 0, so the closing knot equals
    // the first without rounding error.
    for (int k = 0; k <= sides; ++k) {
        const double a = 2.0 * M_PI * (k % sides) / sides;
        knots.push_back(
            {{static_cast<float>(radius * std::cos(a)), 0.0f,
              static_cast<float>(radius * std::sin(a))},
             {static_cast<float>(-std::sin(a)), 0.0f, static_cast<float>(std::cos(a))}});
    }
    return knots;
}

HostModel CommitHost(const HistoryModel& model, const PathBins& bins, std::size_t commit)
{
    HostModel host = model.host;
    // The speed comes from the model's host before any step is applied, so it is the same for
    // every commit and a step shows up as longer frames alone. With segments of 100 units, 8
    // frames and a mean of 12.5 ms it is 100 / 0.1 s = 1000 units a second.
    const std::vector<double> base = SegmentBaseMs(host, bins.bins.size());
    double ms = 0.0;
    for (double b : base)
        ms += b;
    ms /= static_cast<double>(base.size());
    const double segment = bins.loopLength / static_cast<double>(bins.bins.size());
    host.speed = segment / (model.framesPerSegment * ms / 1000.0);
    for (const HistoryModel::Step& step : model.steps)
        if (commit >= step.commit) {
            // emplace leaves an existing entry as it is, so steps on one segment multiply: 1.10
            // and a later 1 / 1.10 bring it back to its base.
            const auto it = host.effects.emplace(step.segment, 1.0).first;
            it->second *= step.factor;
        }
    return host;
}

int HistoryRun(const HistoryModel& model, std::size_t commit, std::size_t run)
{
    // With 2 runs a commit, run 1 of commit 3 is number 3 * 2 + 1 + 1 = 8.
    return static_cast<int>(commit * model.runsPerCommit + run + 1);
}

SimulatedHistory SimulateHistory(const HistoryModel& model, int segments,
                                 const std::string& machine)
{
    SimulatedHistory history;
    StoredPath path;
    path.knots = PolygonKnots(segments);
    const std::vector<std::uint8_t> bytes = PathFileBytes(path.knots);
    path.hash = PathIdentity(bytes.data(), bytes.size());
    path.name = fmt::format("polygon{}", segments);
    path.bins = SegmentBins(path.knots, path.name);
    FlightPath flight;
    flight.known = true;
    flight.knots = path.knots;
    flight.bins = path.bins;
    WarmupRule none;
    none.kind = WarmupRule::Kind::None;
    for (std::size_t c = 0; c < model.commits; ++c) {
        const HostModel host = CommitHost(model, path.bins, c);
        for (std::size_t r = 0; r < model.runsPerCommit; ++r) {
            RunData data;
            data.columns = FlyRunColumns(host, path.bins, HistoryRun(model, c, r));
            StoredRun run;
            run.id = static_cast<std::int64_t>(history.runs.size()) + 1;
            run.commit = fmt::format("c{:04}", c);
            // Runs of one commit share its hour, so only their ids tell them apart in order.
            run.timeMs = static_cast<std::int64_t>(c) * 3600000;
            run.pathHash = path.hash;
            run.machine = machine;
            run.summary = SummariseRun(AnalyseRun(data, flight, none), path.bins);
            history.runs.push_back(std::move(run));
        }
    }
    history.paths[path.hash] = path;
    return history;
}

void AppendHistory(SimulatedHistory& history, const SimulatedHistory& more)
{
    // Taken before the loop, as runs grows in it. Shifting by it keeps the ids unique: after 60
    // runs, id 1 becomes 61.
    const std::int64_t before = static_cast<std::int64_t>(history.runs.size());
    for (StoredRun run : more.runs) {
        run.id += before;
        history.runs.push_back(std::move(run));
    }
    // insert keeps the entry already there when both histories flew the same path.
    history.paths.insert(more.paths.begin(), more.paths.end());
}
