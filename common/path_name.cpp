/*
 * Translates between path names and files in both directions, and decides which of the two an
 * argument is. No file is opened here: NamesPathFile only asks for a status, and
 * LibraryNameForFile needs just the current folder to complete a relative path.
 */
#include "path_name.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    // Without the size test first, the subtraction would wrap for a short text and compare would
    // throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string PathFileForName(const std::string& name, const std::string& launchDirectory)
{
    bool complete = name.find(':') != std::string::npos;
#if defined(_WIN32)
    return complete ? name : launchDirectory + "base\\__worlds\\" + name + kPathFileExtension;
#else
    complete = complete || (!name.empty() && name[0] == '/');
    std::string file =
        complete ? name : launchDirectory + kPathNameFolder + name + kPathFileExtension;
    // Runs over the joined result, so backslashes in launchDirectory change too.
    for (char& c : file)
        if (c == '\\')
            c = '/';
    return file;
#endif
}

bool NamesPathFile(const std::string& argument)
{
    if (argument.find('/') != std::string::npos || EndsWith(argument, kPathFileExtension))
        return true;
    std::error_code ec;
    // The error_code form does not throw; a failed look-up leaves the argument a name.
    const fs::file_status status = fs::status(argument, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool LibraryNameForFile(const std::string& file, std::string* name, std::string* error)
{
    std::error_code ec;
    // Normalizing works on the text alone: "/a/b/../c" becomes "/a/c" without looking at links.
    const fs::path absolute = fs::absolute(fs::path(file), ec);
    const std::string path = ec ? file : absolute.lexically_normal().string();
#if defined(_WIN32)
    if (path.find(':') == std::string::npos) {
        *error = "the full path has no drive letter, which the camera library needs to take it "
                 "as a file";
        return false;
    }
#else
    if (path.find('\\') != std::string::npos) {
        *error = "the name holds a '\\', which the host's file library reads as a folder "
                 "separator; rename the file";
        return false;
    }
#endif
    // Measured on the absolute path, so a short relative name in a deep folder can be refused; 255
    // characters still pass.
    if (path.size() > kLibraryNameLimit) {
        *error = "the full path has " + std::to_string(path.size()) +
                 " characters; the camera library takes at most " +
                 std::to_string(kLibraryNameLimit);
        return false;
    }
    *name = path;
    return true;
}
