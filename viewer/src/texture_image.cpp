/*
 * Recognises PNG and JPEG data by its first bytes, reads its size or its pixels, and builds
 * smaller levels from the decoded image. The size and decode entry points pick a decoder by
 * signature, and both decoders check the declared sides before any pixel memory is reserved.
 * Failures come back as false with a message, including those libjpeg raises by a jump.
 * TextureImageBytes follows the same halving as MipmapLevels, so its total matches what the levels
 * will hold. No mutable state is shared between calls.
 */
#include "texture_image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// Takes the sides as the decoders report them, unsigned, so that the test comes before they are
// narrowed to int. A zero side is refused too.
bool SideTooLarge(unsigned long width, unsigned long height, std::string& error)
{
    if (width == 0 || height == 0 || width > static_cast<unsigned long>(kLargestTextureSide) ||
        height > static_cast<unsigned long>(kLargestTextureSide)) {
        error = "an image of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels; a side may be 1 to " + std::to_string(kLargestTextureSide);
        return true;
    }
    return false;
}

bool DecodePng(const unsigned char* data, std::size_t size, TextureImage& image, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        error = std::string("PNG: ") + png.message;
        return false;
    }
    if (SideTooLarge(png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, top row first. On success libpng has released
    // its own state, so no free follows.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = std::string("PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// libjpeg reports errors through a callback that must not return: it jumps
// back to DecodeJpeg's setjmp with the message kept.
struct JpegError {
    // Must stay the first member: libjpeg knows only this part, and JpegFail casts its address
    // back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info)
{
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    // The text is formatted before the jump, while the decoder's state that it describes is still
    // intact.
    e->manager.format_message(info, e->message);
    std::longjmp(e->back, 1);
}

// Drops warnings and trace messages, which libjpeg would otherwise print to stderr; damage it can
// work around therefore does not fail the decode.
void JpegQuiet(j_common_ptr, int) {}

// The JPEG's size, and with `image` its pixels. No object with a
// destructor is made between setjmp and the end, so that a jump back from
// the decoder skips none; the pixels go into the caller's image.
bool ReadJpeg(const unsigned char* data, std::size_t size, TextureImage* image, int& width,
              int& height, std::string& error)
{
    jpeg_decompress_struct info;
    JpegError jerr;
    info.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = JpegFail;
    jerr.manager.emit_message = JpegQuiet;
    jerr.message[0] = '\0';
    // Returns 0 when first called and 1 when JpegFail jumps back, so this branch is the one exit
    // for every libjpeg error below.
    if (setjmp(jerr.back)) {
        jpeg_destroy_decompress(&info);
        error = std::string("JPEG: ") + jerr.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (SideTooLarge(info.image_width, info.image_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = static_cast<int>(info.image_width);
    height = static_cast<int>(info.image_height);
    // Without an image only the size was asked for, and the header has already given it.
    if (image == nullptr) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    // Set after the header is read, which fills in defaults, and before decompression starts,
    // which fixes the output format. The RGBA layout comes with an opaque alpha.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    // The buffer is sized from the output sides, which are settled only now, so they are checked
    // as well.
    if (SideTooLarge(info.output_width, info.output_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(info.output_width) * 4;
    image->width = static_cast<int>(info.output_width);
    image->height = static_cast<int>(info.output_height);
    image->rgba.assign(row * info.output_height, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = image->rgba.data() + row * info.output_scanline;
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool IsPng(const unsigned char* data, std::size_t size)
{
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first, so shorter data is never read past its end.
    return size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0;
}

bool IsJpeg(const unsigned char* data, std::size_t size)
{
    return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

bool PngSize(const unsigned char* data, std::size_t size, int& width, int& height,
             std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        error = std::string("PNG: ") + png.message;
        return false;
    }
    // Frees libpng's internal state only; the width and height in the struct remain readable.
    png_image_free(&png);
    if (SideTooLarge(png.width, png.height, error))
        return false;
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    return true;
}

} // namespace

bool HasTextureSignature(const unsigned char* data, std::size_t size)
{
    return IsPng(data, size) || IsJpeg(data, size);
}

bool TextureImageSize(const unsigned char* data, std::size_t size, int& width, int& height,
                      std::string& error)
{
    if (IsPng(data, size))
        return PngSize(data, size, width, height, error);
    if (IsJpeg(data, size))
        return ReadJpeg(data, size, nullptr, width, height, error);
    error = "not a PNG or JPEG image";
    return false;
}

std::uint64_t TextureImageBytes(int width, int height, bool mipmaps)
{
    // Counted in 64 bits. A 4 x 2 image with mipmaps takes 32 + 8 + 4 = 44 bytes, for 4 x 2, 2 x 1
    // and 1 x 1.
    std::uint64_t bytes = 0;
    std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    while (true) {
        bytes += w * h * 4;
        if (!mipmaps || (w == 1 && h == 1))
            return bytes;
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
    }
}

// On failure `image` may already have its size and some of its pixels, so a caller must not use
// it.
bool DecodeTextureImage(const unsigned char* data, std::size_t size, TextureImage& image,
                        std::string& error)
{
    if (IsPng(data, size))
        return DecodePng(data, size, image, error);
    int width = 0, height = 0;
    if (IsJpeg(data, size))
        return ReadJpeg(data, size, &image, width, height, error);
    error = "not a PNG or JPEG image";
    return false;
}

namespace {

float SrgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Clamped before scaling so that rounding error cannot leave the byte range. Linear 0.5, the mean
// of black and white, gives 188, not 128.
unsigned char LinearToSrgbByte(float c)
{
    const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return static_cast<unsigned char>(std::lround(std::clamp(s, 0.0f, 1.0f) * 255.0f));
}

// `linear` maps a colour byte to its linear value. A 5 x 3 image gives 2 x 1, built from its first
// four columns and two rows.
TextureImage HalfSize(const TextureImage& above, const std::array<float, 256>& linear)
{
    TextureImage level;
    level.width = std::max(above.width / 2, 1);
    level.height = std::max(above.height / 2, 1);
    level.rgba.resize(static_cast<std::size_t>(level.width) * level.height * 4);
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            int n = 0;
            // The upper bounds matter where a side is 1: the block then has one row or column, and
            // `n` counts the pixels really added, never zero.
            for (int sy = 2 * y; sy < std::min(2 * y + 2, above.height); ++sy)
                for (int sx = 2 * x; sx < std::min(2 * x + 2, above.width); ++sx) {
                    const unsigned char* p =
                        &above.rgba[(static_cast<std::size_t>(sy) * above.width + sx) * 4];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += linear[p[c]];
                    // Alpha is linear already, so its bytes are averaged as they are: 255 and 0
                    // give 128.
                    sum[3] += p[3];
                    ++n;
                }
            unsigned char* out = &level.rgba[(static_cast<std::size_t>(y) * level.width + x) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = LinearToSrgbByte(sum[c] / static_cast<float>(n));
            out[3] = static_cast<unsigned char>(std::lround(sum[3] / static_cast<float>(n)));
        }
    return level;
}

} // namespace

std::vector<TextureImage> MipmapLevels(const TextureImage& image)
{
    std::array<float, 256> linear{};
    // Computed once for the 256 possible bytes, which saves a power function for each colour
    // sample.
    for (std::size_t i = 0; i < linear.size(); ++i)
        linear[i] = SrgbToLinear(static_cast<float>(i) / 255.0f);
    std::vector<TextureImage> levels;
    levels.reserve(32); // more than a side of 2^31 needs
    const TextureImage* above = &image;
    while (above->width > 1 || above->height > 1) {
        levels.push_back(HalfSize(*above, linear));
        // Set again after each push, so it points at the level just stored, from which the next is
        // made.
        above = &levels.back();
    }
    return levels;
}
