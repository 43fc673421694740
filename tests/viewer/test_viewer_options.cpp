// The command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "qxCam.h"

namespace {

// Takes args by value so that it can put a program name in front, as main's argv has one at index
// 0. Options and message are both reset here, so a test can pass the same pair to call after call
// and see just the latest command line's effect.
ParseResult Parse(std::vector<std::string> args, ViewerOptions& options, std::string& message)
{
    args.insert(args.begin(), "qxcam-viewer");
    // These pointers borrow the strings in args, so they are gathered after the insert, which may
    // move the strings. Nothing may change args from here until the parser returns. No null
    // pointer closes the array; argc alone bounds it.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // Starts from the struct's own defaults: without this, a value set by one parse could pass for
    // a default in the next.
    options = ViewerOptions{};
    message.clear();
    return ParseViewerOptions(static_cast<int>(argv.size()), argv.data(), options, message);
}

// Text for failure messages alone, so the space left after the last argument does no harm.
std::string Joined(const std::vector<std::string>& args)
{
    std::string joined;
    for (const std::string& a : args)
        joined += a + " ";
    return joined;
}

} // namespace

TEST(Options, HeadlessRunWithEveryOutput)
{
    ViewerOptions o;
    std::string message;
    // The value -1e30 starts with a dash but must be taken as what --bank was given, not as
    // another option. --gl-debug takes no value and stands last, so nothing follows it that could
    // be mistaken for one.
    ASSERT_EQ(Parse({"--headless", "--max-frames",    "24",        "--size",
                     "320x180",    "--png",           "out",       "--fixed-dt",
                     "0.05",       "--stats-json",    "s.json",    "--frames-csv",
                     "f.csv",      "--contact-sheet", "sheet.png", "--loops",
                     "3",          "--path",          "tour",      "--bank",
                     "-1e30",      "--msaa",          "0",         "--gl-debug"},
                    o, message),
              ParseResult::Run)
        << message;
    EXPECT_EQ(o.mode, ViewerMode::Headless);
    EXPECT_EQ(o.maxFrames, 24);
    // Not given here, so it stays at 0; giving it along with --fixed-dt is refused, as the table
    // of bad command lines shows.
    EXPECT_EQ(o.spreadFrames, 0);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 180);
    EXPECT_EQ(o.pngDir, "out");
    EXPECT_FLOAT_EQ(o.fixedDt, 0.05f);
    EXPECT_EQ(o.statsJson, "s.json");
    EXPECT_EQ(o.framesCsv, "f.csv");
    EXPECT_EQ(o.contactSheet, "sheet.png");
    EXPECT_EQ(o.loops, 3);
    EXPECT_EQ(o.path, "tour");
    EXPECT_FLOAT_EQ(o.bank, -1e30f); // any finite bank is the library's to judge
    EXPECT_EQ(o.msaa, 0);
    EXPECT_TRUE(o.glDebug);
    // Every option as given, for the provenance.
    ASSERT_GE(o.given.size(), 3u);
    // Searches the list instead of indexing it, so the test doesn't fix where the option lands.
    // The value is matched as typed, "320x180", not as the two parsed numbers.
    bool sawSize = false;
    for (const auto& option : o.given)
        sawSize = sawSize || (option.first == "--size" && option.second == "320x180");
    EXPECT_TRUE(sawSize);
}

TEST(Options, ModesAndDefaults)
{
    ViewerOptions o;
    std::string message;
    ASSERT_EQ(Parse({}, o, message), ParseResult::Run);
    EXPECT_EQ(o.mode, ViewerMode::Play);
    EXPECT_EQ(o.width, 1280);
    EXPECT_FLOAT_EQ(o.bank, 5.0f);
    EXPECT_TRUE(o.given.empty());
    ASSERT_EQ(Parse({"record"}, o, message), ParseResult::Run);
    EXPECT_EQ(o.mode, ViewerMode::Record);
    ASSERT_EQ(Parse({"bench", "--spread-frames", "90"}, o, message), ParseResult::Run);
    EXPECT_EQ(o.mode, ViewerMode::Benchmark);
    EXPECT_EQ(o.spreadFrames, 90);
    // Headless has a smaller default size than play's 1280 wide, though neither command line names
    // a size.
    ASSERT_EQ(Parse({"--headless"}, o, message), ParseResult::Run);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);
    ASSERT_EQ(Parse({"--help"}, o, message), ParseResult::Help);
    EXPECT_NE(message.find("--spread-frames"), std::string::npos);
    // Shares the Help result with --help: the text to show comes back in message. It is compared
    // whole, closing newline included.
    ASSERT_EQ(Parse({"--version"}, o, message), ParseResult::Help);
    EXPECT_EQ(message, std::string("qxcam-viewer ") + QXCAM_VERSION_STRING + "\n");
}

TEST(Options, TheBenchmarkSetUpHasQuietDefaultsAndOptionsToChangeThem)
{
    ViewerOptions o;
    std::string message;
    ASSERT_EQ(Parse({"--headless"}, o, message), ParseResult::Run) << message;
    // Empty means that no choice was made on the command line, which keeps it apart from "0" and
    // "driver", both of which are accepted values.
    EXPECT_EQ(o.rasterThreads, "") << "the default, or LP_NUM_THREADS when set";
    EXPECT_EQ(o.cpus, "") << "auto";
    // Just the sign is checked for these three defaults, so they can be tuned without touching
    // this test.
    EXPECT_GT(o.warmupSeconds, 0.0f);
    EXPECT_GT(o.warmupPct, 0.0f);
    EXPECT_GT(o.segmentFrames, 0);
    ASSERT_EQ(Parse({"bench", "--raster-threads", "driver", "--cpus", "none", "--warmup-seconds",
                     "0", "--warmup-pct", "0.5", "--segment-frames", "0"},
                    o, message),
              ParseResult::Run)
        << message;
    EXPECT_EQ(o.rasterThreads, "driver");
    EXPECT_EQ(o.cpus, "none");
    // Zero is accepted here and for --segment-frames, while --warmup-pct must be above 0.
    EXPECT_EQ(o.warmupSeconds, 0.0f);
    EXPECT_FLOAT_EQ(o.warmupPct, 0.5f);
    EXPECT_EQ(o.segmentFrames, 0);
    ASSERT_EQ(
        Parse({"--headless", "--raster-threads", "0", "--cpus", "2,5-7", "--warmup-seconds", "2.5"},
              o, message),
        ParseResult::Run)
        << message;
    EXPECT_EQ(o.rasterThreads, "0");
    EXPECT_EQ(o.cpus, "2,5-7");
    EXPECT_FLOAT_EQ(o.warmupSeconds, 2.5f);
    // The last option given is the last recorded. The extra parentheses keep the macro from
    // splitting its arguments at the commas in the pair.
    EXPECT_EQ(o.given.back(), (std::pair<std::string, std::string>{"--warmup-seconds", "2.5"}))
        << "recorded as given";
}

// A row passes when the parse fails and its message contains the row's fragment, so the wording
// around the fragment is free to change. The 1e-50 row is above 0 as a double but below the
// smallest float, about 1.4e-45, so it needs its own refusal: narrowed to float it would become a
// step of 0.
TEST(Options, RefusesInOneLineWithTheReasonAndTheRange)
{
    // Each bad command line, and a piece of the one line that refuses it.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        // a step or speed of 0, negative or not finite would never end a run
        {{"--fixed-dt", "0"}, "above 0 seconds"},
        {{"--fixed-dt", "-0.1"}, "above 0 seconds"},
        {{"--fixed-dt", "nan"}, "above 0 seconds"},
        {{"--fixed-dt", "inf"}, "above 0 seconds"},
        {{"--fixed-dt", "1e-50"}, "at least 1.4e-45"}, // not a float
        {{"--speed", "0"}, "speed above 0"},
        {{"--speed", "-75"}, "speed above 0"},
        {{"--loops", "0"}, "from 1 to 1000000"},
        {{"--max-frames", "0"}, "from 1 to 50000000"},
        {{"--max-frames", "12x"}, "from 1 to 50000000"},
        {{"--spread-frames", "9", "--fixed-dt", "1", "--headless"}, "excludes"},
        {{"--size", "10x10"}, "each from 16 to 8192"},
        {{"--size", "640"}, "each from 16 to 8192"},
        {{"--size", "640x"}, "each from 16 to 8192"},
        {{"--fov", "180"}, "under 170 degrees"},
        {{"--bank", "nan"}, "finite number"},
        {{"--msaa", "1"}, "0 for none, or 2 to 16"},
        {{"--msaa", "-1"}, "0 for none, or 2 to 16"},
        {{"--sheet-tiles", "0"}, "from 1 to 256"},
        {{"--png"}, "--png"},
        {{"--path", ""}, "a path name or file"},
        {{"--wobble"}, "--wobble"},
        {{"record", "--headless"}, "cannot record"},
        {{"play", "bench"}, "not expected"},
        {{"benchmark"}, "benchmark"}, // the mode is spelt bench, and only so
        {{"--fixed-dt", "1/0"}, "above 0 seconds, such as 0.02 or 1/60"},
        {{"--fixed-dt", "-1/60"}, "above 0 seconds"},
        // options that another mode would ignore
        {{"play", "--stats-json", "s.json"}, "--stats-json belongs to a benchmark run"},
        {{"record", "--spread-frames", "5"}, "--spread-frames belongs to a benchmark run"},
        // the benchmark set-up
        {{"--raster-threads", "-1"}, "from 0 to 256, or driver"},
        {{"--raster-threads", "257"}, "from 0 to 256, or driver"},
        {{"--raster-threads", "all"}, "from 0 to 256, or driver"},
        {{"--cpus", "3-1"}, "processors such as 3 or 2,5-7"},
        {{"--cpus", "one"}, "processors such as 3 or 2,5-7"},
        {{"--warmup-seconds", "-1"}, "from 0 to 3600 seconds"},
        {{"--warmup-seconds", "inf"}, "from 0 to 3600 seconds"},
        {{"--warmup-pct", "0"}, "above 0 and under 100"},
        {{"--segment-frames", "-5"}, "from 0 to 1000000"},
        {{"play", "--cpus", "none"}, "--cpus belongs to a benchmark run"},
        {{"record", "--warmup-seconds", "1"}, "--warmup-seconds belongs to a benchmark run"},
        // the option that meant two things
        {{"--headless", "--frames", "24"}, "--max-frames N stops after N frames"},
    };
    for (const Case& c : cases) {
        ViewerOptions o;
        std::string message;
        // EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it; the joined
        // arguments tell which row it was.
        EXPECT_EQ(Parse(c.args, o, message), ParseResult::Error) << Joined(c.args);
        EXPECT_NE(message.find(c.says), std::string::npos) << Joined(c.args) << ": " << message;
        // Even a newline at the end fails this, unlike the --version text, which ends in one.
        EXPECT_EQ(message.find('\n'), std::string::npos) << Joined(c.args) << ": " << message;
    }
}

// The step is held as a float, so each fraction is compared with the same division done in float:
// 1/60 gives about 0.016667.
TEST(Options, AFixedStepIsADecimalOrAFractionAsQxcamFlyTakesIt)
{
    const struct {
        const char* text;
        float seconds;
    } cases[] = {{"0.02", 0.02f}, {"1/60", 1.0f / 60.0f}, {"1/144", 1.0f / 144.0f}};
    for (const auto& c : cases) {
        ViewerOptions o;
        std::string message;
        // ASSERT stops at the first refusal, since fixedDt would then say nothing about the text.
        ASSERT_EQ(Parse({"--headless", "--fixed-dt", c.text}, o, message), ParseResult::Run)
            << message;
        // Allows a few units in the last place, so it doesn't matter whether the parser divides in
        // double and then narrows or divides in float.
        EXPECT_FLOAT_EQ(o.fixedDt, c.seconds) << c.text;
    }
}

TEST(Options, QuotesAtMostSixtyCharactersOfABadValue)
{
    ViewerOptions o;
    std::string message;
    // All digits, so it is well formed as a number yet far beyond the limit of 1000000 and any
    // built-in integer type.
    const std::string huge(100000, '9');
    ASSERT_EQ(Parse({"--loops", huge}, o, message), ParseResult::Error);
    // Leaves room for the 60 quoted characters and the reason, but would fail if the whole value
    // were echoed.
    EXPECT_LT(message.size(), 200u) << message;
    EXPECT_NE(message.find("\"9999"), std::string::npos) << message;
    // The cut is marked by dots, and the full length is stated because the quoted part no longer
    // shows it.
    EXPECT_NE(message.find("...\" (100000 bytes)"), std::string::npos) << message;
}
