#include "flight/console_capture.h"

#include <unistd.h>

#include "tool_error.h"

ConsoleCapture::ConsoleCapture() : buffer_(std::tmpfile())
{
    if (buffer_ == nullptr)
        Fail("cannot create a temporary file for the console");
}

ConsoleCapture::~ConsoleCapture()
{
    End();
    std::fclose(buffer_);
}

void ConsoleCapture::Begin()
{
    if (savedStdout_ >= 0)
        return;
    std::fflush(stdout);
    const int fd = fileno(buffer_);
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        return; // nothing held back; the text then appears in place
    savedStdout_ = dup(STDOUT_FILENO);
    if (savedStdout_ < 0)
        return;
    if (dup2(fd, STDOUT_FILENO) < 0) {
        close(savedStdout_);
        savedStdout_ = -1;
    }
}

void ConsoleCapture::End()
{
    if (savedStdout_ < 0)
        return;
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
    savedStdout_ = -1;

    // The buffer's descriptor shares its offset with the standard output it
    // stood in for, so the offset is the number of bytes written.
    const int fd = fileno(buffer_);
    const off_t size = lseek(fd, 0, SEEK_CUR);
    if (size <= 0)
        return;
    std::string chunk(static_cast<std::size_t>(size), '\0');
    const ssize_t got = pread(fd, &chunk[0], chunk.size(), 0);
    chunk.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    text_ += chunk;
}
