// Path files: a 26-byte header, a little-endian int32 knot count and six
// little-endian floats per knot, nothing else.
#include <stdio.h>
#include <string.h>

#include "host/host_api.h"
#include "host/tracked_memory.h"
#include "quorFlyCam/flycam.h"

namespace {

const char kHeader[26] = "FLY CAM PATH (1.0.0.0000)";
const size_t kPathChars = 256;
const size_t kKnotBytes = 24;

// Turns a name into a file path by the name rule. A name holding a colon
// (on Linux also one starting with '/') is complete; any other names a file
// below the launch directory. False when the result would not fit.
bool MakePath(const char* name, char (&path)[kPathChars])
{
    bool complete = strchr(name, ':') != nullptr;
#if !defined(_WIN32)
    complete = complete || name[0] == '/';
#endif
    int written;
    if (complete) {
        written = snprintf(path, kPathChars, "%s", name);
    } else {
        char launch[kPathChars];
        memset(launch, 0, sizeof launch);
        zekKernel_GetLaunchDirectory(launch);
        // A directory that fills the buffer without its terminator is too
        // long to be used.
        if (memchr(launch, 0, sizeof launch) == nullptr)
            return false;
        written = snprintf(path, kPathChars, "%sbase\\__worlds\\%s.quorFlyCam", launch, name);
    }
    return written >= 0 && static_cast<size_t>(written) < kPathChars;
}

void PutU32(unsigned char* out, uint32_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetU32(const unsigned char* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

void PutFloat(unsigned char* out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

float GetFloat(const unsigned char* in)
{
    uint32_t bits = GetU32(in);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

void EncodeKnot(unsigned char* out, const FlyCamKnot& knot)
{
    const float values[6] = {knot.position.x,  knot.position.y,  knot.position.z,
                             knot.direction.x, knot.direction.y, knot.direction.z};
    for (int i = 0; i < 6; ++i)
        PutFloat(out + 4 * i, values[i]);
}

FlyCamKnot DecodeKnot(const unsigned char* in)
{
    FlyCamKnot knot;
    knot.position = Vec3{GetFloat(in), GetFloat(in + 4), GetFloat(in + 8)};
    knot.direction = Vec3{GetFloat(in + 12), GetFloat(in + 16), GetFloat(in + 20)};
    return knot;
}

bool WriteAll(void* file, const void* data, unsigned long count)
{
    unsigned long written = 0;
    zekWriteFile(file, data, count, &written, nullptr);
    return written == count;
}

bool ReadAll(void* file, void* data, unsigned long count)
{
    unsigned long got = 0;
    zekReadFile(file, data, count, &got, nullptr);
    return got == count;
}

// Reads the count and the knots into a new array grown by the growth rule.
// On failure the array is released and *knots is null.
bool ReadKnots(void* file, FlyCamKnot** knots, int32_t* count)
{
    *knots = nullptr;
    *count = 0;
    unsigned char bytes[kKnotBytes];
    if (!ReadAll(file, bytes, 4))
        return false;
    int32_t n = static_cast<int32_t>(GetU32(bytes));
    for (int32_t i = 0; i < n; ++i) {
        FlyCamKnot knot;
        bool ok = ReadAll(file, bytes, kKnotBytes);
        if (ok) {
            knot = DecodeKnot(bytes);
            ok = FlyCam_GrowAppend(reinterpret_cast<void**>(knots), count, &knot,
                                   sizeof(FlyCamKnot), __LINE__);
        }
        if (!ok) {
            TrackedFree(*knots);
            *knots = nullptr;
            *count = 0;
            return false;
        }
    }
    return true;
}

} // namespace

QXCAM_FUNC qxResult quorFlyCam_SavePath(const char* name)
{
    if (flyCam == nullptr)
        return E_FAIL;
    char path[kPathChars];
    if (!MakePath(name, path))
        return E_FAIL;
    void* file = zekCreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == QX_INVALID_HANDLE)
        return E_FAIL;
    bool ok = WriteAll(file, kHeader, sizeof kHeader);
    if (ok) {
        unsigned char count[4];
        PutU32(count, static_cast<uint32_t>(flyCam->knotCount));
        ok = WriteAll(file, count, sizeof count);
    }
    for (int32_t i = 0; ok && i < flyCam->knotCount; ++i) {
        unsigned char bytes[kKnotBytes];
        EncodeKnot(bytes, flyCam->knots[i]);
        ok = WriteAll(file, bytes, kKnotBytes);
    }
    zekCloseHandle(file);
    return ok ? S_OK : E_FAIL;
}

QXCAM_FUNC qxResult quorFlyCam_LoadPath(const char* name)
{
    if (flyCam == nullptr)
        return E_FAIL;
    char path[kPathChars];
    if (!MakePath(name, path))
        return E_FAIL;
    void* file = zekCreateFile(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (file == QX_INVALID_HANDLE)
        return E_FAIL;

    // The whole file is read and checked before the camera is touched, so a
    // refused file leaves the path, the keys, the curve and the playback as
    // they were.
    char header[sizeof kHeader];
    FlyCamKnot* knots = nullptr;
    int32_t count = 0;
    bool ok = ReadAll(file, header, sizeof header) &&
              memcmp(header, kHeader, sizeof kHeader) == 0 && ReadKnots(file, &knots, &count);
    zekCloseHandle(file);
    if (!ok)
        return E_FAIL;

    // The keys of the new path are built beside the old one, as they may
    // fail to allocate; the spline is built only once the new path is
    // accepted, so a refused load leaves the curve exactly as it was.
    FlyCam loaded = *flyCam;
    loaded.knots = knots;
    loaded.knotCount = count;
    loaded.keys = nullptr;
    loaded.keyCount = 0;
    if (!FlyCam_BuildKeys(&loaded)) {
        TrackedFree(loaded.knots);
        return E_FAIL;
    }
    FlyCam_ClearPath(flyCam);
    flyCam->knots = loaded.knots;
    flyCam->knotCount = loaded.knotCount;
    flyCam->keys = loaded.keys;
    flyCam->keyCount = loaded.keyCount;
    FlyCam_BuildCurve(flyCam);
    FlyCam_Rewind(flyCam);
    return S_OK;
}
