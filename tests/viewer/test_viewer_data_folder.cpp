// Where the viewer finds its data: beside itself in a build, in the
// installed data folder found from its own folder otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data_folder.h"
#include "path_name.h"

namespace fs = std::filesystem;

TEST(DataFolder, IsTheProgramsFolderInABuildAndTheDataFolderInstalled)
{
    const fs::path root = fs::path(testing::TempDir()) / "viewer_data_folder";
    fs::remove_all(root);
    const std::string build = (root / "build" / "bin").string() + "/";
    const std::string installed = (root / "prefix" / "bin").string() + "/";
    const std::string bare = (root / "bare" / "bin").string() + "/";
    fs::create_directories(build + kPathNameFolder);
    fs::create_directories(installed);
    const fs::path data = (fs::path(installed) / kInstalledDataFolder).lexically_normal();
    fs::create_directories(data / kPathNameFolder);
    // A build tree beside an installed one keeps its own sample.
    fs::create_directories(root / "build" / "share" / "qxcam" / kPathNameFolder);
    fs::create_directories(bare);

    EXPECT_EQ(FindDataFolder(build), build);
    EXPECT_EQ(FindDataFolder(installed), data.string() + "/");
    EXPECT_EQ(FindDataFolder(bare), bare) << "nowhere else to look";
    EXPECT_EQ(FindDataFolder(""), "");
    EXPECT_EQ(data.filename(), "qxcam") << data;
    fs::remove_all(root);
}
