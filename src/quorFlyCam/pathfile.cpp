// Path files: a 26-byte header, a little-endian int32 knot count and six
// little-endian floats per knot, nothing else; and the name rule.
#include <stdio.h>
#include <string.h>

#include "quorFlyCam/pathfile.h"

#include "host/host_api.h"

namespace {

// The text is 25 characters long, so the array's 26th byte is its terminating zero; that zero is
// written to the file and compared on reading like the rest.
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
        // Zeroed first, so that the search for a terminator below never reads bytes that were not
        // set.
        memset(launch, 0, sizeof launch);
        zekKernel_GetLaunchDirectory(launch);
        // A directory that fills the buffer without its terminator is too
        // long to be used.
        if (memchr(launch, 0, sizeof launch) == nullptr)
            return false;
        // Nothing is put between the launch directory and "base", so the directory has to end in
        // its own separator.
        written = snprintf(path, kPathChars, "%sbase\\__worlds\\%s.quorFlyCam", launch, name);
    }
    // snprintf returns the length the whole text needs, not what it stored: 255 still fits with
    // its terminator, 256 means the path was cut, and a negative value is an error.
    return written >= 0 && static_cast<size_t>(written) < kPathChars;
}

void PutU32(unsigned char* out, uint32_t v)
{
    // Shifting fixes the byte order whatever the machine's own: 258 (0x102) is stored as 2, 1, 0,
    // 0.
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetU32(const unsigned char* in)
{
    // Each byte is widened before its shift; left as a promoted int, a top byte of 128 or more
    // would be shifted into the sign bit.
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
    // The order is the file's layout and must match the offsets in DecodeKnot: position at 0, 4
    // and 8, direction at 12, 16 and 20.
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
    // The call's own result is not used: success is judged by the byte count alone, which starts
    // at 0.
    zekWriteFile(file, data, count, &written, nullptr);
    return written == count;
}

bool ReadAll(void* file, void* data, unsigned long count)
{
    unsigned long got = 0;
    zekReadFile(file, data, count, &got, nullptr);
    return got == count;
}

} // namespace

void* PathFile_Open(const char* name, bool forWriting)
{
    char path[kPathChars];
    if (!MakePath(name, path))
        return QX_INVALID_HANDLE;
    if (forWriting)
        return zekCreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    return zekCreateFile(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

bool PathFile_Write(void* file, const FlyCam* cam)
{
    if (!WriteAll(file, kHeader, sizeof kHeader))
        return false;
    unsigned char count[4];
    PutU32(count, static_cast<uint32_t>(cam->knotCount));
    if (!WriteAll(file, count, sizeof count))
        return false;
    for (int32_t i = 0; i < cam->knotCount; ++i) {
        unsigned char bytes[kKnotBytes];
        EncodeKnot(bytes, cam->knots[i]);
        if (!WriteAll(file, bytes, kKnotBytes))
            return false;
    }
    return true;
}

// The count is passed on without a range check, negative values included; quorFlyCam_LoadPath
// applies the upper limit, and its loop reads no knot for a count of 0 or less.
bool PathFile_ReadHeader(void* file, int32_t* count)
{
    char header[sizeof kHeader];
    unsigned char bytes[4];
    if (!ReadAll(file, header, sizeof header) || memcmp(header, kHeader, sizeof kHeader) != 0 ||
        !ReadAll(file, bytes, sizeof bytes))
        return false;
    *count = static_cast<int32_t>(GetU32(bytes));
    // The file now stands at byte 30, the first knot; knot i begins at 30 + 24 * i, so the knots
    // must be read in sequence.
    return true;
}

bool PathFile_ReadKnot(void* file, FlyCamKnot* knot)
{
    unsigned char bytes[kKnotBytes];
    if (!ReadAll(file, bytes, kKnotBytes))
        return false;
    *knot = DecodeKnot(bytes);
    return true;
}
