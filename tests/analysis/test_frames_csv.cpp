/*
 * Checks how CSV text becomes parallel columns of frame times, distances and loops. Columns are
 * found by their header name, so the viewer's, the kernel's and another program's layouts go
 * through the same parser. Optional columns may be absent or have empty fields. Input that cannot
 * be read must throw a ToolError whose one-line message says what is wrong and, where a line is to
 * blame, which one.
 */
#include "analysis/frames_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tool_error.h"

namespace {

TEST(FramesCsv, ViewerColumnsByName)
{
    // The first row's gpu_ms is empty, which must not matter because that column is not among
    // those returned.
    const FrameColumns c = ParseFramesCsv(
        "frame,time,frame_ms,vertices,faces,draw_calls,gpu_ms,distance,loop,segment\n"
        "1,0.0125,12.5,10,20,3,,0,0,0\n"
        "2,0.0225,10,10,20,3,4.5,1.875,0,0\n"
        "3,0.0325,10,10,20,3,4.5,1601.5,1,0\n",
        "run.csv", "");
    EXPECT_EQ(c.frameMs, (std::vector<double>{12.5, 10.0, 10.0}));
    EXPECT_EQ(c.distance, (std::vector<double>{0.0, 1.875, 1601.5}));
    EXPECT_EQ(c.loop, (std::vector<int>{0, 0, 1}));
}

TEST(FramesCsv, KernelColumnsHaveNoPlace)
{
    const FrameColumns c = ParseFramesCsv("frame,time,frame_ms,vertices,faces,draw_calls\n"
                                          "1,0.016,16.0,1,1,1\n",
                                          "kernel.csv", "");
    EXPECT_EQ(c.frameMs, (std::vector<double>{16.0}));
    // A missing column gives an empty vector, not one filled with placeholders, so a caller can
    // tell "no such column" from "this frame has no place".
    EXPECT_TRUE(c.distance.empty());
    EXPECT_TRUE(c.loop.empty());
}

TEST(FramesCsv, ForeignCsvWithQuotesCrlfAndBom)
{
    // One input gathers several quirks: a byte order mark before the first name, spaces around
    // fields, a blank line, a comma inside quotes, a leading plus sign, an exponent, and a last
    // row without a line end. The mark must not become part of the first header name.
    const FrameColumns c = ParseFramesCsv("\xEF\xBB\xBF\"Application\", \"MsBetweenPresents\"\r\n"
                                          "\r\n"
                                          "\"game, the\", 8.25\r\n"
                                          "game,\"+9\"\r\n"
                                          "game , 1e1",
                                          "capture.csv", "MsBetweenPresents");
    EXPECT_EQ(c.frameMs, (std::vector<double>{8.25, 9.0, 10.0}));
}

TEST(FramesCsv, UnplacedFramesKeepTheirTime)
{
    const FrameColumns c = ParseFramesCsv("frame_ms,distance,loop\n5,1.5,0\n6,,\n", "run.csv", "");
    ASSERT_EQ(c.distance.size(), 2u);
    // An empty distance becomes NaN and an empty loop -1. The row itself stays, so the same index
    // means the same frame in all three vectors.
    EXPECT_TRUE(std::isnan(c.distance[1]));
    EXPECT_EQ(c.loop[1], -1);
    EXPECT_EQ(c.frameMs[1], 6.0);
}

TEST(FramesCsv, BadInputIsNamedWithItsLine)
{
    struct Case {
        std::string text;
        std::string column;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"", "", {"run.csv:", "empty file"}},
        {"\n  \n", "", {"empty file"}},
        {"frame,time,frame_ms\n", "", {"no frames"}},
        {"frame,time,ms\n1,2,3\n",
         "",
         {"run.csv:1:", "\"frame_ms\"", "frame, time, ms", "--column"}},
        {"a,b\n1,2\n", "ms", {"run.csv:1:", "\"ms\"", "a, b"}},
        {"frame_ms,x\n1,2\n\n3\n", "", {"run.csv:4:", "found 1 fields", "has 2"}},
        {"frame_ms\n1\n1,2\n", "", {"run.csv:3:", "found 2 fields"}},
        {"frame_ms\n12\nabc\n", "", {"run.csv:3:", "frame_ms \"abc\" is not a number"}},
        {"frame_ms\n12ms\n", "", {"run.csv:2:", "\"12ms\"", "not a number"}},
        {"frame_ms\n-0.5\n", "", {"run.csv:2:", "negative"}},
        {"frame_ms\nnan\n", "", {"run.csv:2:", "not finite"}},
        {"frame_ms\ninf\n", "", {"run.csv:2:", "not finite"}},
        {"frame_ms\n1e999\n", "", {"run.csv:2:", "out of range"}},
        {"frame_ms\n\"\"\n", "", {"run.csv:2:", "frame_ms is empty"}},
        {"frame_ms,distance\n1,-3\n", "", {"run.csv:2:", "distance", "negative"}},
        {"frame_ms,loop\n1,1.5\n", "", {"run.csv:2:", "loop \"1.5\""}},
        {"frame_ms,loop\n1,-1\n", "", {"run.csv:2:", "loop"}},
        {"frame_ms,frame_ms\n1,1\n", "", {"run.csv:1:", "appears twice"}},
        {"frame_ms\n\"12\n", "", {"run.csv:2:", "not closed"}},
        {"frame_ms\n\"12\"x\n", "", {"run.csv:2:", "after a quoted field"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseFramesCsv(c.text, "run.csv", c.column);
            // Reached only when the parser took the bad text without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find('\n'), std::string::npos);
            // Fragments are looked for instead of whole messages, so the wording may change as
            // long as file, line and cause are still named.
            for (const std::string& word : c.words)
                EXPECT_NE(message.find(word), std::string::npos) << message;
        }
    }
}

} // namespace
