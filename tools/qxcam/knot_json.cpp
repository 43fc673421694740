/*
 * Reads knots from JSON in two passes over the same text. The first builds the document and gives
 * the values; since that keeps no line numbers, KnotLines runs a SAX pass with a counting iterator
 * to find the line of each element of the knot array. ParseKnotJson pairs the two by index and has
 * ToKnot convert the elements, with a KnotContext that places a failure at its file, line and
 * knot.
 */
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "knot_input.h"
#include "tool_error.h"

using nlohmann::json;

namespace {

// A character iterator that counts the line breaks it passes, so that a SAX
// pass can tell on which line each element starts.
struct LineCountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    // A pointer, because the parser works on copies of the iterator: they must share one counter
    // with KnotLineFinder.
    int* breaks;

    reference operator*() const
    {
        return *at;
    }
    // A break counts once it has been passed, so the line of the next character is *breaks + 1.
    LineCountingIterator& operator++()
    {
        if (*at == '\n')
            ++*breaks;
        ++at;
        return *this;
    }
    LineCountingIterator operator++(int)
    {
        LineCountingIterator before = *this;
        ++*this;
        return before;
    }
    // Position alone decides; the counter plays no part in reaching the end.
    bool operator==(const LineCountingIterator& other) const
    {
        return at == other.at;
    }
    bool operator!=(const LineCountingIterator& other) const
    {
        return at != other.at;
    }
};

// SAX handler that records the line of every element of the knot array: the
// root array, or the array under the root object's key "knots".
struct KnotLineFinder {
    // The counter that the iterators advance while the parser calls this handler.
    const int* breaks;
    std::vector<int> lines;
    std::vector<char> stack; // 'k' knot array, 'a' other array, 'o' object
    // Set between the root object's key "knots" and the value that follows it.
    bool knotsNext = false;

    // Called at the start of a value, before a container pushes itself, so the top of the stack is
    // the value's parent. Numbers inside a "position" array see 'a' there and are not recorded.
    void Element()
    {
        if (!stack.empty() && stack.back() == 'k')
            lines.push_back(*breaks + 1);
        knotsNext = false;
    }
    bool null()
    {
        Element();
        return true;
    }
    bool boolean(bool)
    {
        Element();
        return true;
    }
    bool number_integer(json::number_integer_t)
    {
        Element();
        return true;
    }
    bool number_unsigned(json::number_unsigned_t)
    {
        Element();
        return true;
    }
    bool number_float(json::number_float_t, const json::string_t&)
    {
        Element();
        return true;
    }
    bool string(json::string_t&)
    {
        Element();
        return true;
    }
    bool binary(json::binary_t&)
    {
        Element();
        return true;
    }
    bool start_object(std::size_t)
    {
        Element();
        stack.push_back('o');
        return true;
    }
    bool key(json::string_t& name)
    {
        // A depth of 1 means the root object; a "knots" key inside a knot is ignored.
        knotsNext = stack.size() == 1 && name == "knots";
        return true;
    }
    bool end_object()
    {
        stack.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        // Read before Element, which clears knotsNext. An empty stack means that this array is the
        // root.
        const bool knots = stack.empty() || knotsNext;
        Element();
        stack.push_back(knots ? 'k' : 'a');
        return true;
    }
    bool end_array()
    {
        stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return false;
    }
};

std::vector<int> KnotLines(const std::string& text)
{
    int breaks = 0;
    KnotLineFinder finder{&breaks, {}, {}, false};
    LineCountingIterator first{text.data(), &breaks};
    LineCountingIterator last{text.data() + text.size(), &breaks};
    json::sax_parse(first, last, &finder);
    return finder.lines;
}

int LineOfByte(const std::string& text, std::size_t byte)
{
    int line = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}

// The part of a parse error's text after "... line L, column C: ".
std::string ParseErrorReason(const std::string& what)
{
    const auto column = what.find("column ");
    // Searching from "column " skips earlier colons. Without that word the first ": " is used, and
    // without a colon the whole text is kept.
    const auto colon = column == std::string::npos ? what.find(": ") : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

// Where a knot came from, for messages. `file` is a reference, so the context must not outlive the
// name; `index` counts from 0.
struct KnotContext {
    const std::string& file;
    int line;
    std::size_t index;
};

[[noreturn]] void FailKnot(const KnotContext& ctx, const std::string& what)
{
    FailFile(ctx.file, ctx.line, "knot " + std::to_string(ctx.index) + ": " + what);
}

float ToFloat(const json& value, const std::string& name, const KnotContext& ctx)
{
    if (!value.is_number())
        FailKnot(ctx, name + " is not a number");
    // Checked both as double and as float: 1e39 is finite as a double but becomes infinite as a
    // float.
    const double d = value.get<double>();
    const float f = static_cast<float>(d);
    if (!std::isfinite(d) || !std::isfinite(f))
        FailKnot(ctx, name + " is out of the range of a 32-bit float");
    return f;
}

qxVec3 ToVec3(const json& knot, const char* key, const KnotContext& ctx)
{
    const auto found = knot.find(key);
    if (found == knot.end())
        FailKnot(ctx, std::string("has no \"") + key + "\"");
    if (!found->is_array() || found->size() != 3)
        FailKnot(ctx, std::string("\"") + key + "\" must be an array of 3 numbers");
    const std::string name = std::string("\"") + key + "\"";
    return {ToFloat((*found)[0], name + "[0]", ctx), ToFloat((*found)[1], name + "[1]", ctx),
            ToFloat((*found)[2], name + "[2]", ctx)};
}

// Accepts two forms of a knot: two arrays of three numbers, or six separate keys as in the CSV
// header.
KnotRecord ToKnot(const json& knot, const KnotContext& ctx)
{
    if (!knot.is_object())
        FailKnot(ctx, "must be an object with \"position\" and \"direction\"");
    // One of the two keys is enough to choose this form, so a knot with just "position" is told
    // that it has no "direction".
    if (knot.contains("position") || knot.contains("direction"))
        return {ToVec3(knot, "position", ctx), ToVec3(knot, "direction", ctx)};
    const char* names[6] = {"px", "py", "pz", "dx", "dy", "dz"};
    float v[6];
    for (int k = 0; k < 6; ++k) {
        const auto found = knot.find(names[k]);
        if (found == knot.end())
            FailKnot(ctx, "has neither \"position\" and \"direction\" nor \"" +
                              std::string(names[k]) + "\"");
        v[k] = ToFloat(*found, std::string("\"") + names[k] + "\"", ctx);
    }
    return {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
}

} // namespace

ParsedKnots ParseKnotJson(const std::string& text, const std::string& shownName)
{
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        FailFile(shownName, LineOfByte(text, e.byte), "JSON " + ParseErrorReason(e.what()));
    }
    // Points into `doc`, so the document must stay alive while the knots are read.
    const json* array = &doc;
    if (doc.is_object()) {
        const auto found = doc.find("knots");
        if (found == doc.end())
            FailFile(shownName, "the JSON object has no \"knots\" array");
        array = &*found;
    }
    // Also catches a root that is neither object nor array, such as a bare number.
    if (!array->is_array())
        FailFile(shownName, "\"knots\" must be an array of knots");

    const std::vector<int> lines = KnotLines(text);
    ParsedKnots parsed;
    for (std::size_t k = 0; k < array->size(); ++k) {
        // Falls back to 0, the mark for an unknown line, should the second pass have found fewer
        // elements.
        const KnotContext ctx{shownName, k < lines.size() ? lines[k] : 0, k};
        parsed.knots.push_back(ToKnot((*array)[k], ctx));
        parsed.lines.push_back(ctx.line);
    }
    return parsed;
}
