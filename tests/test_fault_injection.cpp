// Fault injection: every allocation of a scenario that reaches every
// allocation site is made to fail in turn, and every transfer of a path file
// is cut short at every byte. Each time the camera must stay consistent, give
// the results its header documents and leak nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "camera_image.h"
#include "fake_host.h"
#include "math_expect.h"
#include "path_file_bytes.h"
#include "quorFlyCam/flycam.h"
#include "qxCam.h"
#include "spline/spline.h"
#include "testing/test_hooks.h"

namespace {

// Every allocation asked for, in order, whether it then failed or not.
struct Allocation {
    unsigned long bytes;
    std::string file;
    int line;
};

std::vector<Allocation> allocations;
bool (*fakeHostHook)(unsigned long, const char*, int) = nullptr;

bool RecordingHook(unsigned long bytes, const char* file, int line)
{
    allocations.push_back({bytes, file, line});
    return fakeHostHook(bytes, file, line);
}

// A fresh fake host whose allocation hook also records every request.
void ResetHost()
{
    fakeHost.Reset();
    allocations.clear();
    fakeHostHook = trackedAllocFailHook;
    trackedAllocFailHook = RecordingHook;
}

// Array pointers set exactly when their counts are positive, at most one key
// per knot but the last.
void ExpectConsistent(const FlyCam* cam, const std::string& where)
{
    EXPECT_EQ(cam->knots != nullptr, cam->knotCount > 0) << where;
    EXPECT_EQ(cam->keys != nullptr, cam->keyCount > 0) << where;
    EXPECT_GE(cam->keyCount, 0) << where;
    EXPECT_LE(cam->keyCount, cam->knotCount > 1 ? cam->knotCount - 1 : 0) << where;
}

void ExpectNothingLeft(const std::string& where)
{
    EXPECT_EQ(flyCam, nullptr) << where;
    EXPECT_TRUE(fakeHost.live.empty()) << where << ": " << fakeHost.live.size() << " blocks";
    EXPECT_EQ(fakeHost.unknownFrees, 0) << where;
    EXPECT_TRUE(fakeHost.openHandles.empty()) << where;
}

// A loop of 20 knots on a tilted circle, each looking along its way.
FlyCamKnot CircleKnot(int k)
{
    const double a = 6.283185307179586 * k / 20.0;
    return FlyCamKnot{{static_cast<float>(100.0 * std::cos(a)), static_cast<float>(k % 3),
                       static_cast<float>(100.0 * std::sin(a))},
                      {static_cast<float>(-std::sin(a)), 0.1f, static_cast<float>(std::cos(a))}};
}

// The sites, told apart by the step that first reached each line in the run
// without failures.
enum Site { kRecordSite, kAddKnotSite, kClosingCopySite, kKeySite, kLoadSite, kSiteCount };

struct Scenario {
    // Filled by the run without failures: the site of each allocation line.
    std::vector<std::pair<int, Site>> lines;
    std::vector<Allocation> reference;

    Site SiteOf(int line) const
    {
        for (const auto& l : lines)
            if (l.first == line)
                return l.second;
        ADD_FAILURE() << "line " << line << " reached by no step of the reference run";
        return kSiteCount;
    }

    void Learn(int line, Site site)
    {
        for (const auto& l : lines)
            if (l.first == line)
                return;
        lines.push_back({line, site});
    }
};

// Runs the scenario with allocation number failAt (1-based) failing, or none
// with 0, checking every result against the header. Returns false when the
// run made fewer than failAt allocations, so that nothing failed.
bool RunScenario(Scenario& s, int failAt)
{
    ResetHost();
    fakeHost.failAt = failAt;
    const bool learning = failAt == 0;
    const std::string run = "allocation " + std::to_string(failAt);
    bool failed = false;
    // Whether the step just run hit the failing allocation.
    size_t failuresBefore = 0;
    size_t allocationsBefore = 0;
    auto begin = [&] {
        failuresBefore = fakeHost.failures.size();
        allocationsBefore = allocations.size();
    };
    auto hit = [&] {
        const bool h = fakeHost.failures.size() > failuresBefore;
        failed = failed || h;
        return h;
    };
    // In the reference run, the site of every allocation made since begin()
    // whose line no earlier step reached.
    auto learn = [&](Site site) {
        if (learning)
            for (size_t i = allocationsBefore; i < allocations.size(); ++i)
                s.Learn(allocations[i].line, site);
        allocationsBefore = allocations.size();
    };
    auto failingSite = [&] { return s.SiteOf(fakeHost.failures.back().line); };

    // Initialize: the record.
    begin();
    const qxResult init = quorFlyCam_Initialize();
    learn(kRecordSite);
    if (hit()) {
        EXPECT_EQ(init, E_FAIL) << run;
        EXPECT_EQ(quorFlyCam_GetState(), FC_UNINITIALIZED) << run;
        EXPECT_EQ(quorFlyCam_StartRecording(), E_FAIL) << run;
        EXPECT_EQ(quorFlyCam_LoadPath("flight"), E_FAIL) << run;
    } else {
        EXPECT_EQ(init, S_OK) << run;
        FlyCam* cam = flyCam;
        if (cam == nullptr)
            return false;

        // Twenty knots: the knot array grows at the 1st and the 11th.
        EXPECT_EQ(quorFlyCam_StartRecording(), S_OK);
        for (int k = 0; k < 20; ++k) {
            const FlyCamKnot knot = CircleKnot(k);
            const CameraImage before = TakeImage(cam);
            begin();
            const qxResult r = quorFlyCam_AddKnot(reinterpret_cast<const qxVec3*>(&knot.position),
                                                  reinterpret_cast<const qxVec3*>(&knot.direction));
            learn(kAddKnotSite);
            if (hit()) {
                EXPECT_EQ(r, E_FAIL) << run;
                EXPECT_EQ(failingSite(), kAddKnotSite) << run;
                EXPECT_TRUE(TakeImage(cam) == before) << run << ": knot " << k << " changed";
            } else {
                EXPECT_EQ(r, S_OK) << run;
                EXPECT_EQ(std::memcmp(&cam->knots[cam->knotCount - 1], &knot, sizeof knot), 0);
            }
            ExpectConsistent(cam, run);
        }

        // StopRecording: the closing copy grows the array of 20; then the
        // keys grow at the 1st and the 11th.
        {
            const CameraImage before = TakeImage(cam);
            const int32_t knots = cam->knotCount;
            begin();
            const qxResult r = quorFlyCam_StopRecording(1);
            if (learning) {
                s.Learn(allocations[allocationsBefore].line, kClosingCopySite);
                allocationsBefore += 1;
            }
            learn(kKeySite);
            if (hit()) {
                EXPECT_EQ(r, E_FAIL) << run;
                if (failingSite() == kClosingCopySite) {
                    // The path and the state as they were; only the flag is
                    // stored.
                    EXPECT_EQ(cam->closed, 1);
                    cam->closed = 0;
                    EXPECT_TRUE(TakeImage(cam) == before) << run << ": path changed";
                    cam->closed = 1;
                } else {
                    EXPECT_EQ(failingSite(), kKeySite) << run;
                    EXPECT_EQ(cam->knotCount, knots + 1) << run;
                    EXPECT_EQ(cam->keyCount, 0) << run;
                    EXPECT_EQ(cam->state, FC_STOPPED) << run;
                    EXPECT_EQ(cam->currentKnot, 0) << run;
                }
            } else {
                EXPECT_EQ(r, S_OK) << run;
                EXPECT_EQ(cam->knotCount, knots + 1) << run;
                EXPECT_EQ(cam->keyCount, knots) << run;
            }
            ExpectConsistent(cam, run);
        }

        EXPECT_EQ(quorFlyCam_SavePath("flight"), S_OK) << run;

        // SetBank rebuilds the keys.
        {
            begin();
            const qxResult r = quorFlyCam_SetBank(2.0f);
            learn(kKeySite);
            EXPECT_EQ(cam->bank, 2.0f) << run;
            if (hit()) {
                EXPECT_EQ(r, E_FAIL) << run;
                EXPECT_EQ(failingSite(), kKeySite) << run;
                EXPECT_EQ(cam->keyCount, 0) << run;
            } else {
                EXPECT_EQ(r, S_OK) << run;
                EXPECT_EQ(cam->keyCount, cam->knotCount - 1) << run;
            }
            ExpectConsistent(cam, run);
        }

        // LoadPath of the 21 saved knots: the load's own growth three times,
        // then the keys twice; all or nothing.
        {
            const CameraImage before = TakeImage(cam);
            const int closes = fakeHost.closes;
            begin();
            const qxResult r = quorFlyCam_LoadPath("flight");
            learn(kLoadSite); // the key line is known already
            EXPECT_EQ(fakeHost.closes, closes + 1) << run;
            if (hit()) {
                EXPECT_EQ(r, E_FAIL) << run;
                const Site site = failingSite();
                EXPECT_TRUE(site == kLoadSite || site == kKeySite) << run;
                EXPECT_TRUE(TakeImage(cam) == before) << run << ": refused load changed the camera";
            } else {
                EXPECT_EQ(r, S_OK) << run;
                EXPECT_EQ(cam->keyCount, cam->knotCount > 1 ? cam->knotCount - 1 : 0) << run;
                EXPECT_EQ(cam->state, FC_STOPPED) << run;
            }
            ExpectConsistent(cam, run);
        }

        // Whatever the path has become, it plays: finite matrices, and the
        // run ends after its loop.
        EXPECT_EQ(quorFlyCam_Play(), S_OK);
        bool ended = false;
        for (int frame = 0; frame < 400 && !ended; ++frame) {
            qxMatrix4 view;
            EXPECT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
            EXPECT_TRUE(Finite(view)) << run << ", frame " << frame;
            ended = quorFlyCam_GetState() == FC_STOPPED;
        }
        EXPECT_TRUE(ended) << run;

        // A second Initialize releases this camera first, also when its own
        // record cannot be had.
        begin();
        const qxResult again = quorFlyCam_Initialize();
        learn(kRecordSite);
        if (hit()) {
            EXPECT_EQ(again, E_FAIL) << run;
            ExpectNothingLeft(run + ", second Initialize");
        } else {
            EXPECT_EQ(again, S_OK) << run;
        }
    }

    EXPECT_EQ(quorFlyCam_Finalize(), S_OK);
    ExpectNothingLeft(run);
    if (failAt == 0)
        return true;
    if (!failed) {
        EXPECT_TRUE(fakeHost.failures.empty()) << run;
        return false;
    }
    // The tracker heard of exactly the failing allocation, with its size and
    // its site.
    EXPECT_EQ(fakeHost.failures.size(), 1u) << run;
    if (!fakeHost.failures.empty() && static_cast<size_t>(failAt) <= s.reference.size()) {
        const Allocation& expected = s.reference[static_cast<size_t>(failAt) - 1];
        EXPECT_EQ(fakeHost.failures[0].bytes, expected.bytes) << run;
        EXPECT_EQ(fakeHost.failures[0].file, expected.file) << run;
        EXPECT_EQ(fakeHost.failures[0].line, expected.line) << run;
    }
    return true;
}

} // namespace

TEST(FaultInjection, EveryAllocationFailureGivesTheDocumentedResult)
{
    Scenario s;
    ASSERT_TRUE(RunScenario(s, 0));
    s.reference = allocations;

    // The reference run reaches every site, each with the sizes of the
    // growth rule: ten more elements each time.
    const unsigned long knot = sizeof(FlyCamKnot), key = sizeof(OrientationKey);
    const std::vector<unsigned long> sizes = {
        sizeof(FlyCam), 10 * knot, 20 * knot, 30 * knot, 10 * key, 20 * key, 10 * key,
        20 * key,       10 * knot, 20 * knot, 30 * knot, 10 * key, 20 * key, sizeof(FlyCam)};
    ASSERT_EQ(s.reference.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(s.reference[i].bytes, sizes[i]) << "allocation " << i + 1;
        EXPECT_EQ(s.reference[i].file, "quorFlyCam") << "allocation " << i + 1;
    }
    ASSERT_EQ(s.lines.size(), static_cast<size_t>(kSiteCount)) << "five distinct sites";

    // "quorFlyCam:LINE" names the line of quorFlyCam.cpp that allocates:
    // the record, the two knot appends of the recording, the load's own
    // append and the key append.
    std::vector<std::string> source;
    {
        std::ifstream in(QXCAM_CAMERA_SOURCE);
        for (std::string line; std::getline(in, line);)
            source.push_back(line);
    }
    ASSERT_FALSE(source.empty()) << QXCAM_CAMERA_SOURCE;
    const char* const calls[kSiteCount] = {"TrackedAlloc(sizeof(FlyCam)", "FlyCam_AppendKnot(",
                                           "FlyCam_AppendKnot(", "FlyCam_GrowAppend(keys",
                                           "FlyCam_GrowAppend(&knots"};
    for (const auto& l : s.lines) {
        ASSERT_GE(l.first, 1);
        ASSERT_LE(static_cast<size_t>(l.first), source.size());
        const std::string& text = source[static_cast<size_t>(l.first) - 1];
        EXPECT_NE(text.find(calls[l.second]), std::string::npos)
            << "line " << l.first << ": " << text;
        EXPECT_NE(text.find("__LINE__"), std::string::npos) << "line " << l.first << ": " << text;
    }

    int tried = 0;
    for (int n = 1; RunScenario(s, n); ++n)
        tried = n;
    EXPECT_EQ(tried, static_cast<int>(sizes.size()));
    RecordProperty("allocation_failure_points", tried);
    std::cout << "allocation-failure points tried: " << tried << "\n";
}

namespace {

// The camera fixture holding a recorded loop, played partway along; after
// the test no file may be left open either.
class ShortTransfer : public CameraTest {
  protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
        for (int k = 0; k < 20; k += 4) {
            const FlyCamKnot knot = CircleKnot(k);
            ASSERT_EQ(quorFlyCam_AddKnot(reinterpret_cast<const qxVec3*>(&knot.position),
                                         reinterpret_cast<const qxVec3*>(&knot.direction)),
                      S_OK);
        }
        ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
        // Partway along, so that the playback fields are worth keeping.
        ASSERT_EQ(quorFlyCam_Play(), S_OK);
        qxMatrix4 view;
        ASSERT_EQ(quorFlyCam_Update(1.7f, &view), S_OK);
    }

    void TearDown() override
    {
        CameraTest::TearDown();
        ExpectNothingLeft("teardown");
    }
};

} // namespace

TEST_F(ShortTransfer, SaveCutAtEveryByteFailsAndClosesTheFile)
{
    const std::string file = "C:\\game\\base\\__worlds\\short.quorFlyCam";
    ASSERT_EQ(quorFlyCam_SavePath("short"), S_OK);
    const std::vector<uint8_t> full = fakeHost.files[file];
    ASSERT_EQ(full.size(), 30u + 24u * 6u);
    const CameraImage before = TakeImage(cam);
    size_t tried = 0;
    for (size_t limit = 0; limit < full.size(); ++limit) {
        fakeHost.writeLimit = static_cast<long>(limit);
        const int closes = fakeHost.closes;
        EXPECT_EQ(quorFlyCam_SavePath("short"), E_FAIL) << limit;
        EXPECT_EQ(fakeHost.closes, closes + 1) << limit;
        EXPECT_TRUE(fakeHost.openHandles.empty()) << limit;
        // Left on disk as far as it was written.
        const std::vector<uint8_t>& written = fakeHost.files[file];
        EXPECT_EQ(written, std::vector<uint8_t>(full.begin(), full.begin() + limit)) << limit;
        EXPECT_TRUE(TakeImage(cam) == before) << "write cut at " << limit;
        ++tried;
    }
    fakeHost.writeLimit = static_cast<long>(full.size());
    EXPECT_EQ(quorFlyCam_SavePath("short"), S_OK);
    EXPECT_EQ(fakeHost.files[file], full);
    RecordProperty("short_write_offsets", static_cast<int>(tried));
    std::cout << "short-write offsets tried: " << tried << "\n";
}

TEST_F(ShortTransfer, LoadCutAtEveryByteFailsAndChangesNothing)
{
    // A file of twelve knots, different from the camera's path.
    std::vector<uint8_t> file;
    AppendPathFileHeader(file);
    const int32_t count = 12;
    AppendInt32LE(file, count);
    for (int k = 0; k < count; ++k) {
        const FlyCamKnot knot = CircleKnot(k);
        AppendKnot(file, knot.position.x, knot.position.y + 30.0f, knot.position.z,
                   knot.direction.x, knot.direction.y, knot.direction.z);
    }
    fakeHost.files["C:\\paths\\twelve"] = file;
    const CameraImage before = TakeImage(cam);
    size_t tried = 0;
    for (size_t limit = 0; limit < file.size(); ++limit) {
        fakeHost.readLimit = static_cast<long>(limit);
        const int closes = fakeHost.closes;
        EXPECT_EQ(quorFlyCam_LoadPath("C:\\paths\\twelve"), E_FAIL) << limit;
        EXPECT_EQ(fakeHost.closes, closes + 1) << limit;
        EXPECT_TRUE(fakeHost.openHandles.empty()) << limit;
        EXPECT_TRUE(TakeImage(cam) == before) << "read cut at " << limit;
        ++tried;
    }
    EXPECT_TRUE(fakeHost.live.size() == 3u) << "the record, the knots and the keys";
    fakeHost.readLimit = static_cast<long>(file.size());
    EXPECT_EQ(quorFlyCam_LoadPath("C:\\paths\\twelve"), S_OK);
    EXPECT_EQ(cam->knotCount, count);
    EXPECT_EQ(cam->keyCount, count - 1);
    RecordProperty("short_read_offsets", static_cast<int>(tried));
    std::cout << "short-read offsets tried: " << tried << "\n";
}
