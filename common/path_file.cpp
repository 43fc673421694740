/*
 * Converts between a list of knots and the bytes of a path file. Writing appends the header, the
 * count and the knots in turn to one growing buffer. Reading goes through CheckHead, which settles
 * how many knots may be read, and then DecodeKnots, which trusts that number. DecodePathFile does
 * this on a buffer and ReadPathFile on a file, so both apply the same checks; either one touches
 * the caller's list only once they have passed.
 */
#include "path_file.h"

#include <algorithm>
#include <cstring>

#include "input_file.h"
#include "message_text.h"
#include "qxCam.h"

namespace {

std::uint32_t ReadU32LE(const std::uint8_t* at)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

float ReadFloat32LE(const std::uint8_t* at)
{
    const std::uint32_t bits = ReadU32LE(at);
    float value;
    // Copies the bit pattern rather than converting the number: the bytes 00 00 80 3F become
    // 0x3F800000, which is 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Checks the first `headSize` bytes (at most kPathFileKnotsAt of them) of a
// file of `fileSize` bytes, and gives the number of knots to read.
bool CheckHead(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
               const std::string& shown, std::size_t* knotCount, std::string* error)
{
    const auto refuse = [&](const std::string& what) {
        *error = FileMessage(shown, 0, what);
        return false;
    };
    // The length is tested before the comparison and again before the count is read, so neither
    // reads beyond `headSize`.
    if (headSize < kPathFileHeaderBytes)
        return refuse("not a path file: " + Counted(headSize, "byte") + ", shorter than the " +
                      std::to_string(kPathFileHeaderBytes) + "-byte header");
    // The comparison takes in the closing zero byte, so a header whose text runs on is refused
    // too.
    if (std::memcmp(head, kPathFileHeader, kPathFileHeaderBytes) != 0)
        return refuse(std::string("not a path file: the header is not \"") + kPathFileHeader +
                      "\"");
    if (headSize < kPathFileKnotsAt)
        return refuse("truncated path file: the knot count is cut short");
    // Read as signed, so FF FF FF FF is -1 and gives an empty path below rather than a huge count.
    const auto count = static_cast<std::int32_t>(ReadU32LE(head + kPathFileHeaderBytes));
    if (count > QXCAM_MAX_FILE_KNOTS)
        return refuse("the count says " + Counted(static_cast<std::uint64_t>(count), "knot") +
                      "; a path file holds at most " + std::to_string(QXCAM_MAX_FILE_KNOTS));
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    // The subtraction cannot wrap: at least 30 bytes were seen by now, and both callers pass a
    // `fileSize` no smaller than `headSize`. A file of 130 bytes has room for 100 / 24 = 4 knots,
    // so a count of 5 is refused, while with a count of 4 the last 4 bytes are ignored.
    const std::uint64_t room = (fileSize - kPathFileKnotsAt) / kPathFileKnotBytes;
    if (wanted > room)
        return refuse("truncated path file: the count says " + Counted(wanted, "knot") +
                      ", the file holds " + std::to_string(room));
    *knotCount = wanted;
    return true;
}

// `data` must hold count * 24 bytes. The list is resized to `count`, so earlier knots are replaced
// and a count of 0 leaves it empty.
void DecodeKnots(const std::uint8_t* data, std::size_t count, KnotList* knots)
{
    knots->resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* at = data + k * kPathFileKnotBytes;
        KnotRecord& knot = (*knots)[k];
        knot.position = {ReadFloat32LE(at), ReadFloat32LE(at + 4), ReadFloat32LE(at + 8)};
        knot.direction = {ReadFloat32LE(at + 12), ReadFloat32LE(at + 16), ReadFloat32LE(at + 20)};
    }
}

} // namespace

void AppendInt32LE(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // Taken as unsigned so that the shifts work on the plain bits of a negative value: -2 is
    // written as FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void AppendFloat32LE(std::vector<std::uint8_t>& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendInt32LE(out, static_cast<std::int32_t>(bits));
}

void AppendPathFileHeader(std::vector<std::uint8_t>& out)
{
    // Byte by byte: GCC 12 at -O3 takes the range insert of the literal for
    // an overflow and fails a Release build that treats warnings as errors.
    for (std::size_t i = 0; i < kPathFileHeaderBytes; ++i)
        out.push_back(static_cast<std::uint8_t>(kPathFileHeader[i]));
}

void AppendPathFileKnot(std::vector<std::uint8_t>& out, const KnotRecord& knot)
{
    // The order must match the offsets in DecodeKnots, or files would read back with their values
    // swapped.
    for (float v : {knot.position.x, knot.position.y, knot.position.z, knot.direction.x,
                    knot.direction.y, knot.direction.z})
        AppendFloat32LE(out, v);
}

std::vector<std::uint8_t> PathFileBytes(const KnotList& knots)
{
    std::vector<std::uint8_t> out;
    // The exact final size, 78 bytes for two knots, so the appends do not reallocate.
    out.reserve(kPathFileKnotsAt + knots.size() * kPathFileKnotBytes);
    AppendPathFileHeader(out);
    AppendInt32LE(out, static_cast<std::int32_t>(knots.size()));
    for (const KnotRecord& knot : knots)
        AppendPathFileKnot(out, knot);
    return out;
}

bool DecodePathFile(const std::uint8_t* data, std::size_t size, const std::string& shown,
                    KnotList* knots, std::string* error)
{
    std::size_t count = 0;
    if (!CheckHead(data, std::min(size, kPathFileKnotsAt), size, shown, &count, error))
        return false;
    DecodeKnots(data + kPathFileKnotsAt, count, knots);
    return true;
}

bool ReadPathFile(const std::string& path, const std::string& shown, KnotList* knots,
                  std::string* error)
{
    InputFile file;
    if (!file.Open(path, shown, error))
        return false;
    std::uint8_t head[kPathFileKnotsAt];
    std::size_t got = 0;
    // A short file is not refused here; `got` tells CheckHead how much of the head is real.
    if (!file.Read(head, sizeof head, &got, error))
        return false;
    std::size_t count = 0;
    // The size the file had when it was opened; a file that has changed
    // since is caught by the reads.
    if (!CheckHead(head, got, std::max<std::uint64_t>(file.Size(), got), shown, &count, error))
        return false;
    // CheckHead has bounded `count` by now, so a false count in the file cannot ask for a huge
    // buffer.
    std::vector<std::uint8_t> bytes(count * kPathFileKnotBytes);
    if (!file.Read(bytes.data(), bytes.size(), &got, error))
        return false;
    // Reached when the file holds less than its size promised at opening. Only whole knots are
    // reported: 100 bytes read count as 4.
    if (got < bytes.size()) {
        *error = FileMessage(shown, 0,
                             "truncated path file: the count says " + Counted(count, "knot") +
                                 ", the file holds " + std::to_string(got / kPathFileKnotBytes));
        return false;
    }
    DecodeKnots(bytes.data(), count, knots);
    return true;
}
