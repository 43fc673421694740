// qxcam gltf: the flight as a glTF 2.0 camera animation. The camera is
// sampled through the library's playback (one loop) at the key frame rate
// and at the moment it passes each knot, so that the asset turns exactly
// where the library's camera turns. Each sample is converted to glTF's
// conventions: the left-handed world is mirrored in z, and the camera's
// local -z looks where the library's camera looks. The path file's knots
// go along as marks, so that `qxcam import` gives them back exactly.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "commands/command.h"
#include "file_io.h"
#include "flight/camera.h"
#include "flight/flight_samples.h"
#include "formats/gltf_camera.h"
#include "formats/number_text.h"
#include "formats/output_format.h"
#include "tool_error.h"

namespace {

struct GltfOptions {
    std::string file;
    std::string output;
    float fps = 60.0f;
    float speed = 75.0f;
    float bank = 5.0f;
};

// Assets with more key frames than this are refused rather than written.
constexpr double kMaxKeys = 10e6;

// Key times k / fps up to the end of the loop (k = 0 however short the
// loop), the times at which the camera passes the knots, and the end
// itself; times that would not rise as 32-bit floats are left out.
std::vector<double> KeyTimes(double duration, double fps, const Flight& flight, double speed)
{
    std::vector<double> times;
    const long steps = std::max(1L, static_cast<long>(std::ceil(duration * fps - 1e-9)));
    for (long k = 0; k < steps; ++k)
        times.push_back(static_cast<double>(k) / fps);
    for (float d : flight.knotDistance)
        if (d > 0.0f && d < flight.length)
            times.push_back(static_cast<double>(d) / speed);
    std::sort(times.begin(), times.end());
    times.push_back(duration);
    std::vector<double> rising;
    for (double t : times)
        if (rising.empty() || static_cast<float>(t) > static_cast<float>(rising.back()))
            rising.push_back(t);
        else if (t == duration)
            rising.back() = duration;
    return rising;
}

// The far plane: ten times the flight's extent, so that a scene around it
// stays in view, and at least 1000.
double FarPlane(const KnotList& knots)
{
    Vec3d low = ToVec3d(knots.front().position), high = low;
    for (const KnotRecord& k : knots) {
        const Vec3d p = ToVec3d(k.position);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const double extent = Length({high.x - low.x, high.y - low.y, high.z - low.z});
    return std::max(1000.0, 10.0 * extent);
}

void RunGltf(const GltfOptions& options)
{
    const std::string ext = LowerExtension(options.output);
    if (ext != ".gltf" && ext != ".glb")
        FailFile(options.output, "unknown asset format; name a .gltf or a .glb file");
    if (!std::isfinite(options.fps) || !(options.fps > 0.0f))
        Fail("--fps " + FloatText(options.fps) + ": the key frame rate must be above 0");
    CheckSpeed(options.speed);
    CheckBank(options.bank);
    // Opened first, so that a refused name (or the path file itself) stops
    // the command before any work.
    PendingOutput out(options.output, {options.file});

    CameraScope camera;
    const Flight flight = LoadFlight(options.file);
    if (!(flight.length > 0.0f))
        FailFile(options.file, "the path has no length; there is nothing to animate");
    const double duration = static_cast<double>(flight.length) / options.speed;
    if (duration * options.fps > kMaxKeys)
        FailFile(options.file,
                 "the animation would need more than 10 million key frames; lower --fps");

    ApplyBank(options.bank);
    const std::vector<double> times = KeyTimes(duration, options.fps, flight, options.speed);
    std::vector<double> distances;
    for (double t : times)
        distances.push_back(t * options.speed);

    GltfCamera asset;
    asset.name = std::filesystem::path(options.file).stem().string();
    asset.zfar = FarPlane(flight.knots);
    asset.knots = flight.knots;
    Quatd previous{0, 0, 0, 1};
    const std::vector<FlightSample> samples = SampleAtDistances(distances);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Quatd q = GltfRotation(BasisFromView(samples[i].view));
        // Keep neighbouring keys on the same side, so that interpolation
        // takes the short way round.
        if (i > 0 && q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0)
            q = {-q.x, -q.y, -q.z, -q.w};
        previous = q;
        asset.keys.push_back({static_cast<float>(times[i]), GltfPoint(samples[i].position), q});
    }

    out.WriteAll(GltfCameraAsset(asset, ext == ".glb"));
    out.Commit();
}

Command AddGltf(CLI::App& app)
{
    auto options = std::make_shared<GltfOptions>();
    CLI::App* command =
        app.add_subcommand("gltf", "The flight as a glTF 2.0 camera animation (.gltf or .glb)");
    command->add_option("FILE", options->file, "path file")->required();
    command->add_option("-o,--output", options->output, "asset to write, .gltf or .glb")
        ->required();
    command->add_option("--fps", options->fps, "key frames per second")->capture_default_str();
    command->add_option("--speed", options->speed, "distance per second")->capture_default_str();
    AddBankOption(command, &options->bank);
    return {command,
            [options] {
                RunGltf(*options);
                return 0;
            },
            [options] { return options->file; }};
}

const CommandRegistration registration{60, AddGltf};

} // namespace
