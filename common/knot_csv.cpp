/*
 * Turns CSV text into knots and back. ParseKnotCsv walks the text line by line: the first line
 * that is not blank goes to ReadHeader, which records where each of the six values stands, and
 * later ones go to ReadRow, which picks its fields through that table. These helpers word only
 * what is wrong; ParseKnotCsv adds the file name and the line.
 */
#include "knot_csv.h"

#include <array>
#include <vector>

#include "float_text.h"
#include "message_text.h"

namespace {

// This order is also that of the slots in `at` and `v`: 0 to 2 make the position, 3 to 5 the
// direction.
constexpr std::array<std::string_view, 6> kColumns = {"px", "py", "pz", "dx", "dy", "dz"};
constexpr const char* kHeader = "px,py,pz,dx,dy,dz";

std::string_view Trim(std::string_view s)
{
    const char* blanks = " \t\r";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// Empty fields are kept, also after a trailing comma: "1,2," gives "1", "2" and "", so a count of
// the fields shows the gap. The results point into the text of `line` and copy nothing.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto comma = line.find(',', start);
        // For the last field `comma` is npos, and substr cuts the huge length down to what is
        // left.
        fields.push_back(Trim(line.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// The column of each of the six values, from the header line.
bool ReadHeader(std::string_view line, std::array<std::size_t, 6>* at, std::string* what)
{
    const auto names = SplitFields(line);
    std::array<bool, 6> seen{};
    for (std::size_t col = 0; col < names.size(); ++col) {
        std::size_t which = kColumns.size();
        for (std::size_t k = 0; k < kColumns.size(); ++k)
            if (names[col] == kColumns[k])
                which = k;
        if (which == kColumns.size()) {
            *what =
                "unknown column " + QuotedValue(names[col]) + "; the header must name " + kHeader;
            return false;
        }
        if (seen[which]) {
            *what = "column " + QuotedValue(names[col]) + " appears twice";
            return false;
        }
        // The header "dx,dy,dz,px,py,pz" ends with `at` as {3, 4, 5, 0, 1, 2}: px is found in
        // column 3, dx in column 0.
        seen[which] = true;
        (*at)[which] = col;
    }
    for (std::size_t k = 0; k < kColumns.size(); ++k)
        if (!seen[k]) {
            *what =
                "the header lacks column " + QuotedValue(kColumns[k]) + "; it must name " + kHeader;
            return false;
        }
    return true;
}

bool ReadRow(std::string_view line, const std::array<std::size_t, 6>& at, KnotRecord* knot,
             std::string* what)
{
    const auto fields = SplitFields(line);
    // Must come before the lookups below. ReadHeader lets through only headers with exactly the
    // six names, so each at[k] is below 6 and fits a row of six fields.
    if (fields.size() != kColumns.size()) {
        *what = "expected 6 values, found " + std::to_string(fields.size());
        return false;
    }
    float v[6];
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
        const std::string_view field = fields[at[k]];
        const NumberRead read = ReadFloat32(field, &v[k]);
        if (read != NumberRead::kNumber) {
            *what = NumberProblem(read, kColumns[k], field);
            return false;
        }
    }
    *knot = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
    return true;
}

} // namespace

bool ParseKnotCsv(std::string_view text, const std::string& shown, ParsedKnots* parsed,
                  std::string* error)
{
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);

    parsed->knots.clear();
    parsed->lines.clear();
    bool haveHeader = false;
    std::array<std::size_t, 6> at{};
    int lineNo = 0;
    std::string what;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, newline));
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        // Blank lines are counted too, so the number in a message matches the file.
        ++lineNo;
        if (line.empty())
            continue;
        KnotRecord knot{};
        const bool ok = haveHeader ? ReadRow(line, at, &knot, &what) : ReadHeader(line, &at, &what);
        if (!ok) {
            *error = FileMessage(shown, lineNo, what);
            // The knots of the rows before this one stay in *parsed.
            return false;
        }
        if (haveHeader) {
            parsed->knots.push_back(knot);
            parsed->lines.push_back(lineNo);
        }
        haveHeader = true;
    }
    if (!haveHeader) {
        *error = FileMessage(shown, 0, std::string("empty file; expected the header ") + kHeader);
        return false;
    }
    return true;
}

std::string KnotsAsCsv(const KnotList& knots)
{
    std::string out = std::string(kHeader) + "\n";
    for (const KnotRecord& k : knots) {
        for (float v : {k.position.x, k.position.y, k.position.z, k.direction.x, k.direction.y})
            out += FloatText(v) + ",";
        out += FloatText(k.direction.z) + "\n";
    }
    return out;
}
