// Reading a frames CSV: one header line naming the columns, then one row
// per frame. Columns are found by name, in any order; columns this reader
// does not use are skipped without being parsed.
//
// - The frame time in milliseconds comes from `frame_ms`, or from the column
//   the caller names (a CSV written by another tool). It must be a finite
//   number of 0 or more on every row.
// - `distance` (the camera's distance flown in the run, world units) is
//   read when present: finite and 0 or more; an empty field is NaN (a frame
//   the writer could not place). `loop` (loops completed, an integer from 0)
//   likewise; an empty loop field is -1.
// - Fields are separated by ','; blanks around a field are ignored; a field
//   may be quoted with '"' ("" inside stands for one quote). Blank lines are
//   skipped; CRLF line ends and a UTF-8 byte order mark are accepted. Every
//   row must have as many fields as the header.
//
// Errors throw ToolError naming the file and the line: an empty file, a
// header without the frame-time column (the message lists the columns
// found), a short or long row, a value that is not a number, not finite or
// negative, a header with no row after it. The cost is one pass over the
// text.
#ifndef QXCAM_ANALYSIS_FRAMES_CSV_H
#define QXCAM_ANALYSIS_FRAMES_CSV_H

#include <string>
#include <string_view>
#include <vector>

// The frame-time column of the frames CSV that qxKernel and the viewer write.
constexpr const char* kFrameMsColumn = "frame_ms";

struct FrameColumns {
    std::vector<double> frameMs;  // one per row
    std::vector<double> distance; // one per row, or empty without a distance column
    std::vector<int> loop;        // one per row, or empty without a loop column
};

// `frameColumn` names the frame-time column ("" means frame_ms).
FrameColumns ParseFramesCsv(std::string_view text, const std::string& shownName,
                            const std::string& frameColumn);

#endif
