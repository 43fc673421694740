// Numbers of the knot formats: one reading straight to the nearest float
// with one range rule, and a writing that reads back bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <fmt/format.h>

#include "float_text.h"

namespace {

std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float FromBits(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

} // namespace

TEST(CommonFloatText, ReadsStraightToTheNearestFloat)
{
    const struct {
        const char* text;
        std::uint32_t bits;
    } cases[] = {
        // Just above the midpoint between 1 and the next float: a double in
        // between would round it to 1.
        {"1.00000005960464477539062500000000000000000000000000001", 0x3F800001u},
        {"1.000000059604644775390625", 0x3F800000u}, // the midpoint: to even
        {"0.1", 0x3DCCCCCDu},
        {"-0", 0x80000000u},
        {"0e-999", 0x00000000u},
        {"+5", 0x40A00000u},
        {"16777217", 0x4B800000u},
        {"3.4028235e38", 0x7F7FFFFFu},  // the largest float
        {"3.40282356e38", 0x7F7FFFFFu}, // below the midpoint to infinity
        {"1e-45", 0x00000001u},         // the smallest subnormal
        {"7.1e-46", 0x00000001u},       // above half of it
    };
    for (const auto& c : cases) {
        float value = 0.0f;
        ASSERT_EQ(ReadFloat32(c.text, &value), NumberRead::kNumber) << c.text;
        EXPECT_EQ(Bits(value), c.bits) << c.text;
    }
}

TEST(CommonFloatText, RefusesWhatIsNotANumberInRange)
{
    const struct {
        std::string text;
        NumberRead result;
    } cases[] = {
        {"", NumberRead::kEmpty},
        {"abc", NumberRead::kNotANumber},
        {" 1", NumberRead::kNotANumber},
        {"1 ", NumberRead::kNotANumber},
        {"1,5", NumberRead::kNotANumber},
        {"0x10", NumberRead::kNotANumber},
        {"1e", NumberRead::kNotANumber},
        {"+", NumberRead::kNotANumber},
        {"+-5", NumberRead::kNotANumber},
        {"--5", NumberRead::kNotANumber},
        {std::string("1\0"
                     "2",
                     3),
         NumberRead::kNotANumber},
        {"inf", NumberRead::kNotFinite},
        {"-infinity", NumberRead::kNotFinite},
        {"nan", NumberRead::kNotFinite},
        {"1e39", NumberRead::kOutOfRange},
        {"-3.40282357e38", NumberRead::kOutOfRange}, // past the midpoint to infinity
        {"1e-50", NumberRead::kOutOfRange},          // would become 0
        {"7e-46", NumberRead::kOutOfRange},          // below half the smallest subnormal
        {"1" + std::string(100000, '0'), NumberRead::kOutOfRange},
        {"0." + std::string(100000, '0') + "1", NumberRead::kOutOfRange},
    };
    for (const auto& c : cases) {
        float value = 42.0f;
        EXPECT_EQ(ReadFloat32(c.text, &value), c.result) << c.text.substr(0, 20);
        EXPECT_EQ(value, 42.0f) << "left alone on a refusal";
    }
}

TEST(CommonFloatText, ProblemsQuoteTheValueAndSayTheRange)
{
    EXPECT_EQ(NumberProblem(NumberRead::kEmpty, "px", ""), "px is empty");
    EXPECT_EQ(NumberProblem(NumberRead::kNotANumber, "pz", "abc"), "pz = \"abc\" is not a number");
    EXPECT_EQ(NumberProblem(NumberRead::kNotFinite, "dx", "nan"), "dx = \"nan\" is not finite");
    const std::string range = NumberProblem(NumberRead::kOutOfRange, "py", "1e39");
    EXPECT_EQ(range.find("py = \"1e39\" is out of the range of a 32-bit float"), 0u) << range;
    EXPECT_NE(range.find("3.4028235e+38"), std::string::npos) << range;
    EXPECT_LT(NumberProblem(NumberRead::kNotANumber, "px", std::string(1 << 20, '1')).size(), 120u);
}

TEST(CommonFloatText, WritesTheShortestExactText)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.1"},
        {100000.0f, "100000"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {1e15f, "1000000000000000"},
        {1e16f, "1e+16"},
        {123456792.0f, "123456790"},
        {16777216.0f, "16777216"},
        {-1.5e-7f, "-1.5e-07"},
        {FLT_MAX, "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::nanf(""), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatText(c.value), c.text) << c.text;
}

TEST(CommonFloatText, WritingReadsBackBitForBitAndMatchesFmt)
{
    // Every float written reads back to the same bits, in the same text as
    // fmt's "{}" (the form exported files have always had).
    std::mt19937 random(12345);
    for (int i = 0; i < 200000; ++i) {
        const float f = FromBits(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(f))
            continue;
        const std::string text = FloatText(f);
        ASSERT_EQ(text, fmt::format("{}", f));
        float back = 0.0f;
        ASSERT_EQ(ReadFloat32(text, &back), NumberRead::kNumber) << text;
        ASSERT_EQ(Bits(back), Bits(f)) << text;
    }
}
