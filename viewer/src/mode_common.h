// Small pieces every mode of the viewer uses the same way.
#ifndef QXCAM_VIEWER_MODE_COMMON_H
#define QXCAM_VIEWER_MODE_COMMON_H

#include <cstdio>
#include <string>

#include "modes.h"
#include "options.h"
#include "qxKernel.h"
#include "renderer.h"

// Prints "qxcam-viewer: <message>" on stderr.
inline void PrintError(const std::string& message)
{
    std::fprintf(stderr, "qxcam-viewer: %s\n", message.c_str());
}

// Prints the message and gives the exit status of a failed mode.
inline int Fail(const std::string& message)
{
    PrintError(message);
    return kExitFailure;
}

// The vertical field of view of the options, in radians.
inline float FieldOfViewRadians(const ViewerOptions& options)
{
    return options.fovDegrees * 3.14159265f / 180.0f;
}

// Marks a frame of `seconds` to the kernel's frame-rate monitor. The monitor
// refuses a duration that is not above 0, which a coarse clock can measure;
// such a frame counts as 1e-9 s. Returns whether the monitor recorded it.
inline bool MarkFrame(double seconds, const FrameCounts& counts)
{
    return zekKernel_FrameDoneTimed(seconds > 0.0 ? seconds : 1e-9, counts.vertices, counts.faces,
                                    counts.drawCalls) != 0;
}

#endif
