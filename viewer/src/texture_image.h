// The images of a scene's textures, decoded from the bytes of their files:
// PNG through libpng, JPEG through libjpeg. Safe to call from several
// threads at once; the scene decodes its images off the main thread.
#ifndef QXCAM_VIEWER_TEXTURE_IMAGE_H
#define QXCAM_VIEWER_TEXTURE_IMAGE_H

#include <cstddef>
#include <cstdint>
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

// Whether `data` starts as a PNG or JPEG file does; `size` bytes of it
// (the first few are enough: kTextureSignatureBytes).
const std::size_t kTextureSignatureBytes = 8;
bool HasTextureSignature(const unsigned char* data, std::size_t size);

// The width and height a PNG or JPEG declares in its header, read without
// decoding a pixel. False with DecodeTextureImage's reasons for what is not
// such an image, has a side above kLargestTextureSide or a damaged header.
bool TextureImageSize(const unsigned char* data, std::size_t size, int& width, int& height,
                      std::string& error);

// The bytes an image of width x height takes as 8-bit RGBA, with the levels
// MipmapLevels makes below it when `mipmaps`.
std::uint64_t TextureImageBytes(int width, int height, bool mipmaps);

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
