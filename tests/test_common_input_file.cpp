// Reading input files: regular files only, refused without blocking and
// with the reason otherwise.
#include "scratch_folder.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "input_file.h"

using CommonInputFile = ScratchFolderTest;

// Runs ReadInputFile and InputFile on real files, links and pipes made in a scratch folder, whose
// Put writes a file and whose result is used as the path to read. ReadInputFile takes the path and
// a separate name to show, and fills either the bytes or an error. InputFile is the stepwise way:
// Open first, then Size and repeated Read calls.
TEST_F(CommonInputFile, ReadsEveryByteOfARegularFileAndThroughALink)
{
    // The length 11 is given because the bytes hold a NUL; built from the literal alone, the
    // string would end after "head".
    const std::string bytes("head\0tail\n\xFF", 11);
    const std::string file = Put("data.bin", bytes);
    const std::string link = PathOf("link.bin");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    for (const std::string& path : {file, link}) {
        std::string read, error;
        ASSERT_TRUE(ReadInputFile(path, "shown", &read, &error)) << error;
        EXPECT_EQ(read, bytes);
    }
    std::string read, error;
    ASSERT_TRUE(ReadInputFile(Put("empty", ""), "empty", &read, &error)) << error;
    EXPECT_EQ(read, "");
}

TEST_F(CommonInputFile, ReadsInPiecesUpToTheEnd)
{
    InputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(Put("ten", "0123456789"), "ten", &error)) << error;
    EXPECT_EQ(file.Size(), 10u);
    char buffer[8];
    std::size_t got = 0;
    ASSERT_TRUE(file.Read(buffer, 8, &got, &error));
    EXPECT_EQ(std::string(buffer, got), "01234567");
    // Ten bytes through a buffer of 8 come as 8, then 2, then 0. The end of the file is a
    // successful Read with got at 0, so a caller's loop must stop on the count and not on a
    // failure.
    ASSERT_TRUE(file.Read(buffer, 8, &got, &error));
    EXPECT_EQ(std::string(buffer, got), "89");
    ASSERT_TRUE(file.Read(buffer, 8, &got, &error));
    EXPECT_EQ(got, 0u);
}

TEST_F(CommonInputFile, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    // Opening a FIFO for reading would wait for a writer; it is refused
    // before that.
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = PathOf("dangling");
    // A symlink may name a target that does not exist, so this call succeeds and the failure comes
    // only when the link is followed.
    ASSERT_EQ(symlink(PathOf("nowhere").c_str(), dangling.c_str()), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {PathOf("missing"), "No such file or directory"},
        {dangling, "No such file or directory"},
        {dir.string(), "it is a directory"},
        {fifo, "it is a FIFO (a pipe), not a file on disk"},
        {"/dev/null", "it is a character device, not a file on disk"},
    };
    for (const auto& c : cases) {
        std::string bytes, error;
        EXPECT_FALSE(ReadInputFile(c.path, "NAME", &bytes, &error)) << c.path;
        EXPECT_EQ(error, std::string("NAME: cannot read: ") + c.reason) << c.path;
    }
}

TEST_F(CommonInputFile, RefusesAFileItMayNotRead)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may read any file, so no permission is refused";
    const std::string file = Put("private", "secret");
    // Mode 0 takes reading away from the owner too, so it is set after Put has written the
    // content.
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    std::string bytes, error;
    EXPECT_FALSE(ReadInputFile(file, "private", &bytes, &error));
    EXPECT_EQ(error, "private: cannot read: Permission denied");
}
