/*
 * Failures of the shared file routines, of standard output and of folder making are turned into
 * thrown errors here, so callers need no result checks. A PendingOutput is opened, written any
 * number of times and committed last, which WriteTextOutput does in one go for a single text.
 * AbsolutePath is the exception and falls back to its argument.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "input_file.h"
#include "tool_error.h"

namespace fs = std::filesystem;

// `error` is a reference, so a caller can pass the same string that the call in the first argument
// fills; it is read only once both arguments are evaluated.
void Check(bool ok, const std::string& error)
{
    if (!ok)
        Fail(error);
}

std::string ReadWholeFile(const std::string& path, const std::string& shownName)
{
    std::string bytes, error;
    Check(ReadInputFile(path, shownName, &bytes, &error), error);
    return bytes;
}

namespace {

[[noreturn]] void FailStandardOutput()
{
    FailFile("standard output", std::string("cannot write: ") + std::strerror(errno));
}

} // namespace

void PrintOut(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        FailStandardOutput();
}

void FlushStandardOutput()
{
    // Output is buffered, so a refused write, such as on a full disk, may show up only here.
    if (std::fflush(stdout) != 0)
        FailStandardOutput();
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec)
        return path;
    return abs.lexically_normal().string();
}

PendingOutput::PendingOutput(const std::string& target, const std::vector<std::string>& inputs)
{
    std::string error;
    Check(out_.Open(target, inputs, &error), error);
}

void PendingOutput::WriteAll(std::string_view data)
{
    std::string error;
    Check(out_.Write(data, &error), error);
}

void PendingOutput::Commit()
{
    std::string error;
    Check(out_.Commit(&error), error);
}

void WriteTextOutput(const std::string& target, const std::vector<std::string>& inputs,
                     const std::string& text)
{
    PendingOutput out(target, inputs);
    out.WriteAll(text);
    out.Commit();
}

void MakeOutputFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return;
    if (fs::exists(folder, ec))
        FailFile(folder, "cannot make the folder: it is there and not a folder");
    const fs::path parent = fs::path(folder).lexically_normal().parent_path();
    // A bare name such as `charts` has an empty parent, meaning the current folder, and needs no
    // check.
    if (!parent.empty() && !fs::is_directory(parent, ec))
        FailFile(folder, "cannot make the folder: the folder " + parent.string() +
                             " does not exist (only the last folder of the name is made)");
    // A false result without an error code means that the folder already exists, perhaps made
    // since the check above, and is accepted.
    if (!fs::create_directory(folder, ec) && ec)
        FailFile(folder, "cannot make the folder: " + ec.message());
}
