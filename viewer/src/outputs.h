// The viewer's files, written by the shared output rule (common/
// output_file.h): a regular file appears under its name only once it is
// written whole, a link is followed, a device or FIFO is written straight
// through, a missing folder or an output that is an input is refused.
#ifndef QXCAM_VIEWER_OUTPUTS_H
#define QXCAM_VIEWER_OUTPUTS_H

#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"

// Opens `out` for `name`; `inputs` are the files the run reads. False with
// the rule's one line ("NAME: cannot write: reason").
bool OpenOutput(OutputFile& out, const std::string& name, const std::vector<std::string>& inputs,
                std::string& error);

// Writes all of `bytes` to an opened output and commits it.
bool FinishOutput(OutputFile& out, std::string_view bytes, std::string& error);

// Opens, writes and commits in one go.
bool WriteOutput(const std::string& name, const std::vector<std::string>& inputs,
                 std::string_view bytes, std::string& error);

#endif
