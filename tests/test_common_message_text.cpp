// Message pieces: quoting bad values, names made safe for JSON and pictures,
// plurals.
#include <gtest/gtest.h>

#include <string>

#include "message_text.h"

TEST(CommonMessageText, FileMessageNamesTheLineOnlyWhenThereIsOne)
{
    EXPECT_EQ(FileMessage("k.csv", 3, "bad"), "k.csv:3: bad");
    EXPECT_EQ(FileMessage("k.csv", 0, "bad"), "k.csv: bad");
}

TEST(CommonMessageText, QuotedValueEscapesAndCuts)
{
    const std::string sixty(60, '7');
    // The limit is 60 characters as shown, while the count in brackets is the bytes of the whole
    // value. A NUL shows as 4 characters, so 15 of the 30 fill the limit. After 59 x's one
    // three-byte character still fits and the second is cut: 59 + 6 = 65 bytes.
    const struct {
        std::string value;
        std::string quoted;
    } cases[] = {
        {"abc", "\"abc\""},
        {"", "\"\""},
        {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
        // A NUL is shown, and what follows it too.
        {std::string("1\0"
                     "2",
                     3),
         "\"1\\x002\""},
        {"a\nb\rc\td\x7f", "\"a\\nb\\rc\\td\\x7f\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad \xFF byte", "\"bad \\xff byte\""},
        {sixty, "\"" + sixty + "\""},
        {sixty + "8", "\"" + sixty + "...\" (61 bytes)"},
        // Escapes count as the characters they take.
        {std::string(30, '\0'),
         [] {
             std::string q = "\"";
             for (int i = 0; i < 15; ++i)
                 q += "\\x00";
             return q + "...\" (30 bytes)";
         }()},
        // The cut counts characters and never splits one.
        {std::string(59, 'x') + "\xE2\x82\xAC\xE2\x82\xAC",
         "\"" + std::string(59, 'x') + "\xE2\x82\xAC...\" (65 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedValue(c.value), c.quoted) << c.value;

    const std::string huge(50u << 20, '9');
    const std::string quoted = QuotedValue(huge);
    // The result is 82 characters here: 61 with the opening quote, 4 for the dots and closing
    // quote, 17 for the byte count.
    EXPECT_LT(quoted.size(), 100u);
    EXPECT_NE(quoted.find("(52428800 bytes)"), std::string::npos) << quoted;
}

TEST(CommonMessageText, ShowableTextKeepsUtf8AndEscapesEveryOtherByte)
{
    // A malformed sequence is escaped byte by byte. ED A0 80 would be U+D800 and F4 90 80 80 would
    // be U+110000, neither of which UTF-8 may encode.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain name.quorFlyCam", "plain name.quorFlyCam"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x81",
         "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x81"},
        {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond U+10FFFF \xF4\x90\x80\x80", "beyond U+10FFFF \\xf4\\x90\\x80\\x80"},
        {"cut short \xE2\x82", "cut short \\xe2\\x82"},
        {"lone continuation \x80", "lone continuation \\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShowableText(c.text), c.shown) << c.text;
        // What comes out is UTF-8: it comes back unchanged.
        EXPECT_EQ(ShowableText(c.shown), c.shown);
    }
}

TEST(CommonMessageText, ShowableTextCutsBeforeACharacterOrEscapeThatWouldPassTheLimit)
{
    const struct {
        std::string text;
        std::size_t limit;
        std::string shown;
        bool cut;
    } cases[] = {
        {"abcdef", 6, "abcdef", false},
        {"abcdefg", 6, "abcdef", true},
        {"abcde\xC3\xA9", 6, "abcde", true},        // not inside the two bytes of e acute
        {"abcd\xC3\xA9", 6, "abcd\xC3\xA9", false}, // nor cut when it fits
        {"ab\xE9"
         "cdef",
         6, "ab\\xe9", true},        // an escape counts as its four characters
        {"abc\xE9", 6, "abc", true}, // and is never split
        {"", 0, "", false},
        {"a", 0, "", true},
    };
    for (const auto& c : cases) {
        bool cut = !c.cut;
        EXPECT_EQ(ShowableText(c.text, c.limit, &cut), c.shown) << c.text;
        EXPECT_EQ(cut, c.cut) << c.text;
    }
}

TEST(CommonMessageText, CountedIsSingularForOneOnly)
{
    // Zero takes the plural.
    EXPECT_EQ(Counted(0, "knot"), "0 knots");
    EXPECT_EQ(Counted(1, "knot"), "1 knot");
    EXPECT_EQ(Counted(2, "byte"), "2 bytes");
    EXPECT_EQ(Counted(16384, "knot"), "16384 knots");
}
