// The limit on a fixed-step run that qxcam fly and the viewer share.
#ifndef QXCAM_COMMON_RUN_LIMITS_H
#define QXCAM_COMMON_RUN_LIMITS_H

// The most frames a fixed-step run may take. A longer one is refused before
// it starts, so that a step far too small for the path is an error at once
// rather than a run that never ends in practice.
constexpr double kMaxRunFrames = 50e6;

#endif
