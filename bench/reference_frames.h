// The two reference frames of the per-frame benchmarks, each with its path
// and its own place on it: Check(step, view) fills a float[4][4] for the
// check against the library, Time(step) is the timed frame.
#ifndef QXCAM_BENCH_REFERENCE_FRAMES_H
#define QXCAM_BENCH_REFERENCE_FRAMES_H

#include <string.h>

#include "floor_frame.h"
#include "glm_frame.h"
#include "keep.h"

namespace {

struct FloorReference {
    static constexpr const char* kName = "the floor";
    FloorPath path;
    FloorState state = {0, 0.0f, 0.0f};
    float view[4][4] = {};

    explicit FloorReference(const FlyCam* cam) : path(PrepareFloor(cam)) {}
    void Check(float step, float out[4][4])
    {
        FloorFrame(path, state, step, out);
    }
    void Time(float step)
    {
        FloorFrame(path, state, step, view);
        Keep(view);
    }
};

struct GlmReference {
    static constexpr const char* kName = "the glm frame";
    GlmPath path;
    FloorState state = {0, 0.0f, 0.0f};
    glm::mat4 view = glm::mat4(1.0f);

    explicit GlmReference(const FlyCam* cam) : path(PrepareGlm(cam)) {}
    void Check(float step, float out[4][4])
    {
        GlmFrame(path, state, step, view);
        memcpy(out, &view, sizeof view);
    }
    void Time(float step)
    {
        GlmFrame(path, state, step, view);
        Keep(view);
    }
};

// A reference on the library's flight, which must be playing from its
// start, checked against the library's matrices. Empty when it flies the
// library's path, else what differed; the reference is then back at the
// start of the flight.
template <typename Reference> std::string CheckReference(Reference& reference)
{
    const std::string mismatch =
        CompareWithLibrary([&](float step, float view[4][4]) { reference.Check(step, view); });
    reference.state = FloorState{0, 0.0f, 0.0f};
    return mismatch.empty()
               ? mismatch
               : std::string(Reference::kName) + " does not fly the library's path: " + mismatch;
}

} // namespace

#endif
