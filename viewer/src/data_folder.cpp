/*
 * Chooses the folder that path names are looked up in and gives it to the camera library: the
 * program's own folder first, then the installed one.
 */
#include "data_folder.h"

#include <filesystem>
#include <system_error>

#include "path_name.h"
#include "qxKernel.h"

namespace fs = std::filesystem;

#ifndef QXCAM_VIEWER_DATA_FOLDER
#define QXCAM_VIEWER_DATA_FOLDER "../share/qxcam"
#endif

const char kInstalledDataFolder[] = QXCAM_VIEWER_DATA_FOLDER;

namespace {

bool HasPathFolder(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_directory(folder / kPathNameFolder, ec);
}

} // namespace

std::string FindDataFolder(const std::string& programFolder)
{
    if (programFolder.empty() || HasPathFolder(programFolder))
        return programFolder;
    // The join works on the text alone and follows no links: "/opt/v/bin/" with "../share/qxcam"
    // gives "/opt/v/share/qxcam", without the final slash, which is added below.
    const fs::path installed = (fs::path(programFolder) / kInstalledDataFolder).lexically_normal();
    if (!HasPathFolder(installed))
        return programFolder;
    std::string folder = installed.string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool UseDataFolder()
{
    char buffer[256] = {0};
    zekKernel_SetLaunchDirectory(nullptr);
    zekKernel_GetLaunchDirectory(buffer);
    buffer[255] = '\0';
    const std::string programFolder = buffer;
    const std::string folder = FindDataFolder(programFolder);
    // Equal names mean the library already holds this folder, so no second call is made.
    return folder == programFolder || zekKernel_SetLaunchDirectory(folder.c_str()) == 1;
}
