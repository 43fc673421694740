// The per-frame CSV of a run: the kernel's frame records with the camera's
// distance, loop and segment for each frame.
#ifndef QXCAM_VIEWER_FRAMES_CSV_H
#define QXCAM_VIEWER_FRAMES_CSV_H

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

// Every frame the kernel's monitor recorded for the current or last run.
std::vector<zekFrameRecord> ReadKernelFrames();

// The CSV text: the header
// "frame,time,frame_ms,vertices,faces,draw_calls,distance,loop,segment" and
// one line per frame record. The camera columns stay empty for a record
// without a sample.
std::string FormatFramesCsv(const std::vector<zekFrameRecord>& frames,
                            const std::vector<CameraSample>& samples);

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

#endif
