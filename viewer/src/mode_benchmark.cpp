// Headless and windowed benchmark runs: fly the path once with the monitors,
// let the library print its report, write the requested files, exit.
#include <cstdio>

#include "flight_run.h"
#include "mode_common.h"
#include "qxCam.h"
#include "scene.h"

namespace {

int RunBenchmarkIn(GlContext& ctx, const ViewerOptions& options, bool withOverlay)
{
    // The path first: a missing one is reported before the world is built.
    std::string error;
    PathSegments path;
    if (!StartFlight(options, path, error)) {
        quorFlyCam_Finalize();
        return Fail(error);
    }

    const Scene scene = BuildScene(LoadCourse());
    Renderer renderer;
    TextOverlay overlay;
    FlightResult result;
    FlightOutputs outputs;
    const bool ok = CreateRenderer(renderer, scene, error) &&
                    (!withOverlay || CreateTextOverlay(overlay, error)) &&
                    FlyRun(ctx, renderer, withOverlay ? &overlay : nullptr, options, path, result,
                           outputs, error) &&
                    WriteRunFiles(options, path, outputs, error);
    quorFlyCam_Finalize();
    if (result.ended)
        std::printf("\n"); // the library's report ends without a line break
    std::fflush(stdout);
    if (withOverlay)
        DestroyTextOverlay(overlay);
    DestroyRenderer(renderer);

    if (!ok)
        return Fail(error);
    std::fprintf(stderr, "qxcam-viewer: %ld frames, %s\n", result.frames,
                 result.ended      ? "run complete"
                 : result.cutShort ? "stopped at the frame limit before the end of the run"
                                   : "cancelled");
    return result.cancelled ? kExitCancelled : 0;
}

} // namespace

int RunHeadlessMode(const ViewerOptions& options)
{
    GlContext ctx;
    std::string error;
    if (!CreateHeadlessContext(ctx, options.width, options.height, options.msaa, error)) {
        DestroyContext(ctx);
        return Fail(error);
    }
    const int status = RunBenchmarkIn(ctx, options, false);
    DestroyContext(ctx);
    return status;
}

int RunBenchmarkMode(const ViewerOptions& options)
{
    GlContext ctx;
    std::string error;
    if (!CreateWindowContext(ctx, options.width, options.height, "qxcam-viewer: benchmark", error))
        return Fail(error);
    const int status = RunBenchmarkIn(ctx, options, true);
    DestroyContext(ctx);
    return status;
}
