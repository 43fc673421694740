/*
 * Reads knots from CSV text in one pass over its lines. The first line that is not blank goes to
 * ReadHeader, which works out the column of each of the six values; later lines are split by
 * SplitFields and read by ParseValue in that order. The pieces are string views into the caller's
 * text, so nothing is copied until a message or a number is made. Bad input ends in FailFile,
 * which does not return.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "knot_input.h"
#include "tool_error.h"

namespace {

// The order here is the order of the values in a knot; ParseKnotCsv builds the record from it.
constexpr std::array<std::string_view, 6> kColumns = {"px", "py", "pz", "dx", "dy", "dz"};

// Taking off '\r' is what makes CRLF line ends work, as lines are cut at '\n'.
std::string_view Trim(std::string_view s)
{
    const char* blanks = " \t\r";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// Keeps empty fields: "1,,3" gives three, and a comma at the end gives an empty last one.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto comma = line.find(',', start);
        // Without a further comma the length is huge, and substr cuts it to the end of the line.
        fields.push_back(Trim(line.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// Column index of each of the six values, from the header line.
std::array<std::size_t, 6> ReadHeader(std::string_view line, const std::string& file, int lineNo)
{
    const auto names = SplitFields(line);
    std::array<std::size_t, 6> at{};
    std::array<bool, 6> seen{};
    for (std::size_t col = 0; col < names.size(); ++col) {
        // The size of kColumns stands for "no match".
        std::size_t which = kColumns.size();
        for (std::size_t k = 0; k < kColumns.size(); ++k)
            if (names[col] == kColumns[k])
                which = k;
        if (which == kColumns.size())
            FailFile(file, lineNo,
                     "unknown column \"" + std::string(names[col]) +
                         "\"; the header must name px,py,pz,dx,dy,dz");
        if (seen[which])
            FailFile(file, lineNo, "column \"" + std::string(names[col]) + "\" appears twice");
        seen[which] = true;
        // For the header dx,dy,dz,px,py,pz the result is {3, 4, 5, 0, 1, 2}.
        at[which] = col;
    }
    for (std::size_t k = 0; k < kColumns.size(); ++k)
        if (!seen[k])
            FailFile(file, lineNo,
                     "the header lacks column \"" + std::string(kColumns[k]) +
                         "\"; it must name px,py,pz,dx,dy,dz");
    return at;
}

float ParseValue(std::string_view field, std::string_view column, const std::string& file,
                 int lineNo)
{
    // std::from_chars does not take a leading plus, so "+1.5" is read as "1.5". Messages still
    // quote the field as written.
    std::string_view digits = field;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    const bool whole = result.ptr == digits.data() + digits.size();
    if (field.empty())
        FailFile(file, lineNo, "column " + std::string(column) + " is empty");
    // Checked before the general case so that 1e39 gets its own message.
    if (result.ec == std::errc::result_out_of_range)
        FailFile(file, lineNo,
                 std::string(column) + " = \"" + std::string(field) +
                     "\" is out of the range of a 32-bit float");
    // from_chars accepts "nan" and "inf", hence the test for a finite value; "1.5x" fails because
    // it is not used up.
    if (result.ec != std::errc() || !whole || !std::isfinite(value))
        FailFile(file, lineNo,
                 std::string(column) + " = \"" + std::string(field) + "\" is not a finite number");
    return value;
}

} // namespace

ParsedKnots ParseKnotCsv(const std::string& text, const std::string& shownName)
{
    std::string_view rest(text);
    // The byte order mark would otherwise stick to the first column name and make it unknown.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);

    ParsedKnots parsed;
    bool haveHeader = false;
    std::array<std::size_t, 6> at{};
    int lineNo = 0;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        // Counted before blank lines are skipped, so that messages give the line of the file.
        ++lineNo;
        line = Trim(line);
        if (line.empty())
            continue;
        if (!haveHeader) {
            at = ReadHeader(line, shownName, lineNo);
            haveHeader = true;
            continue;
        }
        const auto fields = SplitFields(line);
        // The header has passed with exactly six columns, so this check also keeps at[k] within
        // the fields.
        if (fields.size() != kColumns.size())
            FailFile(shownName, lineNo,
                     "expected 6 values, found " + std::to_string(fields.size()));
        float v[6];
        for (std::size_t k = 0; k < kColumns.size(); ++k)
            v[k] = ParseValue(fields[at[k]], kColumns[k], shownName, lineNo);
        parsed.knots.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
        parsed.lines.push_back(lineNo);
    }
    // Reached with blank lines alone, too. A header without rows is accepted and gives no knots.
    if (!haveHeader)
        FailFile(shownName, "empty file; expected the header px,py,pz,dx,dy,dz");
    return parsed;
}
