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

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

const unsigned long kShareNone = 0;
const unsigned long kNoCount = 0xdeadbeefUL; // a count that was not set

struct DispositionCase {
    const char* name;
    unsigned long disposition;
    unsigned long access;
    bool exists;
    bool opens;
    const char* contentAfter; // nullptr: the file must not exist afterwards
};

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

    // The names in the test's folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens every case's file with its disposition and checks what is left.
    void CheckDispositions(const std::vector<DispositionCase>& cases) const;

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

TEST_F(FileIoTest, ReadsOfEverySizeGiveTheFileInOrder)
{
    // Pieces smaller than, as large as and larger than what one read of the
    // file system brings in, so that they start and end on every side of
    // its boundaries.
    std::string bytes(400000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    Put("large.bin", bytes);
    void* in = Open("large.bin", GENERIC_READ, kShareNone, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    const unsigned long pieces[] = {1, 3, 65535, 2, 65536, 100000, 10, 65537, 0, 4000};
    std::string got;
    for (unsigned long piece : pieces) {
        SCOPED_TRACE(piece);
        const std::string part = ReadAll(in, piece);
        EXPECT_EQ(part.size(), piece);
        got += part;
    }
    got += ReadAll(in, 1000000); // the rest, short
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(ReadAll(in, 5), "");
    EXPECT_NE(zekCloseHandle(in), 0);
}

// A replacement written in pieces smaller than, as large as and larger than
// what its buffer holds, over no file, a smaller one and a larger one (the
// room is reserved in steps of the file replaced): every write reports all
// its bytes, and the file holds them in order, and nothing more.
TEST_F(FileIoTest, ReplacementWritesOfEverySizeGiveTheFileInOrder)
{
    std::string bytes(400000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    const unsigned long pieces[] = {1, 3, 65535, 2, 65536, 100000, 10, 65537, 0, 4000};
    struct Case {
        const char* name;
        size_t oldBytes; // 0: no file before
    } cases[] = {{"new name", 0}, {"over a smaller file", 5000}, {"over a larger file", 500000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.oldBytes > 0)
            Put("written.bin", std::string(c.oldBytes, 'o'));
        else
            fs::remove(dir / "written.bin");
        void* out = Open("written.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        size_t at = 0;
        for (unsigned long piece : pieces) {
            SCOPED_TRACE(piece);
            unsigned long written = kNoCount;
            EXPECT_NE(zekWriteFile(out, bytes.data() + at, piece, &written, nullptr), 0);
            EXPECT_EQ(written, piece);
            at += piece;
        }
        EXPECT_NE(zekCloseHandle(out), 0);
        EXPECT_TRUE(Get("written.bin") == bytes.substr(0, at));
        EXPECT_EQ(fs::file_size(dir / "written.bin"), at);
    }
}

TEST_F(FileIoTest, AReaderThatSharesWritingSeesEachWrite)
{
    Put("live.bin", "aaaaaaaaaa");
    const unsigned long both = FILE_SHARE_READ | FILE_SHARE_WRITE;
    void* reader = Open("live.bin", GENERIC_READ, both, OPEN_EXISTING);
    void* writer = Open("live.bin", GENERIC_WRITE, both, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(reader, 1), "a");
    unsigned long written = 0;
    EXPECT_NE(zekWriteFile(writer, "bbbbbbbbbb", 10, &written, nullptr), 0);
    EXPECT_EQ(ReadAll(reader, 20), "bbbbbbbbb"); // nothing read ahead of the writer
    zekCloseHandle(writer);
    zekCloseHandle(reader);
}

void FileIoTest::CheckDispositions(const std::vector<DispositionCase>& cases) const
{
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

TEST_F(FileIoTest, CreationDispositions)
{
    const unsigned long rw = GENERIC_READ | GENERIC_WRITE;
    CheckDispositions({
        {"create always, new", CREATE_ALWAYS, GENERIC_WRITE, false, true, ""},
        {"create always empties", CREATE_ALWAYS, GENERIC_WRITE, true, true, ""},
        {"open existing, missing", OPEN_EXISTING, GENERIC_READ, false, false, nullptr},
        {"open existing keeps", OPEN_EXISTING, rw, true, true, "old"},
        {"create new, missing", CREATE_NEW, GENERIC_WRITE, false, true, ""},
        {"create new, exists", CREATE_NEW, GENERIC_WRITE, true, false, "old"},
        {"open always, missing", OPEN_ALWAYS, GENERIC_WRITE, false, true, ""},
        {"open always keeps", OPEN_ALWAYS, GENERIC_WRITE, true, true, "old"},
        {"truncate existing", TRUNCATE_EXISTING, GENERIC_WRITE, true, true, ""},
        {"truncate, missing", TRUNCATE_EXISTING, GENERIC_WRITE, false, false, nullptr},
        {"unknown disposition", 0, GENERIC_WRITE, true, false, "old"},
        {"unknown disposition 99", 99, GENERIC_WRITE, false, false, nullptr},
    });
}

TEST_F(FileIoTest, DispositionsThatEmptyAFileNeedWriteAccess)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows opens CREATE_ALWAYS for reading alone, and Wine also "
                    "TRUNCATE_EXISTING, where Windows refuses it";
#else
    CheckDispositions({
        {"truncate needs write", TRUNCATE_EXISTING, GENERIC_READ, true, false, "old"},
        {"create always needs write", CREATE_ALWAYS, GENERIC_READ, true, false, "old"},
        {"create always makes nothing without", CREATE_ALWAYS, GENERIC_READ, false, false, nullptr},
    });
#endif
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

TEST_F(FileIoTest, PosixRefusesWhatItCannotHonour)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows' own CreateFile judges these arguments";
#else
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
#endif
}

TEST_F(FileIoTest, ShareModeZeroLocksAgainstOtherProcesses)
{
#if defined(_WIN32)
    GTEST_SKIP() << "flock is the POSIX form of the sharing rules; Windows enforces its own";
#else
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
#endif
}

// The bytes of a path file of `knots` knots whose every byte is `fill`.
std::string FileOf(char fill, size_t knots)
{
    return std::string(26 + 4 + 24 * knots, fill);
}

// Writes `bytes` as the camera saves a path: CREATE_ALWAYS without
// sharing, the 26-byte header, the 4-byte count, then 24 bytes per knot.
// False when the library refused a step.
bool SaveLikeTheCamera(const std::string& path, const std::string& bytes)
{
    void* file = zekCreateFile(path.c_str(), GENERIC_WRITE, kShareNone, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size();) {
        const unsigned long piece = at == 0 ? 26 : at == 26 ? 4 : 24;
        unsigned long written = 0;
        zekWriteFile(file, bytes.data() + at, piece, &written, nullptr);
        ok = written == piece;
        at += piece;
    }
    return zekCloseHandle(file) != 0 && ok;
}

struct ReplaceCase {
    const char* name;
    bool exists;      // the name holds "old" before
    bool failAWrite;  // one of the writes fails
    const char* then; // what the name holds after the close; nullptr: nothing
    bool closes;      // zekCloseHandle's result
};

TEST_F(FileIoTest, CreateAlwaysReplacesTheFileOnlyOnACleanClose)
{
    const ReplaceCase cases[] = {
        {"new name", false, false, "new", true},
        {"old file", true, false, "new", true},
        {"old file, nothing written", true, false, "", true},
        {"old file, a write fails", true, true, "old", false},
        {"new name, a write fails", false, true, nullptr, false},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.exists)
            Put("path.bin", "old");
        void* out = Open("path.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        unsigned long written = kNoCount;
        if (c.then == nullptr || std::string(c.then) != "") {
            EXPECT_NE(zekWriteFile(out, "ne", 2, &written, nullptr), 0);
            EXPECT_NE(zekWriteFile(out, "w", 1, &written, nullptr), 0);
        }
        if (c.failAWrite) {
            EXPECT_EQ(zekWriteFile(out, nullptr, 4, &written, nullptr), 0);
            EXPECT_EQ(written, 0ul);
        }

        // Meanwhile the new bytes go to a file of their own beside the name.
        const std::vector<std::string> during = Names();
        ASSERT_EQ(during.size(), c.exists ? 2u : 1u);
        const std::string temporary = during[0] == "path.bin" ? during[1] : during[0];
        EXPECT_EQ(temporary.rfind(".path.bin.", 0), 0u) << temporary;
        EXPECT_EQ(temporary.size(), std::string(".path.bin.").size() + 16 + 4) << temporary;
        EXPECT_EQ(temporary.substr(temporary.size() - 4), ".tmp");
        EXPECT_EQ(fs::exists(dir / "path.bin"), c.exists);
#if !defined(_WIN32) // on Windows the handle keeps the old file from other readers
        if (c.exists) {
            EXPECT_EQ(Get("path.bin"), "old");
        }
#endif

        EXPECT_EQ(zekCloseHandle(out) != 0, c.closes);
        if (c.then == nullptr) {
            EXPECT_TRUE(Names().empty());
        } else {
            EXPECT_EQ(Names(), std::vector<std::string>{"path.bin"});
            EXPECT_EQ(Get("path.bin"), c.then);
        }
    }
}

TEST_F(FileIoTest, AFileBeingReplacedIsHeldByTheSharingRules)
{
    Put("held.bin", "old");
    void* out = Open("held.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    const unsigned long both = FILE_SHARE_READ | FILE_SHARE_WRITE;
    EXPECT_EQ(Open("held.bin", GENERIC_READ, both, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("held.bin", GENERIC_WRITE, both, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    unsigned long written = 0;
    EXPECT_NE(zekWriteFile(out, "new", 3, &written, nullptr), 0);
    EXPECT_NE(zekCloseHandle(out), 0);

    void* in = Open("held.bin", GENERIC_READ, kShareNone, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(in, 10), "new");
    zekCloseHandle(in);
}

TEST_F(FileIoTest, ASaveKilledAtAnyPointLeavesAWholeFile)
{
#if defined(_WIN32)
    GTEST_SKIP() << "needs fork and SIGKILL";
#else
    // A child saves two paths in turn without end; it is killed at a later
    // point in each round. A save that wrote in place would leave a file cut
    // short, or one that mixes the two.
    const std::string old = FileOf('o', 700), a = FileOf('a', 1000), b = FileOf('b', 1000);
    const std::string path = PathOf("flight.quorFlyCam");
    Put("flight.quorFlyCam", old);
    for (int round = 0; round < 60; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i)
                if (!SaveLikeTheCamera(path, i % 2 == 0 ? a : b))
                    std::_Exit(1);
        }
        usleep(static_cast<useconds_t>(round * 150));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": a save failed";
        const std::string now = Get("flight.quorFlyCam");
        ASSERT_TRUE(now == old || now == a || now == b)
            << "round " << round << ": " << now.size() << " bytes";
    }
    // Whatever a killed save left beside the name is only a temporary file.
    for (const std::string& name : Names())
        if (name != "flight.quorFlyCam") {
            EXPECT_EQ(name.rfind(".flight.quorFlyCam.", 0), 0u) << name;
        }
#endif
}

TEST_F(FileIoTest, AShortWriteLeavesTheOldFile)
{
#if defined(_WIN32)
    GTEST_SKIP() << "needs a file size limit (RLIMIT_FSIZE)";
#elif !GTEST_HAS_DEATH_TEST
    GTEST_SKIP() << "needs death tests";
#else
    // In a child whose files may grow to 100 bytes only: the 1024-byte path
    // is cut short, as on a full disk.
    constexpr unsigned long kLimit = 100;
    auto limitFiles = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::string old = FileOf('o', 700);
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "old file" : "new name");
        auto expectTheOldFile = [&] {
            if (exists) {
                EXPECT_EQ(Names(), std::vector<std::string>{"full.bin"});
                EXPECT_TRUE(Get("full.bin") == old);
            } else {
                EXPECT_TRUE(Names().empty());
            }
        };
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (exists)
            Put("full.bin", old);
        const std::string path = PathOf("full.bin");
        EXPECT_EXIT(
            {
                limitFiles();
                std::_Exit(SaveLikeTheCamera(path, FileOf('n', 41)) ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
        expectTheOldFile();

        // Each write reports what reached the file as it would unbuffered:
        // all of every write below the limit, the part of the one that
        // reaches it up to the limit, and nothing after; the close fails.
        EXPECT_EXIT(
            {
                limitFiles();
                void* file = zekCreateFile(path.c_str(), GENERIC_WRITE, kShareNone, nullptr,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file == INVALID_HANDLE_VALUE)
                    std::_Exit(2);
                const std::string bytes = FileOf('n', 41);
                unsigned long at = 0;
                for (int i = 0; at < bytes.size(); ++i) {
                    const unsigned long piece = at == 0 ? 26 : at == 26 ? 4 : 24;
                    const unsigned long expected = at >= kLimit ? 0 : std::min(piece, kLimit - at);
                    unsigned long written = kNoCount;
                    zekWriteFile(file, bytes.data() + at, piece, &written, nullptr);
                    if (written != expected)
                        std::_Exit(10 + i);
                    at += piece;
                }
                std::_Exit(zekCloseHandle(file) == 0 ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
        expectTheOldFile();
    }
#endif
}

TEST_F(FileIoTest, AReplacedFileKeepsItsModeAndItsLinks)
{
#if defined(_WIN32)
    GTEST_SKIP() << "POSIX permission bits and symbolic links";
#else
    fs::create_directories(dir / "real");
    Put("real/target.bin", "old");
    fs::permissions(dir / "real" / "target.bin", fs::perms(0604));
    fs::create_symlink("real/target.bin", dir / "link.bin");
    fs::create_symlink("made.bin", dir / "dangling.bin");
    fs::create_symlink("loop2.bin", dir / "loop1.bin");
    fs::create_symlink("loop1.bin", dir / "loop2.bin");

    // Through the link: the file it leads to is replaced, beside itself.
    void* out = Open("link.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 2);
    unsigned long written = 0;
    EXPECT_NE(zekWriteFile(out, "new", 3, &written, nullptr), 0);
    EXPECT_NE(zekCloseHandle(out), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(Get("real/target.bin"), "new");
    EXPECT_EQ(fs::status(dir / "real" / "target.bin").permissions(), fs::perms(0604));

    // A link that leads nowhere yet makes the file it names.
    EXPECT_TRUE(SaveLikeTheCamera(PathOf("dangling.bin"), FileOf('d', 1)));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.bin"));
    EXPECT_EQ(Get("made.bin"), FileOf('d', 1));

    EXPECT_EQ(Open("loop1.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.bin", "link.bin", "loop1.bin",
                                                 "loop2.bin", "made.bin", "real"}));
#endif
}

TEST_F(FileIoTest, FifosAreWrittenStraightThrough)
{
#if defined(_WIN32)
    GTEST_SKIP() << "POSIX FIFOs";
#else
    const std::string pipe = PathOf("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Neither waits for the other end: a FIFO is never read, and one that
    // nobody reads cannot be written.
    EXPECT_EQ(Open("pipe", GENERIC_READ, kShareNone, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("pipe", GENERIC_WRITE, kShareNone, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(zekCreateFile("/dev/null", GENERIC_READ, kShareNone, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);

    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    void* out = Open("pipe", GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    // Share modes are for files: a second writer gets in.
    void* second = Open("pipe", GENERIC_WRITE, kShareNone, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    zekCloseHandle(second);
    unsigned long written = 0;
    EXPECT_NE(zekWriteFile(out, "through", 7, &written, nullptr), 0);
    EXPECT_EQ(written, 7ul);
    EXPECT_NE(zekCloseHandle(out), 0);
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    struct stat info;
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
#endif
}

TEST_F(FileIoTest, PermissionsRefuseAsAnOpenInPlaceWould)
{
#if defined(_WIN32)
    GTEST_SKIP() << "POSIX permission bits";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes whatever the permission bits say";
    // A file that may not be written is not replaced, though its folder
    // would allow the rename.
    Put("readonly.bin", "old");
    fs::permissions(dir / "readonly.bin", fs::perms(0444));
    EXPECT_EQ(Open("readonly.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Get("readonly.bin"), "old");

    // A folder that takes no new file: a file that may be written is written
    // in place, and a new name cannot be made.
    fs::create_directories(dir / "closed");
    Put("closed/open.bin", "old");
    fs::permissions(dir / "closed", fs::perms(0555));
    EXPECT_TRUE(SaveLikeTheCamera(PathOf("closed/open.bin"), FileOf('n', 2)));
    EXPECT_EQ(Get("closed/open.bin"), FileOf('n', 2));
    EXPECT_EQ(Open("closed/new.bin", GENERIC_WRITE, kShareNone, CREATE_ALWAYS),
              INVALID_HANDLE_VALUE);
    fs::permissions(dir / "closed", fs::perms(0755));
#endif
}
