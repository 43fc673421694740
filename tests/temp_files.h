// Real files of the host-library tests, in the system's temporary folder.
#ifndef QXCAM_TESTS_TEMP_FILES_H
#define QXCAM_TESTS_TEMP_FILES_H

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of a file, or "" when it cannot be opened.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// prefix, a stamp of the clock, "_" and name: a name of this run's own, so
// that test runs of several builds at once do not meet in the temporary
// folder.
inline std::string UniqueName(const std::string& prefix, const std::string& name)
{
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return prefix + std::to_string(stamp) + "_" + name;
}

#endif
