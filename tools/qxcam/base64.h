// Base64 (RFC 4648, with padding), for the buffer embedded in a .gltf file.
#ifndef QXCAM_TOOL_BASE64_H
#define QXCAM_TOOL_BASE64_H

#include <string>

std::string Base64Encode(const std::string& bytes);

#endif
