// The default qxMemLeak tracker: live blocks with their sites, failed
// allocations, unknown frees, and the report.
#include "qxMemLeak.h"

// The camera's own declarations of the host functions, in the same unit: a
// parameter or result type that differs between the two is a compile error.
// (On Windows it declares them without dllimport, which is only a warning.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "../src/host/host_api.h"
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

zekMemLeakStats Stats()
{
    zekMemLeakStats s;
    std::memset(&s, 0xff, sizeof s);
    zekMemLeak_GetStats(&s);
    return s;
}

class MemLeakTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        zekMemLeak_Reset();
    }
    // Nothing of a test is left for the report at exit.
    void TearDown() override
    {
        zekMemLeak_Reset();
    }

    // Distinct addresses; the tracker never dereferences them.
    char blocks[4][16] = {};
    char file[16] = "quorFlyCam";
};

} // namespace

TEST_F(MemLeakTest, KeepsLiveBlocksWithCopiedSites)
{
    EXPECT_EQ(zekMemLeak_Alloc(blocks[0], file, 120), 1);
    EXPECT_EQ(zekMemLeak_Alloc(blocks[1], file, 340), 1);
    std::strcpy(file, "changed"); // the tracker keeps its own copy

    zekMemLeakStats s = Stats();
    EXPECT_EQ(s.liveBlocks, 2ul);
    EXPECT_EQ(s.totalAllocs, 2ul);

    char site[32];
    int line = 0;
    ASSERT_EQ(zekMemLeak_IsLive(blocks[1], site, sizeof site, &line), 1);
    EXPECT_STREQ(site, "quorFlyCam");
    EXPECT_EQ(line, 340);

    EXPECT_EQ(zekMemLeak_Free(blocks[0]), 1);
    EXPECT_EQ(zekMemLeak_IsLive(blocks[0], nullptr, 0, nullptr), 0);
    s = Stats();
    EXPECT_EQ(s.liveBlocks, 1ul);
    EXPECT_EQ(s.totalFrees, 1ul);
    EXPECT_EQ(s.unknownFrees, 0ul);
}

TEST_F(MemLeakTest, FlagsFreesOfUnknownAddresses)
{
    zekMemLeak_Alloc(blocks[0], file, 1);
    EXPECT_EQ(zekMemLeak_Free(blocks[2]), 0); // never registered
    EXPECT_EQ(zekMemLeak_Free(blocks[0]), 1);
    EXPECT_EQ(zekMemLeak_Free(blocks[0]), 0); // freed twice
    EXPECT_EQ(zekMemLeak_Free(nullptr), 1);   // like free(NULL): nothing
    const zekMemLeakStats s = Stats();
    EXPECT_EQ(s.unknownFrees, 2ul);
    EXPECT_EQ(s.totalFrees, 1ul);
    EXPECT_EQ(s.liveBlocks, 0ul);
}

TEST_F(MemLeakTest, NullAndDuplicateRegistrations)
{
    EXPECT_EQ(zekMemLeak_Alloc(nullptr, file, 1), 0);
    EXPECT_EQ(zekMemLeak_Alloc(blocks[0], nullptr, 2), 1);
    EXPECT_EQ(zekMemLeak_Alloc(blocks[0], file, 3), 1); // already live
    const zekMemLeakStats s = Stats();
    EXPECT_EQ(s.liveBlocks, 1ul);
    EXPECT_EQ(s.totalAllocs, 2ul);
    EXPECT_EQ(s.duplicateAllocs, 1ul);
    int line = 0;
    ASSERT_EQ(zekMemLeak_IsLive(blocks[0], nullptr, 0, &line), 1);
    EXPECT_EQ(line, 3); // the later site replaces the earlier
}

TEST_F(MemLeakTest, CountsFailuresAndKeepsTheLast)
{
    zekMemLeakFailure failure;
    EXPECT_EQ(zekMemLeak_GetLastFailure(&failure), 0);

    zekMemLeak_AllocFailed(720, file, 55);
    zekMemLeak_AllocFailed(240, file, 77);
    EXPECT_EQ(Stats().failedAllocs, 2ul);
    ASSERT_EQ(zekMemLeak_GetLastFailure(&failure), 1);
    EXPECT_EQ(failure.bytes, 240ul);
    EXPECT_STREQ(failure.file, "quorFlyCam");
    EXPECT_EQ(failure.line, 77);

    // A long file name is cut to the record's size, still terminated.
    std::string longName(300, 'x');
    zekMemLeak_AllocFailed(1, &longName[0], 9);
    ASSERT_EQ(zekMemLeak_GetLastFailure(&failure), 1);
    EXPECT_EQ(std::strlen(failure.file), sizeof failure.file - 1);
}

TEST_F(MemLeakTest, ReportListsLiveBlocksInOrderWithSites)
{
    char a[] = "alpha.cpp", b[] = "beta.cpp";
    zekMemLeak_Alloc(blocks[2], b, 20);
    zekMemLeak_Alloc(blocks[0], a, 10);
    zekMemLeak_Alloc(blocks[1], a, 30);
    zekMemLeak_Free(blocks[0]);
    zekMemLeak_Free(blocks[3]);

    ::testing::internal::CaptureStderr();
    const unsigned long live = zekMemLeak_Report();
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(live, 2ul);
    const size_t first = text.find("beta.cpp:20");
    const size_t second = text.find("alpha.cpp:30");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second); // registration order
    EXPECT_EQ(text.find("alpha.cpp:10"), std::string::npos) << "a freed block is listed";
    EXPECT_NE(text.find("1 unknown free"), std::string::npos) << text;
}

TEST_F(MemLeakTest, ResetForgetsEverything)
{
    zekMemLeak_Alloc(blocks[0], file, 1);
    zekMemLeak_AllocFailed(8, file, 2);
    zekMemLeak_Free(blocks[1]);
    zekMemLeak_Reset();
    const zekMemLeakStats s = Stats();
    EXPECT_EQ(s.liveBlocks, 0ul);
    EXPECT_EQ(s.totalAllocs, 0ul);
    EXPECT_EQ(s.failedAllocs, 0ul);
    EXPECT_EQ(s.unknownFrees, 0ul);
    zekMemLeakFailure failure;
    EXPECT_EQ(zekMemLeak_GetLastFailure(&failure), 0);
    EXPECT_EQ(zekMemLeak_IsLive(blocks[0], nullptr, 0, nullptr), 0);
}

TEST_F(MemLeakTest, ReportsLiveBlocksAtExit)
{
#if !GTEST_HAS_DEATH_TEST
    GTEST_SKIP() << "needs death tests";
#else
    EXPECT_EXIT(
        {
            static char leaked[8];
            char site[] = "leaky.cpp";
            zekMemLeak_Alloc(leaked, site, 42);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "block .* allocated at leaky.cpp:42");
#endif
}
