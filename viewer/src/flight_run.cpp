/*
 * Flies the camera along a path frame by frame and writes the run's files. StartFlight has to come
 * first, as it creates the camera and has PrepareFlight load the path; FlyRun then plays the run,
 * and WriteRunFiles turns the samples and contact sheet it gathered into output. The camera and
 * the frame monitor are global state in the library, so these functions share them through library
 * calls and not through their parameters.
 */
#include "flight_run.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "mode_common.h"
#include "png_file.h"
#include "qxKernel.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The library counts completed loops from 0, so 1 is added to show the loop being flown: a run of
// 3 starts at LOOP 1/3. A path name too long for the buffer is cut, not written past its end.
std::string StatusLine(const char* mode, const ViewerOptions& options)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s %s  LOOP %d/%d  %.1f%%  - ESC CANCELS", mode,
                  options.path.c_str(), static_cast<int>(quorFlyCam_GetLoop()) + 1, options.loops,
                  static_cast<double>(quorFlyCam_GetProgress()));
    return line;
}

} // namespace

std::string LaunchDirectory()
{
    char buffer[256] = {0};
    zekKernel_GetLaunchDirectory(buffer);
    // Ends the string even if the call filled the whole buffer; the zeroed buffer yields an empty
    // string if nothing was written.
    buffer[255] = '\0';
    return buffer;
}

std::vector<PathKnot> LoadCourse()
{
    std::vector<PathKnot> knots;
    std::string error;
    if (!ReadPathKnots(PathFileForName("sample", LaunchDirectory()), knots, error)) {
        std::fprintf(stderr, "qxcam-viewer: %s; the world has no course\n", error.c_str());
        // Knots read before the failure are dropped, so the caller gets a whole course or none.
        knots.clear();
    }
    return knots;
}

bool PrepareFlight(const ViewerOptions& options, PathSegments& path, std::string& error)
{
    if (quorFlyCam_LoadPath(options.path.c_str()) != S_OK) {
        error = "cannot load the path '" + options.path + "'";
        return false;
    }
    std::vector<PathKnot> knots;
    if (!ReadPathKnots(PathFileForName(options.path, LaunchDirectory()), knots, error))
        return false;
    path = MakePathSegments(knots);
    // The library's length and the one from the knots must both be positive. Written as !(x > 0),
    // the test also refuses a NaN.
    if (!(quorFlyCam_GetLength() > 0.0f) || !(path.loopLength > 0.0)) {
        error = "the path '" + options.path + "' has no length; there is nothing to fly";
        return false;
    }
    quorFlyCam_SetSpeed(options.speed);
    quorFlyCam_SetNumLoops(options.loops);
    if (options.hasBank && quorFlyCam_SetBank(options.bank) != S_OK) {
        error = "cannot set the bank";
        return false;
    }
    return true;
}

bool StartFlight(const ViewerOptions& options, PathSegments& path, std::string& error)
{
    if (quorFlyCam_Initialize() != S_OK) {
        error = "cannot create the camera";
        return false;
    }
    return PrepareFlight(options, path, error);
}

bool MakeFrameDirectory(const std::string& dir, std::string& error)
{
    if (dir.empty())
        return true;
    std::error_code ec;
    // The error_code form reports a failure without throwing, and a directory that already exists
    // is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    return true;
}

bool CaptureFrame(GlContext& ctx, const std::string& pngDir, long frame, Image& image,
                  double& seconds, std::string& error)
{
    glFinish();
    const Clock::time_point start = Clock::now();
    image = ReadFrame(ctx);
    bool written = true;
    if (!pngDir.empty()) {
        char name[32];
        // Frame 12 becomes /frame_00012.png. Numbers above 99999 just grow wider, and 32 bytes
        // still hold them.
        std::snprintf(name, sizeof name, "/frame_%05ld.png", frame);
        written = WritePng(pngDir + name, image, error);
    }
    seconds = Seconds(start, Clock::now());
    return written;
}

CameraSample SampleCamera(const PathSegments& path)
{
    CameraSample s;
    // Progress is a percentage: 25 on a path of 400 units gives a distance of 100.
    s.distance = static_cast<double>(quorFlyCam_GetProgress()) / 100.0 *
                 static_cast<double>(quorFlyCam_GetLength());
    s.loop = quorFlyCam_GetLoop();
    s.segment = SegmentAtDistance(path, s.distance);
    return s;
}

float SpreadDt(double runDistance, float speed, long frames)
{
    // For 100 units at speed 10 in 5 frames the step is 10 s / 4.5 = 2.22 s: the fifth frame is
    // drawn after four steps, at 8.89 s, and the next step reaches 11.11 s, past the end. Counts
    // below 1 are taken as 1, which keeps the divisor at 0.5 or more. The speed must not be zero.
    const double span = (frames > 1 ? static_cast<double>(frames) : 1.0) - 0.5;
    return static_cast<float>(runDistance / static_cast<double>(speed) / span);
}

// A cancelled or shortened run still returns true, and `result` tells which it was; false means
// the frame directory or an image failed. Pass a fresh `result` and `outputs`, because frames are
// counted on from result.frames and samples are appended.
bool FlyRun(GlContext& ctx, Renderer& renderer, TextOverlay* overlay, const ViewerOptions& options,
            const PathSegments& path, FlightResult& result, FlightOutputs& outputs,
            std::string& error)
{
    const double runDistance =
        static_cast<double>(quorFlyCam_GetLength()) * static_cast<double>(options.loops);
    // An explicit fixed step wins; otherwise headless mode with a frame count spreads the run over
    // that many frames. If neither gives a positive step, the camera moves by measured time.
    float stepDt = options.fixedDt;
    if (!(stepDt > 0.0f) && options.mode == ViewerMode::Headless && options.frames > 0)
        stepDt = SpreadDt(runDistance, options.speed, options.frames);
    const bool measured = !(stepDt > 0.0f);
    const float fov = FieldOfViewRadians(options);
    const char* modeName = options.mode == ViewerMode::Headless ? "HEADLESS" : "BENCH";

    if (!MakeFrameDirectory(options.pngDir, error))
        return false;
    const bool wantSheet = !options.contactSheet.empty();
    if (wantSheet)
        outputs.sheet = MakeContactSheet(options.sheetTiles, options.sheetColumns,
                                         options.tileWidth, runDistance);
    if (options.frames > 0)
        outputs.samples.reserve(static_cast<std::size_t>(options.frames));

    qxMatrix4 view{};
    quorFlyCam_Play();
    // A step of 0 places the camera on the path without moving it: the first
    // frame shows where the run starts.
    quorFlyCam_Update(0.0f, &view);
    // One unmarked frame first: drivers compile shaders at the first draw,
    // which would otherwise count as a very slow first frame.
    BeginFrame(ctx);
    DrawScene(renderer, view, ctx.width, ctx.height, fov);
    glFinish();
    // Started after glFinish, so that rendering the unmarked frame does not leak into the first
    // marked one.
    Clock::time_point last = Clock::now();
    while (quorFlyCam_GetState() == FC_PLAYING) {
        // Tested after the play state: if the update after the last allowed frame finishes the
        // run, the loop condition ends it first and the run counts as ended, not cut short.
        if (options.frames > 0 && result.frames >= options.frames) {
            result.cutShort = true;
            break;
        }
        if (ctx.window) {
            glfwPollEvents();
            if (glfwWindowShouldClose(ctx.window) ||
                glfwGetKey(ctx.window, GLFW_KEY_ESCAPE) == GLFW_PRESS) {
                result.cancelled = true;
                break;
            }
        }
        // Taken before the update at the bottom of the loop, so the sample matches the view this
        // frame draws.
        const CameraSample sample = SampleCamera(path);
        BeginFrame(ctx);
        FrameCounts counts = DrawScene(renderer, view, ctx.width, ctx.height, fov);
        if (overlay)
            DrawOverlayLine(*overlay, StatusLine(modeName, options), ctx.width, ctx.height, counts);

        // Reading and writing images is not part of the frame's time.
        double captureSeconds = 0.0;
        const bool tile = wantSheet && ContactSheetWants(outputs.sheet, sample.distance);
        if (tile || !options.pngDir.empty()) {
            Image image;
            if (!CaptureFrame(ctx, options.pngDir, result.frames, image, captureSeconds, error))
                return false;
            if (tile) {
                const Clock::time_point start = Clock::now();
                char label[96];
                std::snprintf(label, sizeof label, "F%ld  D %.0f  SEG %d  LOOP %d", result.frames,
                              sample.distance, sample.segment, sample.loop + 1);
                AddContactTile(outputs.sheet, image, label);
                captureSeconds += Seconds(start, Clock::now());
            }
        }
        PresentFrame(ctx);

        const Clock::time_point now = Clock::now();
        const double elapsed = Seconds(last, now);
        last = now;
        // The mark leaves image work out: 50 ms elapsed with 34 ms of capture is marked as 16 ms.
        // A sample is kept only when MarkFrame returns true, since WriteRunFiles later pairs the
        // samples with the kernel's own frames.
        if (MarkFrame(elapsed - captureSeconds, counts))
            outputs.samples.push_back(sample);
        ++result.frames;
        // A measured step covers the whole elapsed time, image work included; a fixed step makes
        // the flight independent of how fast frames are drawn.
        quorFlyCam_Update(measured ? static_cast<float>(elapsed) : stepDt, &view);
    }
    result.ended = !result.cutShort && !result.cancelled;
    if (!result.ended) {
        // Close the run the library did not finish: no report, but the
        // monitors stop so that their figures cover the frames flown.
        quorFlyCam_Stop();
        zekKernel_StopFPSMonitor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        zekTune_StopMonitor();
    }
    return true;
}

// Call this after FlyRun, whose samples and sheet it uses. An empty option skips its file, and the
// first failure returns at once, leaving the files after it unwritten.
bool WriteRunFiles(const ViewerOptions& options, const PathSegments& path,
                   const FlightOutputs& outputs, std::string& error)
{
    if (!options.statsJson.empty() && !zekKernel_WriteRunSummaryJson(options.statsJson.c_str())) {
        error = options.statsJson + ": cannot write";
        return false;
    }
    if (!options.framesCsv.empty() &&
        !WriteTextFile(options.framesCsv, FormatFramesCsv(ReadKernelFrames(), outputs.samples),
                       error))
        return false;
    if (!options.contactSheet.empty()) {
        char title[160];
        std::snprintf(title, sizeof title, "QXCAM  %s  %zu FRAMES ALONG %d LOOP%s OF %.0f UNITS",
                      options.path.c_str(), outputs.sheet.images.size(), options.loops,
                      options.loops == 1 ? "" : "S", path.loopLength);
        if (!WritePng(options.contactSheet, ComposeContactSheet(outputs.sheet, title), error))
            return false;
    }
    return true;
}
