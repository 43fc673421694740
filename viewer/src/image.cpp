/*
 * Creates, flips, scales and draws on RGB images held as one tightly packed byte array. Pixel
 * positions come from PixelAt, which does no bounds check, so Blit, FillRect and Resample each
 * keep their coordinates inside the image before calling it. DrawText does its drawing through
 * FillRect and relies on the clipping there.
 */
#include "image.h"

#include <algorithm>
#include <cmath>

#include "font5x7.h"

Image MakeImage(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u);
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        image.rgb[i] = r;
        image.rgb[i + 1] = g;
        image.rgb[i + 2] = b;
    }
    return image;
}

// Three bytes per pixel, row after row: in an image 4 wide, pixel (1, 2) starts at byte (2 * 4 +
// 1) * 3 = 27. The casts come before the products so that large images do not overflow int.
unsigned char* PixelAt(Image& image, int x, int y)
{
    return image.rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                               static_cast<std::size_t>(x)) *
                                  3u;
}

const unsigned char* PixelAt(const Image& image, int x, int y)
{
    return image.rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                               static_cast<std::size_t>(x)) *
                                  3u;
}

// Swaps rows from both ends towards the middle, in place. The middle row of an odd height stays
// put, and an empty image is left alone.
void FlipRows(Image& image)
{
    const std::size_t row = static_cast<std::size_t>(image.width) * 3u;
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.rgb.begin() +
                             static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(top)),
                         image.rgb.begin() +
                             static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(top + 1)),
                         image.rgb.begin() +
                             static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(bottom)));
}

// Weights each source pixel by the area of it that the target pixel covers. Going from 3 wide to
// 2, sx is 1.5: target 0 spans 0 to 1.5 and takes pixel 0 with weight 1 and pixel 1 with weight
// 0.5.
Image Resample(const Image& source, int width, int height)
{
    Image out = MakeImage(width, height, 0, 0, 0);
    const double sx = static_cast<double>(source.width) / width;
    const double sy = static_cast<double>(source.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[3] = {0, 0, 0};
            double total = 0;
            for (int j = static_cast<int>(std::floor(y0)); j < static_cast<int>(std::ceil(y1));
                 ++j) {
                const double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
                for (int i = static_cast<int>(std::floor(x0)); i < static_cast<int>(std::ceil(x1));
                     ++i) {
                    const double w = wy * (std::min<double>(i + 1, x1) - std::max<double>(i, x0));
                    // Rounding can push x1 or y1 slightly past the source edge, and ceil would
                    // then give an index one too far, hence the clamp.
                    const unsigned char* p = PixelAt(source, std::min(i, source.width - 1),
                                                     std::min(j, source.height - 1));
                    for (int k = 0; k < 3; ++k)
                        sum[k] += w * p[k];
                    total += w;
                }
            }
            unsigned char* q = PixelAt(out, x, y);
            // An empty source leaves total at 0; the test avoids dividing by it and gives black.
            for (int k = 0; k < 3; ++k)
                q[k] = static_cast<unsigned char>(std::lround(total > 0 ? sum[k] / total : 0));
        }
    }
    return out;
}

void Blit(Image& target, const Image& source, int x, int y)
{
    for (int j = 0; j < source.height; ++j) {
        const int ty = y + j;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int i = 0; i < source.width; ++i) {
            const int tx = x + i;
            if (tx < 0 || tx >= target.width)
                continue;
            const unsigned char* s = PixelAt(source, i, j);
            unsigned char* t = PixelAt(target, tx, ty);
            t[0] = s[0];
            t[1] = s[1];
            t[2] = s[2];
        }
    }
}

void FillRect(Image& image, int x, int y, int width, int height, unsigned char r, unsigned char g,
              unsigned char b)
{
    // Clips once up front. A rectangle wholly outside ends with x1 <= x0 or y1 <= y0, so the loops
    // do nothing.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, image.width), y1 = std::min(y + height, image.height);
    for (int j = y0; j < y1; ++j) {
        for (int i = x0; i < x1; ++i) {
            unsigned char* p = PixelAt(image, i, j);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

// Draws a single line: each character, whatever it is, moves the pen one advance to the right. Bit
// 0x10 of a glyph row is its leftmost column, so a row of 0x11 lights columns 0 and 4.
void DrawText(Image& image, int x, int y, int scale, const std::string& text, unsigned char r,
              unsigned char g, unsigned char b)
{
    for (std::size_t n = 0; n < text.size(); ++n) {
        unsigned char rows[7];
        GlyphRows(text[n], rows);
        const int left = x + static_cast<int>(n) * kGlyphAdvance * scale;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if (rows[row] & (0x10 >> col))
                    FillRect(image, left + col * scale, y + row * scale, scale, scale, r, g, b);
    }
}
