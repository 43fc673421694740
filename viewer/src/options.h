// Command-line options of qxcam-viewer.
#ifndef QXCAM_VIEWER_OPTIONS_H
#define QXCAM_VIEWER_OPTIONS_H

#include <string>
#include <vector>

enum class ViewerMode { Record, Play, Benchmark, Headless };

struct ViewerOptions {
    ViewerMode mode = ViewerMode::Play;
    std::string path = "sample"; // path to fly, or the default name to save a recording under
    int loops = 1;
    float speed = 75.0f;
    bool hasBank = false;
    float bank = 5.0f;
    int width = 0; // 0: the mode's default size
    int height = 0;
    long frames = 0;      // 0: until the run ends
    float fixedDt = 0.0f; // 0: measured frame time
    std::string pngDir;   // write every frame here when set
    std::string contactSheet;
    int sheetTiles = 12;
    int sheetColumns = 4;
    int tileWidth = 320;
    std::string statsJson;
    std::string framesCsv;
    float fovDegrees = 60.0f; // vertical field of view
    int msaa = 4;
    bool help = false;
};

// Parses argv into options. On an error returns false with a message; the
// options are then not to be used.
bool ParseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options,
                        std::string& error);

// The text printed for --help.
const char* ViewerUsage();

#endif
