/*
 * Turns the command line into a ViewerOptions, or into a help text or a one-line refusal. Groups
 * of options are registered on one CLI::App, with callbacks that check a text and write it
 * straight into the caller's options while CLI11 parses. What cannot be judged one option at a
 * time comes after the parse, in this order: the mode, options that do not suit the mode or each
 * other, the default frame size, and the list of options given. Registration has an order too,
 * because the comparison options look up one that the frame options added.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <system_error>

#include <CLI/CLI.hpp>

#include "bench_setup.h"
#include "frame_time.h"
#include "message_text.h"
#include "qxCam.h"

namespace {

// Accepts the text only if the number uses all of it: "12" passes, "12x" stops at the x and fails,
// and so do an empty text, a leading space or plus sign, and a number too large for T. from_chars
// does not depend on the locale.
template <typename T> bool ParseWhole(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// from_chars also reads "inf" and "nan", which isfinite then refuses. A text such as "1.5x" sets
// `out` before it is refused, so callers parse into a local and copy it only on success.
bool ParseFinite(const std::string& text, float& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

// Adds an option whose text `parse` turns into the value; a text it refuses
// ends the parse with `rule`, the valid range in words.
CLI::Option* AddChecked(CLI::App& app, const std::string& name, const std::string& type,
                        const std::string& help, const std::string& rule,
                        const std::function<bool(const std::string&)>& parse)
{
    // CLI11 calls the lambda during app.parse, long after this function has returned, so it holds
    // copies of the name, the rule and the parser.
    return app
        .add_option_function<std::string>(
            name,
            [name, rule, parse](const std::string& text) {
                // ValidationError is a kind of CLI::ParseError, so RunParser catches it and turns
                // it into the one-line message.
                if (!parse(text))
                    throw CLI::ValidationError(name, QuotedValue(text) + ": " + rule);
            },
            help)
        ->type_name(type);
}

// T is deduced from `out`, `lo` and `hi` together, so the limits must have exactly the field's
// type: a long field needs 1L, and a plain 1 would not compile.
template <typename T>
CLI::Option* AddWhole(CLI::App& app, const std::string& name, T& out, T lo, T hi,
                      const std::string& help)
{
    const std::string rule =
        "give a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    // The limits are inclusive: with 1 and 256, both 1 and 256 pass while 0 and 257 are refused.
    // `out` is captured by reference, so it must outlive the parse, and it keeps its default when
    // a text is refused.
    return AddChecked(app, name, "N", help, rule, [&out, lo, hi](const std::string& text) {
        T value{};
        if (!ParseWhole(text, value) || value < lo || value > hi)
            return false;
        out = value;
        return true;
    });
}

// A finite number above `above` and, when `below` is finite, under it.
CLI::Option* AddNumber(CLI::App& app, const std::string& name, const std::string& type, float& out,
                       float above, float below, const std::string& rule, const std::string& help)
{
    // Both limits are exclusive: --warmup-pct with 0 and 100 refuses both ends. Passing INFINITY
    // as `below` leaves only the lower limit, since the value is known to be finite by then.
    return AddChecked(app, name, type, help, rule, [&out, above, below](const std::string& text) {
        float value = 0.0f;
        if (!ParseFinite(text, value) || !(value > above) || !(value < below))
            return false;
        out = value;
        return true;
    });
}

// An empty text is refused because an empty string in the options means "not given" to the code
// that reads them; `--stats-json ""` would otherwise be silently ignored.
CLI::Option* AddText(CLI::App& app, const std::string& name, const std::string& type,
                     std::string& out, const std::string& what, const std::string& help)
{
    return AddChecked(app, name, type, help, "give " + what, [&out](const std::string& text) {
        if (text.empty())
            return false;
        out = text;
        return true;
    });
}

// Splits at the first lower-case x: "640x360" has it at 3, giving "640" and "360". In "640x360x2"
// the second part is "360x2", which ParseWhole refuses.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const std::string::size_type x = text.find('x');
    if (x == std::string::npos)
        return false;
    // Locals, so width and height are set together or not at all.
    int w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), w) || !ParseWhole(text.substr(x + 1), h))
        return false;
    if (w < 16 || w > 8192 || h < 16 || h > 8192)
        return false;
    width = w;
    height = h;
    return true;
}

// The options of the benchmark set-up, which belong to benchmark runs.
std::vector<CLI::Option*> AddBenchSetupOptions(CLI::App& app, ViewerOptions& options)
{
    // The handles go to SettleMode, which refuses these options outside a benchmark run; a set-up
    // option added to this list is covered without further change. The app owns the options, so
    // the pointers last as long as it does.
    return {
        AddChecked(app, "--raster-threads", "N",
                   "llvmpipe's rasteriser threads (LP_NUM_THREADS), or driver for Mesa's own "
                   "choice (default: 1 unless LP_NUM_THREADS is set)",
                   "give a whole number from 0 to 256, or driver",
                   [&options](const std::string& text) {
                       // The number serves only to check the range; the text itself is stored,
                       // because "driver" is a valid answer too.
                       int value = 0;
                       if (text != "driver" &&
                           (!ParseWhole(text, value) || value < 0 || value > 256))
                           return false;
                       options.rasterThreads = text;
                       return true;
                   }),
        AddChecked(app, "--cpus", "LIST",
                   "pin the viewer to these processors (such as 3 or 2,5-7), auto, or none "
                   "(default: auto, one a rasteriser thread)",
                   "give auto, none, or processors such as 3 or 2,5-7",
                   [&options](const std::string& text) {
                       // Parsed here only to refuse a bad list early; the words auto and none skip
                       // the check, and the text is what is kept.
                       std::vector<int> cpus;
                       if (text != "auto" && text != "none" && !ParseCpuList(text, cpus))
                           return false;
                       options.cpus = text;
                       return true;
                   }),
        AddChecked(app, "--warmup-seconds", "S",
                   "before a run, draw frames for at most S seconds until their time is steady; 0 "
                   "for the single warm-up pass alone (default: 5)",
                   "give a time from 0 to 3600 seconds",
                   [&options](const std::string& text) {
                       // Not an AddNumber, whose lower limit is exclusive: here 0 is valid and
                       // means the single warm-up pass alone.
                       float value = 0.0f;
                       if (!ParseFinite(text, value) || value < 0.0f || value > 3600.0f)
                           return false;
                       options.warmupSeconds = value;
                       return true;
                   }),
        AddNumber(app, "--warmup-pct", "PCT", options.warmupPct, 0.0f, 100.0f,
                  "give a percentage above 0 and under 100",
                  "the warm-up is steady when two windows' median frame times are this near "
                  "(default: 2)"),
        AddWhole(app, "--segment-frames", options.segmentFrames, 0, 1000000,
                 "warn when a segment gets fewer frames in a loop; 0 never (default: 5)"),
    };
}

// The mode as the user typed it, for refusal messages; Headless has no word of its own, so it
// gives the flag.
const char* ModeName(ViewerMode mode)
{
    switch (mode) {
    case ViewerMode::Record:
        return "record";
    case ViewerMode::Play:
        return "play";
    case ViewerMode::Benchmark:
        return "bench";
    case ViewerMode::Headless:
        return "--headless";
    }
    return "";
}

// The words that choose the mode, settled after the parse.
struct ModeWords {
    std::string mode; // record, play or bench; empty when not given
    bool headless = false;
};

// --frames is refused, naming the two options that take its place.
bool RefuseRetiredOptions(int argc, const char* const* argv, std::string& message)
{
    // Looks at the raw arguments before CLI11 sees them, starting after the program's name. A
    // result of false means that a retired option was found and `message` is set.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // rfind from position 0 tests only the start of the argument, so "--frames=100" matches.
        // "--frames-csv" does not, as the prefix includes the equals sign.
        if (arg == "--frames" || arg.rfind("--frames=", 0) == 0) {
            message = "--frames is gone: --max-frames N stops after N frames, --spread-frames N "
                      "flies the whole run in N even steps";
            return false;
        }
    }
    return true;
}

void AddModeOptions(CLI::App& app, ModeWords& words)
{
    // When given, CLI11 throws CallForVersion with this text, which RunParser returns as a kind of
    // help.
    app.set_version_flag("--version", std::string("qxcam-viewer ") + QXCAM_VERSION_STRING,
                         "print the version and exit");
    // A name without dashes makes this a positional argument. IsMember ends the parse on any other
    // word, so SettleMode can take whatever is neither record nor play as bench.
    app.add_option("MODE", words.mode, "record, play (the default) or bench")
        ->type_name("")
        ->check(CLI::IsMember({"record", "play", "bench"}));
    app.add_flag("--headless", words.headless,
                 "a benchmark run rendered offscreen, no display needed");
}

// What is flown: the path, the world and how the camera moves along it.
void AddFlightOptions(CLI::App& app, ViewerOptions& options)
{
    AddText(app, "--path", "PATH", options.path, "a path name or file",
            "path file to fly (FILE.quorFlyCam, or any file with a folder), or the name of a "
            "bundled one; record saves there (default: sample)");
    AddText(app, "--scene", "FILE", options.scene, "a glTF file (.glb or .gltf)",
            "fly through this glTF 2.0 scene in place of the built-in city");
    AddWhole(app, "--texture-budget", options.textureBudgetMiB, 1L, 1048576L,
             "MiB of decoded textures the scene may take; those past it are drawn without "
             "(default: 4096)");
    // The defaults named in the help texts here are only words; nothing in these calls sets them.
    // A changed default has to be changed in its help text as well.
    AddWhole(app, "--loops", options.loops, 1, 1000000, "loops per run (default: 1)");
    AddNumber(app, "--speed", "S", options.speed, 0.0f, INFINITY, "give a finite speed above 0",
              "camera speed in units per second (default: 75)");
    // Any finite number is valid, 0 and negatives included, so there are no limits to give to
    // AddNumber.
    AddChecked(app, "--bank", "B", "bank factor: 0 = no roll, larger rolls harder (default: 5)",
               "give a finite number", [&options](const std::string& text) {
                   float value = 0.0f;
                   if (!ParseFinite(text, value))
                       return false;
                   options.bank = value;
                   return true;
               });
}

// How many frames are drawn, how large, and how the camera steps between them.
void AddFrameOptions(CLI::App& app, ViewerOptions& options)
{
    // One option fills two fields, which stay as they were when it is absent; ParseViewerOptions
    // takes a width of 0 as the sign to choose the default.
    AddChecked(app, "--size", "WxH", "frame size (default: 1280x720, headless 640x360)",
               "give WIDTHxHEIGHT, each from 16 to 8192, such as 640x360",
               [&options](const std::string& text) {
                   return ParseSize(text, options.width, options.height);
               });
    AddWhole(app, "--max-frames", options.maxFrames, 1L, 50000000L,
             "stop after N frames; a run cut short prints no report");
    CLI::Option* spread =
        AddWhole(app, "--spread-frames", options.spreadFrames, 1L, 50000000L,
                 "fly the whole run in N frames, one fixed step apart (bench, headless)");
    CLI::Option* fixed = AddChecked(
        app, "--fixed-dt", "S", "step the camera by S seconds a frame, not the frame's time",
        "give a finite time step above 0 seconds, such as 0.02 or 1/60 (at least "
        "1.4e-45, the least a 32-bit float holds)",
        [&options](const std::string& text) {
            // Parsed as a double, since the text may also be a fraction: 1/60 becomes 0.016666...
            // and is then narrowed to a float.
            double seconds = 0.0;
            if (!ParseFrameTime(text, &seconds))
                return false;
            const float step = static_cast<float>(seconds);
            // Tested after the narrowing, because a positive double can be too small for a float:
            // 1e-50 becomes 0, a step with which the camera would never move.
            if (!(step > 0.0f) || !std::isfinite(step))
                return false;
            options.fixedDt = step;
            return true;
        });
    // Both options set the camera's step, so giving the two together is a parse error.
    spread->excludes(fixed);
}

// These callbacks only store names and sizes; no file is opened while parsing.
void AddOutputOptions(CLI::App& app, ViewerOptions& options)
{
    AddText(app, "--png", "DIR", options.pngDir, "a folder",
            "write every frame as DIR/frame_NNNNN.png");
    AddText(app, "--contact-sheet", "FILE", options.contactSheet, "a file name",
            "write one PNG of frames taken at even steps along the run");
    AddWhole(app, "--sheet-tiles", options.sheetTiles, 1, 256,
             "frames on the contact sheet (default: 12)");
    AddWhole(app, "--sheet-columns", options.sheetColumns, 1, 64,
             "columns of the contact sheet (default: 4)");
    AddWhole(app, "--tile-width", options.tileWidth, 16, 4096,
             "width of a tile in pixels (default: 320)");
    AddText(app, "--stats-json", "FILE", options.statsJson, "a file name",
            "write the run's summary and provenance as JSON");
    AddText(app, "--frames-csv", "FILE", options.framesCsv, "a file name",
            "write one line per frame: times, counts, GPU time and where the camera was");
}

void AddRenderingOptions(CLI::App& app, ViewerOptions& options)
{
    // The limits themselves are refused: 1 and 170 fail, 1.5 and 169 pass.
    AddNumber(app, "--fov", "DEG", options.fovDegrees, 1.0f, 170.0f,
              "give a vertical field of view above 1 and under 170 degrees",
              "vertical field of view in degrees (default: 60)");
    AddChecked(app, "--msaa", "N", "samples per pixel, 0 for none (default: 4)",
               "give 0 for none, or 2 to 16 samples per pixel",
               [&options](const std::string& text) {
                   int value = 0;
                   // 1 is refused although it lies inside the range, as "none" is written 0; the
                   // valid values are 0 and 2 to 16.
                   if (!ParseWhole(text, value) || value < 0 || value == 1 || value > 16)
                       return false;
                   options.msaa = value;
                   return true;
               });
    app.add_flag("--gl-debug", options.glDebug,
                 "report the driver's debug messages (KHR_debug); an error fails the run");
}

// Repeated runs and a known slowdown, for qxcam compare.
void AddComparisonOptions(CLI::App& app, ViewerOptions& options)
{
    AddWhole(app, "--runs", options.runs, 1, 1000,
             "fly the whole run N times, one frames CSV per run (default: 1)");
    // The handle is kept to tie other options to it below.
    CLI::Option* stable =
        AddNumber(app, "--until-stable", "PCT", options.untilStable, 0.0f, 100.0f,
                  "give a percentage above 0 and under 100",
                  "fly loops until the 95% interval of the per-loop mean frame time is "
                  "within +-PCT%");
    // At least 2 loops, matching the minimum RunBenchmarkMode hands to the stability check.
    // Without --until-stable the option would do nothing, so `needs` makes that a parse error.
    AddWhole(app, "--max-loops", options.maxLoops, 2, 1000000,
             "the most loops --until-stable flies (default: 100)")
        ->needs(stable);
    // get_option throws when the name is not registered, so AddFrameOptions must have run before.
    // The two conflict because one fixes the number of frames in advance and the other lets the
    // measurements decide how long to fly.
    stable->excludes(app.get_option("--spread-frames"));
    CLI::Option* loadSegment = AddWhole(app, "--load-segment", options.loadSegment, 0, 1000000,
                                        "add --load-ms of busy work to every frame on segment N");
    CLI::Option* loadMs =
        AddNumber(app, "--load-ms", "X", options.loadMs, 0.0f, 10000.0f,
                  "give a time above 0 and under 10000 ms", "the busy work, in milliseconds");
    // Tied both ways: a segment without a time, or a time without a segment, ends the parse. So a
    // segment of 0 or above can be trusted to come with a load above 0.
    loadSegment->needs(loadMs);
    loadMs->needs(loadSegment);
}

// CLI11's outcome as ours: the help or the version to print, or one line.
ParseResult RunParser(CLI::App& app, int argc, const char* const* argv, std::string& message)
{
    // CLI11 reports help, version and errors by throwing. The first two types derive from
    // ParseError as well, so their handlers must stand before the general one, or --help would end
    // as an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = app.help();
        return ParseResult::Help;
    } catch (const CLI::CallForVersion& e) {
        message = std::string(e.what()) + "\n";
        return ParseResult::Help;
    } catch (const CLI::ParseError& e) {
        message = std::string(e.what()) + " (see qxcam-viewer --help)";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

// The mode the words choose, and the refusal of options only a benchmark
// run has a use for, rather than ignoring them elsewhere.
bool SettleMode(const ModeWords& words, const CLI::App& app, const std::vector<CLI::Option*>& setup,
                ViewerOptions& options, std::string& message)
{
    // Without a word, options.mode keeps the default it came with.
    if (!words.mode.empty())
        options.mode = words.mode == "record" ? ViewerMode::Record
                       : words.mode == "play" ? ViewerMode::Play
                                              : ViewerMode::Benchmark;
    if (words.headless) {
        // "bench --headless" is accepted and means the same as --headless alone; "play --headless"
        // and "record --headless" are refused.
        if (!words.mode.empty() && options.mode != ViewerMode::Benchmark) {
            message = "--headless flies a benchmark run; it cannot " + words.mode;
            return false;
        }
        options.mode = ViewerMode::Headless;
    }
    const bool benchmark =
        options.mode == ViewerMode::Benchmark || options.mode == ViewerMode::Headless;
    // Returns true when the option was given in a mode that has no use for it, and sets the
    // message, such as "--stats-json belongs to a benchmark run (bench or --headless), not to
    // play". count() is 0 for an option left at its default, so defaults do not trigger it.
    const auto refused = [&](const CLI::Option* option) {
        if (benchmark || option->count() == 0)
            return false;
        message = option->get_name() +
                  " belongs to a benchmark run (bench or --headless), not to " +
                  ModeName(options.mode);
        return true;
    };
    // The names must match registered options exactly: get_option throws on an unknown one, and
    // this call is outside RunParser's handlers.
    for (const char* name : {"--spread-frames", "--stats-json", "--frames-csv", "--contact-sheet"})
        if (refused(app.get_option(name)))
            return false;
    for (const CLI::Option* option : setup)
        if (refused(option))
            return false;
    return true;
}

// Options that are each valid but cannot go together.
bool CheckCombinations(const ViewerOptions& options, std::string& message)
{
    // --max-loops matters only with --until-stable, so plain --loops 500 passes. With
    // --until-stable and a maximum of 100, --loops 200 asks for more loops than the run may fly.
    if (options.untilStable > 0.0f && options.loops > options.maxLoops) {
        message = "--loops " + std::to_string(options.loops) + " is more than --max-loops " +
                  std::to_string(options.maxLoops);
        return false;
    }
    // The files are named by frame number alone, so a second run would use the same names in the
    // same folder.
    if (options.runs > 1 && !options.pngDir.empty()) {
        message = "--png writes the frames of one run; give it without --runs";
        return false;
    }
    return true;
}

// Keeps the options as the user gave them, for the provenance in the stats JSON: "--size 640x360"
// is stored as the pair "--size" and "640x360". Defaults are left out, since their count is 0.
void RecordGiven(const CLI::App& app, ViewerOptions& options)
{
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() == 0 || option->get_name() == "--help")
            continue;
        std::string text;
        // An option can hold more than one result; they are joined with single spaces.
        for (const std::string& result : option->results())
            text += (text.empty() ? "" : " ") + result;
        options.given.emplace_back(option->get_name(), text);
    }
}

} // namespace

// `message` is set for Help and Error. On Error the options may be partly filled, because the
// callbacks write each value as it passes, so the caller must not use them.
ParseResult ParseViewerOptions(int argc, const char* const* argv, ViewerOptions& options,
                               std::string& message)
{
    // Before the parse, because CLI11 would reject --frames as unknown without naming the options
    // that replaced it.
    if (!RefuseRetiredOptions(argc, argv, message))
        return ParseResult::Error;
    CLI::App app{"qxcam-viewer - fly, record and benchmark qxCam paths in an OpenGL city.\n"
                 "MODE is record, play (the default) or bench; --headless is a benchmark run "
                 "rendered offscreen (EGL), no display needed.",
                 "qxcam-viewer"};
    app.footer(std::string("--path is a file when it has a folder part, ends with .quorFlyCam or "
                           "exists here; else it is a name, NAME standing for "
                           "base/__worlds/NAME.quorFlyCam in the viewer's data folder (beside "
                           "the program in a build, ") +
               kInstalledDataFolder +
               " beside it installed), whose bundled sample flight is 'sample'. Record mode "
               "saves into the current folder, or to the file --path names.\n"
               "Exit status: 0 done, 1 failed, 2 bad options, 3 a benchmark window closed "
               "before the end of its run.");
    // The parse writes into this through references, so it must live until SettleMode has read it.
    ModeWords words;
    AddModeOptions(app, words);
    AddFlightOptions(app, options);
    AddFrameOptions(app, options);
    AddOutputOptions(app, options);
    AddRenderingOptions(app, options);
    // Must follow AddFrameOptions, whose --spread-frames it looks up.
    AddComparisonOptions(app, options);
    const std::vector<CLI::Option*> setup = AddBenchSetupOptions(app, options);

    const ParseResult parsed = RunParser(app, argc, argv, message);
    // Help and version leave here, before the mode and the combinations are judged.
    if (parsed != ParseResult::Run)
        return parsed;
    if (!SettleMode(words, app, setup, options, message) || !CheckCombinations(options, message))
        return ParseResult::Error;
    // A width of 0 can only mean that --size was not given, as ParseSize takes nothing under 16.
    // This waits for SettleMode because the default depends on the final mode: 640x360 headless,
    // 1280x720 otherwise.
    if (options.width == 0) {
        options.width = options.mode == ViewerMode::Headless ? 640 : 1280;
        options.height = options.mode == ViewerMode::Headless ? 360 : 720;
    }
    // Last, so the list is made only for a command line that was accepted; the default size just
    // filled in does not appear in it.
    RecordGiven(app, options);
    return ParseResult::Run;
}
