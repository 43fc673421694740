// Reading a frames CSV (run_data_format.h): one header line naming the
// columns, then one row per frame. Columns are found by name, in any order;
// columns this reader does not use are skipped without being parsed.
//
// - The frame time in milliseconds comes from `frame_ms`, or from the column
//   the caller names (a CSV written by another tool). It must be a finite
//   number of 0 or more on every row.
// - `distance` (the camera's distance flown in the run, world units) is
//   read when present: finite and 0 or more; an empty field is NaN (a frame
//   the writer could not place). `loop` (loops completed, a whole number
//   from 0 to kMaxRunLoops) likewise; an empty loop field is -1.
// - Fields are separated by ','; blanks around a field are ignored; a field
//   may be quoted with '"' ("" inside stands for one quote). Blank lines are
//   skipped; CRLF line ends and a UTF-8 byte order mark are accepted. Every
//   row must have as many fields as the header, and no line may be longer
//   than kMaxCsvLineBytes.
//
// Errors throw ToolError, one line naming the file and the line: an empty
// file, a header without the frame-time column (the message lists the
// columns found), a short or long row, a value that is not a number, not
// finite, negative or out of range, a line that is too long, a header with
// no row after it. Values and column names in messages are quoted and cut
// by QuotedValue (message_text.h), and at most kShownColumns names are
// listed.
//
// The file is read in pieces of kCsvPieceBytes: the cost is one pass over
// the text, the memory a piece and the longest line, whatever the file's
// size.
#ifndef QXCAM_ANALYSIS_FRAMES_CSV_H
#define QXCAM_ANALYSIS_FRAMES_CSV_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run_data_format.h"

// The frame-time column of the frames CSV that qxKernel and the viewer write.
constexpr const char* kFrameMsColumn = kColumnFrameMs;

// The most loops a frame may have completed, in the loop column and by its
// distance.
constexpr int kMaxRunLoops = 1000000000;
constexpr std::size_t kMaxCsvLineBytes = std::size_t(1) << 20;
constexpr std::size_t kCsvPieceBytes = std::size_t(1) << 20;
constexpr std::size_t kShownColumns = 12;

// What the header says is there.
struct FramesCsvLayout {
    bool distance = false;
    bool loop = false;
};

// Receives the rows of a frames CSV as they are read.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // Once, after the header.
    virtual void Begin(const FramesCsvLayout& layout) = 0;
    // At most once, after the first rows: an estimate of the rows in the
    // whole file, a little above what the rows so far suggest, for
    // reserving room.
    virtual void Reserve(std::size_t rows)
    {
        (void)rows;
    }
    // One frame: its time, its distance (NaN without a distance column or
    // with an empty field) and its loop (-1 likewise).
    virtual void Row(double frameMs, double distance, int loop) = 0;
};

// Reads the file in pieces into `sink`; `shownName` names it in messages.
// `frameColumn` names the frame-time column ("" means frame_ms). Throws
// ToolError, also for a file that cannot be read.
void ReadFramesCsvFile(const std::string& path, const std::string& shownName,
                       const std::string& frameColumn, FrameSink& sink);

// The columns of a frames CSV held in memory, whole.
struct FrameColumns {
    std::vector<double> frameMs;  // one per row
    std::vector<double> distance; // one per row, or empty without a distance column
    std::vector<int> loop;        // one per row, or empty without a loop column
};

FrameColumns ParseFramesCsv(std::string_view text, const std::string& shownName,
                            const std::string& frameColumn);

#endif
