// The four ways to run the viewer. Each returns the process exit status.
#ifndef QXCAM_VIEWER_MODES_H
#define QXCAM_VIEWER_MODES_H

#include "options.h"

// Exit statuses besides 0 (success).
const int kExitFailure = 1;
const int kExitUsage = 2;
const int kExitCancelled = 3; // a benchmark window closed before the run ended

int RunHeadlessMode(const ViewerOptions& options);
int RunBenchmarkMode(const ViewerOptions& options);
int RunPlayMode(const ViewerOptions& options);
int RunRecordMode(const ViewerOptions& options);

#endif
