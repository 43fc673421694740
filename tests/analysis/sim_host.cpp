// A simulated host for the tests and the Monte Carlo of qxcam compare and
// ab: it "flies" the path once, as qxcam-viewer --headless does, and writes
// the frames CSV and the stats JSON a real run leaves, from a model of a
// machine whose frame times have a level of their own at each level of a
// benchmark:
//
//   frame ms = segment's base time x run level x loop level x the loop's
//              level on that segment x the frame's own x a stutter now and
//              then x the machine's drift x a hog x the planted effect
//
// with every level a log-normal factor drawn from the seed and the run's
// number (and the loop, the segment, the frame), so that BASE and NEW
// commands that differ only in --effect fly the same machine: run N is
// slowed the same whichever side flies it. Time runs on a simulated clock:
// run N starts at (N - 1) times a run's nominal length, so a drift and a hog
// (a window of that clock, placed by the seed) meet runs as they would in
// time. Nothing is timed for real.
//
//   qxcam_sim_host --path FILE --csv OUT --run N [--seed S] [--loops L]
//       [--effect SEG:FACTOR]... [--run-sd X] [--loop-sd X] [--segment-sd X]
//       [--frame-sd X] [--stutters P] [--drift X] [--hog-share X]
//       [--hog-factor F] [--span-runs N] [--speed S]
//
// writes OUT and OUT.json (the stats JSON naming OUT and the path).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/path_bins.h"
#include "path_file.h"
#include "path_identity.h"

namespace {

struct Model {
    std::string path, csv;
    int run = 1;
    std::uint64_t seed = 1;
    int loops = 6;
    double speed = 600.0;
    std::vector<std::string> effects; // "SEG:FACTOR"
    double runSd = 0.02, loopSd = 0.03, segmentSd = 0.04, frameSd = 0.10;
    double stutters = 0.003; // the share of frames 2 to 4 times as long
    double drift = 0.0;      // slower by this share per simulated minute
    double hogShare = 0.0;   // the share of the experiment's span a hog takes
    double hogFactor = 1.3;
    int spanRuns = 12; // the runs the experiment spans, to place the hog in
};

// A counter-based generator: every number is a hash of the seed and where
// it is drawn, so any run, loop or frame gets the same draw on any side.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double Uniform(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0,
               std::uint64_t d = 0)
{
    const std::uint64_t h = Mix(Mix(Mix(Mix(Mix(seed) ^ a) ^ b) ^ c) ^ d);
    return (static_cast<double>(h >> 11) + 0.5) / 9007199254740992.0;
}

// A standard normal draw (Box-Muller).
double Normal(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0)
{
    const double u = Uniform(seed, a, b, c, 1), v = Uniform(seed, a, b, c, 2);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

enum Tag : std::uint64_t { kRun = 1, kLoop, kSegment, kFrame, kStutter, kHog };

std::string Iso(double seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

int Fly(const Model& m)
{
    KnotList knots;
    std::string error;
    if (!ReadPathFile(m.path, m.path, &knots, &error)) {
        std::fprintf(stderr, "qxcam_sim_host: %s\n", error.c_str());
        return 2;
    }
    const PathBins bins = SegmentBins(knots, m.path);
    std::map<int, double> effect;
    for (const std::string& e : m.effects) {
        const std::size_t colon = e.find(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "qxcam_sim_host: --effect %s: give SEG:FACTOR\n", e.c_str());
            return 2;
        }
        effect[std::stoi(e.substr(0, colon))] = std::stod(e.substr(colon + 1));
    }
    const std::size_t segments = bins.bins.size();
    std::vector<double> base(segments);
    for (std::size_t s = 0; s < segments; ++s)
        base[s] = 8.0 + 4.0 * std::pow(std::sin(1.3 * static_cast<double>(s)), 2.0);

    // The simulated clock: a run's nominal length is its loops at ~10 ms
    // frames, and a second to start.
    const double runSeconds = m.loops * bins.loopLength / m.speed + 1.0;
    const double runStart = (m.run - 1) * runSeconds;
    const double span = m.spanRuns * runSeconds;
    const double hogLength = m.hogShare * span;
    const double hogStart = Uniform(m.seed, kHog) * (span - hogLength);

    const auto run = static_cast<std::uint64_t>(m.run);
    const double runLevel = std::exp(m.runSd * Normal(m.seed, kRun, run));
    std::ofstream out(m.csv, std::ios::binary);
    out << "frame,time,frame_ms,vertices,faces,draw_calls,distance,loop,segment\n";
    double distance = 0.0, clock = 0.0;
    std::size_t segment = 0;
    char row[256];
    for (std::uint64_t frame = 1; distance < m.loops * bins.loopLength; ++frame) {
        const int loop = static_cast<int>(distance / bins.loopLength);
        const double along = distance - loop * bins.loopLength;
        segment = static_cast<std::size_t>(BinAt(bins, along));
        const auto l = static_cast<std::uint64_t>(loop);
        double ms = base[segment] * runLevel;
        ms *= std::exp(m.loopSd * Normal(m.seed, kLoop, run, l));
        ms *= std::exp(m.segmentSd * Normal(m.seed, kSegment, run, l * 65536 + segment));
        ms *= std::exp(m.frameSd * Normal(m.seed, kFrame, run, frame));
        if (Uniform(m.seed, kStutter, run, frame) < m.stutters)
            ms *= 2.0 + 2.0 * Uniform(m.seed, kStutter, run, frame, 3);
        const double now = runStart + clock;
        ms *= 1.0 + m.drift * now / 60.0;
        if (now >= hogStart && now < hogStart + hogLength)
            ms *= m.hogFactor;
        const auto planted = effect.find(static_cast<int>(segment));
        if (planted != effect.end())
            ms *= planted->second;
        clock += ms / 1000.0;
        std::snprintf(row, sizeof row, "%llu,%.9f,%.6f,1000,2000,30,%.17g,%d,%zu\n",
                      static_cast<unsigned long long>(frame), clock, ms, distance, loop, segment);
        out << row;
        distance += m.speed * ms / 1000.0;
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "qxcam_sim_host: cannot write %s\n", m.csv.c_str());
        return 2;
    }

    std::string identity;
    if (!FileIdentity(m.path, m.path, &identity, &error)) {
        std::fprintf(stderr, "qxcam_sim_host: %s\n", error.c_str());
        return 2;
    }
    const std::size_t slash = m.csv.find_last_of('/');
    const std::string name = slash == std::string::npos ? m.csv : m.csv.substr(slash + 1);
    const nlohmann::json doc = {{"schema", 1},
                                {"program", "qxcam_sim_host"},
                                {"version", "1"},
                                {"runs",
                                 {{{"run", m.run},
                                   {"frames_csv", name},
                                   {"summary", nlohmann::json::object()},
                                   {"provenance",
                                    {{"path",
                                      {{"name", "sample"},
                                       {"file", std::filesystem::absolute(m.path).string()},
                                       {"hash", identity}}},
                                     {"speed", m.speed},
                                     {"renderer", {{"renderer", "simulated"}}},
                                     {"machine", {{"cpu", "simulated"}, {"os", "simulated"}}},
                                     {"frame", {{"width", 320}, {"height", 180}, {"samples", 4}}},
                                     {"started", Iso(1704067200.0 + runStart)}}}}}}};
    std::ofstream json(m.csv + ".json", std::ios::binary);
    json << doc.dump(2) << "\n";
    return json ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    Model m;
    // --option value pairs, each a field of the model.
    const std::map<std::string, std::function<void(const std::string&)>> options = {
        {"--path", [&](const std::string& v) { m.path = v; }},
        {"--csv", [&](const std::string& v) { m.csv = v; }},
        {"--run", [&](const std::string& v) { m.run = std::stoi(v); }},
        {"--seed", [&](const std::string& v) { m.seed = std::stoull(v); }},
        {"--loops", [&](const std::string& v) { m.loops = std::stoi(v); }},
        {"--speed", [&](const std::string& v) { m.speed = std::stod(v); }},
        {"--effect", [&](const std::string& v) { m.effects.push_back(v); }},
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
    if (m.path.empty() || m.csv.empty() || m.run < 1 || m.loops < 1 || !(m.speed > 0.0) ||
        m.spanRuns < 1 || !(m.hogShare >= 0.0 && m.hogShare <= 1.0)) {
        std::fprintf(stderr, "qxcam_sim_host: --path and --csv are needed; --run, --loops, "
                             "--speed, --span-runs and --hog-share must be in range\n");
        return 2;
    }
    return Fly(m);
}
