// What the viewer writes: PNG images, the contact sheet, the frames CSV and
// the frames of --png.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "frames_csv.h"
#include "image.h"
#include "png_file.h"
#include "run_outputs.h"

TEST(Png, WritesAndReadsBackTheSamePixels)
{
    Image image = MakeImage(7, 3, 10, 20, 30);
    PixelAt(image, 6, 2)[0] = 255;
    PixelAt(image, 0, 1)[2] = 1;
    const std::string file = testing::TempDir() + "viewer_roundtrip.png";
    std::string error;
    ASSERT_TRUE(WritePng(file, image, error)) << error;
    Image back;
    ASSERT_TRUE(ReadPng(file, back, error)) << error;
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.rgb, image.rgb);
    EXPECT_FALSE(WritePng(testing::TempDir() + "no/such/dir/x.png", image, error));
}

TEST(Image, FlipRowsPutsTheBottomRowOnTop)
{
    Image image = MakeImage(2, 3, 0, 0, 0);
    PixelAt(image, 1, 2)[1] = 99;
    FlipRows(image);
    EXPECT_EQ(PixelAt(image, 1, 0)[1], 99);
    EXPECT_EQ(PixelAt(image, 1, 2)[1], 0);
}

TEST(Image, ResampleAveragesTheAreaEachPixelCovers)
{
    // A 4x2 image of two 2x2 blocks, black and white, becomes two pixels.
    Image image = MakeImage(4, 2, 0, 0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            for (int k = 0; k < 3; ++k)
                PixelAt(image, x, y)[k] = 200;
    const Image half = Resample(image, 2, 1);
    EXPECT_EQ(PixelAt(half, 0, 0)[0], 0);
    EXPECT_EQ(PixelAt(half, 1, 0)[0], 200);
    // Three target pixels over four: the middle one straddles both blocks.
    const Image odd = Resample(image, 3, 1);
    EXPECT_EQ(PixelAt(odd, 0, 0)[0], 0);
    EXPECT_EQ(PixelAt(odd, 1, 0)[0], 100);
    EXPECT_EQ(PixelAt(odd, 2, 0)[0], 200);
}

TEST(ContactSheet, TakesOneFrameAtEachEvenStep)
{
    // Ten tiles over a run of 100: steps at 0, 10, ..., 90.
    ContactSheet sheet = MakeContactSheet(10, 5, 16, 100.0);
    struct Case {
        double distance;
        bool taken;
    } frames[] = {
        {0.0, true},   {4.0, false},   {10.0, true},
        {12.0, false}, {35.0, true}, // passes 20 and 30: one tile, not two of one place
        {39.0, false}, {40.0, true},   {95.0, true},
        {99.0, false}, {150.0, false},
    };
    for (const Case& f : frames)
        EXPECT_EQ(ContactSheetWants(sheet, f.distance), f.taken) << f.distance;
}

TEST(ContactSheet, LaysTilesOutInRowsAtTheTileWidth)
{
    ContactSheet sheet = MakeContactSheet(5, 2, 40, 1.0);
    Image frame = MakeImage(80, 60, 200, 40, 40);
    for (int i = 0; i < 5; ++i)
        AddContactTile(sheet, frame, "F" + std::to_string(i));
    ASSERT_EQ(sheet.images.size(), 5u);
    EXPECT_EQ(sheet.images[0].width, 40);
    EXPECT_EQ(sheet.images[0].height, 30);
    const Image out = ComposeContactSheet(sheet, "TITLE");
    // Two columns, three rows, each 30 high, with margins, gaps and a title.
    EXPECT_GT(out.width, 80);
    EXPECT_LT(out.width, 120);
    EXPECT_GT(out.height, 90);
    // The first tile sits below the title, its colour above its label band.
    const unsigned char* p = PixelAt(out, 30, 45);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 40);
}

TEST(Image, DrawTextInksTheGlyphs)
{
    Image image = MakeImage(20, 9, 0, 0, 0);
    DrawText(image, 1, 1, 1, "1", 255, 255, 255);
    // '1' has its stem in the middle column (x = 1 + 2) on every row.
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(PixelAt(image, 3, 1 + row)[0], 255) << row;
    EXPECT_EQ(PixelAt(image, 1, 2)[0], 0);
    // Lower case is drawn as capitals.
    Image a = MakeImage(8, 9, 0, 0, 0), b = MakeImage(8, 9, 0, 0, 0);
    DrawText(a, 1, 1, 1, "k", 255, 255, 255);
    DrawText(b, 1, 1, 1, "K", 255, 255, 255);
    EXPECT_EQ(a.rgb, b.rgb);
}

TEST(FramesCsv, AddsTheViewerColumnsToTheKernelRecordsWithEveryDigit)
{
    std::vector<zekFrameRecord> frames(3);
    frames[0] = zekFrameRecord{0.016, 16.0, 100, 50, 3};
    frames[1] = zekFrameRecord{0.0325, 16.5, 200, 80, 4};
    frames[2] = zekFrameRecord{0.05, 17.5, 300, 90, 5};
    std::vector<ViewerFrame> extras(2);
    extras[0] = ViewerFrame{CameraSample{0.0, 0, 0}, 2.25};
    // A distance far into a long run keeps all its digits.
    extras[1] = ViewerFrame{CameraSample{123456.78901234567, 1, 4}, std::nullopt};
    EXPECT_EQ(FormatFramesCsv(frames, extras),
              "frame,time,frame_ms,vertices,faces,draw_calls,gpu_ms,distance,loop,segment\n"
              "1,0.016,16,100,50,3,2.25,0,0,0\n"
              "2,0.0325,16.5,200,80,4,,123456.78901234567,1,4\n"
              "3,0.05,17.5,300,90,5,,,,\n");
}

TEST(PngObserver, WritesEveryFrameByNumberAndNothingWithoutAFolder)
{
    FrameInfo frame;
    frame.frame = 2;
    PngObserver none("", {});
    EXPECT_FALSE(none.WantsImage(frame)) << "no --png, no read-back and no file";

    const std::string dir = testing::TempDir() + "viewer_png_observer";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    PngObserver png(dir, {});
    ASSERT_TRUE(png.WantsImage(frame));
    std::string error;
    const Image image = MakeImage(5, 4, 9, 8, 7);
    ASSERT_TRUE(png.OnImage(frame, image, error)) << error;
    Image back;
    ASSERT_TRUE(ReadPng(dir + "/frame_00003.png", back, error)) << error;
    EXPECT_EQ(back.rgb, image.rgb);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator{}),
              1)
        << "the frame's file, and no temporary one left";
}
