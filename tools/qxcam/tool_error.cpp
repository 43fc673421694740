/*
 * Turns failure reports into thrown ToolError exceptions; FileMessage builds the text when a file
 * is named.
 */
#include "tool_error.h"

#include "message_text.h"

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
