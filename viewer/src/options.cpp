#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool ParseLong(const std::string& text, long minimum, long maximum, long& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

bool ParseInt(const std::string& text, int minimum, int maximum, int& out)
{
    long value = 0;
    if (!ParseLong(text, minimum, maximum, value))
        return false;
    out = static_cast<int>(value);
    return true;
}

// A finite float strictly above `above`.
bool ParseFloatAbove(const std::string& text, float above, float& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || !(value > above))
        return false;
    out = value;
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    std::string::size_type x = text.find('x');
    if (x == std::string::npos)
        return false;
    return ParseInt(text.substr(0, x), 16, 8192, width) &&
           ParseInt(text.substr(x + 1), 16, 8192, height);
}

} // namespace

bool ParseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options,
                        std::string& error)
{
    bool modeGiven = false;
    bool headless = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options that take a value read it here; a missing value is an error.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (arg == "record" || arg == "play" || arg == "bench" || arg == "benchmark") {
            if (modeGiven) {
                error = "more than one mode given";
                return false;
            }
            modeGiven = true;
            options.mode = arg == "record" ? ViewerMode::Record
                           : arg == "play" ? ViewerMode::Play
                                           : ViewerMode::Benchmark;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--path") {
            ok = value(options.path) && !options.path.empty();
        } else if (arg == "--loops") {
            ok = value(v) && ParseInt(v, 1, 1000000, options.loops);
        } else if (arg == "--speed") {
            ok = value(v) && ParseFloatAbove(v, 0.0f, options.speed);
        } else if (arg == "--bank") {
            ok = value(v) && ParseFloatAbove(v, -1e30f, options.bank);
            options.hasBank = true;
        } else if (arg == "--size") {
            ok = value(v) && ParseSize(v, options.width, options.height);
        } else if (arg == "--frames") {
            ok = value(v) && ParseLong(v, 1, 100000000, options.frames);
        } else if (arg == "--fixed-dt") {
            ok = value(v) && ParseFloatAbove(v, 0.0f, options.fixedDt);
        } else if (arg == "--png") {
            ok = value(options.pngDir) && !options.pngDir.empty();
        } else if (arg == "--contact-sheet") {
            ok = value(options.contactSheet) && !options.contactSheet.empty();
        } else if (arg == "--sheet-tiles") {
            ok = value(v) && ParseInt(v, 1, 256, options.sheetTiles);
        } else if (arg == "--sheet-columns") {
            ok = value(v) && ParseInt(v, 1, 64, options.sheetColumns);
        } else if (arg == "--tile-width") {
            ok = value(v) && ParseInt(v, 16, 4096, options.tileWidth);
        } else if (arg == "--stats-json") {
            ok = value(options.statsJson) && !options.statsJson.empty();
        } else if (arg == "--frames-csv") {
            ok = value(options.framesCsv) && !options.framesCsv.empty();
        } else if (arg == "--fov") {
            ok = value(v) && ParseFloatAbove(v, 1.0f, options.fovDegrees) &&
                 options.fovDegrees < 170.0f;
        } else if (arg == "--msaa") {
            ok = value(v) && ParseInt(v, 0, 16, options.msaa);
        } else {
            error = "unknown argument '" + arg + "'";
            return false;
        }
        if (!ok) {
            if (error.empty())
                error = "bad value for " + arg + (v.empty() ? "" : ": '" + v + "'");
            return false;
        }
    }
    if (headless) {
        if (modeGiven && options.mode != ViewerMode::Benchmark) {
            error = "--headless flies a benchmark run; it cannot record or play interactively";
            return false;
        }
        options.mode = ViewerMode::Headless;
    }
    if (options.width == 0) {
        options.width = headless ? 640 : 1280;
        options.height = headless ? 360 : 720;
    }
    return true;
}

const char* ViewerUsage()
{
    return "usage: qxcam-viewer [record|play|bench] [options]\n"
           "       qxcam-viewer --headless [options]\n"
           "\n"
           "modes:\n"
           "  record            free flight; K adds a knot, Enter closes the path, S saves it\n"
           "  play              fly a path; Space pauses/resumes, R stops, Esc quits (default)\n"
           "  bench             fly a path with the monitors, print the report and exit\n"
           "  --headless        a benchmark run rendered offscreen (EGL), no display needed\n"
           "\n"
           "options:\n"
           "  --path NAME          path to fly, or name to save under (default: sample)\n"
           "  --loops N            loops per run (default: 1)\n"
           "  --speed S            camera speed in units per second (default: 75)\n"
           "  --bank B             bank factor (default: the library's, 5)\n"
           "  --size WxH           frame size (default: 1280x720, headless 640x360)\n"
           "  --frames N           render at most N frames; headless without --fixed-dt,\n"
           "                       the N frames are spread evenly over the whole run\n"
           "  --fixed-dt S         advance every frame by S seconds instead of the measured time\n"
           "  --png DIR            write every frame as DIR/frame_NNNNN.png\n"
           "  --contact-sheet FILE write one PNG of frames taken at even steps along the run\n"
           "  --sheet-tiles N      frames on the contact sheet (default: 12)\n"
           "  --sheet-columns C    columns of the contact sheet (default: 4)\n"
           "  --tile-width W       width of one tile in pixels (default: 320)\n"
           "  --stats-json FILE    write the run summary of the frame-rate monitor\n"
           "  --frames-csv FILE    write one line per frame with the camera's distance,\n"
           "                       loop and segment\n"
           "  --fov DEG            vertical field of view (default: 60)\n"
           "  --msaa N             samples per pixel offscreen (default: 4, 0 for none)\n";
}
