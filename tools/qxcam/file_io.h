// Whole-file input, and output that appears only when it is complete: the
// data goes to a temporary file beside the target, which is renamed over
// the target at the end; a failed command leaves no partial file.
#ifndef QXCAM_TOOL_FILE_IO_H
#define QXCAM_TOOL_FILE_IO_H

#include <string>

// The file's bytes. Throws ToolError("NAME: cannot read: reason").
std::string ReadWholeFile(const std::string& path, const std::string& shownName);

// An absolute form of a path given on the command line.
std::string AbsolutePath(const std::string& path);

// A file being written. The temporary file is removed by the destructor
// unless Commit() renamed it to the target.
class PendingOutput {
  public:
    explicit PendingOutput(const std::string& target);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Absolute path of the temporary file to write.
    const std::string& TempPath() const
    {
        return temp_;
    }
    // The target as it was named on the command line, for messages.
    const std::string& Shown() const
    {
        return shown_;
    }
    // Writes `data` to the temporary file (replacing what it held).
    void WriteAll(const std::string& data);
    // Renames the temporary file to the target. Throws ToolError on failure.
    void Commit();

  private:
    std::string target_;
    std::string shown_;
    std::string temp_;
    bool committed_ = false;
};

#endif
