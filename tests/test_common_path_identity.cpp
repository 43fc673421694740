// The path file's identity in run data: FNV-1a 64 of the file's bytes.
#include "scratch_folder.h"

#include <string>

#include "path_identity.h"

using CommonPathIdentity = ScratchFolderTest;

TEST_F(CommonPathIdentity, IsTheFnv1a64OfTheBytesInSixteenLowerCaseDigits)
{
    // The published FNV-1a 64 test values.
    const struct {
        std::string bytes;
        const char* identity;
    } cases[] = {
        {"", "fnv1a64:cbf29ce484222325"},
        {"a", "fnv1a64:af63dc4c8601ec8c"},
        {"foobar", "fnv1a64:85944171f73967e8"},
        {std::string("\0", 1), "fnv1a64:af63bd4c8601b7df"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathIdentity(c.bytes.data(), c.bytes.size()), c.identity) << c.bytes;
}

TEST_F(CommonPathIdentity, OfAFileIsThatOfAllItsBytes)
{
    // Longer than the pieces the file is read in, and not a multiple of them.
    std::string bytes;
    for (int i = 0; i < 200001; ++i)
        bytes += static_cast<char>(i * 7 + i / 256);
    std::string identity, error;
    ASSERT_TRUE(FileIdentity(Put("big", bytes), "big", &identity, &error)) << error;
    EXPECT_EQ(identity, PathIdentity(bytes.data(), bytes.size()));

    EXPECT_FALSE(FileIdentity(PathOf("missing"), "missing", &identity, &error));
    EXPECT_EQ(error, "missing: cannot read: No such file or directory");
}
