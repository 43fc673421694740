// Reading a path file's bytes: the 26-byte header "FLY CAM PATH (1.0.0.0000)"
// with its zero byte, a little-endian int32 knot count, and 24 bytes (six
// floats) per knot. The camera library has no export that hands its knots
// back, so the commands that show or convert stored knots read them here.
// The rules are the ones the library's loader applies: a count of zero or
// less is an empty path, bytes after the last knot are ignored, anything
// short is refused.
#ifndef QXCAM_TOOL_PATH_FILE_H
#define QXCAM_TOOL_PATH_FILE_H

#include <string>

#include "knot.h"

// The knots of the file at `path`; `shownName` is the name used in error
// messages. Throws ToolError naming the file and what is wrong.
KnotList ReadPathFile(const std::string& path, const std::string& shownName);

// Decodes a path file already in memory (same rules and errors).
KnotList DecodePathFile(const std::string& bytes, const std::string& shownName);

#endif
