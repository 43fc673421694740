// The one kind of failure the commands report: a message that names the
// file (and the line, where there is one) and says what is wrong. main()
// prints it as a single line on stderr and exits with a non-zero code.
#ifndef QXCAM_TOOL_ERROR_H
#define QXCAM_TOOL_ERROR_H

#include <stdexcept>
#include <string>

struct ToolError : std::runtime_error {
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// Throw "FILE: what" or "FILE:LINE: what" (line 0 means there is no line).
[[noreturn]] void FailFile(const std::string& file, int line, const std::string& what);
[[noreturn]] void FailFile(const std::string& file, const std::string& what);
[[noreturn]] void Fail(const std::string& what);

#endif
