// The images of a scene's textures, decoded from the bytes of their files:
// PNG through libpng, JPEG through libjpeg. Safe to call from several
// threads at once; the scene decodes its images off the main thread.
#ifndef QXCAM_VIEWER_TEXTURE_IMAGE_H
#define QXCAM_VIEWER_TEXTURE_IMAGE_H

#include <cstddef>
#include <string>
#include <vector>

struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // width * height * 4 bytes, rows from the top
};

// The longest side an image may have; a larger one is refused rather than
// decoded into gigabytes.
const int kLargestTextureSide = 16384;

// Decodes PNG or JPEG bytes, told apart by their signature (whatever the
// asset's mimeType says), into 8-bit RGBA: grey and palette images are
// expanded, images without alpha get 255, 16-bit PNG samples are brought to
// 8 bits by libpng. False with a one-line reason: "not a PNG or JPEG image",
// a side above kLargestTextureSide, or the decoder's own message for a
// damaged file. A JPEG cut short after its header decodes, the missing
// rows grey, as libjpeg fills them.
bool DecodeTextureImage(const unsigned char* data, std::size_t size, TextureImage& image,
                        std::string& error);

// The mipmap levels below `image` (sRGB colour, linear alpha), each half
// the size of the one above (rounded down, at least 1) down to 1 x 1: a
// pixel is the mean of the 2 x 2 above it (2 x 1 or 1 x 2 where a side is
// already 1; an odd side's last column or row is left out), averaged in
// linear light so that a level keeps the brightness of its source. Empty
// for a 1 x 1 image.
std::vector<TextureImage> MipmapLevels(const TextureImage& image);

#endif
