// The output rule: replace regular files atomically and keep their mode,
// follow links, write devices and FIFOs straight through, refuse folders,
// missing folders and inputs, and never leave a temporary file behind.
#include "scratch_folder.h"

#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"

namespace fs = std::filesystem;

namespace {

// Drives OutputFile against real files, links, FIFOs and devices in a scratch folder, then looks
// at what is left on disk. The order is Open with the name and the inputs, Write, then Commit,
// Discard or plain destruction. WriteOutput runs that sequence for tests that need only the
// result; tests of a step in between or of a refusal hold their own OutputFile. Hidden() finds
// temporary files by their leading dot. Error texts are compared whole, so a change of wording
// fails here too.
class CommonOutputFile : public ScratchFolderTest {
  protected:
    // The names in the folder that start with a dot: temporary files.
    std::vector<std::string> Hidden() const
    {
        std::vector<std::string> names;
        // The iterator leaves out "." and "..", so a dot name it yields is a real entry. It does
        // not descend into subfolders.
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string()[0] == '.')
                names.push_back(entry.path().filename().string());
        return names;
    }

    static unsigned Mode(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
        // file's 0100640 gives 0640.
        return st.st_mode & 07777;
    }

    // Writes `bytes` to `name` by the rule and commits.
    void WriteOutput(const std::string& name, const std::string& bytes,
                     const std::vector<std::string>& inputs = {})
    {
        OutputFile out;
        std::string error;
        // A failed ASSERT leaves only this helper, so the calling test goes on to its own checks.
        ASSERT_TRUE(out.Open(name, inputs, &error)) << error;
        ASSERT_TRUE(out.Write(bytes, &error)) << error;
        ASSERT_TRUE(out.Commit(&error)) << error;
    }
};

mode_t CurrentUmask()
{
    // The mask can be read only by setting a new one, so it is 0 for a moment and then put back.
    // It belongs to the whole process: a file made by another thread in between would get its mode
    // unmasked.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

TEST_F(CommonOutputFile, ANewFileAppearsWholeAtCommitOnly)
{
    const std::string target = PathOf("new.csv");
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Open(target, {}, &error)) << error;
    EXPECT_FALSE(out.StraightThrough());
    ASSERT_TRUE(out.Write("a,b\n", &error)) << error;
    ASSERT_TRUE(out.Write("1,2\n", &error)) << error;
    EXPECT_FALSE(fs::exists(target)) << "nothing under the name before the commit";
    // ASSERT rather than EXPECT, because the next line indexes the first name.
    ASSERT_EQ(Hidden().size(), 1u);
    // rfind from position 0 tests for a prefix: the temporary name is a dot, the target's name,
    // another dot and an ending left open here.
    EXPECT_EQ(Hidden()[0].rfind(".new.csv.", 0), 0u) << Hidden()[0];
    ASSERT_TRUE(out.Commit(&error)) << error;
    EXPECT_EQ(ReadWholeFile(target), "a,b\n1,2\n");
    EXPECT_TRUE(Hidden().empty());
    // With a umask of 022 this is 0644, the mode an ordinary newly created file would get.
    EXPECT_EQ(Mode(target), 0666u & ~static_cast<unsigned>(CurrentUmask()));
}

TEST_F(CommonOutputFile, AnExistingFileIsReplacedNotRewrittenAndKeepsItsMode)
{
    const std::string target = Put("old.csv", "old bytes");
    // Under the common umask 022 a new file would get 0644, so 0640 shows that the mode was taken
    // from the old file.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // A second name of the same file: a write in place would change it too.
    const std::string alias = PathOf("alias.csv");
    ASSERT_EQ(link(target.c_str(), alias.c_str()), 0);
    WriteOutput(target, "new bytes");
    EXPECT_EQ(ReadWholeFile(target), "new bytes");
    // The alias still names the old inode, while the target's name has moved to a new one.
    EXPECT_EQ(ReadWholeFile(alias), "old bytes");
    EXPECT_EQ(Mode(target), 0640u);
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(CommonOutputFile, AnOutputNotCommittedLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string target = Put("keep.csv", "old bytes");
    // The first round leaves the clean-up to the destructor, the second calls Discard and then
    // destroys the discarded object. The inner scope makes the destructor run before the checks.
    for (const bool discard : {false, true}) {
        {
            OutputFile out;
            std::string error;
            ASSERT_TRUE(out.Open(target, {}, &error)) << error;
            ASSERT_TRUE(out.Write("half of the new", &error)) << error;
            EXPECT_EQ(Hidden().size(), 1u);
            if (discard)
                out.Discard();
        }
        EXPECT_EQ(ReadWholeFile(target), "old bytes");
        EXPECT_TRUE(Hidden().empty());
    }
}

TEST_F(CommonOutputFile, ACommitThatFailsKeepsTheNameAndLeavesNoTemporaryFile)
{
    // The name became a folder with something in it while the output was
    // written: the rename over it fails.
    const std::string target = PathOf("taken");
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.Open(target, {}, &error)) << error;
    ASSERT_TRUE(out.Write("new bytes", &error)) << error;
    // This must come after Open, which refuses a name that is already a folder.
    fs::create_directories(dir / "taken" / "inside");
    EXPECT_FALSE(out.Commit(&error));
    EXPECT_EQ(error, target + ": cannot write: Is a directory");
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(CommonOutputFile, LinksAreFollowedAndTheirTargetReplaced)
{
    fs::create_directories(dir / "real");
    const std::string target = Put("real/target.csv", "old");
    const std::string near = PathOf("near.csv");
    const std::string far = PathOf("far.csv");
    ASSERT_EQ(symlink("real/target.csv", near.c_str()), 0); // relative to its folder
    ASSERT_EQ(symlink(near.c_str(), far.c_str()), 0);       // a link to a link
    WriteOutput(far, "through two links");
    // is_symlink looks at the name itself, so it would turn false if the rename had landed on the
    // link instead of the file at the end of the chain.
    EXPECT_TRUE(fs::is_symlink(far));
    EXPECT_TRUE(fs::is_symlink(near));
    EXPECT_EQ(ReadWholeFile(target), "through two links");

    // A link to a file that does not exist yet makes that file.
    const std::string dangling = PathOf("dangling.csv");
    ASSERT_EQ(symlink("real/made.csv", dangling.c_str()), 0);
    WriteOutput(dangling, "made");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadWholeFile(PathOf("real/made.csv")), "made");
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(CommonOutputFile, DevicesAndFifosAreWrittenStraightThrough)
{
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO waits for the other end, so the reader needs its own thread. It sees the end
    // of the file only when the writer's descriptor is closed.
    std::thread reader([&] { received = ReadWholeFile(fifo); });
    {
        OutputFile out;
        std::string error;
        ASSERT_TRUE(out.Open(fifo, {}, &error)) << error;
        EXPECT_TRUE(out.StraightThrough());
        ASSERT_TRUE(out.Write("down the pipe", &error)) << error;
        ASSERT_TRUE(out.Commit(&error)) << error;
    }
    // The join also makes `received` readable here: until then the other thread may still be
    // writing it.
    reader.join();
    EXPECT_EQ(received, "down the pipe");
    // Still a FIFO: a temporary file renamed over the name would have made it a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));

    WriteOutput("/dev/null", "gone");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(CommonOutputFile, AWriteErrorGivesTheSystemsReason)
{
    // A full device, and a file past the file-size limit.
    OutputFile full;
    std::string error;
    ASSERT_TRUE(full.Open("/dev/full", {}, &error)) << error;
    // The failure has to show in Write itself, with no wait for Commit.
    EXPECT_FALSE(full.Write("x", &error));
    EXPECT_EQ(error, "/dev/full: cannot write: No space left on device");

    const std::string target = Put("limited.csv", "old bytes");
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG, the "File too large" expected below.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool wrote = true;
    {
        OutputFile out;
        ASSERT_TRUE(out.Open(target, {}, &error)) << error;
        // 4096 bytes cannot fit under 1024, so at most a part reaches the temporary file. The
        // result is kept in `wrote` and checked only after the limit is lifted, since a failure
        // report written to a file would be limited too.
        wrote = out.Write(std::string(4096, 'x'), &error);
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(error, target + ": cannot write: File too large");
    EXPECT_EQ(ReadWholeFile(target), "old bytes");
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(CommonOutputFile, RefusesFoldersMissingFoldersAndInputs)
{
    const std::string input = Put("in.quorFlyCam", "path");
    const std::string hardLink = PathOf("hard");
    // The hard link and the symbolic link give the input other names, so comparing path strings
    // would not find it; the file itself has to be compared.
    ASSERT_EQ(link(input.c_str(), hardLink.c_str()), 0);
    const std::string softLink = PathOf("soft");
    ASSERT_EQ(symlink(input.c_str(), softLink.c_str()), 0);
    // A regular file used as a folder in "plain/out.csv" gives the system's "Not a directory", not
    // the message for a missing folder.
    const std::string notAFolder = Put("plain", "");
    const struct {
        std::string name;
        std::string error;
    } cases[] = {
        {dir.string(), dir.string() + ": cannot write: it is a directory"},
        {PathOf("no/such/out.csv"), PathOf("no/such/out.csv") + ": cannot write: the folder " +
                                        PathOf("no/such") + " does not exist"},
        {PathOf("plain/out.csv"), PathOf("plain/out.csv") + ": cannot write: Not a directory"},
        {input, input + ": cannot write: it is the input file " + input + "; name another output"},
        {hardLink,
         hardLink + ": cannot write: it is the input file " + input + "; name another output"},
        {softLink,
         softLink + ": cannot write: it is the input file " + input + "; name another output"},
        {"", ": cannot write: the name is empty"},
    };
    for (const auto& c : cases) {
        OutputFile out;
        std::string error;
        // The first input does not exist. It must neither cause an error of its own nor stop the
        // comparison with the second.
        EXPECT_FALSE(out.Open(c.name, {PathOf("gone"), input}, &error)) << c.name;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(fs::exists(dir / "no")) << "folders are never made";
    EXPECT_EQ(ReadWholeFile(input), "path");
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(CommonOutputFile, StandardOutputIsRefusedWhenItIsAnInput)
{
    const std::string input = Put("in.csv", "knots");
    // Standard output sent to the input file, as `>> in.csv` does.
    std::fflush(stdout);
    // Keeps the real standard output open under another number, so that it can be put back after
    // the call.
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(input.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    // Descriptor 1 still refers to the input file after this close.
    close(fd);
    OutputFile out;
    std::string error;
    const bool opened = out.Open("-", {input}, &error);
    // Restored before the checks, because a failure report goes to standard output and would
    // otherwise be appended to the input file.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, "standard output: cannot write: it is the input file " + input +
                         "; name another output");
}

TEST_F(CommonOutputFile, RefusesAFolderItMayNotWriteIn)
{
    // Asks for the effective user, the one whose rights count when a file is created.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write in any folder, so no permission is refused";
    fs::create_directories(dir / "locked");
    // 0500 lets the folder be listed and entered but not written in, so it is found and the
    // refusal comes from the system.
    ASSERT_EQ(chmod(PathOf("locked").c_str(), 0500), 0);
    OutputFile out;
    std::string error;
    EXPECT_FALSE(out.Open(PathOf("locked/out.csv"), {}, &error));
    EXPECT_EQ(error, PathOf("locked/out.csv") + ": cannot write: Permission denied");
}
