// Every view matrix of whole flights, bit for bit, against the matrices the
// library wrote when the fixture was recorded: the sample flight and a loop
// of 100 knots, at several banks, through the public interface and the
// default host libraries. Any change to the per-frame arithmetic or to the
// path build that moves a single bit of a single matrix fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "flight_matrices.h"
#include "qxCam.h"

namespace {

const float kFrameTime = 1.0f / 60.0f;
// Frames after which the bank changes in the flights that pause for it.
const int kPauseFrame = 700;
// The frame whose matrix the fixture holds in full.
const int kMiddleFrame = 1000;

// FNV-1a over the bytes of each matrix in order, every float taken as its
// 32-bit pattern, little-endian.
struct Digest {
    uint64_t value = 14695981039346656037ULL;

    void Add(const qxMatrix4& view)
    {
        for (int i = 0; i < 16; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &view.m[i / 4][i % 4], sizeof bits);
            for (int b = 0; b < 4; ++b) {
                value ^= (bits >> (8 * b)) & 0xFFu;
                value *= 1099511628211ULL;
            }
        }
    }
};

// A closed loop of 100 knots that climbs, falls and turns both ways, each
// knot looking along its chord to the next.
void RecordHundredKnots()
{
    auto point = [](int i) {
        const double a = 6.283185307179586 * i / 100.0;
        return qxVec3{static_cast<float>(380.0 * std::cos(a) + 70.0 * std::cos(3.0 * a)),
                      static_cast<float>(50.0 + 30.0 * std::sin(2.0 * a)),
                      static_cast<float>(260.0 * std::sin(a) - 45.0 * std::sin(3.0 * a))};
    };
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    for (int i = 0; i < 100; ++i) {
        const qxVec3 p = point(i);
        const qxVec3 n = point(i + 1);
        const qxVec3 d = {n.x - p.x, n.y - p.y, n.z - p.z};
        ASSERT_EQ(quorFlyCam_AddKnot(&p, &d), S_OK);
    }
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
}

struct Flight {
    const char* name;
    bool sample; // the bundled sample flight; else the loop of 100 knots
    float bank;
    bool changesBank; // paused after kPauseFrame frames to set secondBank
    float secondBank;
    int32_t loops;
};

// In the order of kRecordedFlights.
const Flight kFlights[] = {
    {"sample, bank 0", true, 0.0f, false, 0.0f, 1},
    {"sample, bank 5", true, 5.0f, false, 0.0f, 1},
    {"sample, bank 20", true, 20.0f, false, 0.0f, 1},
    {"sample, bank 5 then 20", true, 5.0f, true, 20.0f, 1},
    {"hundred knots, bank 0", false, 0.0f, false, 0.0f, 2},
    {"hundred knots, bank 5", false, 5.0f, false, 0.0f, 2},
    {"hundred knots, bank 20", false, 20.0f, false, 0.0f, 2},
    {"hundred knots, bank 5 then 0", false, 5.0f, true, 0.0f, 2},
};
static_assert(sizeof kFlights / sizeof kFlights[0] ==
                  sizeof kRecordedFlights / sizeof kRecordedFlights[0],
              "one record per flight");

struct Flown {
    int frames = 0;
    Digest digest;
    uint32_t middle[16] = {}; // the bits of the matrix of frame kMiddleFrame
};

// Plays the camera's path to the end of its run.
void Fly(const Flight& f, Flown* out)
{
    ASSERT_EQ(quorFlyCam_SetBank(f.bank), S_OK);
    ASSERT_EQ(quorFlyCam_SetNumLoops(f.loops), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 views[2];
    int frames = 0;
    while (quorFlyCam_GetState() == FC_PLAYING && frames < 100000) {
        qxMatrix4& view = views[frames % 2];
        ASSERT_EQ(quorFlyCam_Update(kFrameTime, &view), S_OK);
        out->digest.Add(view);
        ++frames;
        if (frames == kPauseFrame && f.changesBank) {
            ASSERT_EQ(quorFlyCam_Pause(), S_OK);
            ASSERT_EQ(quorFlyCam_SetBank(f.secondBank), S_OK);
            ASSERT_EQ(quorFlyCam_Play(), S_OK);
        }
        if (frames == kMiddleFrame)
            std::memcpy(out->middle, &view, sizeof out->middle);
    }
    out->frames = frames;
}

std::string Hex(const uint32_t (&words)[16])
{
    std::string text;
    for (uint32_t bits : words) {
        char word[16];
        std::snprintf(word, sizeof word, "%s0x%08x", text.empty() ? "" : ", ",
                      static_cast<unsigned>(bits));
        text += word;
    }
    return text;
}

std::string FixtureText(int frames, uint64_t digest, const uint32_t (&middle)[16])
{
    char head[48];
    std::snprintf(head, sizeof head, "{%d, 0x%016llxULL, {", frames,
                  static_cast<unsigned long long>(digest));
    return head + Hex(middle) + "}},";
}

class FlightMatrices : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(quorFlyCam_Finalize(), S_OK);
    }
};

} // namespace

TEST_F(FlightMatrices, EveryMatrixOfEveryFlightIsAsRecorded)
{
    for (size_t i = 0; i < sizeof kFlights / sizeof kFlights[0]; ++i) {
        const Flight& f = kFlights[i];
        const RecordedFlight& recorded = kRecordedFlights[i];
        SCOPED_TRACE(f.name);
        if (f.sample)
            ASSERT_EQ(quorFlyCam_LoadPath("sample"), S_OK);
        else
            ASSERT_NO_FATAL_FAILURE(RecordHundredKnots());
        Flown flown;
        ASSERT_NO_FATAL_FAILURE(Fly(f, &flown));
        // Compared as the fixture's own text, so a difference prints the
        // line to record.
        EXPECT_EQ(FixtureText(flown.frames, flown.digest.value, flown.middle),
                  FixtureText(recorded.frames, recorded.digest, recorded.middle));
    }
}
