// The path file, the camera's binary file of knots, read and written
// outside the camera library:
//
//   at 0   26 bytes  "FLY CAM PATH (1.0.0.0000)" and a zero byte
//   at 26   4 bytes  knot count N, signed 32-bit little-endian
//   at 30  24 bytes  per knot, N times: position x, y, z, direction x, y, z,
//                    32-bit little-endian IEEE floats
//
// The reader follows the library's loader: a count of 0 or less is an empty
// path, and bytes after the last knot are ignored. It is stricter in one
// way: a count above QXCAM_MAX_FILE_KNOTS, which the library refuses too,
// is refused before anything more is read, and so is a file too short for
// its count, so no file makes the reader take more than about 400 kB or
// read past the knots.
#ifndef QXCAM_COMMON_PATH_FILE_H
#define QXCAM_COMMON_PATH_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "knot.h"

// sizeof is 26: the text and its zero byte.
constexpr char kPathFileHeader[] = "FLY CAM PATH (1.0.0.0000)";
constexpr std::size_t kPathFileHeaderBytes = sizeof kPathFileHeader;
constexpr std::size_t kPathFileKnotsAt = kPathFileHeaderBytes + 4;
constexpr std::size_t kPathFileKnotBytes = sizeof(KnotRecord);
static_assert(kPathFileHeaderBytes == 26, "the header is 26 bytes with its zero byte");
static_assert(kPathFileKnotBytes == 24, "a knot is six floats");

// The fields, appended to `out` in the file's byte order.
void AppendInt32LE(std::vector<std::uint8_t>& out, std::int32_t value);
void AppendFloat32LE(std::vector<std::uint8_t>& out, float value);
void AppendPathFileHeader(std::vector<std::uint8_t>& out); // the 26 bytes
void AppendPathFileKnot(std::vector<std::uint8_t>& out, const KnotRecord& knot);

// A whole file: the header, the count and the knots, the bytes that
// quorFlyCam_SavePath writes for a camera holding `knots`.
std::vector<std::uint8_t> PathFileBytes(const KnotList& knots);

// Reads a path file held in memory into *knots. False with *error, one line
// naming `shown`:
//   "not a path file: 20 bytes, shorter than the 26-byte header"
//   "not a path file: the header is not "FLY CAM PATH (1.0.0.0000)""
//   "truncated path file: the knot count is cut short"
//   "the count says 20000 knots; a path file holds at most 16384"
//   "truncated path file: the count says 5 knots, the file holds 4"
bool DecodePathFile(const std::uint8_t* data, std::size_t size, const std::string& shown,
                    KnotList* knots, std::string* error);

// Reads the path file at `path` by the same rules, with InputFile's
// refusals (not a regular file, a folder, the system's reasons). It reads
// the header and the count first, checks them against the file's size, and
// only then reads the knots.
bool ReadPathFile(const std::string& path, const std::string& shown, KnotList* knots,
                  std::string* error);

#endif
