/*
 * Turns values from input files into text that fits a one-line message, JSON or a picture.
 * QuotedValue and ShowableText walk their input the same way: Utf8Length judges the bytes at the
 * current position, a well-formed sequence is copied whole, and a rejected byte is escaped and
 * stepped over alone. ShownValue falls back on QuotedValue for text that is not plain. The
 * functions share no state.
 */
#include "message_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0
// when its first byte does not start one.
std::size_t Utf8Length(std::string_view s)
{
    // `s` must not be empty, as byte(0) is read unchecked; both callers ask only while bytes are
    // left.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto follows = [&](std::size_t i, unsigned char lo, unsigned char hi) {
        // The size is tested first, so a sequence cut off by the end of the text gives 0 rather
        // than a read past it.
        return i < s.size() && byte(i) >= lo && byte(i) <= hi;
    };
    const unsigned char b = byte(0);
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return follows(1, 0x80, 0xBF) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // No overlong forms (E0 A0..), no surrogates (ED ..9F).
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        return follows(1, lo, hi) && follows(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // No overlong forms (F0 90..), nothing beyond U+10FFFF (F4 ..8F).
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        return follows(1, lo, hi) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Adds exactly four characters, the width ShowableText reckons with: 0xFF becomes \xff.
void AppendHexByte(std::string& out, unsigned char b)
{
    const char* digits = "0123456789abcdef";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
}

} // namespace

std::string NumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string ShownValue(std::string_view value)
{
    // An empty value is not plain, so it shows as a visible pair of quotes instead of a gap in the
    // message.
    bool plain = !value.empty() && value.size() <= kQuotedValueLimit;
    for (char c : value)
        plain = plain && c > ' ' && c < 0x7F && c != '"' && c != ',';
    return plain ? std::string(value) : QuotedValue(value);
}

std::string FileMessage(const std::string& file, int line, const std::string& what)
{
    if (line > 0)
        return file + ":" + std::to_string(line) + ": " + what;
    return file + ": " + what;
}

std::string QuotedValue(std::string_view value)
{
    std::string out = "\"";
    std::size_t shown = 0; // characters shown, an escape counting as written
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t n = Utf8Length(value.substr(at));
        const unsigned char b = static_cast<unsigned char>(value[at]);
        std::string piece;
        if (n == 0 || b < 0x20 || b == 0x7F) {
            if (b == '\n')
                piece = "\\n";
            else if (b == '\r')
                piece = "\\r";
            else if (b == '\t')
                piece = "\\t";
            else
                AppendHexByte(piece, b);
        } else {
            if (b == '"' || b == '\\')
                piece = "\\";
            piece.append(value.substr(at, n));
        }
        // A multi-byte character counts as one, an escape as its full length. With 59 shown, a
        // newline (width 2) would make 61 and ends the loop, so no escape is split.
        const std::size_t width = n > 1 ? 1 : piece.size();
        if (shown + width > kQuotedValueLimit)
            break;
        out += piece;
        shown += width;
        at += n == 0 ? 1 : n;
    }
    // Only the break leaves bytes over: 60 plain letters come back whole, 61 give the first 60,
    // the dots and "(61 bytes)".
    if (at < value.size())
        return out + "...\" (" + Counted(value.size(), "byte") + ")";
    return out + "\"";
}

std::string ShowableText(std::string_view text)
{
    return ShowableText(text, std::string::npos, nullptr);
}

std::string ShowableText(std::string_view text, std::size_t limit, bool* cut)
{
    std::string out;
    // The one-argument form passes npos as the limit; reserving that much would throw.
    out.reserve(std::min(text.size(), limit));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = Utf8Length(text.substr(at));
        // Here the limit counts bytes, not characters as in QuotedValue. Control characters and
        // quotes have length 1 and pass through unescaped.
        if (out.size() + (n == 0 ? 4 : n) > limit)
            break;
        if (n == 0) {
            AppendHexByte(out, static_cast<unsigned char>(text[at]));
            at += 1;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    if (cut)
        *cut = at < text.size();
    return out;
}

std::string Counted(std::uint64_t count, std::string_view noun)
{
    std::string out = std::to_string(count) + " ";
    out.append(noun);
    if (count != 1)
        out += "s";
    return out;
}
