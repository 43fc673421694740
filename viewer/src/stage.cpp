/*
 * Turns the viewer's options into a stage and runs the interactive loop on it. OpenFlightStage
 * checks the output folder and starts the flight, fills a request from the options and that
 * flight, and passes it to OpenStage, which builds context, surface, world and renderer in that
 * order. RunInteractiveLoop then needs a stage opened that far, since it draws through the
 * renderer and dereferences the surface.
 */
#include "stage.h"

#include "city_world.h"
#include "gltf_world.h"
#include "modes.h"
#include "run_outputs.h"

StageRequest StageRequestFor(const ViewerOptions& options)
{
    StageRequest request;
    request.headless = options.mode == ViewerMode::Headless;
    const bool bench = options.mode == ViewerMode::Benchmark;
    const char* title = bench                                ? "qxcam-viewer: benchmark"
                        : options.mode == ViewerMode::Record ? "qxcam-viewer: record"
                                                             : "qxcam-viewer: play";
    request.window = WindowRequest{options.width, options.height, title, !bench, bench ? 0 : 1};
    request.fixedSize = request.headless || bench;
    request.width = options.width;
    request.height = options.height;
    request.samples = options.msaa;
    request.glDebug = options.glDebug;
    request.overlay = !request.headless;
    request.fovYRadians = DegreesToRadians(options.fovDegrees);
    request.scene = options.scene;
    // Widened before the shift from MiB to bytes, so that 4096 MiB becomes 2^32 instead of
    // overflowing 32 bits.
    request.textureBudget = static_cast<std::uint64_t>(options.textureBudgetMiB) << 20;
    return request;
}

// On failure the parts already made stay in `stage`, whose owner releases them.
bool OpenStage(const StageRequest& request, Stage& stage, std::string& error)
{
    stage.context = request.headless ? CreateHeadlessContext(request.glDebug, error)
                                     : CreateWindowContext(request.window, request.glDebug, error);
    if (!stage.context)
        return false;
    stage.surface = std::make_unique<GlSurface>(*stage.context, request.fixedSize);
    if (!stage.surface->Create(request.width, request.height, request.samples, error))
        return false;
    // The course matters to the city alone; with a scene given it is not passed on.
    stage.world = request.scene.empty()
                      ? CreateCityWorld(request.course, request.courseInfo, error)
                      : CreateGltfWorld(request.scene, request.textureBudget, error);
    // The world is tested first because the renderer call dereferences it.
    return stage.world && CreateFrameRenderer(stage.renderer, *stage.world, request.fovYRadians,
                                              request.overlay, error);
}

bool OpenFlightStage(const ViewerOptions& options, Flight& flight, Stage& stage, std::string& error)
{
    // The folder check comes first, so a bad folder stops the run before the flight is started.
    if (!CheckPngFolder(options, error) || !StartFlight(options, flight, error))
        return false;
    StageRequest request = StageRequestFor(options);
    request.course = flight.knots;
    request.courseInfo = {{"name", flight.name}, {"hash", flight.identity}};
    return OpenStage(request, stage, error);
}

std::vector<std::string> RunInputs(const ViewerOptions& options, const std::string& pathFile)
{
    std::vector<std::string> inputs{pathFile};
    if (!options.scene.empty())
        inputs.push_back(options.scene);
    return inputs;
}

int RunInteractiveLoop(Stage& stage, CameraSource& source, const ViewerOptions& options,
                       const std::vector<std::string>& inputs)
{
    RendererDrawer drawer(stage.renderer);
    SteadyClock clock;
    MonitorObserver monitor;
    PngObserver png(options.pngDir, inputs);
    // These are plain pointers to locals, which outlive the loop because it runs to its end within
    // this function.
    const std::vector<FrameObserver*> observers{&monitor, &png};
    FrameLoopResult result;
    std::string error;
    if (!RunFrameLoop(*stage.surface, drawer, clock, source, observers,
                      LoopSettings(options, options.fixedDt), result, error))
        return Fail(error);
    return 0;
}
