// qxcam_frames: flies the benchmark flight for a given number of frames,
// through quorFlyCam_Update, the inline floor or the glm frame, and nothing
// else. Run it under callgrind at two frame counts: the difference of the two
// instruction counts over the difference of the frames is the cost of one
// frame, free of the set-up and steady however loaded the machine is. The
// floor and glm are first checked against the library's matrices, as in
// qxcam_bench; a frame that does not fly the library's path exits with 1.
//
//   qxcam_frames update|floor|glm FRAMES
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_check.h"
#include "bench_path.h"
#include "keep.h"
#include "quorFlyCam/flycam.h"
#include "qxCam.h"
#include "reference_frames.h"

namespace {

int Usage()
{
    fprintf(stderr, "usage: qxcam_frames update|floor|glm FRAMES\n");
    return 2;
}

int Fail(const std::string& why)
{
    fprintf(stderr, "qxcam_frames: %s\n", why.c_str());
    quorFlyCam_Finalize();
    return 1;
}

// Checks the reference against the library, then flies it.
template <typename Reference> int FlyReference(long frames, float frameTime, float speed)
{
    Reference reference(flyCam);
    const std::string mismatch = CheckReference(reference);
    if (!mismatch.empty())
        return Fail(mismatch);
    for (long i = 0; i < frames; ++i)
        reference.Time(frameTime * speed);
    Keep(reference.state);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    const std::string mode = argv[1];
    if (mode != "update" && mode != "floor" && mode != "glm")
        return Usage();
    const long frames = strtol(argv[2], nullptr, 10);
    if (frames < 0)
        return Usage();
    if (!BenchPath_Fly())
        return Fail("the flight could not be recorded");

    // As in the timed benchmarks: the frame time and the speed come from
    // memory every frame.
    volatile float frameTime = kFrameTime;
    volatile float speed = kSpeed;
    if (mode == "floor" || mode == "glm") {
        const int failed = mode == "floor" ? FlyReference<FloorReference>(frames, frameTime, speed)
                                           : FlyReference<GlmReference>(frames, frameTime, speed);
        if (failed != 0)
            return failed;
    } else {
        qxMatrix4 view = {};
        for (long i = 0; i < frames; ++i) {
            quorFlyCam_Update(frameTime, &view);
            Keep(view);
        }
    }
    if (quorFlyCam_GetState() != FC_PLAYING)
        return Fail("the run ended while it was measured");
    quorFlyCam_Finalize();
    return 0;
}
