#include "simulated_history.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "analysis/run_data.h"
#include "history/run_summaries.h"
#include "path_file.h"
#include "path_identity.h"

namespace {

// Normal deviates by Box-Muller on mt19937_64, whose output the standard
// fixes: the same numbers with every standard library.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : engine_(seed) {}
    double Normal()
    {
        if (spare_) {
            spare_ = false;
            return next_;
        }
        const double u1 = (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53;
        const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        const double r = std::sqrt(-2.0 * std::log(u1));
        next_ = r * std::sin(2.0 * M_PI * u2);
        spare_ = true;
        return r * std::cos(2.0 * M_PI * u2);
    }
    double Factor(double spread)
    {
        return std::exp(spread * Normal());
    }

  private:
    std::mt19937_64 engine_;
    bool spare_ = false;
    double next_ = 0.0;
};

std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::vector<double> BaseMs(const HistoryModel& model, std::size_t segments)
{
    if (!model.segmentMs.empty())
        return model.segmentMs;
    std::vector<double> ms;
    for (std::size_t s = 0; s < segments; ++s)
        ms.push_back(8.0 + 4.0 * std::pow(std::sin(1.3 * static_cast<double>(s)), 2.0));
    return ms;
}

} // namespace

KnotList PolygonKnots(int sides)
{
    const double radius = 50.0 / std::sin(M_PI / sides);
    KnotList knots;
    for (int k = 0; k <= sides; ++k) {
        const double a = 2.0 * M_PI * (k % sides) / sides;
        knots.push_back(
            {{static_cast<float>(radius * std::cos(a)), 0.0f,
              static_cast<float>(radius * std::sin(a))},
             {static_cast<float>(-std::sin(a)), 0.0f, static_cast<float>(std::cos(a))}});
    }
    return knots;
}

double SimulatedSpeed(const HistoryModel& model, const PathBins& bins)
{
    const std::vector<double> base = BaseMs(model, bins.bins.size());
    double ms = 0.0;
    for (double b : base)
        ms += b;
    ms /= static_cast<double>(base.size());
    const double segment = bins.loopLength / static_cast<double>(bins.bins.size());
    return segment / (model.framesPerSegment * ms / 1000.0);
}

FrameColumns SimulateRun(const HistoryModel& model, const PathBins& bins, std::size_t commit,
                         std::size_t run)
{
    const std::size_t segments = bins.bins.size();
    std::vector<double> level = BaseMs(model, segments);
    for (const HistoryModel::Step& step : model.steps)
        if (commit >= step.commit)
            for (std::size_t s = 0; s < segments; ++s)
                if (step.segment < 0 || static_cast<std::size_t>(step.segment) == s)
                    level[s] *= step.factor;
    Noise noise(Mix(Mix(model.seed) ^ Mix(commit * 1000003ull + run)));
    const double runFactor = noise.Factor(model.runSpread);
    for (double& l : level)
        l *= runFactor * noise.Factor(model.runSegmentSpread);
    std::vector<double> loopFactor;
    for (int l = 0; l < model.loops; ++l)
        loopFactor.push_back(noise.Factor(model.loopSpread));

    const double speed = SimulatedSpeed(model, bins);
    const double length = bins.loopLength;
    FrameColumns frames;
    double distance = 0.0;
    while (distance < model.loops * length) {
        const int loop = std::min(model.loops - 1, static_cast<int>(distance / length));
        const int segment = BinAt(bins, distance - loop * length);
        const double ms = level[static_cast<std::size_t>(segment)] *
                          loopFactor[static_cast<std::size_t>(loop)] *
                          noise.Factor(model.frameSpread);
        frames.frameMs.push_back(ms);
        frames.distance.push_back(distance);
        frames.loop.push_back(loop);
        distance += speed * ms / 1000.0;
    }
    return frames;
}

void WriteSimulatedRun(const std::string& folder, const std::string& name,
                       const FrameColumns& frames, const PathBins& bins,
                       const std::string& pathFile, double speed, const std::string& commit,
                       const std::string& started)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    std::ofstream csv(fs::path(folder) / (name + ".csv"), std::ios::binary);
    csv << "frame,time,frame_ms,vertices,faces,draw_calls,gpu_ms,distance,loop,segment\n";
    double seconds = 0.0;
    for (std::size_t i = 0; i < frames.frameMs.size(); ++i) {
        seconds += frames.frameMs[i] / 1000.0;
        const double along = frames.distance[i] - frames.loop[i] * bins.loopLength;
        csv << fmt::format("{},{:.9f},{:.6f},1000,2000,30,,{},{},{}\n", i + 1, seconds,
                           frames.frameMs[i], frames.distance[i], frames.loop[i],
                           BinAt(bins, along));
    }
    if (!csv.flush())
        throw std::runtime_error("cannot write " + name + ".csv in " + folder);

    std::string hash, error;
    if (!FileIdentity(pathFile, pathFile, &hash, &error))
        throw std::runtime_error(error);
    const nlohmann::json doc = {
        {"schema", 1},
        {"program", "qxcam_simulate_history"},
        {"version", "1"},
        {"runs",
         {{{"run", 1},
           {"frames_csv", name + ".csv"},
           {"summary", nlohmann::json::object()},
           {"provenance",
            {{"path",
              {{"name", fs::path(pathFile).stem().string()},
               {"file", fs::absolute(pathFile).string()},
               {"hash", hash}}},
             {"speed", speed},
             {"renderer", {{"renderer", "simulated renderer"}, {"version", "1"}}},
             {"machine", {{"cpu", "simulated host"}, {"os", "simulated os"}}},
             {"frame", {{"width", 320}, {"height", 180}, {"samples", 1}}},
             {"build", {{"type", "Release"}, {"commit", commit}}},
             {"started", started}}}}}}};
    std::ofstream json(fs::path(folder) / (name + ".json"), std::ios::binary);
    json << doc.dump(2) << "\n";
    if (!json.flush())
        throw std::runtime_error("cannot write " + name + ".json in " + folder);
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
    for (std::size_t c = 0; c < model.commits; ++c)
        for (std::size_t r = 0; r < model.runsPerCommit; ++r) {
            RunData data;
            data.columns = SimulateRun(model, path.bins, c, r);
            StoredRun run;
            run.id = static_cast<std::int64_t>(history.runs.size()) + 1;
            run.commit = fmt::format("c{:04}", c);
            run.timeMs = static_cast<std::int64_t>(c) * 3600000;
            run.pathHash = path.hash;
            run.machine = machine;
            run.summary = SummariseRun(AnalyseRun(data, flight, none), path.bins);
            history.runs.push_back(std::move(run));
        }
    history.paths[path.hash] = path;
    return history;
}

void AppendHistory(SimulatedHistory& history, const SimulatedHistory& more)
{
    const std::int64_t before = static_cast<std::int64_t>(history.runs.size());
    for (StoredRun run : more.runs) {
        run.id += before;
        history.runs.push_back(std::move(run));
    }
    history.paths.insert(more.paths.begin(), more.paths.end());
}
