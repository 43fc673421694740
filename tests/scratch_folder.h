// A folder of the test's own in the system's temporary folder, made before
// each test and removed after it, for tests of code that reads and writes
// real files.
#ifndef QXCAM_TESTS_SCRATCH_FOLDER_H
#define QXCAM_TESTS_SCRATCH_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_files.h"

class ScratchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A name of this run's own: several builds may test at once.
        dir = std::filesystem::temp_directory_path() / UniqueName("qxcam_common_", info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    std::string PathOf(const std::string& name) const
    {
        return (dir / name).string();
    }

    // Writes `bytes` to the file `name` in the folder and gives its path.
    std::string Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return PathOf(name);
    }

    std::filesystem::path dir;
};

#endif
