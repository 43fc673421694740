#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "tool_error.h"

namespace fs = std::filesystem;

std::string ReadWholeFile(const std::string& path, const std::string& shownName)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        FailFile(shownName, "cannot read: it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FailFile(shownName, std::string("cannot read: ") + std::strerror(errno));
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad())
        FailFile(shownName, "cannot read: input error");
    return data.str();
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec)
        return path;
    return abs.lexically_normal().string();
}

PendingOutput::PendingOutput(const std::string& target)
    : target_(AbsolutePath(target)), shown_(target)
{
    const fs::path t(target_);
    std::error_code ec;
    if (fs::is_directory(t, ec))
        FailFile(shown_, "cannot write: it is a directory");
    if (!fs::is_directory(t.parent_path(), ec))
        FailFile(shown_,
                 "cannot write: the folder " + t.parent_path().string() + " does not exist");
    temp_ = (t.parent_path() / ("." + t.filename().string() + ".qxcam-" +
                                std::to_string(static_cast<long>(getpid())) + ".tmp"))
                .string();
}

PendingOutput::~PendingOutput()
{
    if (!committed_) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

void PendingOutput::WriteAll(const std::string& data)
{
    std::FILE* f = std::fopen(temp_.c_str(), "wb");
    if (f == nullptr)
        FailFile(shown_, std::string("cannot write: ") + std::strerror(errno));
    const bool wrote = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    const int savedErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed)
        FailFile(shown_, std::string("cannot write: ") + std::strerror(savedErrno));
}

void PendingOutput::Commit()
{
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec)
        FailFile(shown_, "cannot write: " + ec.message());
    committed_ = true;
}
