// Path names and files: the programs' copy of the camera library's name
// rule, held equal to the library itself, and which arguments name files.
#include "scratch_folder.h"

#include <filesystem>
#include <string>
#include <vector>

#include "path_file.h"
#include "path_name.h"
#include "qxCam.h"
#include "qxKernel.h"

namespace fs = std::filesystem;

namespace {

// Runs the test in its scratch folder, and goes back where it was after it.
class PathNameTest : public ScratchFolderTest {
  protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        previous_ = fs::current_path();
        fs::current_path(dir);
        launch_ = dir.string() + "/launch/";
        fs::create_directories(launch_ + kPathNameFolder);
    }
    void TearDown() override
    {
        quorFlyCam_Finalize();
        zekKernel_SetLaunchDirectory(nullptr);
        fs::current_path(previous_);
        ScratchFolderTest::TearDown();
    }

    // A path file of two knots `length` apart, closed.
    static void WritePath(const std::string& file, float length)
    {
        const KnotList knots{
            {{0, 0, 0}, {0, 0, 1}}, {{length, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 1}}};
        const std::vector<std::uint8_t> bytes = PathFileBytes(knots);
        const fs::path folder = fs::path(file).parent_path();
        if (!folder.empty())
            fs::create_directories(folder);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::string launch_;
    fs::path previous_;
};

} // namespace

TEST_F(PathNameTest, TheFileOfANameFollowsTheLibraryRule)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"sample", "/opt/app/base/__worlds/sample.quorFlyCam"},
        {"tours\\city", "/opt/app/base/__worlds/tours/city.quorFlyCam"},
        {"two words", "/opt/app/base/__worlds/two words.quorFlyCam"},
        {"my.path", "/opt/app/base/__worlds/my.path.quorFlyCam"},
        {"", "/opt/app/base/__worlds/.quorFlyCam"},
        // Complete names are used as they are, as the file library reads them.
        {"/tmp/my.path", "/tmp/my.path"},
        {"C:\\paths\\a.quorFlyCam", "C:/paths/a.quorFlyCam"},
        {"rel:colon", "rel:colon"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathFileForName(c.name, "/opt/app/"), c.file) << c.name;
}

TEST_F(PathNameTest, TheLibraryLoadsTheFileTheRuleGives)
{
    // Each name's file holds a path of its own length, so a load of any
    // other file shows; all of them lie in the scratch folder.
    const std::vector<std::string> names = {
        "sample",    "tours\\city",   "two words", "my.path", dir.string() + "/complete.bin",
        "rel:colon", "sub\\rel:colon"};
    ASSERT_EQ(zekKernel_SetLaunchDirectory(launch_.c_str()), 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        WritePath(PathFileForName(names[i], launch_), 10.0f * static_cast<float>(i + 1));
    ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(quorFlyCam_LoadPath(names[i].c_str()), S_OK) << names[i];
        EXPECT_EQ(quorFlyCam_GetLength(), 20.0f * static_cast<float>(i + 1)) << names[i];
    }
    // A name whose file is missing, and one whose file is longer than the
    // library takes, are not loaded.
    EXPECT_NE(quorFlyCam_LoadPath("missing"), S_OK);
    const std::string longName(kLibraryNameLimit - launch_.size() - 24, 'n');
    const std::string longFile = PathFileForName(longName, launch_);
    ASSERT_GT(longFile.size(), kLibraryNameLimit);
    WritePath(longFile, 1.0f);
    EXPECT_NE(quorFlyCam_LoadPath(longName.c_str()), S_OK);
    EXPECT_EQ(quorFlyCam_GetLength(), 20.0f * static_cast<float>(names.size()));
}

TEST_F(PathNameTest, AnArgumentNamesAFileByItsFolderItsEndingOrBeingThere)
{
    Put("here", "x");
    Put("here.txt", "x");
    fs::create_directories(dir / "folder");
    const struct {
        const char* argument;
        bool file;
    } cases[] = {
        {"sample", false},
        {"tours\\city", false},
        {"sample.quorflycam", false},
        {"folder", false},
        {"", false},
        {"./sample", true},
        {"tours/city", true},
        {"/abs/missing", true},
        {"mine.quorFlyCam", true},
        {".quorFlyCam", true},
        {"here", true},
        {"here.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesPathFile(c.argument), c.file) << c.argument;
}

TEST_F(PathNameTest, TheLibraryIsGivenAFileByItsWholeName)
{
    std::string name, error;
    ASSERT_TRUE(LibraryNameForFile("a/./b/../mine.quorFlyCam", &name, &error)) << error;
    EXPECT_EQ(name, (dir / "a" / "mine.quorFlyCam").string());
    ASSERT_TRUE(LibraryNameForFile("/x/y", &name, &error)) << error;
    EXPECT_EQ(name, "/x/y");

    const std::string longest = "/" + std::string(kLibraryNameLimit - 1, 'l');
    ASSERT_TRUE(LibraryNameForFile(longest, &name, &error)) << error;
    EXPECT_EQ(name, longest);

    const struct {
        std::string file;
        const char* says;
    } refused[] = {
        {"back\\slash.quorFlyCam", "the name holds a '\\', which the host's file library reads"},
        {longest + "l", "the full path has 256 characters; the camera library takes at most 255"},
    };
    for (const auto& c : refused) {
        name = "unchanged";
        EXPECT_FALSE(LibraryNameForFile(c.file, &name, &error)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(name, "unchanged");
    }
}
