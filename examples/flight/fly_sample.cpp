// The smallest host: loads the bundled sample flight, flies one loop with a
// fixed frame time, marks every frame to the kernel's frame-rate monitor and
// lets the library print its report at the end of the run.
//
//   qxcam-example [NAME] [LOOPS]       (defaults: sample, 1)
#include <cstdio>
#include <cstdlib>

#include "qxCam.h"
#include "qxKernel.h"
#include "qxMemLeak.h"

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "sample";
    const int loops = argc > 2 ? std::atoi(argv[2]) : 1;
    const float dt = 1.0f / 60.0f;

    if (quorFlyCam_Initialize() != S_OK || quorFlyCam_LoadPath(name) != S_OK) {
        std::fprintf(stderr, "qxcam-example: cannot load the path '%s'\n", name);
        quorFlyCam_Finalize();
        return 1;
    }
    std::printf("Flying '%s': length %.1f, %d loop(s) at speed 75, dt 1/60\n", name,
                static_cast<double>(quorFlyCam_GetLength()), loops);
    quorFlyCam_SetNumLoops(loops);
    quorFlyCam_Play();

    qxMatrix4 view;
    long frames = 0;
    while (quorFlyCam_GetState() == FC_PLAYING && frames < 10000000) {
        // The host would render with `view` here; this one draws nothing.
        zekKernel_FrameDoneTimed(dt, 0, 0, 0);
        quorFlyCam_Update(dt, &view);
        ++frames;
    }
    std::printf("\n%ld frames\n", frames);

    quorFlyCam_Finalize();
    zekMemLeakStats stats;
    zekMemLeak_GetStats(&stats);
    return stats.liveBlocks == 0 ? 0 : 1;
}
