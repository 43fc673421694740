#include "tool_error.h"

std::string FileMessage(const std::string& file, int line, const std::string& what)
{
    if (line > 0)
        return file + ":" + std::to_string(line) + ": " + what;
    return file + ": " + what;
}

void FailFile(const std::string& file, int line, const std::string& what)
{
    throw ToolError(FileMessage(file, line, what));
}

void FailFile(const std::string& file, const std::string& what)
{
    throw ToolError(FileMessage(file, 0, what));
}

void Fail(const std::string& what)
{
    throw ToolError(what);
}
