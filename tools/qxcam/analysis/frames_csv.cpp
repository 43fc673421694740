#include "analysis/frames_csv.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "file_io.h"
#include "input_file.h"
#include "message_text.h"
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

// "FILE:LINE: what"; lines are counted in 64 bits, as a file of blank lines
// may hold more than an int counts.
[[noreturn]] void FailLine(const std::string& file, std::uint64_t line, const std::string& what)
{
    Fail(file + ":" + std::to_string(line) + ": " + what);
}

// Walks the fields of one line. A quoted field is handed out without its
// quotes; its doubled quotes stay doubled (no number holds one, and the
// header names are compared after unquoting them).
class FieldReader {
  public:
    FieldReader(std::string_view line, const std::string& file, std::uint64_t lineNo)
        : rest_(line), file_(file), lineNo_(lineNo)
    {
    }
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
                    FailLine(file_, lineNo_, "a quoted field is not closed");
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
            if (!s.empty() && s.front() != ',')
                FailLine(file_, lineNo_, "text after a quoted field");
        } else {
            const std::size_t comma = s.find(',');
            *field = Trim(s.substr(0, comma));
            s.remove_prefix(comma == std::string_view::npos ? s.size() : comma);
        }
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
    std::uint64_t lineNo_;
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

bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// The digits from `at` on, up to `end`, appended to *value (which wraps
// beyond 19 digits); answers the first position that is no digit, or end.
const char* ReadDigits(const char* at, const char* end, std::uint64_t* value)
{
    while (at != end && IsDigit(*at))
        *value = *value * 10 + static_cast<unsigned>(*at++ - '0');
    return at;
}

// The first comma from `at` on, or end. Fields are short: a plain loop
// beats a library search here.
const char* FindComma(const char* at, const char* end)
{
    while (at != end && *at != ',')
        ++at;
    return at;
}

// The powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The form every writer of run data uses for a number: digits, and
// optionally a point and more digits, ending at a comma or at the end of
// the line. Read into the double std::from_chars gives: straight from the
// digits when they are at most 19 and make an integer of at most 2^53 (it
// and the power of ten of the digits after the point are then exact
// doubles, and one division rounds their quotient correctly), else by
// std::from_chars on the field as it stands. Answers where the field ends,
// or nullptr for any other text and for a number out of a double's range,
// which the full reading then takes.
const char* ReadPlainAmount(const char* at, const char* end, double* value)
{
    std::uint64_t digits = 0;
    const char* const first = at;
    at = ReadDigits(at, end, &digits);
    const std::size_t whole = static_cast<std::size_t>(at - first);
    if (whole == 0)
        return nullptr;
    std::size_t fraction = 0;
    if (at != end && *at == '.') {
        const char* const point = ++at;
        at = ReadDigits(at, end, &digits);
        fraction = static_cast<std::size_t>(at - point);
        if (fraction == 0)
            return nullptr;
    }
    if (at != end && *at != ',')
        return nullptr;
#if FLT_EVAL_METHOD == 0 // without extended precision the division rounds once
    // More than 19 digits may have wrapped around.
    if (whole + fraction <= 19 && digits <= (std::uint64_t(1) << 53)) {
        *value = static_cast<double>(digits) / kExactPowersOfTen[fraction];
        return at;
    }
#endif
    const auto result = std::from_chars(first, at, *value);
    return result.ec == std::errc() && result.ptr == at ? at : nullptr;
}

// A loop count in plain digits, at most kMaxRunLoops, ending at a comma or
// at the end of the line; nullptr for any other text.
const char* ReadPlainLoop(const char* at, const char* end, int* loop)
{
    std::uint64_t value = 0;
    const char* const first = at;
    at = ReadDigits(at, end, &value);
    if (at == first || at - first > 10 || (at != end && *at != ',') || value > kMaxRunLoops)
        return nullptr;
    *loop = static_cast<int>(value);
    return at;
}

enum Role : unsigned char { kOther, kFrameMs, kDistance, kLoop };

// Reads the lines of a frames CSV as they come, in pieces of any size.
class CsvReader {
  public:
    CsvReader(const std::string& shown, const std::string& frameColumn, FrameSink& sink,
              std::uint64_t totalBytes)
        : shown_(shown), column_(frameColumn.empty() ? kFrameMsColumn : frameColumn), sink_(sink),
          totalBytes_(totalBytes)
    {
    }

    void Feed(const char* data, std::size_t size)
    {
        // Rows without a quote take the plain reading; one search for the
        // next quote in the piece tells which rows those are.
        const char* const stop = data + size;
        const char* quote = nullptr; // the next quote at or after a line's start, or stop
        while (size > 0) {
            const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
            const std::size_t length = newline ? static_cast<std::size_t>(newline - data) : size;
            if (pending_.size() + length > kMaxCsvLineBytes)
                FailLine(shown_, lineNo_ + 1,
                         "the line is longer than " + std::to_string(kMaxCsvLineBytes) +
                             " bytes; a frames CSV has short lines");
            if (!newline) {
                pending_.append(data, size);
                consumed_ += size;
                return;
            }
            if (pending_.empty()) {
                if (quote == nullptr || quote < data) {
                    quote = static_cast<const char*>(
                        std::memchr(data, '"', static_cast<std::size_t>(stop - data)));
                    if (quote == nullptr)
                        quote = stop;
                }
                Line(std::string_view(data, length), quote < newline);
            } else {
                pending_.append(data, length);
                PendingLine();
            }
            consumed_ += length + 1;
            data = newline + 1;
            size -= length + 1;
        }
    }

    void Finish()
    {
        if (!pending_.empty())
            PendingLine();
        if (!haveHeader_)
            FailFile(shown_, "empty file; expected a header line naming the columns");
        if (rows_ == 0)
            FailFile(shown_, "no frames: the header is not followed by any row");
    }

  private:
    void PendingLine()
    {
        Line(pending_, pending_.find('"') != std::string::npos);
        pending_.clear();
    }

    // One line without its line end; `quoted` when it holds a quote.
    void Line(std::string_view line, bool quoted)
    {
        ++lineNo_;
        if (lineNo_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        if (Trim(line).empty())
            return;
        if (!haveHeader_) {
            Header(line);
            haveHeader_ = true;
            headerBytes_ = consumed_ + line.size() + 1;
            sink_.Begin(layout_);
            return;
        }
        if (quoted)
            QuotedRow(line);
        else
            PlainRow(line);
        ++rows_;
        if (rows_ == kRowsBeforeHint && totalBytes_ > consumed_) {
            // The rows so far tell how long a row is; room for the rest is
            // reserved once, a little more than they suggest.
            const double perRow = static_cast<double>(consumed_ + line.size() + 1 - headerBytes_) /
                                  static_cast<double>(rows_);
            const double rows = static_cast<double>(totalBytes_ - headerBytes_) / perRow;
            sink_.Reserve(static_cast<std::size_t>(rows * 1.02) + 64);
        }
    }

    void Header(std::string_view line)
    {
        FieldReader reader(line, shown_, lineNo_);
        std::string_view field;
        std::string names;
        std::size_t count = 0;
        while (reader.Next(&field)) {
            const std::string name = Unquote(field);
            Role role = kOther;
            if (name == column_)
                role = kFrameMs;
            else if (name == kColumnDistance)
                role = kDistance;
            else if (name == kColumnLoop)
                role = kLoop;
            if (role != kOther) {
                if (std::find(roles_.begin(), roles_.end(), role) != roles_.end())
                    FailLine(shown_, lineNo_, "column " + QuotedValue(name) + " appears twice");
                lastRole_ = roles_.size();
            }
            roles_.push_back(role);
            if (count < kShownColumns)
                names += (names.empty() ? "" : ", ") + ShownValue(name);
            ++count;
        }
        layout_.distance = std::find(roles_.begin(), roles_.end(), kDistance) != roles_.end();
        layout_.loop = std::find(roles_.begin(), roles_.end(), kLoop) != roles_.end();
        if (std::find(roles_.begin(), roles_.end(), kFrameMs) == roles_.end()) {
            if (count > kShownColumns)
                names += ", ... (" + std::to_string(count) + " columns)";
            FailLine(shown_, lineNo_,
                     "no frame-time column " + QuotedValue(column_) + "; the columns are " + names +
                         (column_ == kFrameMsColumn
                              ? " (name the frame-time column in milliseconds with --column NAME)"
                              : ""));
        }
    }

    void Field(std::size_t index, std::string_view field)
    {
        switch (roles_[index]) {
        case kFrameMs:
            frameMs_ = Amount(field, false);
            break;
        case kDistance:
            distance_ = Amount(field, true);
            break;
        case kLoop:
            loop_ = Loop(field);
            break;
        case kOther:
            break;
        }
    }

    // The fields of a row without quotes. The frame time, distance and loop
    // are read as they are scanned when they take the plain form; any other
    // field is trimmed and read in full, and the fields after the last one
    // used are only counted.
    void PlainRow(std::string_view line)
    {
        Reset();
        const char* at = line.data();
        const char* end = at + line.size();
        if (at != end && end[-1] == '\r')
            --end; // a CRLF line end; blanks around a field are trimmed anyway
        std::size_t index = 0;
        const std::size_t fields = roles_.size();
        while (true) {
            const Role role = index < fields ? roles_[index] : kOther;
            const char* fieldEnd = nullptr;
            switch (role) {
            case kFrameMs:
                fieldEnd = ReadPlainAmount(at, end, &frameMs_);
                break;
            case kDistance:
                fieldEnd = ReadPlainAmount(at, end, &distance_);
                break;
            case kLoop:
                fieldEnd = ReadPlainLoop(at, end, &loop_);
                break;
            case kOther:
                break;
            }
            if (fieldEnd == nullptr) {
                fieldEnd = FindComma(at, end);
                if (role != kOther)
                    Field(index,
                          Trim(std::string_view(at, static_cast<std::size_t>(fieldEnd - at))));
            }
            ++index;
            if (fieldEnd == end)
                break;
            at = fieldEnd + 1;
            if (index > lastRole_) {
                // Nothing more to parse: only the fields are counted.
                index += static_cast<std::size_t>(std::count(at, end, ','));
                ++index;
                break;
            }
        }
        EndRow(index);
    }

    void QuotedRow(std::string_view line)
    {
        Reset();
        FieldReader reader(line, shown_, lineNo_);
        std::string_view field;
        std::size_t index = 0;
        while (reader.Next(&field)) {
            if (index < roles_.size())
                Field(index, field);
            ++index;
        }
        EndRow(index);
    }

    void Reset()
    {
        frameMs_ = 0.0;
        distance_ = std::nan("");
        loop_ = -1;
    }

    void EndRow(std::size_t fields)
    {
        if (fields != roles_.size())
            FailLine(shown_, lineNo_,
                     "found " + std::to_string(fields) + " field" + (fields == 1 ? "" : "s") +
                         ", the header has " + std::to_string(roles_.size()));
        sink_.Row(frameMs_, distance_, loop_);
    }

    // A finite number of 0 or more. An empty field gives NaN where it is
    // allowed, and is refused elsewhere.
    double Amount(std::string_view field, bool distance)
    {
        const auto fail = [&](const std::string& what) {
            const std::string column =
                distance ? std::string(kColumnDistance) : ShownValue(column_);
            FailLine(shown_, lineNo_,
                     column + (field.empty() ? "" : " " + QuotedValue(field)) + " " + what);
        };
        if (field.empty()) {
            if (!distance)
                fail("is empty");
            return std::nan("");
        }
        std::string_view digits = field;
        if (digits.front() == '+')
            digits.remove_prefix(1);
        double value = 0.0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (result.ec == std::errc::result_out_of_range)
            fail("is out of range");
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
            fail("is not a number");
        if (!std::isfinite(value))
            fail("is not finite");
        if (value < 0.0)
            fail("is negative");
        return value;
    }

    int Loop(std::string_view field)
    {
        if (field.empty())
            return -1;
        long long value = 0;
        const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
        const bool whole =
            result.ptr == field.data() + field.size() &&
            (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
        if (!whole || field.front() == '-')
            FailLine(shown_, lineNo_,
                     "loop " + QuotedValue(field) + " is not a whole number of 0 or more");
        if (result.ec != std::errc() || value > kMaxRunLoops)
            FailLine(shown_, lineNo_,
                     "loop " + QuotedValue(field) + " is too large: at most " +
                         std::to_string(kMaxRunLoops));
        return static_cast<int>(value);
    }

    static constexpr std::size_t kRowsBeforeHint = 1024;

    const std::string& shown_;
    const std::string column_;
    FrameSink& sink_;
    const std::uint64_t totalBytes_;
    std::string pending_;
    std::uint64_t lineNo_ = 0;
    std::uint64_t consumed_ = 0; // bytes of the lines passed to Line()
    std::uint64_t headerBytes_ = 0;
    std::size_t rows_ = 0;
    bool haveHeader_ = false;
    std::vector<Role> roles_; // one per column
    std::size_t lastRole_ = 0;
    FramesCsvLayout layout_;
    double frameMs_ = 0.0;
    double distance_ = 0.0;
    int loop_ = -1;
};

class ColumnsSink : public FrameSink {
  public:
    explicit ColumnsSink(FrameColumns& out) : out_(out) {}
    void Begin(const FramesCsvLayout& layout) override
    {
        layout_ = layout;
    }
    void Row(double frameMs, double distance, int loop) override
    {
        out_.frameMs.push_back(frameMs);
        if (layout_.distance)
            out_.distance.push_back(distance);
        if (layout_.loop)
            out_.loop.push_back(loop);
    }

  private:
    FrameColumns& out_;
    FramesCsvLayout layout_;
};

} // namespace

void ReadFramesCsvFile(const std::string& path, const std::string& shownName,
                       const std::string& frameColumn, FrameSink& sink)
{
    InputFile file;
    std::string error;
    Check(file.Open(path, shownName, &error), error);
    CsvReader reader(shownName, frameColumn, sink, file.Size());
    std::vector<char> piece(kCsvPieceBytes);
    while (true) {
        std::size_t got = 0;
        Check(file.Read(piece.data(), piece.size(), &got, &error), error);
        if (got == 0)
            break;
        reader.Feed(piece.data(), got);
    }
    reader.Finish();
}

FrameColumns ParseFramesCsv(std::string_view text, const std::string& shownName,
                            const std::string& frameColumn)
{
    FrameColumns out;
    ColumnsSink sink(out);
    CsvReader reader(shownName, frameColumn, sink, text.size());
    reader.Feed(text.data(), text.size());
    reader.Finish();
    return out;
}
