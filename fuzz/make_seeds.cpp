// Writes the seed corpora into <corpus>/<fuzzer>/: path files built with the
// shared writer, knot CSV and JSON texts, valid and broken, and short call
// sequences for the export-sequence fuzzer, written through the encoder
// beside its decoder (input_decoder.h). Run it again after changing a seed;
// the output is deterministic.
//
//   qxcam_fuzz_seeds SAMPLE.quorFlyCam SAMPLE.csv CORPUS
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "export_sequence.h"
#include "input_decoder.h"
#include "input_file.h"
#include "knot_csv.h"
#include "knot_json.h"
#include "path_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Seeds = std::map<std::string, Bytes>;

// Copies by length, not up to a terminator, so a NUL inside the text becomes a byte of the seed
// like any other. The CSV seed "nul_in_field" relies on this.
Bytes FromText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A path file of the knots, with a count of its own when it is given.
Bytes PathFile(const KnotList& knots, std::int32_t count)
{
    // The count is written as given and never compared with the number of knots, which is how the
    // seeds get files whose count lies. The header must go first: 26 bytes of it, then the count
    // at offset 26, then 24 bytes per knot from offset 30.
    Bytes out;
    AppendPathFileHeader(out);
    AppendInt32LE(out, count);
    for (const KnotRecord& knot : knots)
        AppendPathFileKnot(out, knot);
    return out;
}

// The honest form, where the count is the number of knots. An empty list gives the 30 bytes of
// header and a zero count.
Bytes PathFile(const KnotList& knots)
{
    return PathFile(knots, static_cast<std::int32_t>(knots.size()));
}

// Takes position and then direction, the same order as the CSV columns px,py,pz,dx,dy,dz and as
// the floats in a path file.
KnotRecord K(float px, float py, float pz, float dx, float dy, float dz)
{
    return {{px, py, pz}, {dx, dy, dz}};
}

// The last knot repeats the first, so the loop is closed by its own data and not by a flag. Five
// knots make a path file of 30 + 5 * 24 = 150 bytes.
const KnotList kSquare = {K(0, 0, 0, 0, 0, 1), K(0, 0, 100, 1, 0, 0), K(100, 0, 100, 0, 0, -1),
                          K(100, 0, 0, -1, 0, 0), K(0, 0, 0, 0, 0, 1)};

Seeds PathFileSeeds(const Bytes& sample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Four bytes past the last knot, 154 where the count asks for 150. The path-file fuzzer's rule
    // wants at least the size of the count, so this file has to load, and saving it again has to
    // give only the first 150 bytes.
    Bytes trailing = PathFile(kSquare);
    trailing.insert(trailing.end(), {'t', 'a', 'i', 'l'});
    Bytes badZero;
    AppendPathFileHeader(badZero);
    // Index 25 is the last of the 26 header bytes, which holds because the header went into an
    // empty vector. With the zero count appended below, the file has the right size and a good
    // count, so this byte alone is the reason to refuse it.
    badZero[25] = '!';
    AppendInt32LE(badZero, 0);
    // By the path-file fuzzer's rule, "negative_count" is complete and loads as an empty path,
    // while "count_beyond_knots" has 30 + 48 = 78 bytes where a count of 4 needs 126, so it is
    // refused. "huge_values" is complete as well, but the step from 3e38 to -3e38 is beyond the
    // float range. Its knots exceed kSaneCoordinate, so playback need not give finite matrices.
    // Names are map keys and later file names: of two entries with the same name only one would be
    // kept.
    Seeds seeds = {
        {"sample", sample},
        {"empty_path", PathFile({})},
        {"one_knot", PathFile({K(7, 8, 9, 0, 0, 1)})},
        {"square", PathFile(kSquare)},
        {"negative_count", PathFile({}, -5)},
        {"count_beyond_knots", PathFile({kSquare[0], kSquare[1]}, 4)},
        {"trailing_bytes", trailing},
        {"bad_zero_byte", badZero},
        {"coincident_knots", PathFile(KnotList(4, K(3, 3, 3, 0, 1, 0)))},
        {"straight_up", PathFile({K(0, 0, 0, 0, 1, 0), K(0, 10, 0, 0, 1, 0), K(0, 0, 0, 0, 1, 0)})},
        {"zero_directions",
         PathFile({K(0, 0, 0, 0, 0, 0), K(5, 0, 0, 0, 0, 0), K(0, 0, 0, 0, 0, 0)})},
        {"huge_values",
         PathFile({K(3e38f, -3e38f, 1e30f, 1e38f, 0, 0), K(-3e38f, 3e38f, 0, 0, 1e-45f, 0),
                   K(3e38f, -3e38f, 1e30f, 1e38f, 0, 0)})},
        {"not_finite",
         PathFile({K(nan, 0, 0, 0, 0, 1), K(inf, 1, 1, 0, nan, 1), K(0, -inf, 0, inf, 0, 0)})},
    };
    // Cuts on both sides of each boundary: 25 and 26 around the end of the header, 29 and 30
    // around the end of the count, 53 and 54 around the end of the first knot, and last the whole
    // sample without its final byte. The copies read from the sample, so it must hold at least 54
    // bytes, which is one knot.
    for (std::size_t length :
         {std::size_t{0}, std::size_t{25}, std::size_t{26}, std::size_t{29}, std::size_t{30},
          std::size_t{31}, std::size_t{53}, std::size_t{54}, sample.size() - 1})
        seeds["sample_cut_" + std::to_string(length)] =
            Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length));
    return seeds;
}

// The sample comes in twice, as the text of the CSV file and as knots written out again by
// KnotsAsCsv, so both a given file and the library's own output are in the corpus.
Seeds KnotCsvSeeds(const std::string& sampleCsv, const KnotList& sampleKnots)
{
    // Ends with its newline, so a seed appends its rows directly.
    const std::string head = "px,py,pz,dx,dy,dz\n";
    // In "shuffled_bom_crlf" the columns run backwards, so the row 0, 0 ,1,+100,0,0 means position
    // (0, 0, 100) and direction (1, 0, 0). The blank after \xBF also ends the escape, which would
    // otherwise take in the d of dz. In "edge_numbers", 16777217 is 2^24 + 1, halfway between two
    // floats, and the long 1.00000005960464... lies just above 1 + 2^-24: rounded through a double
    // it loses its last digit and falls to 1, rounded directly it gives the next float.
    // "nul_in_field" needs its length of 14, since a plain literal would end at the NUL, and its
    // split literal, since \0 followed by 2 would be one octal escape.
    return {
        {"sample", FromText(sampleCsv)},
        {"export", FromText(KnotsAsCsv(sampleKnots))},
        {"shuffled_bom_crlf", FromText("\xEF\xBB\xBF dz , dy,dx,pz,py,px \r\n\r\n"
                                       "1,0,0,0,0,0\r\n0, 0 ,1,+100,0,0\r\n\t\r\n")},
        {"edge_numbers", FromText(head + "1e-45,-0,3.4028235e38,+5,0.1,16777217\n"
                                         "1.00000005960464477539062500000000000001,0e-999,-1e-38,"
                                         "1E+3,.5,5.\n")},
        {"out_of_range", FromText(head + "1e39,0,0,0,0,1\n0,1e-50,0,0,0,1\n")},
        {"not_numbers", FromText(head + "nan,inf,-infinity,0x10,abc,\n")},
        {"short_row", FromText(head + "1,2,3,0,0\n")},
        {"long_row", FromText(head + "1,2,3,0,0,1,7\n")},
        {"doubled_column", FromText("px,py,px,dx,dy,dz\n0,0,0,0,0,1\n")},
        {"missing_column", FromText("px,py,pz,dx,dy\n0,0,0,0,0\n")},
        {"header_only", FromText(head)},
        {"nul_in_field", FromText(head + std::string("0,0,1\0"
                                                     "2,0,0,1\n",
                                                     14))},
    };
}

Seeds KnotJsonSeeds(const KnotList& sampleKnots)
{
    // One well-formed knot, shared so that a seed built around it differs from good input only in
    // what surrounds it.
    const std::string knot0 = "{\"position\": [0, 0, 0], \"direction\": [0, 0, 1]}";
    // In "syntax_error" the only flaw is the missing comma between two good knots, so it must be
    // refused, as the fuzzer accepts only what nlohmann-json accepts. "doubled_key" is the
    // opposite case: its syntax is valid JSON, so that check alone does not settle the answer. In
    // "out_of_range", 1e39 is too large for a float but not for a double, 1e400 is too large for
    // both, and 1e-50 is below the smallest float denormal. In "edge_numbers" the 30-digit integer
    // does not fit in 64 bits.
    return {
        {"export", FromText(KnotsAsJson(sampleKnots))},
        {"bare_array", FromText("[" + knot0 +
                                ",\n {\"direction\": [1, 0, 0], \"position\": "
                                "[1, 2.5e1, -3]}]")},
        {"columns",
         FromText("[{\"px\": 0, \"py\": 0, \"pz\": 0, \"dx\": 0, \"dy\": 0, \"dz\": 1}]")},
        {"other_keys",
         FromText("\xEF\xBB\xBF{\"name\": \"loop\", \"meta\": {\"list\": [1, [2], {}]},"
                  " \"knots\": [" +
                  knot0 + "], \"after\": null}")},
        {"edge_numbers",
         FromText("[{\"position\": [1e-45, -0.0, 3.4028235e38], \"direction\": "
                  "[1.00000005960464477539062500000000000001, 123456789012345678901234567890, "
                  "-1]}]")},
        {"out_of_range",
         FromText("[{\"position\": [1e39, 1e-50, 1e400], \"direction\": [0, 0, 1]}]")},
        {"syntax_error", FromText("{\"knots\": [" + knot0 + " " + knot0 + "]}")},
        {"wrong_shapes", FromText("[{\"position\": [0, 0], \"direction\": \"up\"}, 7, []]")},
        {"no_knots", FromText("{\"path\": []}")},
        {"doubled_key", FromText("[{\"position\": [0, 0, 0], \"position\": [1, 1, 1], "
                                 "\"direction\": [0, 0, 1]}]")},
    };
}

// A call sequence of the export-sequence fuzzer.
class Calls {
  public:
    // Writes the operation as one plain byte. The stream has no separators and nothing here checks
    // the arguments, so the calls after it must supply exactly what the fuzzer reads for that
    // operation, in that order. One argument too few and the next operation's byte is read as
    // data.
    Calls& Call(Op op)
    {
        out_.Byte(static_cast<uint8_t>(op));
        return *this;
    }
    // Takes one byte for a value of the table or a half from -10 to 38.5, else five. 20 gives (20
    // + 10) * 2 = 60 and so the tag 30 + 60 = 90, while 0.2 is neither and goes out as 0x80 and
    // its four raw bytes.
    Calls& F(float value)
    {
        out_.Float(value);
        return *this;
    }
    // From -8 to 119 a single byte, the value plus 8, so 2 is written as 10. Anything else, such
    // as 2147483647, is 0x80 and four raw bytes.
    Calls& I(int32_t value)
    {
        out_.Int(value);
        return *this;
    }
    // Plain bytes for arguments that are read as bytes. It is not interchangeable with I: B({3})
    // writes 3, I(3) writes 11.
    Calls& B(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            out_.Byte(b);
        return *this;
    }
    // Adds neither a length nor a terminator, so any count the reader needs has to be written
    // before it, as the 8 ahead of "FLY CAM " is.
    Calls& Text(const std::string& text)
    {
        out_.Bytes(text);
        return *this;
    }
    Calls& Knot(const KnotRecord& k)
    {
        // Position before direction, six floats after the operation byte. With coordinates that
        // have one-byte tags, a knot takes 7 bytes.
        return Call(kAddKnot)
            .F(k.position.x)
            .F(k.position.y)
            .F(k.position.z)
            .F(k.direction.x)
            .F(k.direction.y)
            .F(k.direction.z);
    }
    // A recording of the knots, closed with `closed`.
    Calls& Record(const KnotList& knots, int32_t closed = 1)
    {
        // Starts and stops the recording but does not create the camera, so a sequence calls
        // kInitialize first. `closed` goes out through I, so the default 1 is the byte 9. An empty
        // list gives a start followed at once by a stop.
        Call(kStartRecording);
        for (const KnotRecord& k : knots)
            Knot(k);
        return Call(kStopRecording).I(closed);
    }
    Calls& Updates(float dt, int frames)
    {
        // Repeats the operation and the step for each frame, as the format has no repeat count.
        // Eight frames of 1/60, a table value, take 16 bytes; three of 0.2 take 18.
        for (int n = 0; n < frames; ++n)
            Call(kUpdate).F(dt);
        return *this;
    }
    Bytes Done() const
    {
        // Returns a copy because Written() refers into out_, which dies with the temporary Calls()
        // at the end of the expression that built it.
        return out_.Written();
    }

  private:
    FuzzInputWriter out_;
};

// A knot looking along +z.
KnotRecord At(float x, float y, float z)
{
    return K(x, y, z, 0, 0, 1);
}

Seeds ExportSequenceSeeds()
{
    // Computed as in the float table, so it matches an entry bit for bit and costs one byte.
    const float dt = 1.0f / 60.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float max = std::numeric_limits<float>::max();
    // Unlike kSquare, the first knot is not repeated at the end; closing is left to the argument
    // of kStopRecording.
    const KnotList square = {K(0, 0, 0, 0, 0, 1), K(0, 0, 20, 1, 0, 0), K(20, 0, 20, 0, 0, -1),
                             K(20, 0, 0, -1, 0, 0)};
    const KnotList triangle = {At(0, 0, 0), At(10, 0, 0), At(10, 10, 0)};
    KnotList eleven;
    // Neighbouring knots always differ, and all coordinates lie between -10 and 10, so each takes
    // one byte. The last knot, k = 10, is (10, 1, -10).
    for (int k = 0; k < 11; ++k)
        eleven.push_back(
            At(static_cast<float>(k), static_cast<float>(k % 3), static_cast<float>(-k)));
    // Kept as a named object because the floats come from a loop, which cannot stand inside a
    // chain. The methods return *this, so separate statements and chains append to the same bytes.
    Calls fromFile;
    fromFile.Call(kInitialize).Call(kPutPathFile).B({0}).I(3).B({3});
    // Three knots of six floats: from the origin looking along +z, to (10, 0, 0) looking along +x,
    // and back to the first. The number of values has to agree with the 3 written before them.
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                    0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        fromFile.F(v);
    // The eight characters are far short of the 30 bytes a complete path file needs, so loading
    // them must leave the path loaded just before in place for the playback. The end adds a second
    // kInitialize with no kFinalize in between, and a kUpdate after the camera is gone.
    fromFile.B({255})
        .Call(kLoadPath)
        .B({0})
        .Call(kPutRawFile)
        .B({1, 8})
        .Text("FLY CAM ")
        .Call(kLoadPath)
        .B({1})
        .Call(kPlay)
        .Updates(0.2f, 3)
        .Call(kInitialize)
        .Call(kLoadPath)
        .B({0})
        .Call(kFinalize)
        .Call(kUpdate)
        .F(1.0f);

    // Most sequences run from kInitialize to kFinalize. "without_camera" breaks that on purpose,
    // with calls before the first kInitialize, two of them in a row, and a kStop after kFinalize.
    // "save_and_load" loads while a recording is still open. "zero_chords_and_huge_steps" first
    // plays three knots at the same point, where every distance between knots is 0.
    return {
        {"record_and_play", Calls()
                                .Call(kInitialize)
                                .Record(square)
                                .Call(kSetNumLoops)
                                .I(2)
                                .Call(kPlay)
                                .Updates(dt, 8)
                                .Updates(0.5f, 4)
                                .Call(kGetters)
                                .Call(kGetPosition)
                                .Call(kGetLength)
                                .Call(kFinalize)
                                .Done()},
        {"save_and_load", Calls()
                              .Call(kInitialize)
                              .Record(triangle)
                              .Call(kSavePath)
                              .B({0})
                              .Call(kStartRecording)
                              .Knot(At(1, 2, 3))
                              .Call(kLoadPath)
                              .B({0})
                              .Call(kPlay)
                              .Updates(0.1f, 3)
                              .Call(kSetPosition)
                              .F(25.0f)
                              .Updates(dt, 2)
                              .Call(kPause)
                              .Call(kSetBank)
                              .F(3.0f)
                              .Call(kPlay)
                              .Call(kUpdate)
                              .F(10.0f)
                              .Call(kFinalize)
                              .Done()},
        {"allocation_failures", Calls()
                                    .Call(kInitialize)
                                    .Call(kFailAllocation)
                                    .B({1})
                                    .Record(eleven)
                                    .Call(kFailAllocation)
                                    .B({2})
                                    .Call(kSetBank)
                                    .F(1.0f)
                                    .Call(kSavePath)
                                    .B({1})
                                    .Call(kFailAllocation)
                                    .B({0})
                                    .Call(kLoadPath)
                                    .B({1})
                                    .Call(kPlay)
                                    .Updates(1.0f, 3)
                                    .Call(kFinalize)
                                    .Done()},
        {"short_transfers", Calls()
                                .Call(kInitialize)
                                .Record(square)
                                .Call(kLimitTransfers)
                                .B({10, 255})
                                .Call(kSavePath)
                                .B({2})
                                .Call(kLimitTransfers)
                                .B({255, 20})
                                .Call(kSavePath)
                                .B({2})
                                .Call(kLoadPath)
                                .B({2})
                                .Call(kFinalize)
                                .Done()},
        {"hostile_values", Calls()
                               .Call(kInitialize)
                               .Call(kStartRecording)
                               .Knot(At(nan, 0, 0))
                               .Knot(K(inf, -inf, 0, nan, 0, 0))
                               .Call(kAddKnotAliased)
                               .F(max)
                               .F(-max)
                               .F(1e30f)
                               .Call(kStopRecording)
                               .I(0)
                               .Call(kSetSpeed)
                               .F(1e30f)
                               .Call(kSetNumLoops)
                               .I(2147483647)
                               .Call(kPlay)
                               .Call(kUpdate)
                               .F(max)
                               .Call(kUpdate)
                               .F(nan)
                               .Call(kSetPosition)
                               .F(inf)
                               .Call(kSetPosition)
                               .F(-1e30f)
                               .Call(kUpdate)
                               .F(-1.0f)
                               .Call(kSetBank)
                               .F(nan)
                               .Call(kFinalize)
                               .Done()},
        {"zero_chords_and_huge_steps", Calls()
                                           .Call(kInitialize)
                                           .Record(KnotList(3, At(5, 5, 5)))
                                           .Call(kSetNumLoops)
                                           .I(2147483647)
                                           .Call(kPlay)
                                           .Call(kUpdate)
                                           .F(1e30f)
                                           .Record(triangle)
                                           .Call(kSetNumLoops)
                                           .I(1000000)
                                           .Call(kPlay)
                                           .Call(kUpdate)
                                           .F(1e12f)
                                           .Call(kSetPosition)
                                           .F(1e30f)
                                           .Call(kUpdate)
                                           .F(dt)
                                           .Call(kFinalize)
                                           .Done()},
        {"files_from_input", fromFile.Done()},
        {"past_the_spline_table", Calls()
                                      .Call(kInitialize)
                                      .Call(kStartRecording)
                                      .Call(kAddManyKnots)
                                      .B({210})
                                      .F(0.0f)
                                      .F(0.0f)
                                      .F(0.0f)
                                      .F(2.0f)
                                      .F(3.0f)
                                      .F(1.0f)
                                      .F(1.0f)
                                      .F(0.0f)
                                      .F(0.0f)
                                      .Call(kStopRecording)
                                      .I(1)
                                      .Call(kSetSpeed)
                                      .F(1e3f)
                                      .Call(kPlay)
                                      .Updates(1.0f, 6)
                                      .Call(kSetPosition)
                                      .F(1e6f)
                                      .Call(kUpdate)
                                      .F(0.5f)
                                      .Call(kSavePath)
                                      .B({0})
                                      .Call(kLoadPath)
                                      .B({0})
                                      .Call(kFinalize)
                                      .Done()},
        {"without_camera", Calls()
                               .Call(kPlay)
                               .Call(kUpdate)
                               .F(1.0f)
                               .Call(kGetters)
                               .Call(kFinalize)
                               .Call(kInitialize)
                               .Call(kInitialize)
                               .Record(triangle)
                               .Call(kFinalize)
                               .Call(kStop)
                               .Done()},
    };
}

bool WriteSeeds(const fs::path& folder, const Seeds& seeds)
{
    // Selects the overloads that do not throw. The code is not looked at: if the folder cannot be
    // made, opening the first file in it fails and is reported below.
    std::error_code ec;
    // Empties the folder so that a seed renamed or dropped in the code does not linger. Everything
    // else in it goes too, including inputs a fuzzing run has added, so keep nothing there that
    // this program does not write.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    for (const auto& [name, bytes] : seeds) {
        // Binary mode, as a translated newline would change the bytes of a path file or turn the
        // CRLF seed into something else.
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Also catches a file that did not open, since its stream is already in the failed state.
        // An empty seed such as "sample_cut_0" writes nothing and still passes, leaving a file of
        // length 0.
        if (!out) {
            std::fprintf(stderr, "qxcam_fuzz_seeds: cannot write %s\n",
                         (folder / name).string().c_str());
            // Stops at the first failure, with the old contents gone and the folder only partly
            // filled.
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: qxcam_fuzz_seeds SAMPLE.quorFlyCam SAMPLE.csv CORPUS\n");
        return 2;
    }
    std::string sample, sampleCsv, error;
    KnotList sampleKnots;
    // The first file is read twice, as raw bytes to cut and copy and as knots for the CSV and JSON
    // exports, so it must be a valid path file. The tests stop at the first failure, so `error`
    // holds that one's message, and no corpus folder has been touched yet.
    if (!ReadInputFile(argv[1], argv[1], &sample, &error) ||
        !ReadPathFile(argv[1], argv[1], &sampleKnots, &error) ||
        !ReadInputFile(argv[2], argv[2], &sampleCsv, &error)) {
        std::fprintf(stderr, "qxcam_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    const fs::path corpus = argv[3];
    // Each folder bears the name of its fuzzer. The chain stops at the first one that fails,
    // leaving the later folders as they were.
    const bool ok =
        WriteSeeds(corpus / "qxcam_fuzz_path_file", PathFileSeeds(FromText(sample))) &&
        WriteSeeds(corpus / "qxcam_fuzz_knot_csv", KnotCsvSeeds(sampleCsv, sampleKnots)) &&
        WriteSeeds(corpus / "qxcam_fuzz_knot_json", KnotJsonSeeds(sampleKnots)) &&
        WriteSeeds(corpus / "qxcam_fuzz_export_sequence", ExportSequenceSeeds());
    return ok ? 0 : 1;
}
