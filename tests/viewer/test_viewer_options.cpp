// The command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

bool Parse(const std::vector<std::string>& args, ViewerOptions& options, std::string& error)
{
    options = ViewerOptions{};
    error.clear();
    return ParseViewerOptions(args, options, error);
}

} // namespace

TEST(Options, HeadlessRunWithEveryOutput)
{
    ViewerOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--headless", "--frames", "24", "--size", "320x180", "--png", "out",
                       "--fixed-dt", "0.05", "--stats-json", "s.json", "--frames-csv", "f.csv",
                       "--contact-sheet", "sheet.png", "--loops", "3", "--path", "tour"},
                      o, error))
        << error;
    EXPECT_EQ(o.mode, ViewerMode::Headless);
    EXPECT_EQ(o.frames, 24);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 180);
    EXPECT_EQ(o.pngDir, "out");
    EXPECT_FLOAT_EQ(o.fixedDt, 0.05f);
    EXPECT_EQ(o.statsJson, "s.json");
    EXPECT_EQ(o.framesCsv, "f.csv");
    EXPECT_EQ(o.contactSheet, "sheet.png");
    EXPECT_EQ(o.loops, 3);
    EXPECT_EQ(o.path, "tour");
    EXPECT_FALSE(o.hasBank);
}

TEST(Options, ModesAndDefaultSizes)
{
    ViewerOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error));
    EXPECT_EQ(o.mode, ViewerMode::Play);
    EXPECT_EQ(o.width, 1280);
    ASSERT_TRUE(Parse({"record"}, o, error));
    EXPECT_EQ(o.mode, ViewerMode::Record);
    ASSERT_TRUE(Parse({"bench", "--bank", "-2"}, o, error));
    EXPECT_EQ(o.mode, ViewerMode::Benchmark);
    EXPECT_TRUE(o.hasBank);
    EXPECT_FLOAT_EQ(o.bank, -2.0f);
    ASSERT_TRUE(Parse({"--headless"}, o, error));
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
}

TEST(Options, RefusesWhatWouldHangOrCannotWork)
{
    // A time step or speed of 0, negative or not finite would never finish a
    // run; a headless run cannot record.
    const std::vector<std::vector<std::string>> bad = {
        {"--fixed-dt", "0"},   {"--fixed-dt", "-0.1"}, {"--fixed-dt", "nan"},
        {"--fixed-dt", "inf"}, {"--speed", "0"},       {"--speed", "-75"},
        {"--loops", "0"},      {"--frames", "0"},      {"--frames", "12x"},
        {"--size", "10x10"},   {"--size", "640"},      {"--size", "640x"},
        {"--fov", "180"},      {"--bank", "nan"},      {"--png"},
        {"--path", ""},        {"--wobble"},           {"record", "--headless"},
        {"play", "bench"},     {"--msaa", "-1"},       {"--sheet-tiles", "0"},
    };
    for (const auto& args : bad) {
        ViewerOptions o;
        std::string error;
        std::string joined;
        for (const std::string& a : args)
            joined += a + " ";
        EXPECT_FALSE(Parse(args, o, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }
}
