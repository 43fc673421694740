// The path file outside the camera: its bytes, and a reader that refuses
// bad files before it reads what their header promises.
#include "scratch_folder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "path_file.h"
#include "qxCam.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the bytes of a path file and the two ways of reading it, DecodePathFile from memory and
// ReadPathFile from disk. WithCount builds files whose count need not match their knots, and the
// fixture's Read passes the bytes through both readers and demands the same answer. A file is a
// 26-byte header, a 4-byte count and 24 bytes for each knot. This helper turns such bytes into the
// string that Put stores, zero bytes included.
std::string AsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The count and the number of knots are given apart so that a file can promise more or fewer knots
// than it holds. WithCount(5, 4) says 5 and has 30 + 4 * 24 = 126 bytes.
Bytes WithCount(std::int32_t count, std::size_t knots)
{
    Bytes out;
    AppendPathFileHeader(out);
    AppendInt32LE(out, count);
    for (std::size_t k = 0; k < knots; ++k)
        AppendPathFileKnot(out, {{float(k), 2, 3}, {0, 0, 1}});
    return out;
}

// Compares bits, not values: a NaN never equals itself, and -0 equals 0. The empty case is split
// off because data() may then be null, which memcmp must not be given.
bool SameBits(const KnotList& a, const KnotList& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(KnotRecord)) == 0);
}

class CommonPathFile : public ScratchFolderTest {
  protected:
    // Reads the bytes from memory and from a file; both must agree, and the
    // result is that of the file.
    bool Read(const Bytes& bytes, KnotList* knots, std::string* error)
    {
        KnotList fromMemory;
        std::string memoryError;
        const bool memoryOk =
            DecodePathFile(bytes.data(), bytes.size(), "p.quorFlyCam", &fromMemory, &memoryError);
        const bool fileOk =
            ReadPathFile(Put("p.quorFlyCam", AsText(bytes)), "p.quorFlyCam", knots, error);
        EXPECT_EQ(memoryOk, fileOk);
        // Compared on success as well, so callers pass a fresh, empty error string.
        EXPECT_EQ(memoryError, *error);
        if (fileOk) {
            EXPECT_TRUE(SameBits(fromMemory, *knots));
        }
        return fileOk;
    }
};

} // namespace

TEST_F(CommonPathFile, BytesAreTheHeaderTheCountAndLittleEndianFloats)
{
    const Bytes bytes = PathFileBytes({{{1.0f, -2.0f, 0.5f}, {0.0f, -0.0f, 1.0f}}});
    Bytes expected(kPathFileHeader, kPathFileHeader + 26);
    // Each float is its IEEE 754 pattern with the lowest byte first: 1.0 is 0x3F800000, stored as
    // 00 00 80 3F.
    const std::uint8_t rest[] = {
        0x01, 0x00, 0x00, 0x00,                         // count 1
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, // 1, -2
        0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, // 0.5, 0
        0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x3F, // -0, 1
    };
    expected.insert(expected.end(), std::begin(rest), std::end(rest));
    EXPECT_EQ(bytes, expected);
    // The header's text has 25 characters, so its closing zero is byte 25 and belongs to the 26.
    EXPECT_EQ(expected[25], 0u) << "the header's zero byte";
}

TEST_F(CommonPathFile, ReadsBackWhatWasWrittenBitForBit)
{
    // Values that a detour through text or arithmetic could change: a NaN with a payload, negative
    // zero, the largest float, the smallest denormal and an infinity.
    KnotRecord odd{{std::nanf("7"), -0.0f, 3.4028235e38f}, {1e-45f, -INFINITY, 0.1f}};
    const KnotList knots = {
        {{0, 40, -300}, {-0.16f, 0.08f, 0.98f}}, odd, {{0, 40, -300}, {1, 0, 0}}};
    KnotList back;
    std::string error;
    ASSERT_TRUE(Read(PathFileBytes(knots), &back, &error)) << error;
    EXPECT_TRUE(SameBits(back, knots));
}

TEST_F(CommonPathFile, FollowsTheLibrarysRulesForCountsAndTrailingBytes)
{
    Bytes trailing = WithCount(2, 2);
    trailing.insert(trailing.end(), {'t', 'a', 'i', 'l'});
    // 30 + 16384 * 24 = 393246 bytes, the longest file in which every byte counts.
    Bytes fullLimit = WithCount(QXCAM_MAX_FILE_KNOTS, QXCAM_MAX_FILE_KNOTS);
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t knots;
    } cases[] = {
        {"count 0", WithCount(0, 0), 0},
        {"a negative count is an empty path", WithCount(-5, 1), 0},
        {"bytes after the last knot are ignored", trailing, 2},
        {"the largest count", fullLimit, QXCAM_MAX_FILE_KNOTS},
    };
    for (const auto& c : cases) {
        KnotList knots;
        std::string error;
        ASSERT_TRUE(Read(c.bytes, &knots, &error)) << c.what << ": " << error;
        EXPECT_EQ(knots.size(), c.knots) << c.what;
    }
}

TEST_F(CommonPathFile, RefusesBadFilesWithOneLine)
{
    Bytes badZero = WithCount(0, 0);
    // Byte 25 is the zero after the text, so the comparison has to cover all 26 bytes and not stop
    // at the end of the string.
    badZero[25] = '!';
    Bytes badText = WithCount(0, 0);
    badText[3] = 'X';
    // Holds 30 bytes, the header and a count of 0. Cut to 25 it lacks the last header byte; cut to
    // 28 it has only two of the four count bytes.
    const Bytes header = WithCount(0, 0);
    const std::string notAPathFile = "p.quorFlyCam: not a path file: ";
    const struct {
        Bytes bytes;
        std::string error;
    } cases[] = {
        {{}, notAPathFile + "0 bytes, shorter than the 26-byte header"},
        {Bytes(header.begin(), header.begin() + 1),
         notAPathFile + "1 byte, shorter than the 26-byte header"},
        {Bytes(header.begin(), header.begin() + 25),
         notAPathFile + "25 bytes, shorter than the 26-byte header"},
        {badZero, notAPathFile + "the header is not \"FLY CAM PATH (1.0.0.0000)\""},
        {badText, notAPathFile + "the header is not \"FLY CAM PATH (1.0.0.0000)\""},
        {Bytes(header.begin(), header.begin() + 28),
         "p.quorFlyCam: truncated path file: the knot count is cut short"},
        {WithCount(5, 4),
         "p.quorFlyCam: truncated path file: the count says 5 knots, the file holds 4"},
        {WithCount(1, 0),
         "p.quorFlyCam: truncated path file: the count says 1 knot, the file holds 0"},
        // The limit is told, not the shortness: it is checked first.
        {WithCount(QXCAM_MAX_FILE_KNOTS + 1, 0),
         "p.quorFlyCam: the count says 16385 knots; a path file holds at most 16384"},
        {WithCount(2147483647, 3),
         "p.quorFlyCam: the count says 2147483647 knots; a path file holds at most 16384"},
    };
    for (const auto& c : cases) {
        KnotList knots;
        std::string error;
        EXPECT_FALSE(Read(c.bytes, &knots, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(CommonPathFile, AHugeFileIsJudgedByItsHeadAlone)
{
    // Sparse files of 4 GiB: reading them whole would take that much memory.
    const struct {
        // Both files hold three real knots; only the count differs, so it alone decides between
        // reading and refusal.
        std::int32_t count;
        bool ok;
    } cases[] = {{3, true}, {QXCAM_MAX_FILE_KNOTS + 1, false}};
    for (const auto& c : cases) {
        const std::string file = Put("huge.quorFlyCam", AsText(WithCount(c.count, 3)));
        // Growing the file with truncate leaves a hole that reads as zeros. After the 30 + 3 * 24
        // = 102 real bytes, the rest counts as trailing bytes. The size, 4294967296, no longer
        // fits in 32 bits.
        ASSERT_EQ(truncate(file.c_str(), 4LL << 30), 0);
        KnotList knots;
        std::string error;
        EXPECT_EQ(ReadPathFile(file, "huge", &knots, &error), c.ok) << error;
        // A refused file leaves the list empty, with no knots from a partial read.
        EXPECT_EQ(knots.size(), c.ok ? 3u : 0u);
    }
}

TEST_F(CommonPathFile, TheFileReaderRefusesWhatInputFilesRefuse)
{
    KnotList knots;
    std::string error;
    // The first argument is the path to open, the second the name that messages use, so the error
    // says "folder" and not the scratch path.
    EXPECT_FALSE(ReadPathFile(dir.string(), "folder", &knots, &error));
    EXPECT_EQ(error, "folder: cannot read: it is a directory");
    EXPECT_FALSE(ReadPathFile(PathOf("missing"), "missing", &knots, &error));
    EXPECT_EQ(error, "missing: cannot read: No such file or directory");
}
