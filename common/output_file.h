// Where an output of the tools and the viewer goes: one rule for every file
// they write.
//
//   "-"                           standard output, written straight through
//   an existing device, FIFO      opened and written straight through
//     or socket
//   a symbolic link               followed, link by link; the rule applies
//                                 to its target, which is replaced (the link
//                                 stays a link)
//   a regular file, or a name     written to a temporary file in the same
//     that does not exist yet     folder, flushed to disk and renamed over
//                                 the name by Commit(): the name holds the
//                                 old bytes or all of the new ones, never a
//                                 part. An existing file keeps its permission
//                                 bits; a new one gets 0666 less the umask.
//
// Refused, each with one line "NAME: cannot write: reason" (NAME is
// "standard output" for "-"):
//   a folder                      "it is a directory"
//   a missing folder              "the folder F does not exist" (folders are
//                                 never created)
//   the same file as an input     "it is the input file IN" (same device and
//     (also through links)        inode, whatever the names)
//   what the system refuses       its reason: "Permission denied",
//                                 "Read-only file system", "No space left on
//                                 device", "File too large", ...
//
// The temporary file is named ".NAME.XXXXXX.tmp" beside the target (NAME cut
// after 200 bytes, so that the longest file name still has one). It is
// removed whenever the output is not committed (a failed write, a refused
// run, Discard(), the object's end, a commit that fails).
// What was written straight through stays written.
//
// POSIX only: the tools and the viewer are built for Linux.
#ifndef QXCAM_COMMON_OUTPUT_FILE_H
#define QXCAM_COMMON_OUTPUT_FILE_H

#include <string>
#include <string_view>
#include <vector>

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks `name` by the rule against the files the program reads
    // (`inputs`, by any name) and opens what will be written (once per
    // object). False with *error set when the output is refused; nothing is
    // created then.
    bool Open(const std::string& name, const std::vector<std::string>& inputs, std::string* error);

    // Appends bytes. False with *error (the system's reason) when they
    // could not all be written; the output should then be dropped.
    bool Write(std::string_view bytes, std::string* error);

    // Makes a replaced output appear under its name (flush to disk, the
    // permission bits, the rename). False with *error when that fails; the
    // name then keeps what it held and the temporary file is gone. Writes
    // straight through only flush.
    bool Commit(std::string* error);

    // Drops an output that was not committed: its temporary file goes.
    void Discard();

    // The name as given to Open, for messages.
    const std::string& Name() const
    {
        return name_;
    }
    // Whether the bytes go straight to the target (standard output, a
    // device, a FIFO) rather than to a temporary file.
    bool StraightThrough() const
    {
        return straight_;
    }

  private:
    bool Fail(const std::string& reason, std::string* error) const;

    std::string name_;
    std::string target_; // the file the name leads to, links followed
    std::string temp_;   // the temporary file; "" when written straight through
    int fd_ = -1;
    bool ownsFd_ = false;
    bool straight_ = false;
    bool keepMode_ = false;
    unsigned mode_ = 0;
};

#endif
