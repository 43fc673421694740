/*
 * Turns the bytes of a path file into a list of knots, or throws with the reason it cannot.
 * ReadPathFile loads the file and hands it to DecodePathFile, which checks sizes before it reads,
 * so ReadU32 and ReadF32 do no bounds checks of their own.
 */
#include "path_file.h"

#include <cstdint>
#include <cstring>

#include "file_io.h"
#include "tool_error.h"

namespace {

constexpr char kHeader[] = "FLY CAM PATH (1.0.0.0000)"; // 25 characters and the zero
constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kCountBytes = 4;
constexpr std::size_t kKnotBytes = 24;

// Goes from the highest byte down, which gives the same value on any machine: 01 02 00 00 becomes
// 0x0201, 513. The cast to unsigned char keeps bytes of 0x80 and up from being sign-extended into
// the higher bits.
uint32_t ReadU32(const std::string& bytes, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

float ReadF32(const std::string& bytes, std::size_t at)
{
    uint32_t bits = ReadU32(bytes, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

KnotList DecodePathFile(const std::string& bytes, const std::string& shownName)
{
    static_assert(sizeof(KnotRecord) == kKnotBytes, "a knot is six floats");
    if (bytes.size() < kHeaderBytes)
        FailFile(shownName, "not a path file: " + std::to_string(bytes.size()) +
                                " bytes, shorter than the 26-byte header");
    if (bytes.compare(0, kHeaderBytes, kHeader, kHeaderBytes) != 0)
        FailFile(shownName, "not a path file: the header is not \"FLY CAM PATH (1.0.0.0000)\"");
    if (bytes.size() < kHeaderBytes + kCountBytes)
        FailFile(shownName, "truncated path file: the knot count is cut short");

    const int32_t count = static_cast<int32_t>(ReadU32(bytes, kHeaderBytes));
    const std::size_t knotsAt = kHeaderBytes + kCountBytes;
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Dividing the room, instead of multiplying the count, cannot overflow, and a wild count is
    // refused before memory is taken for it. A 100-byte file has 70 bytes after the count, so room
    // is 2 and a count of 3 throws.
    const std::size_t room = (bytes.size() - knotsAt) / kKnotBytes;
    if (wanted > room)
        FailFile(shownName, "truncated path file: the count says " + std::to_string(wanted) +
                                " knots, the file holds " + std::to_string(room));
    KnotList knots(wanted);
    for (std::size_t k = 0; k < wanted; ++k) {
        const std::size_t at = knotsAt + k * kKnotBytes;
        KnotRecord& knot = knots[k];
        knot.position = {ReadF32(bytes, at), ReadF32(bytes, at + 4), ReadF32(bytes, at + 8)};
        knot.direction = {ReadF32(bytes, at + 12), ReadF32(bytes, at + 16),
                          ReadF32(bytes, at + 20)};
    }
    return knots;
}

KnotList ReadPathFile(const std::string& path, const std::string& shownName)
{
    return DecodePathFile(ReadWholeFile(path, shownName), shownName);
}
