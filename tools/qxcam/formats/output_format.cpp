/*
 * Takes the extension with std::filesystem and lowers it byte by byte, so "Flight.GLTF" gives
 * ".gltf".
 */
#include "formats/output_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

std::string LowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // std::tolower needs an unsigned char value.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}
