/*
 * Parses CSV text into parallel columns of frame time, distance and loop. ParseFramesCsv splits
 * the text into lines; the first line that is not blank goes to ReadHeader, which finds the wanted
 * columns by name, and later lines are rows read by position. FieldReader does the splitting into
 * fields for both. Malformed input ends in FailFile with the file and usually the line, and the
 * code counts on that call not returning.
 */
#include "analysis/frames_csv.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "tool_error.h"

namespace {

// Counting the carriage return as blank is what lets lines with Windows endings parse.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Walks the fields of one line. A quoted field is handed out without its
// quotes; its doubled quotes stay doubled (no number holds one, and the
// header names are compared after unquoting them).
class FieldReader {
  public:
    // Keeps a reference to the file name and a view of the line, so both must outlive the reader.
    FieldReader(std::string_view line, const std::string& file, int lineNo)
        : rest_(line), file_(file), lineNo_(lineNo)
    {
    }
    // Hands out the next field as a view into the line and returns false once the last one is
    // gone. An empty field still returns true.
    bool Next(std::string_view* field)
    {
        if (done_)
            return false;
        std::string_view s = rest_;
        while (!s.empty() && IsBlank(s.front()))
            s.remove_prefix(1);
        if (!s.empty() && s.front() == '"') {
            std::size_t close = 1;
            while (true) {
                close = s.find('"', close);
                if (close == std::string_view::npos)
                    FailFile(file_, lineNo_, "a quoted field is not closed");
                // Two quotes in a row stand for one inside the field, so both are stepped over and
                // the search goes on: "a""b" closes at its last quote.
                if (close + 1 < s.size() && s[close + 1] == '"') {
                    close += 2;
                    continue;
                }
                break;
            }
            *field = s.substr(1, close - 1);
            s.remove_prefix(close + 1);
            while (!s.empty() && IsBlank(s.front()))
                s.remove_prefix(1);
            // Only a comma or the end of the line may follow the closing quote.
            if (!s.empty() && s.front() != ',')
                FailFile(file_, lineNo_, "text after a quoted field");
        } else {
            const std::size_t comma = s.find(',');
            *field = Trim(s.substr(0, comma));
            s.remove_prefix(comma == std::string_view::npos ? s.size() : comma);
        }
        // The line ends here only if no comma is left. After a trailing comma done_ stays false,
        // so the next call hands out one more, empty field: "1,2," has three.
        if (s.empty())
            done_ = true;
        else
            s.remove_prefix(1); // the comma
        rest_ = s;
        return true;
    }

  private:
    std::string_view rest_;
    const std::string& file_;
    int lineNo_;
    bool done_ = false;
};

// Keeps one of each doubled pair of quotes. It runs on all header names, quoted or not.
std::string Unquote(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        out.push_back(field[i]);
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"')
            ++i;
    }
    return out;
}

std::string Quoted(std::string_view field)
{
    return "\"" + std::string(field) + "\"";
}

// A finite number of 0 or more. An empty field gives NaN where it is
// allowed, and is refused elsewhere.
double ParseAmount(std::string_view field, const char* column, bool emptyAllowed,
                   const std::string& file, int lineNo)
{
    if (field.empty()) {
        if (!emptyAllowed)
            FailFile(file, lineNo, std::string(column) + " is empty");
        return std::nan("");
    }
    // from_chars takes no leading plus sign, so one is dropped here. The error messages still
    // quote the field as it was written.
    std::string_view digits = field;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        FailFile(file, lineNo, std::string(column) + " " + Quoted(field) + " is out of range");
    // The end pointer must reach the end of the field, or "16.7ms" would pass as 16.7.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        FailFile(file, lineNo, std::string(column) + " " + Quoted(field) + " is not a number");
    // from_chars accepts the words inf and nan, so they have to be refused here.
    if (!std::isfinite(value))
        FailFile(file, lineNo, std::string(column) + " " + Quoted(field) + " is not finite");
    if (value < 0.0)
        FailFile(file, lineNo, std::string(column) + " " + Quoted(field) + " is negative");
    return value;
}

// An empty field gives -1, a value no written loop can have because negatives are refused.
// Overflow and trailing text fail the same test.
int ParseLoop(std::string_view field, const std::string& file, int lineNo)
{
    if (field.empty())
        return -1;
    int value = 0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec != std::errc() || result.ptr != field.data() + field.size() || value < 0)
        FailFile(file, lineNo, "loop " + Quoted(field) + " is not a whole number of 0 or more");
    return value;
}

// The largest size_t, which no field index reaches, so the row loop needs no separate test for a
// missing column.
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// The field count of the header line and the positions, from 0, of the columns that are read.
struct Header {
    std::size_t fields = 0;
    std::size_t frameMs = kAbsent;
    std::size_t distance = kAbsent;
    std::size_t loop = kAbsent;
};

Header ReadHeader(std::string_view line, const std::string& frameColumn, const std::string& file,
                  int lineNo)
{
    Header h;
    std::string names;
    FieldReader reader(line, file, lineNo);
    std::string_view field;
    while (reader.Next(&field)) {
        const std::string name = Unquote(field);
        // Records the current position in a slot and refuses a second column of the same name,
        // since it would be unclear which to read.
        auto claim = [&](std::size_t* slot) {
            if (*slot != kAbsent)
                FailFile(file, lineNo, "column " + Quoted(name) + " appears twice");
            *slot = h.fields;
        };
        // The frame column is matched first, so if the caller picks "distance" or "loop" for it,
        // that column is read as frame times only. Names must match exactly, including case.
        if (name == frameColumn)
            claim(&h.frameMs);
        else if (name == "distance")
            claim(&h.distance);
        else if (name == "loop")
            claim(&h.loop);
        names += (names.empty() ? "" : ", ") + name;
        ++h.fields;
    }
    // The message lists the columns found, and suggests --column only while the default name is in
    // use.
    if (h.frameMs == kAbsent)
        FailFile(file, lineNo,
                 "no frame-time column " + Quoted(frameColumn) + "; the columns are " + names +
                     (frameColumn == kFrameMsColumn
                          ? " (name the frame-time column in milliseconds with --column NAME)"
                          : ""));
    return h;
}

} // namespace

FrameColumns ParseFramesCsv(std::string_view text, const std::string& shownName,
                            const std::string& frameColumn)
{
    const std::string column = frameColumn.empty() ? kFrameMsColumn : frameColumn;
    // Drops a UTF-8 byte order mark, which would otherwise stick to the first column's name and
    // keep it from matching.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    FrameColumns out;
    Header header;
    bool haveHeader = false;
    int lineNo = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        // Lines are cut at newlines before quotes are looked at, so a quoted field cannot run over
        // a line end. The last line needs no newline.
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
        const char* lineEnd = newline ? newline : end;
        std::string_view line(at, static_cast<std::size_t>(lineEnd - at));
        at = newline ? newline + 1 : end;
        // Blank lines are counted before they are skipped, so the numbers in messages match the
        // file.
        ++lineNo;
        if (Trim(line).empty())
            continue;
        if (!haveHeader) {
            header = ReadHeader(line, column, shownName, lineNo);
            haveHeader = true;
            continue;
        }
        FieldReader reader(line, shownName, lineNo);
        std::string_view field;
        std::size_t index = 0;
        double frameMs = 0.0;
        double distance = 0.0;
        int loop = -1;
        while (reader.Next(&field)) {
            if (index == header.frameMs)
                frameMs = ParseAmount(field, column.c_str(), false, shownName, lineNo);
            else if (index == header.distance)
                distance = ParseAmount(field, "distance", true, shownName, lineNo);
            else if (index == header.loop)
                loop = ParseLoop(field, shownName, lineNo);
            ++index;
        }
        // Both short and long rows are refused. An equal count also proves that the frame-time
        // field was there, so the 0.0 it started with is never stored in its place.
        if (index != header.fields)
            FailFile(shownName, lineNo,
                     "found " + std::to_string(index) + " fields, the header has " +
                         std::to_string(header.fields));
        out.frameMs.push_back(frameMs);
        // An optional column's vector stays empty when the header lacks it and otherwise has one
        // entry per frame, so the index of a frame is the same in all of them. An empty distance
        // is stored as NaN and an empty loop as -1.
        if (header.distance != kAbsent)
            out.distance.push_back(distance);
        if (header.loop != kAbsent)
            out.loop.push_back(loop);
    }
    // Reached without a header when the text is empty or holds only blank lines; a header without
    // rows gets its own message below.
    if (!haveHeader)
        FailFile(shownName, "empty file; expected a header line naming the columns");
    if (out.frameMs.empty())
        FailFile(shownName, "no frames: the header is not followed by any row");
    return out;
}
