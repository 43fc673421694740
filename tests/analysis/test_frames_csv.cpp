/*
 * Gives CSV texts to the frame reader and checks the frame times, distances and loops that come
 * out, or the ToolError and its wording. A text goes through ParseFramesCsv; the same text written
 * to a file goes through ReadFramesCsvFile into a sink that gathers the rows, and both must agree.
 * Single fields are checked too: amounts against a slower reference over random number texts,
 * loops against a table. An empty distance is expected as NaN and an empty loop as -1, so that a
 * frame without a place keeps its time.
 */
#include "analysis/frames_csv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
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

// Gathers the rows it is given into the FrameColumns that ParseFramesCsv also returns, so that a
// file and a text can be compared column by column. Begin has to come before the first Row,
// because the layout it hands over decides which columns are filled.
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
        // Row is handed a distance and a loop whether or not the file has such columns. Asking the
        // layout keeps an absent column empty, as in the parsed text.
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
    // The columns are found by name among others. The empty gpu_ms of the first row is accepted
    // because that column is not one of those read.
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
    // The byte order mark must not become part of the first name, nor the blank after a comma hide
    // the quote that follows. The comma inside "game, the" does not split the field, the blank
    // line is no row, and the last row counts without a line end.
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
        // Every thousandth row, from row 7 on, has its first field in quotes, so that quoted and
        // plain rows alternate within one file.
        text += i % 1000 == 7 ? "\"" + std::to_string(i) + "\"," : std::to_string(i) + ",";
        // Quarters and halves are exact in binary and fit the six decimals of std::to_string, so
        // no rounding enters the text.
        text += std::to_string(0.25 * (i % 97)) + "," + std::to_string(i * 0.5) + "," +
                std::to_string(i / 5000) + (i % 3 ? "\n" : "\r\n");
        if (i % 10000 == 0)
            text += "\n  \n";
    }
    // One more row after the 80000, without distance, loop or line end.
    text += "80000,1,,";
    // More than two pieces long, so at least two borders between pieces fall inside the text.
    ASSERT_GT(text.size(), 2 * kCsvPieceBytes);
    const FrameColumns whole = ParseFramesCsv(text, "run.csv", "");
    ASSERT_EQ(whole.frameMs.size(), 80001u);
    EXPECT_TRUE(std::isnan(whole.distance.back()));
    EXPECT_EQ(whole.loop.back(), -1);
    // 79999 / 5000 in whole numbers.
    EXPECT_EQ(whole.loop[79999], 15);

    const std::string file = testing::TempDir() + "frames_csv_pieces.csv";
    {
        // Binary mode keeps the mix of LF and CRLF as it is in the text. The stream is closed, and
        // so flushed, at the end of this block, before the file is read.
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
    // Stops before the last row: its distance is NaN, which is not equal to itself.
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
        // Each of these must occur somewhere in the message; their order is not checked.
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
            // The message stays on one line and short even when the offending field holds control
            // bytes or thousands of characters.
            EXPECT_EQ(message.find('\n'), std::string::npos);
            EXPECT_LT(message.size(), 400u) << message;
            for (const std::string& word : c.words)
                EXPECT_NE(message.find(word), std::string::npos) << message;
        }
    }
}

// The plain reading of a field, as the reader's full path takes it: blanks
// trimmed, one leading '+' dropped, std::from_chars over all of it, and a
// finite number of 0 or more; nothing for anything else.
std::optional<double> PlainAmount(std::string text)
{
    while (!text.empty() && std::strchr(" \t\r", text.back()))
        text.pop_back();
    while (!text.empty() && std::strchr(" \t\r", text.front()))
        text.erase(0, 1);
    // std::from_chars takes a leading '-' but no '+', so the plus has to go first. Just one is
    // dropped: "++1" is still refused.
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer shows whether all of the text was used: of "1.2.3" std::from_chars reads 1.2
    // and stops. It also accepts "inf" and "nan", hence the test for a finite value. "-0" passes,
    // since -0.0 is not below 0.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
        !std::isfinite(value) || value < 0.0)
        return std::nullopt;
    return value;
}

// Number texts of every shape the fast reading takes or must turn down:
// plain decimals of 1 to 22 digits with the point anywhere, leading and
// trailing zeros, integers around 2^53, 19 and 20 digits, the 16 to 19 of
// a double's shortest text, decimals right between two doubles and at
// powers of two, exponents, signs and stray characters.
std::string NumberText(std::mt19937_64& random)
{
    const auto digits = [&](std::size_t n) {
        std::string d;
        for (std::size_t i = 0; i < n; ++i)
            d += static_cast<char>('0' + random() % 10);
        return d;
    };
    // Two times in three a point is put in, perhaps before the first digit or after the last.
    const auto withPoint = [&](std::string d) {
        if (random() % 3)
            d.insert(random() % (d.size() + 1), ".");
        return d;
    };
    // Cases 0 and 1 share the plain decimals, which doubles their weight; only 7 reaches the
    // default.
    switch (random() % 11) {
    case 0:
    case 1:
        return withPoint(digits(1 + random() % 22));
    case 2:
        return std::string(random() % 4, '0') + withPoint(digits(1 + random() % 8)) +
               std::string(random() % 12, '0');
    case 3: // 2^53 - 2 .. 2^53 + 2, the point anywhere
        // Above 2^53 doubles are 2 apart, so 2^53 + 1 has no double of its own and must be
        // rounded.
        return withPoint(std::to_string(9007199254740990ULL + random() % 5));
    case 4:
        // Nineteen nines fit in 64 unsigned bits, twenty do not.
        return withPoint(std::string(19 + random() % 2, '9'));
    case 5:
        return withPoint(digits(1 + random() % 6)) + (random() % 2 ? "e" : "E") +
               (random() % 2 ? "-" : "") + std::to_string(random() % 30);
    case 8: // 16 to 19 digits, as the shortest text of a double gives
        return withPoint(std::to_string(1 + random() % 9) + digits(15 + random() % 4));
    case 9: { // right between two doubles: ties go to the even one
        // From 2^52 to 2^53 doubles are 1 apart, so whole + 0.5 is a tie. Half of whole lies where
        // they are 0.5 apart, so there .25 and .75 are the ties.
        const std::uint64_t whole = (1ULL << 52) + random() % (1ULL << 52);
        return random() % 2 ? std::to_string(whole) + ".5"
                            : std::to_string(whole / 2) + (random() % 2 ? ".25" : ".75");
    }
    case 10: { // at a power of two, or some rounding steps below or above it
        const std::uint64_t power = 1ULL << (1 + random() % 50);
        const bool below = random() % 2;
        const std::string whole = std::to_string(below ? power - 1 : power);
        // At most 19 digits in all. The power has up to 16 digits (2^50), so the range for the
        // fraction never becomes empty.
        const std::size_t rest = 1 + random() % (19 - whole.size());
        // For power 8 and three decimals this gives 7.999 below, or 8.000 to 8.003 at and above
        // it.
        return whole + "." +
               (below ? std::string(rest, '9')
                      : std::string(rest - 1, '0') + static_cast<char>('0' + random() % 4));
    }
    case 6: {
        std::string junk;
        const char* alphabet = "0123456789..+-eE x\t";
        // One to six characters. std::strlen leaves out the terminator, so no null byte gets into
        // the text.
        for (std::size_t n = 1 + random() % 6; n > 0; --n)
            junk += alphabet[random() % std::strlen(alphabet)];
        return junk;
    }
    default: {
        // Edges that chance would rarely hit: a point without digits on one side, signs, blanks,
        // hex, and exponents beyond the range of a double at either end.
        const char* odd[] = {"5.",   ".5",  "0",   "00",     "-0",     "+0",
                             "+1.5", " 7",  "7 ",  "\t7.25", "1..2",   "1.2.3",
                             "0x10", "inf", "nan", "1e400",  "1e-400", "4.9e-324"};
        return odd[random() % (sizeof odd / sizeof *odd)];
    }
    }
}

TEST(FramesCsv, TheFastReadingGivesWhatThePlainOneGives)
{
    // Each text as a frame time and as a distance, in the middle of a row
    // and at its end (with CRLF now and then): the same double, bit for
    // bit, where the plain reading gives one, and a refusal where it gives
    // none.
    std::mt19937_64 random(20260102);
    // The same accepted texts go into two files: in one the frame time and distance are followed
    // by another column, in the other the frame time ends the row.
    std::string middle = "frame_ms,distance,x\n", last = "x,distance,frame_ms\n";
    std::vector<std::optional<double>> expected;
    std::size_t refused = 0;
    // Digits of 2^64 + 1, which wrap to 1 in 64 bits, as an integer and with
    // a point.
    const std::vector<std::string> wrapping = {"18446744073709551617", "1844674407370955161.7",
                                               "0.18446744073709551617"};
    // The wrapping numbers come first, then the random ones.
    for (std::size_t i = 0; i < 50000 + wrapping.size(); ++i) {
        const std::string text = i < wrapping.size() ? wrapping[i] : NumberText(random);
        const std::optional<double> plain = PlainAmount(text);
        if (!plain) {
            ++refused;
            // The refused text stands alone on its line, at the very end of the input, and as a
            // distance before CRLF. Each gets its own small file, since one refusal ends the whole
            // reading.
            for (const std::string& csv : {"frame_ms\n" + text + "\n", "a,frame_ms\n1," + text,
                                           "frame_ms,distance\n1," + text + "\r\n"}) {
                if (csv.find("distance") != std::string::npos &&
                    text.find_first_not_of(" \t\r") == std::string::npos)
                    continue; // an empty distance is a frame not placed
                EXPECT_THROW(ParseFramesCsv(csv, "run.csv", ""), ToolError) << text;
            }
            continue;
        }
        // Only accepted texts are added here and to the two files, so row i of either file belongs
        // to expected[i].
        expected.push_back(plain);
        middle += text + "," + text + ",0\n";
        last += "0," + text + "," + text + (i % 5 ? "\n" : "\r\n");
    }
    // Guards the test itself: if the generator changed so that nearly all texts were refused, or
    // nearly none, the comparison would prove little.
    EXPECT_GT(refused, 2000u);
    EXPECT_GT(expected.size(), 30000u);
    for (const std::string& csv : {middle, last}) {
        const FrameColumns c = ParseFramesCsv(csv, "run.csv", "");
        ASSERT_EQ(c.frameMs.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Bytes are compared rather than values because == would take -0.0 for 0.0, and "-0"
            // is among the texts.
            ASSERT_EQ(std::memcmp(&c.frameMs[i], &*expected[i], sizeof(double)), 0)
                << i << ": " << c.frameMs[i] << " against " << *expected[i];
            ASSERT_EQ(std::memcmp(&c.distance[i], &*expected[i], sizeof(double)), 0) << i;
        }
    }
}

TEST(FramesCsv, LoopsReadFastAndInFullAlike)
{
    struct Case {
        std::string text;
        // -1 cannot mark a refusal, as it is the result for an empty loop.
        int loop; // -2: refused
    };
    // The largest loop taken is 1000000000. Leading zeros do not count towards its length, so
    // "0001000000000" passes while "1000000001" does not. A leading '+', allowed in a frame time,
    // is refused here.
    const std::vector<Case> cases = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"1000000000", 1000000000},
        {"0001000000000", 1000000000},
        {"1000000001", -2},
        {"9999999999", -2},
        {"99999999999", -2},
        {" 12 ", 12},
        {"12\r", 12},
        {"", -1},
        {"+3", -2},
        {"-3", -2},
        {"1.0", -2},
        {"1e3", -2},
        {"3x", -2},
        {"0x1", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The loop is tried as the last field of a row and as the first, so that both a line end
        // and a comma follow it.
        for (const std::string& csv :
             {"frame_ms,loop\n1," + c.text + "\n", "loop,frame_ms\n" + c.text + ",1\n"}) {
            if (c.loop == -2) {
                EXPECT_THROW(ParseFramesCsv(csv, "run.csv", ""), ToolError);
                continue;
            }
            const FrameColumns f = ParseFramesCsv(csv, "run.csv", "");
            ASSERT_EQ(f.loop.size(), 1u);
            EXPECT_EQ(f.loop[0], c.loop);
        }
    }
}

} // namespace
