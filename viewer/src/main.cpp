// qxcam-viewer: the reference OpenGL host of the qxCam camera library.
#include <cstdio>
#include <string>
#include <vector>

#include "modes.h"
#include "options.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    ViewerOptions options;
    std::string error;
    if (!ParseViewerOptions(args, options, error)) {
        std::fprintf(stderr, "qxcam-viewer: %s\n\n%s", error.c_str(), ViewerUsage());
        return kExitUsage;
    }
    if (options.help) {
        std::printf("%s", ViewerUsage());
        return 0;
    }
    switch (options.mode) {
    case ViewerMode::Record:
        return RunRecordMode(options);
    case ViewerMode::Play:
        return RunPlayMode(options);
    case ViewerMode::Benchmark:
        return RunBenchmarkMode(options);
    case ViewerMode::Headless:
        return RunHeadlessMode(options);
    }
    return kExitFailure;
}
