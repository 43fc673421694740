// Knot CSV: the forms it reads, the rows it refuses, and a writing that
// reads back bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "knot_csv.h"

namespace {

// Feeds CSV text to ParseKnotCsv and knots to KnotsAsCsv, then joins the two in a round trip. A
// successful parse yields knots and, beside them, the line each came from; a refusal yields one
// message that starts with the file name. Knots are compared by their bits, since == would take -0
// for 0. These four knots are what both texts of the reading test must give.
const KnotList kSquare = {{{0, 0, 0}, {0, 0, 1}},
                          {{0, 0, 100}, {1, 0, 0}},
                          {{100, 0, 100}, {0, 0, -1}},
                          {{100, 0, 0}, {-1, 0, 0}}};

// The sizes are compared first so that memcmp stays inside both lists, and the empty case returns
// before it because data() of an empty vector may be null. The whole record is compared, so any
// padding added to KnotRecord would count as well.
bool SameBits(const KnotList& a, const KnotList& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(KnotRecord)) == 0);
}

} // namespace

TEST(CommonKnotCsv, ReadsTheColumnsInAnyOrderWithBlanksBomAndCrlf)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<int> lines;
    } cases[] = {
        {"plain",
         "px,py,pz,dx,dy,dz\n0,0,0,0,0,1\n0,0,100,1,0,0\n100,0,100,0,0,-1\n100,0,0,-1,0,0",
         {2, 3, 4, 5}},
        {"shuffled, blanks, BOM, CRLF, signs",
         "\xEF\xBB\xBF dz , dy,dx,pz,py,px \r\n\r\n"
         "1,0,0,0,0,0\r\n0, 0 ,1,+100,0,0\r\n\t\r\n-1,0,0,100,0,100\r\n0,0,-1,0,0,100\r\n",
         {3, 4, 6, 7}},
    };
    for (const auto& c : cases) {
        ParsedKnots parsed;
        std::string error;
        ASSERT_TRUE(ParseKnotCsv(c.text, "k.csv", &parsed, &error)) << c.what << ": " << error;
        EXPECT_TRUE(SameBits(parsed.knots, kSquare)) << c.what;
        EXPECT_EQ(parsed.lines, c.lines) << c.what;
    }
    ParsedKnots parsed;
    std::string error;
    ASSERT_TRUE(ParseKnotCsv("px,py,pz,dx,dy,dz\n", "k.csv", &parsed, &error));
    EXPECT_TRUE(parsed.knots.empty()) << "a header alone is no knots";
}

TEST(CommonKnotCsv, RefusesWithTheFileTheLineAndTheReason)
{
    const std::string head = "px,py,pz,dx,dy,dz\n";
    const std::string longName(100, 'q');
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "k.csv: empty file; expected the header px,py,pz,dx,dy,dz"},
        {"\n  \n", "k.csv: empty file; expected the header px,py,pz,dx,dy,dz"},
        {"px,py,pz,dx,dy\n",
         "k.csv:1: the header lacks column \"dz\"; it must name px,py,pz,dx,dy,dz"},
        {"px,py,pz,dx,dy,dz,w\n",
         "k.csv:1: unknown column \"w\"; the header must name px,py,pz,dx,dy,dz"},
        {"px,py,px,dx,dy,dz\n", "k.csv:1: column \"px\" appears twice"},
        {"\n" + longName + "\n", "k.csv:2: unknown column \"" + std::string(60, 'q') +
                                     "...\" (100 bytes); the header must name px,py,pz,dx,dy,dz"},
        {head + "1,2,3,0,0\n", "k.csv:2: expected 6 values, found 5"},
        {head + "0,0,0,0,0,1\n\n1,2,3,0,0,1,7\n", "k.csv:4: expected 6 values, found 7"},
        {head + "1,,3,0,0,1\n", "k.csv:2: py is empty"},
        {head + "1,2,abc,0,0,1\n", "k.csv:2: pz = \"abc\" is not a number"},
        {head + std::string("1,2,3\0"
                            "4,0,0,1\n",
                            14),
         "k.csv:2: pz = \"3\\x004\" is not a number"},
        {head + "1,2,3,nan,0,1\n", "k.csv:2: dx = \"nan\" is not finite"},
        {head + "0,0,1e39,0,0,1\n", "k.csv:2: pz = \"1e39\" is out of the range of a 32-bit float"},
        {head + "0,1e-50,0,0,0,1\n",
         "k.csv:2: py = \"1e-50\" is out of the range of a 32-bit float"},
    };
    for (const auto& c : cases) {
        ParsedKnots parsed;
        std::string error;
        EXPECT_FALSE(ParseKnotCsv(c.text, "k.csv", &parsed, &error)) << c.error;
        // Range errors go on to say the range.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
    ParsedKnots parsed;
    std::string error;
    // The x at the end makes the 50 MiB of digits no number at all.
    const std::string hugeValue = head + "1,2," + std::string(50u << 20, '7') + "x,0,0,1\n";
    EXPECT_FALSE(ParseKnotCsv(hugeValue, "k.csv", &parsed, &error));
    EXPECT_LT(error.size(), 120u) << "at most 60 characters of the value are quoted";
}

TEST(CommonKnotCsv, WritesTheHeaderAndShortestExactRows)
{
    // The values sit at the edges of the format: the largest float, the smallest subnormal, a
    // negative zero, and numbers on both sides of the switch to an exponent.
    const KnotList knots = {{{0.1f, -123456.79f, 1e-7f}, {0.6f, 0.000123f, -0.8f}},
                            {{FLT_MAX, -0.0f, 1e-45f}, {1, 0, 0}}};
    EXPECT_EQ(KnotsAsCsv(knots), "px,py,pz,dx,dy,dz\n"
                                 "0.1,-123456.79,1e-07,0.6,0.000123,-0.8\n"
                                 "3.4028235e+38,-0,1e-45,1,0,0\n");
    ParsedKnots back;
    std::string error;
    ASSERT_TRUE(ParseKnotCsv(KnotsAsCsv(knots), "k.csv", &back, &error)) << error;
    EXPECT_TRUE(SameBits(back.knots, knots));
    // No knots still give the header, which ParseKnotCsv reads back as an empty list.
    EXPECT_EQ(KnotsAsCsv({}), "px,py,pz,dx,dy,dz\n");
}
