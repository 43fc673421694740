// qxcam_frames: flies the benchmark flight for a given number of frames,
// through quorFlyCam_Update or through the inline floor, and nothing else.
// Run it under callgrind at two frame counts: the difference of the two
// instruction counts over the difference of the frames is the cost of one
// frame, free of the set-up and steady however loaded the machine is.
//
//   qxcam_frames update|floor FRAMES
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_path.h"
#include "floor_frame.h"
#include "keep.h"
#include "quorFlyCam/flycam.h"
#include "qxCam.h"

namespace {

int Usage()
{
    fprintf(stderr, "usage: qxcam_frames update|floor FRAMES\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const bool floor = strcmp(argv[1], "floor") == 0;
    if (!floor && strcmp(argv[1], "update") != 0)
        return Usage();
    const long frames = strtol(argv[2], nullptr, 10);
    if (frames < 0)
        return Usage();
    if (!BenchPath_Fly()) {
        fprintf(stderr, "qxcam_frames: the flight could not be recorded\n");
        return 1;
    }

    // As in the timed benchmarks: the frame time and the speed come from
    // memory every frame.
    volatile float frameTime = kFrameTime;
    volatile float speed = kSpeed;
    if (floor) {
        const FloorPath path = PrepareFloor(flyCam);
        FloorState state = {0, 0.0f, 0.0f};
        float view[4][4];
        for (long i = 0; i < frames; ++i) {
            FloorFrame(path, state, frameTime * speed, view);
            Keep(view);
        }
        Keep(state);
    } else {
        qxMatrix4 view = {};
        for (long i = 0; i < frames; ++i) {
            quorFlyCam_Update(frameTime, &view);
            Keep(view);
        }
    }
    const bool playing = quorFlyCam_GetState() == FC_PLAYING;
    quorFlyCam_Finalize();
    if (!playing) {
        fprintf(stderr, "qxcam_frames: the run ended while it was measured\n");
        return 1;
    }
    return 0;
}
