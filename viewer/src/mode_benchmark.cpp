// Benchmark runs, in a window (bench) or offscreen (--headless): fly the
// path with the monitors, let the library print its report, write the
// requested files, exit. --runs flies the whole run again, through the same
// frame loop on the same stage.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "bench_setup.h"
#include "flight.h"
#include "modes.h"
#include "outputs.h"
#include "png_file.h"
#include "qxCam.h"
#include "qxKernel.h"
#include "run_outputs.h"
#include "stability.h"
#include "stage.h"
#include "stats_json.h"

namespace {

// Gives null in place of a value that is not known, so a reader of the JSON cannot take a filler
// for a measurement. The value is an ordinary argument and is built even when `known` is false, so
// it must be computable then too; that is why Provenance passes value_or(0) for an absent swap
// interval.
nlohmann::ordered_json OrNull(bool known, const nlohmann::ordered_json& value)
{
    return known ? value : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json RendererJson(const RendererInfo& info)
{
    return {{"vendor", info.vendor},
            {"renderer", info.renderer},
            {"version", info.version},
            {"glsl", info.glsl},
            {"platform", info.platform}};
}

// What one run gathered, beyond the kernel's records.
struct RunRecord {
    FrameLoopResult loop;
    int loopsFlown = 0;
    // Says something only under --until-stable; Provenance and RunOutcome leave it out otherwise.
    bool endedStable = false;
    Stability stability;
    // A `fewest` below 0 means that no count is known; SetupJson and WarnOfFewFrames both test for
    // it before using the other fields.
    SegmentFrames segmentFrames;
    std::string started;
};

nlohmann::ordered_json WarmupJson(const ViewerOptions& options, const WarmupInfo& warmup)
{
    // Puts the limits that were asked for (max_seconds, tolerance_percent) beside what the warm-up
    // measured, so a run that did not get steady can be judged from the file alone.
    return {{"passes", 1},
            {"draw_calls", warmup.counts.drawCalls},
            {"seconds", warmup.seconds},
            {"frames", warmup.frames},
            {"frames_seconds", warmup.framesSeconds},
            {"steady", warmup.steady},
            {"max_seconds", options.warmupSeconds},
            {"tolerance_percent", options.warmupPct},
            {"window_frames", kWarmupWindow},
            {"window_ms", warmup.windowsMs}};
}

// The benchmark set-up and whether every segment had frames enough.
nlohmann::ordered_json SetupJson(const ViewerOptions& options, const BenchSetup& setup,
                                 const RunRecord& run)
{
    nlohmann::ordered_json j = BenchSetupJson(setup);
    const SegmentFrames& f = run.segmentFrames;
    // Without a count, the four fields that depend on it become null and only "wanted" stays.
    // "loop" is written as counted from 0, while WarnOfFewFrames prints it from 1: loop 0 here is
    // loop 1 there. With --segment-frames 0 a known count is always enough.
    const bool known = f.fewest >= 0;
    j["segment_frames"] = {{"wanted", options.segmentFrames},
                           {"fewest", OrNull(known, f.fewest)},
                           {"segment", OrNull(known, f.segment)},
                           {"loop", OrNull(known, f.loop)},
                           {"enough", OrNull(known, f.fewest >= options.segmentFrames)}};
    return j;
}

// Everything a reader needs to know of how a run was made.
nlohmann::ordered_json Provenance(const ViewerOptions& options, const Flight& flight,
                                  const Stage& stage, const BenchSetup& setup, const RunRecord& run,
                                  float step)
{
    const FrameTarget& target = stage.surface->target();
    const GlContext& context = *stage.context;
    // The surface's presentation decides how a frame's time is to be read, so it picks the name of
    // the timing model in the JSON.
    const bool queued = stage.surface->presentation() == Presentation::SwapToSwap;
    nlohmann::ordered_json p;
    p["path"] = {{"name", flight.name},
                 {"file", flight.file},
                 {"hash", flight.identity},
                 {"knots", flight.knots.size()},
                 {"length", flight.length}};
    p["scene"] = stage.world->Describe();
    p["speed"] = options.speed;
    p["bank"] = options.bank;
    p["loops"] = run.loopsFlown;
    p["renderer"] = RendererJson(QueryRendererInfo(context));
    p["frame"] = {{"width", target.width},
                  {"height", target.height},
                  {"samples", target.samples},
                  {"swap_interval",
                   OrNull(context.swapInterval.has_value(), context.swapInterval.value_or(0))},
                  {"swap_control", context.swapControl}};
    // A fixed step, a load and a stability target each become null when not in use: a step of 0 or
    // less, a segment below 0 and a percentage of 0 mean "not asked for". The half width has its
    // own test because it can be infinite, and JSON has no number for that.
    p["timing"] = {{"model", queued ? "swap-to-swap" : "finish-per-frame"},
                   {"warmup", WarmupJson(options, run.loop.warmup)},
                   {"capture", "read back after the frame's time; neither marked nor flown"},
                   {"step", OrNull(step > 0.0f, step)},
                   {"gpu_timer", stage.surface->gpuTimed()},
                   {"load", OrNull(options.loadSegment >= 0,
                                   {{"segment", options.loadSegment}, {"ms", options.loadMs}})},
                   {"until_stable",
                    OrNull(options.untilStable > 0.0f,
                           {{"percent", options.untilStable},
                            {"max_loops", options.maxLoops},
                            {"stable", run.endedStable},
                            {"mean_ms", run.stability.meanMs},
                            {"half_width_percent", OrNull(std::isfinite(run.stability.halfWidthPct),
                                                          run.stability.halfWidthPct)}})}};
    p["setup"] = SetupJson(options, setup, run);
    p["machine"] = MachineJson();
    p["build"] = BuildJson();
    p["started"] = run.started;
    p["options"] = OptionsJson(options.given);
    return p;
}

// The files of the benchmark, opened before anything is flown so that an
// output the rule refuses stops the run at once; each appears under its
// name when it is written whole.
struct BenchFiles {
    // Held by pointer, so an OutputFile keeps its address while the vector grows.
    std::vector<std::unique_ptr<OutputFile>> csv; // one per run
    // Each stays unopened when its option was not given; the code that finishes them tests the
    // same option first.
    OutputFile json, sheet;

    // Stops at the first output that is refused and leaves the reason in `error`. The flight must
    // be open already, since its file is one of the inputs the outputs are checked against.
    bool Open(const ViewerOptions& options, const Flight& flight, std::string& error)
    {
        const std::vector<std::string> inputs = RunInputs(options, flight.file);
        // Without --frames-csv the loop does not run and csv stays empty. With --runs 3 it opens
        // three files, and run N finds its own at index N - 1.
        for (int run = 1; !options.framesCsv.empty() && run <= options.runs; ++run) {
            csv.push_back(std::make_unique<OutputFile>());
            if (!OpenOutput(*csv.back(), RunFileName(options.framesCsv, run, options.runs), inputs,
                            error))
                return false;
        }
        // An output that was not asked for counts as opened.
        return (options.statsJson.empty() || OpenOutput(json, options.statsJson, inputs, error)) &&
               (options.contactSheet.empty() ||
                OpenOutput(sheet, options.contactSheet, inputs, error));
    }
};

bool WriteContactSheet(OutputFile& out, const ViewerOptions& options, const Flight& flight,
                       const ContactSheet& sheet, std::string& error)
{
    // snprintf cuts the title at 159 characters, so a long --path shortens the caption and cannot
    // overrun the buffer. The loops are those asked for with --loops, such as "12 FRAMES ALONG 2
    // LOOPS OF 300 UNITS".
    char title[160];
    std::snprintf(title, sizeof title, "QXCAM  %s  %zu FRAMES ALONG %d LOOP%s OF %.0f UNITS",
                  options.path.c_str(), sheet.images.size(), options.loops,
                  options.loops == 1 ? "" : "S", flight.segments.loopLength);
    std::string bytes;
    // The file is finished only when the encoding succeeded, so a failed one leaves no half-made
    // sheet under its name.
    return EncodePng(ComposeContactSheet(sheet, title), bytes, error) &&
           FinishOutput(out, bytes, error);
}

// Words the result for the line on stderr. `ended` is tested before `cutShort`, and a run with
// neither counts as cancelled. A full example: "600 frames, run complete; stable after 8 loops:
// 4.000 ms a frame, +-1.50% (95%), asked 2%".
std::string RunOutcome(const RunRecord& run, const ViewerOptions& options)
{
    const FrameLoopResult& r = run.loop;
    std::string text = std::to_string(r.frames) + " frames, " +
                       (r.ended      ? "run complete"
                        : r.cutShort ? "stopped at the frame limit before the end of the run"
                                     : "cancelled");
    // A run that did not end gets no verdict on stability.
    if (options.untilStable > 0.0f && r.ended) {
        char line[200];
        std::snprintf(
            line, sizeof line, "; %s after %d loops: %.3f ms a frame, +-%.2f%% (95%%), asked %g%%",
            run.endedStable ? "stable" : "not stable", run.loopsFlown, run.stability.meanMs,
            run.stability.halfWidthPct, static_cast<double>(options.untilStable));
        text += line;
    }
    return text;
}

// One line when a segment had fewer frames in a loop than asked for.
void WarnOfFewFrames(const RunRecord& run, const ViewerOptions& options)
{
    const SegmentFrames& f = run.segmentFrames;
    // Silent when the check is turned off with 0, when no count is known, or when the poorest
    // segment has enough. With 5 wanted, a fewest of 5 passes and 4 warns.
    if (options.segmentFrames < 1 || f.fewest < 0 || f.fewest >= options.segmentFrames)
        return;
    std::fprintf(stderr,
                 "qxcam-viewer: segment %d had %ld frame%s in loop %d, fewer than %d: its "
                 "per-loop median rests on few frames; --speed %g or slower gives it %d "
                 "(--segment-frames 0 leaves this out)\n",
                 f.segment, f.fewest, f.fewest == 1 ? "" : "s", f.loop + 1, options.segmentFrames,
                 SpeedForFrames(f, options.speed, options.segmentFrames), options.segmentFrames);
}

} // namespace

// Sets up once, then flies, records and writes each run in turn, and writes the stats JSON after
// the last. A failure returns at once with kExitFailure: CSV files of earlier runs are finished by
// then, but the stats JSON is not written.
int RunBenchmarkMode(const ViewerOptions& options)
{
    const bool headless = options.mode == ViewerMode::Headless;
    std::string error;
    // Before the GL driver loads: it reads LP_NUM_THREADS and its threads
    // take the viewer's processors.
    BenchSetup setup;
    if (!PrepareBenchmark(options, setup, error))
        return Fail(error);
    // Declared before the flight, the stage and the files, so it is destroyed after them.
    CameraScope camera;
    Flight flight;
    Stage stage;
    BenchFiles files;
    // The order matters: files.Open needs flight.file, and the || skips it when the stage did not
    // open.
    if (!OpenFlightStage(options, flight, stage, error) || !files.Open(options, flight, error))
        return Fail(error);
    // Only for a run left on auto; whoever asked for none or for a list of processors gets no
    // note.
    if (!setup.pinNote.empty() && setup.cpusAsked == "auto" && setup.threadsFrom != "driver")
        std::fprintf(stderr, "qxcam-viewer: --cpus auto: %s; the run is not pinned\n",
                     setup.pinNote.c_str());
    // A window's frame times may be set by the display and not by the work drawn, so the user is
    // told whether that is so or cannot be known. A headless run skips both messages.
    if (!headless && !stage.context->swapControl)
        std::fprintf(stderr, "qxcam-viewer: the window system offers no swap control: the "
                             "display may pace the frames, and the stats cannot say\n");
    else if (!headless && stage.context->swapInterval.value_or(0) != 0)
        std::fprintf(stderr,
                     "qxcam-viewer: swaps wait for the display (swap interval %d): frame times "
                     "are paced by it\n",
                     *stage.context->swapInterval);

    RendererDrawer drawer(stage.renderer);
    SteadyClock clock;
    const float step = RunStep(options, flight);
    FrameLoopSettings settings = LoopSettings(options, step);
    settings.loadSegment = options.loadSegment;
    // Milliseconds to seconds: --load-ms 2.5 becomes 0.0025.
    settings.loadSeconds = static_cast<double>(options.loadMs) / 1000.0;
    settings.warmupSeconds = options.warmupSeconds;
    settings.warmupPct = options.warmupPct;
    const std::vector<std::string> inputs = RunInputs(options, flight.file);

    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    bool cancelled = false;
    // A cancelled run still gets its CSV and its JSON entry below; the condition then keeps
    // further runs from starting.
    for (int number = 1; number <= options.runs && !cancelled; ++number) {
        // The flight source and the observers are made anew for each run, so counts and times do
        // not carry over; the stage, drawer, clock and settings are shared.
        LibraryFlight source(flight, options, stage.context->window);
        MonitorObserver monitor;
        PngObserver png(options.pngDir, inputs);
        // The contact sheet shows the first run.
        ContactSheetObserver sheet(
            number == 1 && !options.contactSheet.empty(),
            MakeContactSheet(options.sheetTiles, options.sheetColumns, options.tileWidth,
                             static_cast<double>(flight.length) * options.loops));
        LoopTimes loopTimes;
        // The source reads loopTimes while the frame loop feeds it as an observer, so it must also
        // be in the list below. The loop count is raised to at least 2, so --loops 1 becomes 2: a
        // spread between loops needs two of them.
        if (options.untilStable > 0.0f)
            source.EndWhenStable(loopTimes, options.untilStable, std::max(options.loops, 2));
        const std::vector<FrameObserver*> observers{&monitor, &png, &sheet, &loopTimes};

        RunRecord run;
        run.started = UtcNow();
        // The result is kept in `ok` and tested only after the outputs, so the library's report is
        // ended and flushed even when the loop failed.
        bool ok = RunFrameLoop(*stage.surface, drawer, clock, source, observers, settings, run.loop,
                               error);
        if (run.loop.ended)
            std::printf("\n"); // the library's report ends without a line break
        // stdout may be buffered while stderr is not; flushing here keeps the report ahead of the
        // messages that follow.
        std::fflush(stdout);
        run.loopsFlown = source.LoopsFlown();
        run.endedStable = source.EndedStable();
        // Uses the loops really flown, so LoopsFlown must be read first; the segment count below
        // depends on it too.
        run.stability = LoopStability(loopTimes.MeansMs(run.loopsFlown));
        run.segmentFrames = FewestSegmentFrames(monitor.frames(), run.loopsFlown, flight.segments);
        cancelled = run.loop.cancelled;

        const std::size_t index = static_cast<std::size_t>(number - 1);
        // The index test is false when no CSV was asked for, because csv is then empty. The
        // kernel's frames are read before the next run is flown, and put together with what the
        // monitor observer saw.
        if (ok && index < files.csv.size())
            ok = FinishOutput(*files.csv[index],
                              FormatFramesCsv(ReadKernelFrames(), monitor.frames()), error);
        if (ok && number == 1 && !options.contactSheet.empty())
            ok = WriteContactSheet(files.sheet, options, flight, sheet.sheet(), error);
        if (!ok)
            return Fail(error);
        zekRunSummary summary{};
        // Takes no run number, so the summary is fetched inside the loop, while this run is the
        // latest.
        zekKernel_GetRunSummary(&summary);
        nlohmann::ordered_json entry;
        entry["run"] = number;
        // Only the file name is kept, without its folder, so the entry still fits when the JSON
        // and the CSV files are moved together.
        entry["frames_csv"] =
            OrNull(!options.framesCsv.empty(),
                   std::filesystem::path(RunFileName(options.framesCsv, number, options.runs))
                       .filename()
                       .string());
        entry["summary"] = SummaryJson(summary);
        // Comes after the fields of `run` are filled, since it copies the loops flown, the
        // stability and the segment counts.
        entry["provenance"] = Provenance(options, flight, stage, setup, run, step);
        runs.push_back(entry);
        // The string built for "run N of M: " is a temporary that lives until the end of this
        // whole statement, so its c_str() stays valid for the call.
        std::fprintf(stderr, "qxcam-viewer: %s%s\n",
                     options.runs > 1 ? ("run " + std::to_string(number) + " of " +
                                         std::to_string(options.runs) + ": ")
                                            .c_str()
                                      : "",
                     RunOutcome(run, options).c_str());
        if (run.loop.ended)
            WarnOfFewFrames(run, options);
    }
    // Outside the loop, so one file holds the entries of all runs flown, including a cancelled
    // last one.
    if (!options.statsJson.empty() && !FinishOutput(files.json, StatsJsonText(runs), error))
        return Fail(error);
    // Only a cancelled run changes the status; one stopped by --max-frames still gives 0.
    return cancelled ? kExitCancelled : 0;
}
