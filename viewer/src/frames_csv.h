// The frames CSV of a run: the kernel's frame records, and for each the GPU
// time and where the camera stood, in the run-data format's columns for the
// viewer (kViewerFramesColumns in run_data_format.h): frame (from 1), time,
// frame_ms, vertices, faces, draw_calls, gpu_ms, distance, loop, segment.
#ifndef QXCAM_VIEWER_FRAMES_CSV_H
#define QXCAM_VIEWER_FRAMES_CSV_H

#include <optional>
#include <string>
#include <vector>

#include "qxKernel.h"

// Where the camera stood in a frame. distance is the distance travelled in
// the run (over all loops, from the library's progress times the path
// length), loop the loops completed, segment the segment that distance falls
// on (-1 when unknown).
struct CameraSample {
    double distance = 0.0;
    int loop = 0;
    int segment = -1;
};

// What the viewer knows of a frame beyond the kernel's record.
struct ViewerFrame {
    CameraSample sample;
    std::optional<double> gpuMs; // none when the driver gave no time
};

// Every frame the kernel's monitor recorded for the current or last run.
std::vector<zekFrameRecord> ReadKernelFrames();

// The CSV text: the header and one line per frame record. Numbers are the
// shortest text that reads back as the same double, in the C locale. A
// record without a ViewerFrame has its last four fields empty, and so has
// gpu_ms of a frame without a GPU time.
std::string FormatFramesCsv(const std::vector<zekFrameRecord>& frames,
                            const std::vector<ViewerFrame>& extras);

#endif
