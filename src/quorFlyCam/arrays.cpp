// The camera's two arrays: clearing, the growth rule, knots and path length.
#include <math.h>
#include <string.h>

#include "host/tracked_memory.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/side_state.h"

// Safe to repeat: the pointer is nulled and the count zeroed, so FlyCam_BuildKeys can call it both
// before a build and after a failed one.
void FlyCam_ReleaseKeys(FlyCam* cam)
{
    if (cam->keyCount > 0 && cam->keys != nullptr) {
        TrackedFree(cam->keys);
        cam->keys = nullptr;
    }
    cam->keyCount = 0;
    FlyCam_KeysChanged(cam);
}

void FlyCam_ClearPath(FlyCam* cam)
{
    if (cam->knotCount > 0 && cam->knots != nullptr) {
        TrackedFree(cam->knots);
        cam->knots = nullptr;
    }
    FlyCam_ReleaseKeys(cam);
    cam->knotCount = 0;
    FlyCam_KnotsChanged(cam);
}

// No capacity is stored, so a count that is a multiple of 10 is the only sign of a full block. At
// count 10 a block for 20 is taken and 10 elements move over; counts 11 to 19 write in place. The
// element must not point into the array, whose old block is freed before the element is read.
bool FlyCam_GrowAppend(void** array, int32_t* count, const void* element, unsigned long elemSize,
                       const char* file, int line)
{
    int32_t n = *count;
    if (n == INT32_MAX)
        return false;
    if (n % 10 == 0) {
        // Room for ten more; refuse a size that would not fit the count type.
        unsigned long long bytes = (static_cast<unsigned long long>(n) + 10ULL) *
                                   static_cast<unsigned long long>(elemSize);
        // unsigned long has 32 bits on Windows, where the cast below would otherwise cut the size
        // short.
        if (bytes > 0xFFFFFFFFULL)
            return false;
        void* block = TrackedAlloc(static_cast<unsigned long>(bytes), file, line);
        if (block == nullptr)
            return false;
        if (*array != nullptr) {
            memcpy(block, *array, static_cast<size_t>(n) * elemSize);
            TrackedFree(*array);
        }
        *array = block;
    }
    memcpy(static_cast<unsigned char*>(*array) + static_cast<size_t>(n) * elemSize, element,
           elemSize);
    *count = n + 1;
    return true;
}

bool FlyCam_AppendKnot(FlyCam* cam, const FlyCamKnot* knot, const char* file, int line)
{
    // Runs before the append, so it takes effect even when that fails.
    FlyCam_KnotsChanged(cam);
    return FlyCam_GrowAppend(reinterpret_cast<void**>(&cam->knots), &cam->knotCount, knot,
                             sizeof(FlyCamKnot), file, line);
}

// Neither index is checked; both must be below knotCount.
double FlyCam_ChordLength(const FlyCam* cam, int32_t a, int32_t b)
{
    const Vec3& p = cam->knots[a].position;
    const Vec3& q = cam->knots[b].position;
    double dx = static_cast<double>(q.x) - p.x;
    double dy = static_cast<double>(q.y) - p.y;
    double dz = static_cast<double>(q.z) - p.z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

float FlyCam_PathLength(const FlyCam* cam)
{
    double sum = 0.0;
    // Four knots give three chords; none or one gives 0.
    for (int32_t i = 0; i + 1 < cam->knotCount; ++i)
        sum += FlyCam_ChordLength(cam, i, i + 1);
    return static_cast<float>(sum);
}
