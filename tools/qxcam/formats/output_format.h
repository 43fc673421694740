// The output format named by a file's extension.
#ifndef QXCAM_TOOL_OUTPUT_FORMAT_H
#define QXCAM_TOOL_OUTPUT_FORMAT_H

#include <string>

// The extension of `path` in lower case, with its dot ("" when none).
std::string LowerExtension(const std::string& path);

#endif
