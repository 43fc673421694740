// Path-file fuzzer: the input bytes are a path file, served from memory by
// the fake qxFileIO.
//
// Before the load the camera holds a recorded loop and has been played a
// little, so that every field of the record has a value worth keeping. After
// the load:
// - the answer is S_OK exactly when the file is complete: at least 30 bytes,
//   the 26-byte header, a count of at most QXCAM_MAX_FILE_KNOTS and 24 bytes
//   for each of a positive count of knots;
// - a refused file leaves the record, both arrays and the spline unchanged,
//   byte for byte;
// - an accepted file gives the file's knots in order, one key per knot but
//   the last (none below two knots), the camera rewound in FC_STOPPED, and
//   saves back to the same bytes;
// - a short playback, with seeks, writes only finite view matrices whenever
//   the camera's knots are sane (IsSaneKnot);
// - Finalize leaves no block and no open file.
#include <cstring>
#include <string>

#include "fake_host.h"
#include "fuzz_support.h"
#include "path_file_bytes.h"
#include "qxCam.h"

namespace {

const char* const kFile = "C:\\fuzz\\input.quorFlyCam";
const char* const kAgain = "C:\\fuzz\\again.quorFlyCam";

int32_t CountOf(const uint8_t* data)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | data[26 + i];
    return static_cast<int32_t>(v);
}

// The file rule, independent of the library: header, count within the
// limit, whole knots.
bool IsComplete(const uint8_t* data, size_t size, int32_t* count)
{
    *count = 0;
    if (size < 30 || std::memcmp(data, kPathFileHeader, sizeof kPathFileHeader) != 0)
        return false;
    *count = CountOf(data);
    if (*count <= 0)
        return true;
    if (*count > QXCAM_MAX_FILE_KNOTS)
        return false;
    return static_cast<unsigned long long>(size) >=
           30ULL + 24ULL * static_cast<unsigned long long>(*count);
}

void RecordPreviousPath()
{
    const float knots[][6] = {{0, 0, 0, 0, 0, 1},
                              {0, 5, 100, 1, 0, 0},
                              {100, 0, 100, 0, 0, -1},
                              {100, -5, 0, -1, 0, 0},
                              {50, 20, -40, 0, 1, 1}};
    FUZZ_CHECK(quorFlyCam_StartRecording() == S_OK);
    for (const float* k : knots) {
        const qxVec3 p = {k[0], k[1], k[2]};
        const qxVec3 d = {k[3], k[4], k[5]};
        FUZZ_CHECK(quorFlyCam_AddKnot(&p, &d) == S_OK);
    }
    FUZZ_CHECK(quorFlyCam_StopRecording(1) == S_OK);
    FUZZ_CHECK(quorFlyCam_SetNumLoops(3) == S_OK);
    FUZZ_CHECK(quorFlyCam_Play() == S_OK);
    qxMatrix4 view;
    FUZZ_CHECK(quorFlyCam_Update(1.3f, &view) == S_OK);
    FUZZ_CHECK(quorFlyCam_Pause() == S_OK);
}

void CheckLoaded(const FlyCam* cam, const uint8_t* data, int32_t count)
{
    const int32_t expected = count > 0 ? count : 0;
    FUZZ_CHECK(cam->knotCount == expected);
    FUZZ_CHECK(expected == 0 ||
               std::memcmp(cam->knots, data + 30, static_cast<size_t>(expected) * 24) == 0);
    FUZZ_CHECK(cam->keyCount == (expected >= 2 ? expected - 1 : 0));
    FUZZ_CHECK(cam->state == FC_STOPPED);
    FUZZ_CHECK(cam->loopsDone == 0 && cam->segmentDistance == 0.0f && cam->travelled == 0.0f);
    FUZZ_CHECK(cam->currentKnot == 0);

    // Saved again, the path gives the file's bytes up to its last knot.
    FUZZ_CHECK(quorFlyCam_SavePath(kAgain) == S_OK);
    const std::vector<uint8_t>& again = fakeHost.files[kAgain];
    FUZZ_CHECK(again.size() == 30 + 24 * static_cast<size_t>(expected));
    FUZZ_CHECK(std::memcmp(again.data(), data, 26) == 0);
    FUZZ_CHECK(CountOf(again.data()) == expected);
    FUZZ_CHECK(expected == 0 ||
               std::memcmp(again.data() + 30, data + 30, static_cast<size_t>(expected) * 24) == 0);
}

// A few frames of playback at the default speed, with seeks in between:
// every Update while playing writes the whole matrix, finite when the knots
// are sane.
void PlayBriefly(const FlyCam* cam)
{
    const bool sane = AllKnotsSane(cam);
    const float steps[] = {1.0f / 60.0f, 0.25f, 0.0f, 2.5f, 1.0f / 60.0f, 40.0f};
    const float seeks[] = {0.0f, 7.5f, 1.0e4f};
    FUZZ_CHECK(quorFlyCam_SetNumLoops(2) == S_OK);
    FUZZ_CHECK(quorFlyCam_Play() == S_OK);
    for (float seek : seeks) {
        quorFlyCam_SetPosition(seek);
        for (float dt : steps) {
            if (quorFlyCam_GetState() != FC_PLAYING)
                FUZZ_CHECK(quorFlyCam_Play() == S_OK);
            qxMatrix4 view;
            std::memset(&view, 0xFF, sizeof view); // NaN everywhere
            FUZZ_CHECK(quorFlyCam_Update(dt, &view) == S_OK);
            // Column 3 is written as (0, 0, 0, 1) whatever the path: the
            // NaN fill is gone.
            FUZZ_CHECK(view.m[0][3] == 0.0f && view.m[1][3] == 0.0f && view.m[2][3] == 0.0f &&
                       view.m[3][3] == 1.0f);
            FUZZ_CHECK(!sane || IsFiniteMatrix(view));
            CheckCameraShape(cam);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetProcessState();
    fakeHost.files[kFile] = std::vector<uint8_t>(data, data + size);
    FUZZ_CHECK(quorFlyCam_Initialize() == S_OK);
    FlyCam* cam = flyCam;
    RecordPreviousPath();

    int32_t count = 0;
    const bool complete = IsComplete(data, size, &count);
    const CameraImage before = TakeImage(cam);
    const int closes = fakeHost.closes;
    const qxResult result = quorFlyCam_LoadPath(kFile);
    FUZZ_CHECK(fakeHost.closes == closes + 1);
    FUZZ_CHECK(fakeHost.openHandles.empty());
    CheckCameraShape(cam);
    if (complete) {
        FUZZ_CHECK(result == S_OK);
        CheckLoaded(cam, data, count);
    } else {
        FUZZ_CHECK(result == E_FAIL);
        FUZZ_CHECK(TakeImage(cam) == before);
    }
    PlayBriefly(cam);

    FUZZ_CHECK(quorFlyCam_Finalize() == S_OK);
    CheckNothingLeft();
    return 0;
}
