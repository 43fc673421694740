// Export-sequence fuzzer: the input bytes decode into a sequence of calls of
// the twenty exports, with Initialize and Finalize mixed in, files placed in
// the fake file system, allocations made to fail and transfers cut short.
//
// Encoding (export_sequence.h, input_decoder.h): each call is one opcode
// byte followed by its arguments; floats and integers come either from a
// table of telling values (0, 1/60, 75, 1e30, FLT_MAX, the infinities, NaN,
// a denormal ...) or as four raw bytes. The seeds are written by
// qxcam_fuzz_seeds (make_seeds.cpp) through the same encoding.
//
// Invariants, checked after every call:
// - the camera's shape holds (CheckCameraShape); without a camera every
//   result-returning export answers E_FAIL and the getters 0;
// - Update writes the view matrix only while FC_PLAYING;
// - the progress is never NaN or infinite;
// - after Finalize no block is left with the tracker and no file is open;
// - while every value handed in so far was sane, every written view matrix
//   is finite. Sane means: finite; knot positions within kSaneCoordinate;
//   frame steps dt x speed of 0 or more and seek distances of 0 or more.
//   A negative step or seek extrapolates the curve below t = 0 without
//   limit, by design, so it may leave the float range legitimately; any
//   finite size of a non-negative step is covered, since whole loops are
//   counted arithmetically and the camera never runs past a segment's end.
// Hangs are caught by libFuzzer's -timeout.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export_sequence.h"
#include "fake_host.h"
#include "fuzz_support.h"
#include "input_decoder.h"
#include "path_file_bytes.h"
#include "qxCam.h"

namespace {

struct History {
    bool sane = true;    // every value handed in so far was sane
    float speed = 75.0f; // the speed of the current camera, as set
};

bool Sane(float v)
{
    return std::isfinite(v);
}

void CheckNoCamera()
{
    const qxVec3 v = {0, 0, 0};
    qxVec3 out = {1, 2, 3};
    qxMatrix4 view;
    std::memset(&view, 0x5A, sizeof view);
    const qxMatrix4 untouched = view;
    FUZZ_CHECK(quorFlyCam_StartRecording() == E_FAIL);
    FUZZ_CHECK(quorFlyCam_AddKnot(&v, &v) == E_FAIL);
    FUZZ_CHECK(quorFlyCam_StopRecording(1) == E_FAIL);
    FUZZ_CHECK(quorFlyCam_SavePath("a") == E_FAIL);
    FUZZ_CHECK(quorFlyCam_LoadPath("a") == E_FAIL);
    FUZZ_CHECK(quorFlyCam_Play() == E_FAIL);
    FUZZ_CHECK(quorFlyCam_Stop() == E_FAIL);
    FUZZ_CHECK(quorFlyCam_Pause() == E_FAIL);
    FUZZ_CHECK(quorFlyCam_Update(0.1f, &view) == E_FAIL);
    FUZZ_CHECK(std::memcmp(&view, &untouched, sizeof view) == 0);
    FUZZ_CHECK(quorFlyCam_SetSpeed(1.0f) == E_FAIL);
    FUZZ_CHECK(quorFlyCam_SetBank(1.0f) == E_FAIL);
    FUZZ_CHECK(quorFlyCam_SetNumLoops(1) == E_FAIL);
    FUZZ_CHECK(quorFlyCam_GetPosition(&out) == E_FAIL);
    FUZZ_CHECK(out.x == 1 && out.y == 2 && out.z == 3);
    FUZZ_CHECK(quorFlyCam_GetState() == FC_UNINITIALIZED);
    FUZZ_CHECK(quorFlyCam_GetLength() == 0.0f);
    FUZZ_CHECK(quorFlyCam_GetProgress() == 0.0f);
    FUZZ_CHECK(quorFlyCam_GetLoop() == 0);
    quorFlyCam_SetPosition(1.0f);
    FUZZ_CHECK(fakeHost.live.empty());
}

// A path file with a correct header, a count and that many knots, possibly
// cut short, so that valid files are as easy to reach as broken ones.
std::vector<uint8_t> MakePathFile(FuzzInput& in)
{
    std::vector<uint8_t> bytes;
    AppendPathFileHeader(bytes);
    AppendInt32LE(bytes, in.Int());
    const int knots = in.Byte() % 24;
    for (int k = 0; k < knots * 6; ++k)
        AppendFloat32LE(bytes, in.Float());
    const uint8_t cut = in.Byte();
    if (cut < 32 && cut < bytes.size())
        bytes.resize(bytes.size() - cut);
    return bytes;
}

// QXCAM_FUZZ_TRACE=1 prints each call as it is decoded, to read a crash
// input back as a sequence of calls.
bool Tracing()
{
    static const bool tracing = std::getenv("QXCAM_FUZZ_TRACE") != nullptr;
    return tracing;
}

void Step(FuzzInput& in, History& s)
{
    const int op = in.Byte() % kOpCount;
    const bool hadCamera = flyCam != nullptr;
    if (Tracing())
        std::fprintf(stderr, "%s (sane %d)\n", kOpNames[op], s.sane ? 1 : 0);
    switch (op) {
    case kInitialize: {
        const qxResult r = quorFlyCam_Initialize();
        FUZZ_CHECK((r == S_OK) == (flyCam != nullptr));
        if (r == S_OK) {
            FUZZ_CHECK(flyCam->state == FC_STOPPED && flyCam->knotCount == 0);
            s.speed = 75.0f;
        } else {
            // The earlier camera was released before the new block failed.
            FUZZ_CHECK(fakeHost.live.empty());
        }
        break;
    }
    case kFinalize:
        FUZZ_CHECK(quorFlyCam_Finalize() == S_OK);
        CheckNothingLeft();
        break;
    case kStartRecording:
        FUZZ_CHECK(quorFlyCam_StartRecording() == (hadCamera ? S_OK : E_FAIL));
        FUZZ_CHECK(!hadCamera || (flyCam->knotCount == 0 && flyCam->state == FC_RECORDING));
        break;
    case kAddKnot:
    case kAddKnotAliased: {
        qxVec3 p = {in.Float(), in.Float(), in.Float()};
        qxVec3 d = p;
        if (op == kAddKnot)
            d = qxVec3{in.Float(), in.Float(), in.Float()};
        const FlyCamKnot knot = {{p.x, p.y, p.z}, {d.x, d.y, d.z}};
        if (!IsSaneKnot(knot))
            s.sane = false;
        const int32_t before = hadCamera ? flyCam->knotCount : 0;
        const qxResult r = op == kAddKnot ? quorFlyCam_AddKnot(&p, &d) : quorFlyCam_AddKnot(&p, &p);
        if (!hadCamera) {
            FUZZ_CHECK(r == E_FAIL);
        } else if (r == S_OK) {
            FUZZ_CHECK(flyCam->knotCount == before + 1);
            FUZZ_CHECK(std::memcmp(&flyCam->knots[before], &knot, sizeof knot) == 0);
        } else {
            FUZZ_CHECK(flyCam->knotCount == before);
            FUZZ_CHECK(!fakeHost.failures.empty());
        }
        break;
    }
    case kStopRecording: {
        const int32_t closed = in.Int();
        const qxResult r = quorFlyCam_StopRecording(closed);
        FUZZ_CHECK(hadCamera || r == E_FAIL);
        if (hadCamera && r == S_OK) {
            FUZZ_CHECK(flyCam->state == FC_STOPPED && flyCam->closed == closed);
            const int32_t n = flyCam->knotCount;
            FUZZ_CHECK(flyCam->keyCount == (n >= 2 ? n - 1 : 0));
            FUZZ_CHECK(n == 0 || std::memcmp(&flyCam->knots[0], &flyCam->knots[n - 1],
                                             sizeof(FlyCamKnot)) == 0);
        }
        break;
    }
    case kSavePath: {
        const char* name = in.Name();
        if (!hadCamera) {
            FUZZ_CHECK(quorFlyCam_SavePath(name) == E_FAIL);
            break;
        }
        const CameraImage before = TakeImage(flyCam);
        quorFlyCam_SavePath(name);
        FUZZ_CHECK(TakeImage(flyCam) == before);
        break;
    }
    case kLoadPath: {
        const char* name = in.Name();
        if (!hadCamera) {
            FUZZ_CHECK(quorFlyCam_LoadPath(name) == E_FAIL);
            break;
        }
        const CameraImage before = TakeImage(flyCam);
        const qxResult r = quorFlyCam_LoadPath(name);
        if (r == S_OK) {
            const int32_t n = flyCam->knotCount;
            FUZZ_CHECK(flyCam->state == FC_STOPPED);
            FUZZ_CHECK(flyCam->keyCount == (n >= 2 ? n - 1 : 0));
            if (!AllKnotsSane(flyCam))
                s.sane = false;
        } else {
            FUZZ_CHECK(TakeImage(flyCam) == before);
        }
        break;
    }
    case kPlay:
        FUZZ_CHECK(quorFlyCam_Play() == (hadCamera ? S_OK : E_FAIL));
        break;
    case kStop:
        FUZZ_CHECK(quorFlyCam_Stop() == (hadCamera ? S_OK : E_FAIL));
        FUZZ_CHECK(!hadCamera || (flyCam->state == FC_STOPPED && flyCam->loopsDone == 0));
        break;
    case kPause:
        FUZZ_CHECK(quorFlyCam_Pause() == (hadCamera ? S_OK : E_FAIL));
        break;
    case kGetLength: {
        const float length = quorFlyCam_GetLength();
        FUZZ_CHECK(hadCamera || length == 0.0f);
        FUZZ_CHECK(!s.sane || std::isfinite(length));
        break;
    }
    case kSetPosition: {
        const float distance = in.Float();
        if (!(Sane(distance) && distance >= 0.0f))
            s.sane = false;
        quorFlyCam_SetPosition(distance);
        break;
    }
    case kUpdate: {
        const float dt = in.Float();
        if (!(Sane(dt) && dt * s.speed >= 0.0f))
            s.sane = false;
        qxMatrix4 view;
        std::memset(&view, 0x5A, sizeof view);
        const qxMatrix4 untouched = view;
        const bool playing = hadCamera && flyCam->state == FC_PLAYING;
        FUZZ_CHECK(quorFlyCam_Update(dt, &view) == (hadCamera ? S_OK : E_FAIL));
        if (playing)
            FUZZ_CHECK(!s.sane || IsFiniteMatrix(view));
        else
            FUZZ_CHECK(std::memcmp(&view, &untouched, sizeof view) == 0);
        break;
    }
    case kSetSpeed: {
        const float speed = in.Float();
        if (!Sane(speed))
            s.sane = false;
        FUZZ_CHECK(quorFlyCam_SetSpeed(speed) == (hadCamera ? S_OK : E_FAIL));
        if (hadCamera)
            s.speed = speed;
        break;
    }
    case kSetBank: {
        const float bank = in.Float();
        if (!Sane(bank))
            s.sane = false;
        const bool playing = hadCamera && flyCam->state == FC_PLAYING;
        const qxResult r = quorFlyCam_SetBank(bank);
        if (!hadCamera || playing)
            FUZZ_CHECK(r == E_FAIL);
        if (r == S_OK) {
            const int32_t n = flyCam->knotCount;
            FUZZ_CHECK(flyCam->keyCount == (n >= 2 ? n - 1 : 0));
        }
        break;
    }
    case kSetNumLoops:
        FUZZ_CHECK(quorFlyCam_SetNumLoops(in.Int()) == (hadCamera ? S_OK : E_FAIL));
        break;
    case kGetPosition: {
        qxVec3 out = {0, 0, 0};
        FUZZ_CHECK(quorFlyCam_GetPosition(&out) == (hadCamera ? S_OK : E_FAIL));
        FUZZ_CHECK(!s.sane ||
                   (std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z)));
        break;
    }
    case kGetters: {
        const float progress = quorFlyCam_GetProgress();
        FUZZ_CHECK(std::isfinite(progress));
        const FC_STATE state = quorFlyCam_GetState();
        FUZZ_CHECK(hadCamera ? state != FC_UNINITIALIZED : state == FC_UNINITIALIZED);
        FUZZ_CHECK(hadCamera || (progress == 0.0f && quorFlyCam_GetLoop() == 0));
        break;
    }
    case kPutRawFile: {
        const char* name = in.FileName();
        fakeHost.files[name] = in.Bytes(in.Byte());
        break;
    }
    case kPutPathFile: {
        const char* name = in.FileName();
        fakeHost.files[name] = MakePathFile(in);
        break;
    }
    case kFailAllocation:
        // The k-th allocation from now fails (one of them only).
        fakeHost.failAt = fakeHost.allocCalls + 1 + in.Byte() % 8;
        break;
    case kLimitTransfers: {
        const uint8_t w = in.Byte();
        const uint8_t r = in.Byte();
        fakeHost.writeLimit = w < 128 ? static_cast<long>(w) * 3 : -1;
        fakeHost.readLimit = r < 128 ? static_cast<long>(r) * 3 : -1;
        break;
    }
    case kAddManyKnots: {
        // Up to 1275 knots from a few bytes, past the spline's 1024 points.
        const int count = in.Byte() * 5;
        const float base[3] = {in.Float(), in.Float(), in.Float()};
        const float step[3] = {in.Float(), in.Float(), in.Float()};
        const qxVec3 d = {in.Float(), in.Float(), in.Float()};
        for (int k = 0; k < count; ++k) {
            const qxVec3 p = {base[0] + step[0] * static_cast<float>(k),
                              base[1] + step[1] * static_cast<float>(k % 7),
                              base[2] + step[2] * static_cast<float>(k * k % 11)};
            const FlyCamKnot knot = {{p.x, p.y, p.z}, {d.x, d.y, d.z}};
            if (!IsSaneKnot(knot))
                s.sane = false;
            const int32_t before = flyCam != nullptr ? flyCam->knotCount : 0;
            const qxResult r = quorFlyCam_AddKnot(&p, &d);
            if (flyCam == nullptr) {
                FUZZ_CHECK(r == E_FAIL);
                break;
            }
            FUZZ_CHECK(flyCam->knotCount == before + (r == S_OK ? 1 : 0));
        }
        break;
    }
    default:
        break;
    }
    if (flyCam != nullptr)
        CheckCameraShape(flyCam);
    else
        CheckNoCamera();
    FUZZ_CHECK(fakeHost.openHandles.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetProcessState();
    FuzzInput in(data, size);
    History history;
    for (int calls = 0; !in.Empty() && calls < 4096; ++calls)
        Step(in, history);
    FUZZ_CHECK(quorFlyCam_Finalize() == S_OK);
    CheckNothingLeft();
    return 0;
}
