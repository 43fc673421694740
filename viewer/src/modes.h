// The ways to run the viewer. Each returns the process exit status.
#ifndef QXCAM_VIEWER_MODES_H
#define QXCAM_VIEWER_MODES_H

#include <cstdio>
#include <string>

#include "options.h"

// Exit statuses besides 0 (success).
const int kExitFailure = 1;
const int kExitUsage = 2;
const int kExitCancelled = 3; // a benchmark window closed before the run ended

// Prints "qxcam-viewer: <message>" on stderr and gives kExitFailure.
inline int Fail(const std::string& message)
{
    std::fprintf(stderr, "qxcam-viewer: %s\n", message.c_str());
    return kExitFailure;
}

// Bench (in a window) and headless runs.
int RunBenchmarkMode(const ViewerOptions& options);
int RunPlayMode(const ViewerOptions& options);
int RunRecordMode(const ViewerOptions& options);

#endif
