// The default qxFileIO: Windows CreateFile/ReadFile/WriteFile/CloseHandle
// behaviour on real files, natively and through the Windows functions.
#include "qxFileIO.h"

// The camera's own declarations of the host functions, in the same unit: a
// parameter or result type that differs between the two is a compile error.
// (On Windows it declares them without dllimport, which is only a warning.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "../src/host/host_api.h"
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

const unsigned long kShareNone = 0;
const unsigned long kNoCount = 0xdeadbeefUL; // a count that was not set

class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder of this run's own: several builds may test at once.
        dir = fs::temp_directory_path() / UniqueName("qxcam_fileio_", info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string PathOf(const std::string& name) const
    {
        return (dir / name).string();
    }

    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    std::string Get(const std::string& name) const
    {
        return ReadWholeFile(dir / name);
    }

    void* Open(const std::string& name, unsigned long access, unsigned long share,
               unsigned long disposition) const
    {
        return zekCreateFile(PathOf(name).c_str(), access, share, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    fs::path dir;
};

std::string ReadAll(void* handle, unsigned long upTo)
{
    std::string buffer(upTo, '\0');
    unsigned long got = kNoCount;
    zekReadFile(handle, &buffer[0], upTo, &got, nullptr);
    buffer.resize(got == kNoCount ? 0 : got);
    return buffer;
}

} // namespace

TEST_F(FileIoTest, WriteThenReadBackAtMovingPosition)
{
    void* out = Open("path.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    unsigned long written = kNoCount;
    EXPECT_NE(zekWriteFile(out, "abc", 3, &written, nullptr), 0);
    EXPECT_EQ(written, 3ul);
    EXPECT_NE(zekWriteFile(out, "defgh", 5, &written, nullptr), 0);
    EXPECT_EQ(written, 5ul);
    EXPECT_NE(zekCloseHandle(out), 0);
    EXPECT_EQ(Get("path.bin"), "abcdefgh");

    void* in = Open("path.bin", GENERIC_READ, kShareNone, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(in, 2), "ab");
    EXPECT_EQ(ReadAll(in, 4), "cdef");
    EXPECT_EQ(ReadAll(in, 26), "gh"); // short read at the end
    unsigned long got = kNoCount;
    char one;
    EXPECT_NE(zekReadFile(in, &one, 1, &got, nullptr), 0); // end of file is no error
    EXPECT_EQ(got, 0ul);
    EXPECT_NE(zekCloseHandle(in), 0);
}

struct DispositionCase {
    const char* name;
    unsigned long disposition;
    unsigned long access;
    bool exists;
    bool opens;
    const char* contentAfter; // nullptr: the file must not exist afterwards
};

TEST_F(FileIoTest, CreationDispositions)
{
    const unsigned long rw = GENERIC_READ | GENERIC_WRITE;
    const DispositionCase cases[] = {
        {"create always, new", CREATE_ALWAYS, GENERIC_WRITE, false, true, ""},
        {"create always truncates", CREATE_ALWAYS, GENERIC_WRITE, true, true, ""},
        {"open existing, missing", OPEN_EXISTING, GENERIC_READ, false, false, nullptr},
        {"open existing keeps", OPEN_EXISTING, rw, true, true, "old"},
        {"create new, missing", CREATE_NEW, GENERIC_WRITE, false, true, ""},
        {"create new, exists", CREATE_NEW, GENERIC_WRITE, true, false, "old"},
        {"open always, missing", OPEN_ALWAYS, GENERIC_WRITE, false, true, ""},
        {"open always keeps", OPEN_ALWAYS, GENERIC_WRITE, true, true, "old"},
        {"truncate existing", TRUNCATE_EXISTING, GENERIC_WRITE, true, true, ""},
        {"truncate, missing", TRUNCATE_EXISTING, GENERIC_WRITE, false, false, nullptr},
#if !defined(_WIN32) // Windows asks for GENERIC_WRITE here too; Wine does not
        {"truncate needs write", TRUNCATE_EXISTING, GENERIC_READ, true, false, "old"},
#endif
        {"unknown disposition", 0, GENERIC_WRITE, true, false, "old"},
        {"unknown disposition 99", 99, GENERIC_WRITE, false, false, nullptr},
    };
    int index = 0;
    for (const DispositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "case" + std::to_string(index++);
        if (c.exists)
            Put(name, "old");
        void* handle = Open(name, c.access, kShareNone, c.disposition);
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE, c.opens);
        if (handle != INVALID_HANDLE_VALUE) {
            EXPECT_NE(zekCloseHandle(handle), 0);
        }
        if (c.contentAfter == nullptr) {
            EXPECT_FALSE(fs::exists(dir / name));
        } else {
            EXPECT_EQ(Get(name), c.contentAfter);
        }
    }
}

TEST_F(FileIoTest, ShareModeZeroLocksTheFileUntilClosed)
{
    Put("locked.bin", "content");
    void* first = Open("locked.bin", GENERIC_READ, kShareNone, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);

    EXPECT_EQ(Open("locked.bin", GENERIC_READ, kShareNone, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("locked.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    // A refused CREATE_ALWAYS must leave the locked file as it was.
    EXPECT_EQ(Open("locked.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS), INVALID_HANDLE_VALUE);

    EXPECT_NE(zekCloseHandle(first), 0);
    EXPECT_EQ(Get("locked.bin"), "content"); // (on Windows the lock keeps out Get too)
    void* again = Open("locked.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_NE(zekCloseHandle(again), 0);
    EXPECT_EQ(Get("locked.bin"), "");
}

TEST_F(FileIoTest, SharedReadersAndWriters)
{
    Put("shared.bin", "x");
    void* reader = Open("shared.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A second reader that shares reading is let in, a writer is not.
    void* reader2 = Open("shared.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(reader2, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("shared.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    zekCloseHandle(reader2);
    zekCloseHandle(reader);

    void* open =
        Open("shared.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    void* writer =
        Open("shared.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    // ...but a later open that does not share what they hold is refused.
    EXPECT_EQ(Open("shared.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    zekCloseHandle(writer);
    zekCloseHandle(open);
}

TEST_F(FileIoTest, TransfersAgainstTheAccessFailWithCountZero)
{
    Put("ro.bin", "data");
    void* reader = Open("ro.bin", GENERIC_READ, kShareNone, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    unsigned long count = kNoCount;
    EXPECT_EQ(zekWriteFile(reader, "zz", 2, &count, nullptr), 0);
    EXPECT_EQ(count, 0ul);
    zekCloseHandle(reader);
    EXPECT_EQ(Get("ro.bin"), "data");

    void* writer = Open("wo.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char buffer[4];
    count = kNoCount;
    EXPECT_EQ(zekReadFile(writer, buffer, 4, &count, nullptr), 0);
    EXPECT_EQ(count, 0ul);
    zekCloseHandle(writer);
}

TEST_F(FileIoTest, InvalidHandlesAndPaths)
{
    unsigned long count = kNoCount;
    char buffer[4] = {};
    EXPECT_EQ(zekReadFile(INVALID_HANDLE_VALUE, buffer, 4, &count, nullptr), 0);
    EXPECT_EQ(count, 0ul);
    count = kNoCount;
    EXPECT_EQ(zekWriteFile(INVALID_HANDLE_VALUE, "ab", 2, &count, nullptr), 0);
    EXPECT_EQ(count, 0ul);
    EXPECT_EQ(zekCloseHandle(INVALID_HANDLE_VALUE), 0);

    // A folder is not a file, and a missing folder cannot hold one.
    EXPECT_EQ(zekCreateFile(dir.string().c_str(), GENERIC_READ, kShareNone, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("missing/sub/file.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(zekCreateFile(nullptr, GENERIC_READ, kShareNone, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(FileIoTest, BackslashesSeparateFolders)
{
    fs::create_directories(dir / "base" / "__worlds");
    const std::string path = dir.string() + "\\base\\__worlds\\loop.quorFlyCam";
    void* handle = zekCreateFile(path.c_str(), GENERIC_WRITE, kShareNone, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    unsigned long written = 0;
    zekWriteFile(handle, "knots", 5, &written, nullptr);
    zekCloseHandle(handle);
    EXPECT_EQ(Get("base/__worlds/loop.quorFlyCam"), "knots");
}

#if !defined(_WIN32)
TEST_F(FileIoTest, PosixRefusesWhatItCannotHonour)
{
    Put("any.bin", "x");
    // No access, unknown access bits, unknown share bits.
    EXPECT_EQ(Open("any.bin", 0, kShareNone, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("any.bin", GENERIC_READ | 0x1UL, kShareNone, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("any.bin", GENERIC_READ, 0x100UL, OPEN_EXISTING), INVALID_HANDLE_VALUE);

    // An overlapped transfer is refused; the count is still set.
    void* handle = Open("any.bin", GENERIC_READ, kShareNone, OPEN_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    char one;
    unsigned long count = kNoCount;
    OVERLAPPED* overlapped = reinterpret_cast<OVERLAPPED*>(&one);
    EXPECT_EQ(zekReadFile(handle, &one, 1, &count, overlapped), 0);
    EXPECT_EQ(count, 0ul);

    // A handle this library never gave out is not dereferenced.
    int stranger = 0;
    count = kNoCount;
    EXPECT_EQ(zekReadFile(&stranger, &one, 1, &count, nullptr), 0);
    EXPECT_EQ(count, 0ul);
    EXPECT_EQ(zekCloseHandle(&stranger), 0);
    EXPECT_NE(zekCloseHandle(handle), 0);
    EXPECT_EQ(zekCloseHandle(handle), 0); // closed twice
}

TEST_F(FileIoTest, ShareModeZeroLocksAgainstOtherProcesses)
{
    // Other processes see the lock as an flock on the file: exclusive for a
    // handle that shares nothing, shared otherwise.
    Put("cross.bin", "x");
    const int other = open(PathOf("cross.bin").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);

    void* handle = Open("cross.bin", GENERIC_READ, kShareNone, OPEN_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_NE(flock(other, LOCK_SH | LOCK_NB), 0);
    zekCloseHandle(handle);
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);

    // While another process holds a shared lock, a sharing open gets in and
    // one that shares nothing does not; its exclusive lock keeps out all.
    void* sharing = Open("cross.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(sharing, INVALID_HANDLE_VALUE);
    zekCloseHandle(sharing);
    EXPECT_EQ(Open("cross.bin", GENERIC_READ, kShareNone, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Open("cross.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    close(other);
}
#endif
