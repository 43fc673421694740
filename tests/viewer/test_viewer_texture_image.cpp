// Texture images: PNG and JPEG bytes decoded to RGBA, damaged ones refused,
// and the mipmap levels made from them.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "texture_image.h"

namespace {

// A w x h image: the left half red, the right half blue (RGB).
std::vector<unsigned char> Halves(int w, int h)
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool left = x < w / 2;
            // Green is 20 in both halves, which leaves that channel free for a test to mark rows
            // with.
            rgb.insert(rgb.end(), {static_cast<unsigned char>(left ? 230 : 10), 20,
                                   static_cast<unsigned char>(left ? 10 : 230)});
        }
    return rgb;
}

// Encodes in two passes: the first call, given no buffer, only reports the size needed, and the
// second writes. The zero row stride tells libpng that the rows are packed without padding.
std::string EncodePng(int w, int h, const std::vector<unsigned char>& pixels, png_uint_32 format)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = format;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    // The second call sets size to the bytes really written, so the string is cut to that.
    bytes.resize(size);
    return bytes;
}

// Takes the pixels by value because libjpeg's row pointers are not const. The standard error
// handler ends the process on a fatal error, so no result is checked here.
std::string EncodeJpeg(int w, int h, std::vector<unsigned char> rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // Has to be set before jpeg_create_compress, which may already report an error through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output and grows it; out and size
    // are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set first; it would also reset the quality if called after
    // jpeg_set_quality.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * w * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    // jpeg_destroy_compress does not release the output buffer; it belongs to the caller.
    std::free(out);
    return bytes;
}

// Points into the image's own bytes, four to a pixel, and checks no bounds. The pointer holds only
// while rgba is left unchanged.
const unsigned char* At(const TextureImage& image, int x, int y)
{
    return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

bool Decode(const std::string& bytes, TextureImage& image, std::string& error)
{
    return DecodeTextureImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                              image, error);
}

} // namespace

TEST(TextureImage, DecodesPngAndJpegToRgbaRowsFromTheTop)
{
    // A top band that differs from the rest tells the rows' order (a band
    // of whole JPEG blocks, 16 rows).
    std::vector<unsigned char> rgb = Halves(32, 32);
    // A row has 32 pixels, so 32 * 16 covers rows 0 to 15. Only green changes, from 20 to 250, and
    // the red and blue halves remain.
    for (int i = 0; i < 32 * 16; ++i)
        rgb[static_cast<std::size_t>(i) * 3 + 1] = 250;
    std::vector<unsigned char> grey(16 * 8, 77);
    struct Case {
        const char* what;
        std::string bytes;
        int w, h;
        // Largest difference allowed per channel: 0 for PNG, which is lossless, and 24 for JPEG,
        // which is not.
        int tolerance;
    } cases[] = {
        {"png", EncodePng(32, 32, rgb, PNG_FORMAT_RGB), 32, 32, 0},
        {"grey png", EncodePng(16, 8, grey, PNG_FORMAT_GRAY), 16, 8, 0},
        {"jpeg", EncodeJpeg(32, 32, rgb), 32, 32, 24},
    };
    for (const Case& c : cases) {
        // The header alone gives the size.
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(TextureImageSize(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                     c.bytes.size(), w, h, error))
            << c.what << ": " << error;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        TextureImage image;
        ASSERT_TRUE(Decode(c.bytes, image, error)) << c.what << ": " << error;
        ASSERT_EQ(image.width, c.w) << c.what;
        ASSERT_EQ(image.height, c.h) << c.what;
        ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(c.w * c.h * 4)) << c.what;
        const unsigned char* lower = At(image, 2, c.h - 2);
        EXPECT_EQ(lower[3], 255) << c.what << ": opaque";
        // Width 32 marks the colour images. The grey one must come out with its single value 77
        // copied to red and blue.
        if (c.w != 32) {
            EXPECT_EQ(lower[0], 77) << c.what;
            EXPECT_EQ(lower[2], 77) << c.what;
            continue;
        }
        // For the 32 x 32 images this is column 29 of row 30, in the blue half and below the band;
        // the top sample is in row 1, inside it.
        const unsigned char* right = At(image, c.w - 3, c.h - 2);
        const unsigned char* top = At(image, 2, 1);
        EXPECT_NEAR(lower[0], 230, c.tolerance) << c.what;
        EXPECT_NEAR(lower[1], 20, c.tolerance) << c.what;
        EXPECT_NEAR(right[2], 230, c.tolerance) << c.what;
        EXPECT_NEAR(top[1], 250, c.tolerance) << c.what << ": the top rows come first";
    }
}

// Damaged input must fail with a message that begins with the format's name, while input without a
// known signature is refused before either decoder is named. The JPEG cut at 40 bytes ends inside
// its first quantization table, ahead of the frame header that holds the size.
TEST(TextureImage, RefusesWhatIsNotAnImageItReads)
{
    // The first 20 bytes of a PNG are the signature (8), the chunk length and type (4 + 4) and the
    // width (4), so that cut loses the height.
    const std::string png = EncodePng(32, 16, Halves(32, 16), PNG_FORMAT_RGB);
    const std::string jpeg = EncodeJpeg(32, 16, Halves(32, 16));
    struct Case {
        const char* what;
        std::string bytes;
        std::string says;
        bool headerSound; // the size can be read all the same
    } cases[] = {
        {"text", "hello, not an image", "not a PNG or JPEG image", false},
        {"empty", "", "not a PNG or JPEG image", false},
        {"png cut in its header", png.substr(0, 20), "PNG: ", false},
        {"png cut in its pixels", png.substr(0, png.size() / 2), "PNG: ", true},
        {"jpeg cut in its header", jpeg.substr(0, 40), "JPEG: ", false},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(HasTextureSignature(data, c.bytes.size()), c.says != "not a PNG or JPEG image")
            << c.what;
        TextureImage image;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, image, error)) << c.what;
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.what << ": " << error;
        int w = 0, h = 0;
        std::string sizeError;
        // Reading the size needs the header alone, so the PNG cut in its pixels passes here
        // although Decode refuses it.
        EXPECT_EQ(TextureImageSize(data, c.bytes.size(), w, h, sizeError), c.headerSound) << c.what;
        if (!c.headerSound) {
            EXPECT_EQ(sizeError.rfind(c.says, 0), 0u) << c.what << ": " << sizeError;
        }
    }
}

TEST(TextureImage, MipmapLevelsHalveDownToOnePixelInLinearLight)
{
    // 4 x 2: black and white columns, one pixel half transparent.
    TextureImage image;
    image.width = 4;
    image.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const unsigned char v = x % 2 == 0 ? 0 : 255;
            image.rgba.insert(image.rgba.end(), {v, v, v, 255});
        }
    // The alpha of pixel (0, 0), which is black; its colour stays as it was.
    image.rgba[3] = 127;
    const std::vector<TextureImage> levels = MipmapLevels(image);
    // The full-size image is not among the levels: 4 x 2 gives 2 x 1, then 1 x 1, with the height
    // staying at 1 once it gets there.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].width, 2);
    EXPECT_EQ(levels[0].height, 1);
    EXPECT_EQ(levels[1].width, 1);
    EXPECT_EQ(levels[1].height, 1);
    // Half black, half white is linear 0.5: sRGB 188, not 128.
    EXPECT_EQ(At(levels[0], 1, 0)[0], 188);
    // Still 188, so the half transparent black pixel counted in full: weighting colour by alpha
    // would have made the left half brighter.
    EXPECT_EQ(At(levels[1], 0, 0)[0], 188);
    EXPECT_EQ(At(levels[0], 1, 0)[3], 255);
    EXPECT_EQ(At(levels[0], 0, 0)[3], 223) << "alpha is averaged as it is: (127 + 3 * 255) / 4";
    // An odd side: 3 x 1 gives 1 x 1 from the first two pixels.
    TextureImage odd;
    odd.width = 3;
    odd.height = 1;
    odd.rgba = {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    const std::vector<TextureImage> oddLevels = MipmapLevels(odd);
    ASSERT_EQ(oddLevels.size(), 1u);
    // The black third pixel is left out; had it been averaged in, the result would be below 255.
    EXPECT_EQ(At(oddLevels[0], 0, 0)[0], 255);
    // An image of one pixel has nothing left to halve, so it gives no levels.
    EXPECT_TRUE(MipmapLevels(oddLevels[0]).empty());
}
