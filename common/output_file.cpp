#include "output_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "message_text.h"

namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links that `path` names, link by link, to the file
// that would be written: it may not exist yet. False with *reason for a
// loop of links or a link that cannot be read.
bool FollowLinks(std::string path, std::string* target, std::string* reason)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) +
                               1);
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            *reason = std::strerror(errno);
            return false;
        }
        const std::string to(link.data(), static_cast<std::size_t>(n));
        path = !to.empty() && to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
    *reason = std::strerror(ELOOP);
    return false;
}

// A name for the temporary file beside `target` that no one else uses.
std::string TempName(const std::string& target, unsigned attempt)
{
    thread_local std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(getpid()) << 32));
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string tag;
    std::uint64_t bits = random() ^ attempt;
    for (int i = 0; i < 6; ++i, bits /= 62)
        tag += letters[bits % 62];
    // The name's start, so that the longest file name a folder takes still
    // leaves room for the dot, the tag and ".tmp".
    return FolderOf(target) + "/." + BaseOf(target).substr(0, 200) + "." + tag + ".tmp";
}

bool WriteFully(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Fail(const std::string& reason, std::string* error) const
{
    *error = FileMessage(name_ == "-" ? "standard output" : name_, 0, "cannot write: " + reason);
    return false;
}

bool OutputFile::Open(const std::string& name, const std::vector<std::string>& inputs,
                      std::string* error)
{
    name_ = name;
    // The inputs by device and inode; one that cannot be looked at is no
    // file this output could be.
    struct Input {
        std::string name;
        dev_t dev;
        ino_t ino;
    };
    std::vector<Input> files;
    for (const std::string& input : inputs) {
        struct stat st {};
        if (stat(input.c_str(), &st) == 0)
            files.push_back({input, st.st_dev, st.st_ino});
    }
    // "is the input file IN; ..." when the file is one of the inputs.
    const auto sameAsInput = [&](const struct stat& st, std::string* reason) {
        for (const Input& in : files)
            if (in.dev == st.st_dev && in.ino == st.st_ino) {
                *reason = "is the input file " + in.name + "; name another output";
                return true;
            }
        return false;
    };
    std::string reason;

    if (name == "-") {
        struct stat st {};
        if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && sameAsInput(st, &reason))
            return Fail("it " + reason, error);
        fd_ = STDOUT_FILENO;
        straight_ = true;
        return true;
    }
    if (name.empty())
        return Fail("the name is empty", error);
    if (!FollowLinks(name, &target_, &reason))
        return Fail(reason, error);

    struct stat st {};
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return Fail(std::strerror(errno), error);
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return Fail("it is a directory", error);
        if (sameAsInput(st, &reason))
            return Fail("it " + reason, error);
        if (!S_ISREG(st.st_mode)) {
            // A device, FIFO or socket: written as it is. A FIFO's open
            // waits for its reader, as the shell's redirection does.
            fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0)
                return Fail(std::strerror(errno), error);
            ownsFd_ = true;
            straight_ = true;
            return true;
        }
        keepMode_ = true;
        mode_ = static_cast<unsigned>(st.st_mode & 07777);
    } else {
        const std::string folder = FolderOf(target_);
        struct stat dir {};
        if (stat(folder.c_str(), &dir) != 0)
            return Fail(errno == ENOENT ? "the folder " + folder + " does not exist"
                                        : std::string(std::strerror(errno)),
                        error);
        if (!S_ISDIR(dir.st_mode))
            return Fail(folder + " is not a folder", error);
    }

    // The temporary file: private until it is complete, then given the old
    // file's bits, or the bits a new file gets (0666 less the umask).
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = TempName(target_, attempt);
        fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepMode_ ? 0600 : 0666);
        if (fd_ < 0 && errno != EEXIST) {
            temp_.clear();
            return Fail(std::strerror(errno), error);
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        return Fail("no free name for a temporary file beside it", error);
    }
    ownsFd_ = true;
    return true;
}

bool OutputFile::Write(std::string_view bytes, std::string* error)
{
    if (fd_ == STDOUT_FILENO)
        std::fflush(stdout); // what the program printed before comes first
    if (!WriteFully(fd_, bytes.data(), bytes.size()))
        return Fail(std::strerror(errno), error);
    return true;
}

bool OutputFile::Commit(std::string* error)
{
    // Whatever fails, the system's reason is told and the temporary file
    // goes.
    const auto failed = [&] {
        const std::string reason = std::strerror(errno);
        Discard();
        return Fail(reason, error);
    };
    if (straight_)
        return fd_ != STDOUT_FILENO || std::fflush(stdout) == 0 || failed();
    // The file's data on disk before its name moves, so that a crash leaves
    // the old file or the new one.
    if ((keepMode_ && fchmod(fd_, static_cast<mode_t>(mode_)) != 0) || fsync(fd_) != 0)
        return failed();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 || rename(temp_.c_str(), target_.c_str()) != 0)
        return failed();
    temp_.clear();
    // The rename itself on disk; a folder that cannot be synced (some file
    // systems refuse) changes nothing about the result.
    const int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void OutputFile::Discard()
{
    if (ownsFd_ && fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        unlink(temp_.c_str());
    temp_.clear();
}
