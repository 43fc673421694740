/*
 * Reads knots from JSON without building a document tree, and writes them. ParseKnotJson gives the
 * parser an iterator that counts line breaks and a KnotReader, whose methods the parser calls as
 * it meets keys, values and brackets. The reader keeps a stack of places, pushed at an opening
 * bracket and popped at its closing one; the top place and the last key decide whether a value is
 * read, skipped or refused. Values gather in one pending knot, which FinishKnot checks and appends
 * when its object closes. A method that returns false stops the parse, with the message in error_.
 */
#include "knot_json.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "float_text.h"
#include "message_text.h"

using nlohmann::json;

namespace {

constexpr const char* kScalarKeys[6] = {"px", "py", "pz", "dx", "dy", "dz"};
constexpr const char* kNotAKnot = "must be an object with \"position\" and \"direction\"";

// A character iterator that counts the line breaks it passes, so that the
// reader knows the line of each knot it meets.
struct LineCountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    // Copies share this counter, so a break counts whichever copy passes it. The total is right as
    // long as each character is passed only once.
    int* breaks;

    reference operator*() const
    {
        return *at;
    }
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
    bool operator==(const LineCountingIterator& other) const
    {
        return at == other.at;
    }
    bool operator!=(const LineCountingIterator& other) const
    {
        return at != other.at;
    }
};

int LineOfByte(std::string_view text, std::size_t byte)
{
    int line = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}

// What a parse error's text says after "... line L, column C: ", with the
// token it quotes cut as QuotedValue cuts it.
std::string ParseErrorReason(const std::string& what, const std::string& lastToken)
{
    // The search for ": " starts at the column, so an earlier one cannot cut the text too soon.
    // Without a column the first ": " is taken, and without that the whole text is kept.
    const auto column = what.find("column ");
    const auto colon = column == std::string::npos ? what.find(": ") : what.find(": ", column);
    std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
    const auto quoted = reason.find("; last read: '");
    if (quoted != std::string::npos)
        reason = reason.substr(0, quoted) + "; last read: " + QuotedValue(lastToken);
    return reason;
}

// Where the reader is in the document.
enum class Place {
    kRootObject, // the top object, looking for "knots"
    kKnots,      // the knot array
    kKnot,       // a knot object
    kVector,     // the "position" or "direction" array of a knot
    kSkipped,    // an ignored value's array or object
};

// The SAX handler that reads the knots as the parser meets them.
class KnotReader {
  public:
    KnotReader(std::string_view text, const std::string& shown, const int* breaks,
               ParsedKnots* parsed)
        : text_(text), shown_(shown), breaks_(breaks), parsed_(parsed)
    {
    }

    const std::string& Error() const
    {
        return error_;
    }

    bool null()
    {
        return NotANumber();
    }
    bool boolean(bool)
    {
        return NotANumber();
    }
    bool string(json::string_t&)
    {
        return NotANumber();
    }
    bool binary(json::binary_t&)
    {
        return NotANumber();
    }
    // Integers arrive without their text, so the digits are written out again and take the same
    // path as other numbers.
    bool number_integer(json::number_integer_t value)
    {
        return Number(std::to_string(value));
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        return Number(std::to_string(value));
    }
    // The text as written is used and not the parser's double, so ReadFloat32 does its own
    // rounding and range check.
    bool number_float(json::number_float_t, const json::string_t& text)
    {
        return Number(text);
    }

    bool start_object(std::size_t)
    {
        // An empty stack means the document's top value, as the parser accepts just one.
        if (stack_.empty())
            return Push(Place::kRootObject);
        switch (stack_.back()) {
        case Place::kKnots:
            knot_ = {};
            // The breaks passed so far all lie before the opening brace, so this is the brace's
            // line. Messages about the knot and ParsedKnots::lines both use it.
            knot_.line = *breaks_ + 1;
            return Push(Place::kKnot);
        case Place::kRootObject:
            if (key_ == "knots")
                return Fail(0, "\"knots\" must be an array of knots");
            return Push(Place::kSkipped);
        case Place::kKnot:
            if (KeyIsRead())
                return KnotFail(KeyNeeds());
            return Push(Place::kSkipped);
        case Place::kVector:
            return KnotFail(VectorElementName() + " is not a number");
        // Containers inside an ignored value are pushed too, so that each closing bracket pops its
        // own entry.
        case Place::kSkipped:
            return Push(Place::kSkipped);
        }
        return false;
    }
    bool key(json::string_t& name)
    {
        key_ = name;
        // The place is checked as well, since a "knots" key inside an ignored value may repeat.
        if (stack_.back() == Place::kRootObject && name == "knots" && sawKnots_)
            return Fail(0, "\"knots\" appears twice");
        if (stack_.back() == Place::kKnot && KeyIsRead()) {
            const int slot = KeySlot();
            if (knot_.seen[slot])
                return KnotFail("\"" + name + "\" appears twice");
            // Marked before the value is read. A wrong value ends the parse, so when the knot
            // closes a marked slot has its value.
            knot_.seen[slot] = true;
        }
        return true;
    }
    bool end_object()
    {
        const Place place = stack_.back();
        stack_.pop_back();
        if (place == Place::kRootObject && !sawKnots_)
            return Fail(0, "the JSON object has no \"knots\" array");
        if (place == Place::kKnot)
            return FinishKnot();
        return true;
    }
    bool start_array(std::size_t)
    {
        // A top-level array is itself the list of knots, with no "knots" key needed.
        if (stack_.empty())
            return Push(Place::kKnots);
        switch (stack_.back()) {
        case Place::kRootObject:
            if (key_ != "knots")
                return Push(Place::kSkipped);
            sawKnots_ = true;
            return Push(Place::kKnots);
        case Place::kKnots:
            knot_.line = *breaks_ + 1;
            return KnotFail(kNotAKnot);
        case Place::kKnot:
            if (key_ == "position" || key_ == "direction") {
                // Both arrays share one buffer: "position" fills slots 0 to 2 and "direction" 3 to
                // 5, whichever comes first in the text.
                vectorSlot_ = key_ == "position" ? 0 : 3;
                vectorLength_ = 0;
                return Push(Place::kVector);
            }
            if (KeyIsRead())
                return KnotFail(KeyNeeds());
            return Push(Place::kSkipped);
        case Place::kVector:
            return KnotFail(VectorElementName() + " is not a number");
        case Place::kSkipped:
            return Push(Place::kSkipped);
        }
        return false;
    }
    bool end_array()
    {
        const Place place = stack_.back();
        stack_.pop_back();
        // Too few elements show only here; a fourth is refused in Number. key_ still names this
        // array, because an object inside it, which could change the key, is refused.
        if (place == Place::kVector && vectorLength_ != 3)
            return KnotFail(VectorNeeds());
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e)
    {
        if (!error_.empty())
            return false;
        const int line = LineOfByte(text_, position);
        if (e.id != 406) {
            error_ = FileMessage(shown_, line, "JSON " + ParseErrorReason(e.what(), lastToken));
            return false;
        }
        // 406: a number beyond the range of a double, which the parser
        // cannot go past. Where a knot reads it, it is out of a float's
        // range; where something else belongs, that is said.
        const std::string name = ValueName();
        if (!name.empty())
            return KnotFail(NumberProblem(NumberRead::kOutOfRange, name, lastToken));
        // NotANumber returns true where the value would be ignored. No message is set then, yet
        // the parser cannot go on, so one is made here. Where it returns false it has already set
        // its own.
        if (NotANumber())
            error_ = FileMessage(shown_, line,
                                 "JSON number " + QuotedValue(lastToken) +
                                     " is out of the range of a double");
        return false;
    }

  private:
    struct Knot {
        int line = 0;
        // Kept apart from `scalar`, so that a knot giving both forms never mixes their values.
        float vector[6] = {};
        float scalar[6] = {};
        bool seen[8] = {}; // the six scalar keys, then "position" and "direction"
    };

    bool Push(Place place)
    {
        stack_.push_back(place);
        return true;
    }

    bool Fail(int line, const std::string& what)
    {
        error_ = FileMessage(shown_, line, what);
        return false;
    }

    // knotIndex_ counts the knots finished, so it is the index from 0 of the pending one: an error
    // in the third knot names knot 2.
    bool KnotFail(const std::string& what)
    {
        return Fail(knot_.line, "knot " + std::to_string(knotIndex_) + ": " + what);
    }

    // Slot of the current key among the keys a knot is read from: 0..5 for
    // "px".."dz", 6 and 7 for "position" and "direction"; -1 for others.
    int KeySlot() const
    {
        for (int k = 0; k < 6; ++k)
            if (key_ == kScalarKeys[k])
                return k;
        if (key_ == "position")
            return 6;
        if (key_ == "direction")
            return 7;
        return -1;
    }
    bool KeyIsRead() const
    {
        return KeySlot() >= 0;
    }
    std::string KeyNeeds() const
    {
        return KeySlot() >= 6 ? VectorNeeds() : "\"" + key_ + "\" is not a number";
    }
    std::string VectorNeeds() const
    {
        return "\"" + key_ + "\" must be an array of 3 numbers";
    }
    // The count of elements stored is also the index of the one now met: after two numbers of
    // "position" the name is "position"[2].
    std::string VectorElementName() const
    {
        return "\"" + key_ + "\"[" + std::to_string(vectorLength_) + "]";
    }

    // The name of the value the parser is at, when it is one a knot is read
    // from; "" otherwise.
    std::string ValueName() const
    {
        if (stack_.empty())
            return "";
        if (stack_.back() == Place::kVector)
            return VectorElementName();
        if (stack_.back() == Place::kKnot && KeySlot() >= 0 && KeySlot() < 6)
            return "\"" + key_ + "\"";
        return "";
    }

    // A value that is neither a container nor a number a knot is read from:
    // refused where a knot needs something else, ignored elsewhere.
    bool NotANumber()
    {
        if (stack_.empty())
            return Fail(0, "the JSON document must be an array of knots or an object with a "
                           "\"knots\" array");
        switch (stack_.back()) {
        case Place::kRootObject:
            if (key_ == "knots")
                return Fail(0, "\"knots\" must be an array of knots");
            return true;
        case Place::kKnots:
            knot_.line = *breaks_ + 1;
            return KnotFail(kNotAKnot);
        case Place::kKnot:
            return KeyIsRead() ? KnotFail(KeyNeeds()) : true;
        case Place::kVector:
            return KnotFail(VectorElementName() + " is not a number");
        case Place::kSkipped:
            return true;
        }
        return false;
    }

    bool Number(const std::string& text)
    {
        const std::string name = ValueName();
        // No knot reads this number, so NotANumber decides whether its place allows it to be
        // ignored.
        if (name.empty())
            return NotANumber();
        float value = 0.0f;
        const NumberRead read = ReadFloat32(text, &value);
        if (read != NumberRead::kNumber)
            return KnotFail(NumberProblem(read, name, text));
        if (stack_.back() == Place::kVector) {
            // Checked before the store: a fourth element of "direction" would go to index 3 + 3 =
            // 6, past the end of the six floats, and one of "position" to index 3, where
            // "direction" begins.
            if (vectorLength_ >= 3)
                return KnotFail(VectorNeeds());
            knot_.vector[vectorSlot_ + vectorLength_++] = value;
        } else {
            knot_.scalar[KeySlot()] = value;
        }
        return true;
    }

    bool FinishKnot()
    {
        const float* v = knot_.vector;
        // Either array selects the array form, which then needs both, and values under "px" to
        // "dz" are left unused. With neither array, all six scalars are needed.
        if (knot_.seen[6] || knot_.seen[7]) {
            for (int slot = 6; slot < 8; ++slot)
                if (!knot_.seen[slot])
                    return KnotFail(std::string("has no \"") +
                                    (slot == 6 ? "position" : "direction") + "\"");
        } else {
            for (int k = 0; k < 6; ++k)
                if (!knot_.seen[k])
                    return KnotFail(
                        std::string("has neither \"position\" and \"direction\" nor \"") +
                        kScalarKeys[k] + "\"");
            v = knot_.scalar;
        }
        parsed_->knots.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
        parsed_->lines.push_back(knot_.line);
        ++knotIndex_;
        return true;
    }

    std::string_view text_;
    // Held by reference, like the text, the counter and the result, so all of them must outlive
    // the reader.
    const std::string& shown_;
    const int* breaks_;
    ParsedKnots* parsed_;
    std::vector<Place> stack_;
    // The last key met at any depth. Keys inside a skipped value overwrite it, which does no harm:
    // an object gives a new key before its next value.
    std::string key_;
    bool sawKnots_ = false;
    Knot knot_;
    std::size_t knotIndex_ = 0;
    int vectorSlot_ = 0;
    int vectorLength_ = 0;
    std::string error_;
};

} // namespace

// After a failure *parsed still holds the knots finished before the error.
bool ParseKnotJson(std::string_view text, const std::string& shown, ParsedKnots* parsed,
                   std::string* error)
{
    parsed->knots.clear();
    parsed->lines.clear();
    int breaks = 0;
    KnotReader reader(text, shown, &breaks, parsed);
    LineCountingIterator first{text.data(), &breaks};
    LineCountingIterator last{text.data() + text.size(), &breaks};
    if (!json::sax_parse(first, last, &reader)) {
        *error = reader.Error();
        return false;
    }
    return true;
}

std::string JsonNumber(float value)
{
    // JSON has no NaN or infinity. With null the output stays valid JSON, but KnotReader refuses
    // it as an element of a vector.
    if (!std::isfinite(value))
        return "null";
    // "-0" would read back as the integer 0.
    if (value == 0.0f && std::signbit(value))
        return "-0.0";
    return FloatText(value);
}

std::string KnotsAsJson(const KnotList& knots)
{
    std::string out = "{\n  \"knots\": [";
    for (std::size_t i = 0; i < knots.size(); ++i) {
        const KnotRecord& k = knots[i];
        // The separator goes before each knot, so none follows the last. With no knots the
        // brackets close at once, as "knots": [].
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"position\": [" + JsonNumber(k.position.x) + ", " + JsonNumber(k.position.y) +
               ", " + JsonNumber(k.position.z) + "], \"direction\": [" + JsonNumber(k.direction.x) +
               ", " + JsonNumber(k.direction.y) + ", " + JsonNumber(k.direction.z) + "]}";
    }
    out += knots.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
