// An RGB image in memory, rows from the top, and the few operations the
// viewer needs on it.
#ifndef QXCAM_VIEWER_IMAGE_H
#define QXCAM_VIEWER_IMAGE_H

#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // width * height * 3 bytes
};

Image MakeImage(int width, int height, unsigned char r, unsigned char g, unsigned char b);

// Pointer to the pixel at (x, y); the caller keeps x and y inside the image.
unsigned char* PixelAt(Image& image, int x, int y);
const unsigned char* PixelAt(const Image& image, int x, int y);

// Turns an image upside down (OpenGL reads rows from the bottom).
void FlipRows(Image& image);

// Resamples to width x height, each target pixel the area average of the
// source pixels it covers.
Image Resample(const Image& source, int width, int height);

// Copies `source` into `target` with its top-left corner at (x, y); the parts
// outside the target are cut off.
void Blit(Image& target, const Image& source, int x, int y);

void FillRect(Image& image, int x, int y, int width, int height, unsigned char r, unsigned char g,
              unsigned char b);

// Writes text with the 5x7 font, each font pixel a scale x scale square.
void DrawText(Image& image, int x, int y, int scale, const std::string& text, unsigned char r,
              unsigned char g, unsigned char b);

#endif
