// Knot JSON: the forms it reads, numbers rounded once as in CSV, refusals
// that name the knot and its line, and a writing that reads back.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "knot_csv.h"
#include "knot_json.h"
#include "message_text.h"

namespace {

// Feeds JSON text to ParseKnotJson and knots to KnotsAsJson, and holds the reader against
// ParseKnotCsv so that both formats give the same float for the same digits. A parse fills knots
// with a line number for each, or one error that names the file and, where it can, the line, the
// knot and the value at fault. Errors must stay short, on one line and in UTF-8 whatever the input
// holds. These two knots are what each text of the first test must give.
const KnotList kPair = {{{0, 0, 0}, {0, 0, 1}}, {{1, 2, 3}, {1, 0, 0}}};

// Compares the bytes of the records, so -0 and 0 differ. Equal sizes are required before memcmp,
// which would otherwise run past the shorter list, and empty lists return early because their
// data() may be null.
bool SameBits(const KnotList& a, const KnotList& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(KnotRecord)) == 0);
}

// Copies the bytes with memcpy, as reading a float through an integer pointer is undefined
// behavior. The result tells -0.0 (0x80000000) from 0, which a float comparison cannot.
std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

TEST(CommonKnotJson, ReadsEveryFormAndIgnoresOtherKeys)
{
    // The expected lines are those on which each knot's object opens. In the last text the "knots"
    // inside "meta" must not be taken for the list, nor the "position" inside "w" for a second
    // position of its knot: keys count only at their own level.
    const struct {
        const char* what;
        std::string text;
        std::vector<int> lines;
    } cases[] = {
        {"object",
         "{\"knots\": [\n {\"position\": [0, 0, 0], \"direction\": [0, 0, 1]},\n"
         " {\"position\": [1, 2, 3], \"direction\": [1, 0, 0]}\n]}",
         {2, 3}},
        {"bare array",
         "[{\"position\": [0, 0, 0], \"direction\": [0, 0, 1]},\n\n"
         "{\"direction\": [1.0, 0e0, 0], \"position\": [1, 2.0, 3]}]",
         {1, 3}},
        {"the CSV columns",
         "[{\"px\": 0, \"py\": 0, \"pz\": 0, \"dx\": 0, \"dy\": 0, \"dz\": 1},\n"
         " {\"dz\": 0, \"dy\": 0, \"dx\": 1, \"pz\": 3, \"py\": 2, \"px\": 1}]",
         {1, 2}},
        {"other keys, nested",
         "\xEF\xBB\xBF{\"name\": \"loop\", \"meta\": {\"knots\": 5, \"list\": [1, [2], {}]},\n"
         " \"knots\": [{\"position\": [0, 0, 0], \"note\": [\"x\", null], \"direction\": [0, 0, "
         "1]},\n"
         " {\"position\": [1, 2, 3], \"direction\": [1, 0, 0], \"w\": {\"position\": true}}],\n"
         " \"after\": 1e30}",
         {2, 3}},
    };
    for (const auto& c : cases) {
        ParsedKnots parsed;
        std::string error;
        ASSERT_TRUE(ParseKnotJson(c.text, "k.json", &parsed, &error)) << c.what << ": " << error;
        EXPECT_TRUE(SameBits(parsed.knots, kPair)) << c.what;
        EXPECT_EQ(parsed.lines, c.lines) << c.what;
    }
    ParsedKnots parsed;
    std::string error;
    // An empty array is a valid document with no knots, as a header alone is in CSV.
    ASSERT_TRUE(ParseKnotJson("{\"knots\": []}", "k.json", &parsed, &error)) << error;
    EXPECT_TRUE(parsed.knots.empty());
}

TEST(CommonKnotJson, NumbersReadAsInCsv)
{
    // Each text in a position, read by both formats: the same bits.
    const char* texts[] = {
        "1.00000005960464477539062500000000000000000000000000001", // rounded once: 1.0000001
        "0.1",
        "16777217", // an integer rounds once too
        "123456789012345678901234567890",
        "-0.0",
        "3.4028235e38",
        "1e-45",
    };
    // The text stands for the x of the position in both documents and the rest stays fixed.
    // 16777217 lies halfway between two floats and goes to the even one, 16777216. The first text
    // would become 1 if it passed through a double, which lands exactly on the midpoint. The
    // 30-digit integer is too large for 64 bits, so it cannot be read by way of such an integer.
    for (const char* text : texts) {
        ParsedKnots json, csv;
        std::string error;
        ASSERT_TRUE(ParseKnotJson(std::string("[{\"position\": [") + text +
                                      ", 0, 0], \"direction\": [0, 0, 1]}]",
                                  "k.json", &json, &error))
            << text << ": " << error;
        ASSERT_TRUE(ParseKnotCsv(std::string("px,py,pz,dx,dy,dz\n") + text + ",0,0,0,0,1\n",
                                 "k.csv", &csv, &error))
            << text << ": " << error;
        // Compared as bits, or a lost sign on -0.0 would go unnoticed.
        EXPECT_EQ(Bits(json.knots[0].position.x), Bits(csv.knots[0].position.x)) << text;
    }
}

TEST(CommonKnotJson, RefusesWithTheKnotItsLineAndTheReason)
{
    const std::string knot0 = "{\"position\": [0, 0, 0], \"direction\": [0, 0, 1]}";
    // Indexes inside a knot start at 0 as well: "position"[1] is the second number. Faults in the
    // shape of the whole document, such as a missing "knots" array, carry no line. Out of range
    // numbers come in two kinds: 1e39 fits a double but not a float, while 1e400 is past a double
    // too, yet inside a knot both must give the same message.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{\"knots\": [\n" + knot0 + ",\n {\"position\": [1, 2, 3] \"direction\": [0, 0, 1]}]}",
         "k.json:3: JSON syntax error while parsing object - unexpected string literal; expected "
         "'}'"},
        {"", "k.json:1: JSON syntax error while parsing value - unexpected end of input"},
        {"{\"knots\": [\n" + knot0 + ",\n {\"position\": [1, 2, 3]}\n]}",
         "k.json:3: knot 1: has no \"direction\""},
        {"[{\"px\": 0, \"py\": 0, \"pz\": 0, \"dx\": 0, \"dy\": 0}]",
         "k.json:1: knot 0: has neither \"position\" and \"direction\" nor \"dz\""},
        {"[{\"position\": [0, 0], \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\" must be an array of 3 numbers"},
        {"[{\"position\": [0, 0, 0, 0], \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\" must be an array of 3 numbers"},
        {"[{\"position\": 5, \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\" must be an array of 3 numbers"},
        {"[{\"position\": [0, \"a\", 0], \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\"[1] is not a number"},
        {"[{\"position\": [0, [1], 0], \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\"[1] is not a number"},
        {"[{\"px\": \"1\", \"py\": 0, \"pz\": 0, \"dx\": 0, \"dy\": 0, \"dz\": 1}]",
         "k.json:1: knot 0: \"px\" is not a number"},
        {"[{\"position\": [0, 0, 0], \"position\": [1, 1, 1], \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\" appears twice"},
        {"[" + knot0 + ",\n\n 7]",
         "k.json:3: knot 1: must be an object with \"position\" and \"direction\""},
        {"[" + knot0 + ", [1, 2]]",
         "k.json:1: knot 1: must be an object with \"position\" and \"direction\""},
        {"{\"knots\": {}}", "k.json: \"knots\" must be an array of knots"},
        {"{\"knots\": 3}", "k.json: \"knots\" must be an array of knots"},
        {"{\"knots\": [], \"knots\": []}", "k.json: \"knots\" appears twice"},
        {"{\"path\": []}", "k.json: the JSON object has no \"knots\" array"},
        {"42",
         "k.json: the JSON document must be an array of knots or an object with a \"knots\" array"},
        {"[" + knot0 + ",\n {\"position\": [1e-50, 0, 0], \"direction\": [0, 0, 1]}]",
         "k.json:2: knot 1: \"position\"[0] = \"1e-50\" is out of the range of a 32-bit float"},
        {"[{\"position\": [0, 1e39, 0], \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\"[1] = \"1e39\" is out of the range of a 32-bit float"},
        // Beyond a double: the parser stops, and the knot is still named.
        {"[{\"position\": [0, 0, 1e400], \"direction\": [0, 0, 1]}]",
         "k.json:1: knot 0: \"position\"[2] = \"1e400\" is out of the range of a 32-bit float"},
        // The parser stops there even where nothing would read it.
        {"{\"knots\": [],\n \"after\": 1e400000}",
         "k.json:2: JSON number \"1e400000\" is out of the range of a double"},
        {"[{\"dz\": -1e999, \"dy\": 0, \"dx\": 0, \"pz\": 0, \"py\": 0, \"px\": 0}]",
         "k.json:1: knot 0: \"dz\" = \"-1e999\" is out of the range of a 32-bit float"},
    };
    for (const auto& c : cases) {
        ParsedKnots parsed;
        std::string error;
        EXPECT_FALSE(ParseKnotJson(c.text, "k.json", &parsed, &error)) << c.error;
        // Only the start is compared, because a range error goes on after the expected text. The
        // next check searches the whole message, so the JSON library's own exception prefix cannot
        // hide in that tail.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(error.find("[json.exception"), std::string::npos) << error;
    }
}

TEST(CommonKnotJson, ErrorsAreOneShortLineOfUtf8)
{
    const std::string knots = "[{\"position\": [0, 0, 0], \"direction\": [0, 0, 1]}, ";
    const std::string cases[] = {
        knots + std::string(50u << 20, '7') + "x]", // a 50 MB token
        knots + "\"name \xFF\xFE\"]",               // bytes that are not UTF-8
        knots + std::string("\"a\0b\"]", 6),        // a NUL in a string
        knots + "{\"position\": [" + std::string(1 << 20, '1') + "e999, 0, 0]}]",
    };
    for (const std::string& text : cases) {
        ParsedKnots parsed;
        std::string error;
        EXPECT_FALSE(ParseKnotJson(text, "k.json", &parsed, &error));
        EXPECT_EQ(error.find("k.json:1: "), 0u) << error.substr(0, 200);
        EXPECT_LT(error.size(), 250u) << error.substr(0, 300);
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // ShowableText returns valid UTF-8 unchanged and escapes other bytes, so a raw \xFF copied
        // into the message would make the two sides differ.
        EXPECT_EQ(ShowableText(error), error) << "not UTF-8: " << error;
    }
}

TEST(CommonKnotJson, WritesOneKnotALineThatReadsBack)
{
    const KnotList knots = {{{0.1f, -0.0f, 1e-45f}, {FLT_MAX, 0, -1}}, {{7, 8, 9}, {0, 1, 0}}};
    // Negative zero is written -0.0 here, where CSV has -0. An integer zero has no sign, so a JSON
    // reader that takes -0 for an integer would lose it; the fraction marks a floating value.
    EXPECT_EQ(KnotsAsJson(knots),
              "{\n  \"knots\": [\n"
              "    {\"position\": [0.1, -0.0, 1e-45], \"direction\": [3.4028235e+38, 0, -1]},\n"
              "    {\"position\": [7, 8, 9], \"direction\": [0, 1, 0]}\n  ]\n}\n");
    EXPECT_EQ(KnotsAsJson({}), "{\n  \"knots\": []\n}\n");
    // JSON has no way to write NaN as a number.
    EXPECT_EQ(JsonNumber(NAN), "null");
    ParsedKnots back;
    std::string error;
    ASSERT_TRUE(ParseKnotJson(KnotsAsJson(knots), "k.json", &back, &error)) << error;
    // The bitwise comparison covers the negative zero and the smallest subnormal in the first
    // knot.
    EXPECT_TRUE(SameBits(back.knots, knots));
}
