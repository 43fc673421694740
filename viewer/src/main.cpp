// qxcam-viewer: the reference OpenGL host of the qxCam camera library.
#include <cstdio>

#include "data_folder.h"
#include "modes.h"
#include "options.h"

int main(int argc, char** argv)
{
    ViewerOptions options;
    std::string message;
    // The parser fills message for Help and Error alike. Help goes to stdout with status 0, an
    // error to stderr with kExitUsage, so only a real mistake looks like a failure to a script.
    switch (ParseViewerOptions(argc, argv, options, message)) {
    case ParseResult::Help:
        std::printf("%s", message.c_str());
        return 0;
    case ParseResult::Error:
        std::fprintf(stderr, "qxcam-viewer: %s\n", message.c_str());
        return kExitUsage;
    case ParseResult::Run:
        break;
    }
    if (!UseDataFolder())
        std::fprintf(stderr, "qxcam-viewer: the data folder is too long a path for the camera "
                             "library; path names are looked up beside the program\n");
    switch (options.mode) {
    case ViewerMode::Record:
        return RunRecordMode(options);
    case ViewerMode::Play:
        return RunPlayMode(options);
    case ViewerMode::Benchmark:
    case ViewerMode::Headless:
        return RunBenchmarkMode(options);
    }
    // Reached only if mode holds a value outside the enumerators, since each case above returns.
    return kExitFailure;
}
