// TrackedAlloc and TrackedFree against the recording fake host: what the
// tracker is told, when, and with which site.
#include "fake_host.h"
#include "host/tracked_memory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QXCAM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QXCAM_UNDER_ASAN 1
#endif
#endif

namespace {

class TrackedMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fakeHost.Reset();
    }
};

bool AllZero(const void* block, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

} // namespace

TEST_F(TrackedMemoryTest, ZeroBytesGiveNullWithoutAnyCall)
{
    EXPECT_EQ(TrackedAlloc(0, "quorFlyCam", 10), nullptr);
    EXPECT_TRUE(fakeHost.calls.empty());
    EXPECT_EQ(fakeHost.allocCalls, 0); // the allocator was not reached either
}

TEST_F(TrackedMemoryTest, BlockIsZeroFilledAndRegisteredWithItsSite)
{
    void* block = TrackedAlloc(4096, "quorFlyCam", 123);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, 4096));
    ASSERT_EQ(fakeHost.calls, std::vector<std::string>{"zekMemLeak_Alloc(quorFlyCam:123)"});
    ASSERT_EQ(fakeHost.live.count(block), 1u); // the address the caller got
    EXPECT_EQ(fakeHost.live[block], std::make_pair(std::string("quorFlyCam"), 123));

    // Reused memory comes back zero-filled too.
    std::memset(block, 0xab, 4096);
    TrackedFree(block);
    void* again = TrackedAlloc(4096, "quorFlyCam", 124);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(AllZero(again, 4096));
    TrackedFree(again);
}

TEST_F(TrackedMemoryTest, FreeUnregistersTheBlock)
{
    void* block = TrackedAlloc(24, "quorFlyCam", 7);
    ASSERT_NE(block, nullptr);
    fakeHost.calls.clear();
    TrackedFree(block);
    EXPECT_EQ(fakeHost.calls, std::vector<std::string>{"zekMemLeak_Free"});
    EXPECT_TRUE(fakeHost.live.empty());
    EXPECT_EQ(fakeHost.unknownFrees, 0);

    fakeHost.calls.clear();
    TrackedFree(nullptr);
    EXPECT_TRUE(fakeHost.calls.empty());
}

// The tracker is told after the block exists and before it is released: it
// may touch the memory both times (a sanitizer or memcheck run flags a block
// touched outside its life).
TEST_F(TrackedMemoryTest, TrackerIsToldWhileTheBlockLives)
{
    static int touched;
    touched = 0;
    fakeHost.onAlloc = [](void* address) {
        EXPECT_TRUE(AllZero(address, 64));
        ++touched;
    };
    fakeHost.onFree = [](void* address) {
        std::memset(address, 0x5A, 64);
        ++touched;
    };
    void* block = TrackedAlloc(64, "quorFlyCam", 9);
    ASSERT_NE(block, nullptr);
    TrackedFree(block);
    EXPECT_EQ(touched, 2);
}

TEST_F(TrackedMemoryTest, FailureIsReportedWithSizeAndSite)
{
    fakeHost.failAt = 2;
    void* first = TrackedAlloc(16, "quorFlyCam", 1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(TrackedAlloc(720, "quorFlyCam", 88), nullptr);
    ASSERT_EQ(fakeHost.failures.size(), 1u);
    EXPECT_EQ(fakeHost.failures[0].bytes, 720ul);
    EXPECT_EQ(fakeHost.failures[0].file, "quorFlyCam");
    EXPECT_EQ(fakeHost.failures[0].line, 88);
    EXPECT_EQ(fakeHost.Count("zekMemLeak_Alloc("), 1); // only the first block
    EXPECT_EQ(fakeHost.calls.back(), "zekMemLeak_AllocFailed(720,quorFlyCam:88)");
    TrackedFree(first);
}

TEST_F(TrackedMemoryTest, AllocatorRefusalIsReportedToo)
{
#if defined(QXCAM_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on impossible sizes instead of failing";
#else
    // No allocator can give a block of the whole address space. Where
    // unsigned long is narrower than a pointer (64-bit Windows) its largest
    // value is 4 GiB, which an allocator may well give.
    if (sizeof(unsigned long) < sizeof(void*))
        GTEST_SKIP() << "unsigned long cannot ask for the whole address space here";
    const unsigned long huge = ULONG_MAX;
    EXPECT_EQ(TrackedAlloc(huge, "quorFlyCam", 9), nullptr);
    ASSERT_EQ(fakeHost.failures.size(), 1u);
    EXPECT_EQ(fakeHost.failures[0].bytes, huge);
    EXPECT_EQ(fakeHost.failures[0].line, 9);
    EXPECT_TRUE(fakeHost.live.empty());
#endif
}

TEST_F(TrackedMemoryTest, ManyBlocksAreReleasedFromTheirAddressesAlone)
{
    // Interleaved sizes and release order: each free must find its own block.
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 64; ++i) {
        const unsigned long bytes = static_cast<unsigned long>(1 + i * 37);
        auto* block = static_cast<unsigned char*>(TrackedAlloc(bytes, "quorFlyCam", i));
        ASSERT_NE(block, nullptr);
        std::memset(block, i, bytes);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        TrackedFree(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2) {
        const unsigned long bytes = static_cast<unsigned long>(1 + i * 37);
        for (unsigned long b = 0; b < bytes; ++b)
            ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i)) << "block " << i;
        TrackedFree(blocks[i]);
    }
    EXPECT_TRUE(fakeHost.live.empty());
    EXPECT_EQ(fakeHost.unknownFrees, 0);
}
