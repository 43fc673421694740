#include "analysis/frames_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "tool_error.h"

namespace {

// A header of `count` columns c0, c1, ...
std::string Columns(int count)
{
    std::string header;
    for (int i = 0; i < count; ++i)
        header += (i ? ",c" : "c") + std::to_string(i);
    return header;
}

class Collect : public FrameSink {
  public:
    void Begin(const FramesCsvLayout& layout) override
    {
        layout_ = layout;
        ++begun;
    }
    void Reserve(std::size_t rows) override
    {
        reserved = rows;
    }
    void Row(double frameMs, double distance, int loop) override
    {
        columns.frameMs.push_back(frameMs);
        if (layout_.distance)
            columns.distance.push_back(distance);
        if (layout_.loop)
            columns.loop.push_back(loop);
    }
    FrameColumns columns;
    int begun = 0;
    std::size_t reserved = 0;

  private:
    FramesCsvLayout layout_;
};

TEST(FramesCsv, ViewerColumnsByName)
{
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
    EXPECT_TRUE(c.distance.empty());
    EXPECT_TRUE(c.loop.empty());
}

TEST(FramesCsv, ForeignCsvWithQuotesCrlfAndBom)
{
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
    EXPECT_TRUE(std::isnan(c.distance[1]));
    EXPECT_EQ(c.loop[1], -1);
    EXPECT_EQ(c.frameMs[1], 6.0);
}

TEST(FramesCsv, AFileReadInPiecesGivesWhatTheTextGives)
{
    // Lines cross the pieces the file is read in; quoted rows, blank lines
    // and CRLF among them, and the last line has no line end.
    std::string text = "\xEF\xBB\xBF\"frame\",frame_ms,distance,loop\r\n";
    for (int i = 0; i < 80000; ++i) {
        text += i % 1000 == 7 ? "\"" + std::to_string(i) + "\"," : std::to_string(i) + ",";
        text += std::to_string(0.25 * (i % 97)) + "," + std::to_string(i * 0.5) + "," +
                std::to_string(i / 5000) + (i % 3 ? "\n" : "\r\n");
        if (i % 10000 == 0)
            text += "\n  \n";
    }
    text += "80000,1,,";
    ASSERT_GT(text.size(), 2 * kCsvPieceBytes);
    const FrameColumns whole = ParseFramesCsv(text, "run.csv", "");
    ASSERT_EQ(whole.frameMs.size(), 80001u);
    EXPECT_TRUE(std::isnan(whole.distance.back()));
    EXPECT_EQ(whole.loop.back(), -1);
    EXPECT_EQ(whole.loop[79999], 15);

    const std::string file = testing::TempDir() + "frames_csv_pieces.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    Collect read;
    ReadFramesCsvFile(file, "run.csv", "", read);
    std::remove(file.c_str());
    EXPECT_EQ(read.begun, 1);
    EXPECT_EQ(read.columns.frameMs, whole.frameMs);
    EXPECT_EQ(read.columns.loop, whole.loop);
    ASSERT_EQ(read.columns.distance.size(), whole.distance.size());
    for (std::size_t i = 0; i + 1 < whole.distance.size(); ++i)
        ASSERT_EQ(read.columns.distance[i], whole.distance[i]) << i;
    // Room for the rows is reserved once, near their count.
    EXPECT_GT(read.reserved, 80001u);
    EXPECT_LT(read.reserved, 100000u);
    EXPECT_THROW(ReadFramesCsvFile(file, "run.csv", "", read), ToolError) << "it is gone";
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
        {"frame_ms,x\n1,2\n\n3\n", "", {"run.csv:4:", "found 1 field,", "has 2"}},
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
        {"frame_ms,loop\n1,99999999999\n", "", {"run.csv:2:", "\"99999999999\" is too large"}},
        {"frame_ms,loop\n1,-99999999999999999999\n", "", {"run.csv:2:", "not a whole number"}},
        // Values and names are escaped and cut; a long list of columns is too.
        {std::string("frame_ms\n1\0x\n", 13), "", {"run.csv:2:", "\"1\\x00x\" is not a number"}},
        {"frame_ms\nx" + std::string(5000, '7') + "\n",
         "",
         {"run.csv:2:", "\"x777", "...\" (5001 bytes) is not a number"}},
        {"a\x01"
         "b,\"c,d\"," +
             std::string(300, 'e') + "\n1,2,3\n",
         "",
         {"run.csv:1:", "\"a\\x01b\", \"c,d\", \"eee", "(300 bytes)"}},
        {Columns(100) + "\n", "", {"run.csv:1:", "c0, c1,", "c11, ... (100 columns)"}},
        {"frame_ms\n" + std::string(kMaxCsvLineBytes + 1, ' ') + "\n1\n",
         "",
         {"run.csv:2:", "longer than 1048576 bytes"}},
        {std::string(kMaxCsvLineBytes + 1, 'x'), "", {"run.csv:1:", "longer than"}},
        {"frame_ms\n1\n", std::string(200, 'q'), {"run.csv:1:", "\"qqq", "(200 bytes)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseFramesCsv(c.text, "run.csv", c.column);
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find('\n'), std::string::npos);
            EXPECT_LT(message.size(), 400u) << message;
            for (const std::string& word : c.words)
                EXPECT_NE(message.find(word), std::string::npos) << message;
        }
    }
}

} // namespace
