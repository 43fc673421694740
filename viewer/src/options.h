// Command-line options of qxcam-viewer.
#ifndef QXCAM_VIEWER_OPTIONS_H
#define QXCAM_VIEWER_OPTIONS_H

#include <string>
#include <utility>
#include <vector>

#include "data_folder.h"

enum class ViewerMode { Record, Play, Benchmark, Headless };

struct ViewerOptions {
    ViewerMode mode = ViewerMode::Play;
    std::string path = kSampleName; // path to fly; record: where to save (SaveTargetFor)
    std::string scene;              // a glTF scene to fly through in place of the city
    long textureBudgetMiB = 4096;   // decoded textures of the scene, mipmaps included
    int loops = 1;
    float speed = 75.0f;
    float bank = 5.0f; // the library's own default
    int width = 0;     // the mode's default size unless --size is given
    int height = 0;
    long maxFrames = 0;    // 0: no limit; else the loop stops after this many frames
    long spreadFrames = 0; // 0: not spread; else the run is flown in this many even steps
    float fixedDt = 0.0f;  // 0: the camera steps by each frame's measured time
    std::string pngDir;    // write every frame here when set
    std::string contactSheet;
    int sheetTiles = 12;
    int sheetColumns = 4;
    int tileWidth = 320;
    std::string statsJson;
    std::string framesCsv;
    float fovDegrees = 60.0f; // vertical field of view
    int msaa = 4;             // samples per pixel; 0 for none
    bool glDebug = false;
    int runs = 1;             // bench and headless: the whole run flown this many times
    float untilStable = 0.0f; // > 0: fly loops until the per-loop mean is within this %
    int maxLoops = 100;       // the most loops --until-stable flies
    int loadSegment = -1;     // >= 0: frames on this segment get loadMs of busy work
    float loadMs = 0.0f;
    // The benchmark set-up (bench_setup.h, frame_loop.h): each default makes
    // a benchmark run quieter, and each can be changed.
    std::string rasterThreads;  // --raster-threads: a count, "driver", or "" for the default
    std::string cpus;           // --cpus: "auto", "none" or a list such as "2,5-7"; "" for auto
    float warmupSeconds = 5.0f; // the most time warm-up frames take before a run; 0 for none
    float warmupPct = 2.0f;     // warm-up ends when two windows' medians are this near
    int segmentFrames = 5;      // a segment with fewer frames in a loop is warned of; 0 never
    // Every option given on the command line: its name and its text as
    // given ("true" for a flag), in the order --help lists them.
    std::vector<std::pair<std::string, std::string>> given;
};

enum class ParseResult {
    Run,   // the options are complete: run the mode
    Help,  // --help or --version: `message` holds what to print
    Error, // `message` is the one line to print; the options are not to be used
};

// Parses argv (argv[0] is the program). A bad value is refused with its
// option, the value (at most about 60 characters of it) and the valid range.
// Fills in the mode's default frame size: 640x360 headless, else 1280x720.
ParseResult ParseViewerOptions(int argc, const char* const* argv, ViewerOptions& options,
                               std::string& message);

#endif
