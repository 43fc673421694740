// The bytes of a path file, built by hand: the 26-byte header (its text and
// the zero byte after it), the knot count as a little-endian int32, then six
// little-endian floats per knot, the position and then the direction.
// Without GoogleTest, so that the fuzzers can build files too.
#ifndef QXCAM_TESTS_PATH_FILE_BYTES_H
#define QXCAM_TESTS_PATH_FILE_BYTES_H

#include <stdint.h>
#include <string.h>

#include <vector>

// sizeof is 26: the text and its zero byte.
const char kPathFileHeader[] = "FLY CAM PATH (1.0.0.0000)";
static_assert(sizeof kPathFileHeader == 26, "the header is 26 bytes with its zero byte");

inline void AppendPathFileHeader(std::vector<uint8_t>& out)
{
    out.insert(out.end(), kPathFileHeader, kPathFileHeader + sizeof kPathFileHeader);
}

inline void AppendInt32LE(std::vector<uint8_t>& out, int32_t v)
{
    const uint32_t bits = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

inline void AppendFloatLE(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    AppendInt32LE(out, static_cast<int32_t>(bits));
}

// One knot: its position, then its direction.
inline void AppendKnot(std::vector<uint8_t>& out, float px, float py, float pz, float dx, float dy,
                       float dz)
{
    const float values[6] = {px, py, pz, dx, dy, dz};
    for (float f : values)
        AppendFloatLE(out, f);
}

#endif
