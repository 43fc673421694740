// The pieces of the one-line messages that the tools and the viewer print,
// and of names that go into JSON or onto pictures.
#ifndef QXCAM_COMMON_MESSAGE_TEXT_H
#define QXCAM_COMMON_MESSAGE_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

// "FILE: what", or "FILE:LINE: what" when line is above 0.
std::string FileMessage(const std::string& file, int line, const std::string& what);

// The most characters between the quotes of QuotedValue.
constexpr std::size_t kQuotedValueLimit = 60;

// A value from an input file, quoted for a message: in double quotes, with
// `"` and `\` escaped, a control character or a byte that is not UTF-8 as
// \n, \r, \t or \xNN (so a NUL shows as \x00 and cannot end the message),
// and cut where the quoted text would pass kQuotedValueLimit characters (an
// escape counts as the characters it takes), as `"first ones..." (N bytes)`.
std::string QuotedValue(std::string_view value);

// A value for a message: as it is when it is short (kQuotedValueLimit
// characters at most) and plain (printable ASCII without blanks, quotes or
// commas), else QuotedValue.
std::string ShownValue(std::string_view value);

// The text as valid UTF-8: well-formed sequences stay as they are, every
// other byte becomes the four characters \xNN. The result can go into JSON
// and onto cairo pictures; text that is already UTF-8 comes back unchanged.
std::string ShowableText(std::string_view text);

// The same, at most `limit` bytes of it: cut before the first character or
// escape that would pass the limit, never inside one. `cut`, when given,
// tells whether anything was left out.
std::string ShowableText(std::string_view text, std::size_t limit, bool* cut);

// A number for a message or a label, by one rule: at most 6 significant
// digits, in exponent form when it is very large or small ("1e+308",
// "1e-300", "0.25", "1589.24"), "nan" and "inf" as such. Never hundreds of
// digits, never a tiny number shown as 0.
std::string NumberText(double value);

// "1 knot", "0 knots", "2 knots": the count and the noun, plural unless the
// count is 1. The noun must take a plain "s".
std::string Counted(std::uint64_t count, std::string_view noun);

#endif
