// The tool's files, by the shared rules of input_file.h and output_file.h,
// with their refusals thrown as ToolError.
#ifndef QXCAM_TOOL_FILE_IO_H
#define QXCAM_TOOL_FILE_IO_H

#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"

// Throws ToolError(error) unless `ok`: the shared library's results, raised
// as the tool's failures.
void Check(bool ok, const std::string& error);

// The file's bytes (a regular file only). Throws ToolError
// ("NAME: cannot read: reason").
std::string ReadWholeFile(const std::string& path, const std::string& shownName);

// Writes to standard output. Throws ToolError ("standard output: cannot
// write: reason") when the system refuses the bytes.
void PrintOut(std::string_view text);

// Flushes standard output, with PrintOut's error.
void FlushStandardOutput();

// The rule for an output folder (`-o DIR` of report, compare and ab): DIR
// is made when it is missing, but only DIR itself, never its parents.
// Throws ToolError ("DIR: cannot make the folder: ...") when its parent
// folder does not exist, when DIR is there but not a folder, or when the
// system refuses it.
void MakeOutputFolder(const std::string& folder);

// An absolute form of a path given on the command line.
std::string AbsolutePath(const std::string& path);

// An output of a command, by the rule of output_file.h. Opening it checks
// the name at once, before the command does its work; nothing appears under
// the name unless Commit() is reached, and a command that fails on the way
// leaves the name as it was and no temporary file.
class PendingOutput {
  public:
    // `target` is the name given on the command line ("-" for standard
    // output); `inputs` are the files the command reads, which the output
    // must not be. Throws ToolError when the output is refused.
    explicit PendingOutput(const std::string& target, const std::vector<std::string>& inputs = {});

    // Appends `data`. Throws ToolError with the system's reason.
    void WriteAll(std::string_view data);
    // Makes the output appear under its name. Throws ToolError.
    void Commit();

  private:
    OutputFile out_;
};

// Writes a whole text output by the rule above ("-" is standard output),
// never over one of `inputs`. Throws ToolError naming the target.
void WriteTextOutput(const std::string& target, const std::vector<std::string>& inputs,
                     const std::string& text);

#endif
