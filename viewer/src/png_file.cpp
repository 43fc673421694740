/*
 * Converts between RGB images and PNG data with libpng's simplified API; files are written through
 * WriteOutput but read directly by libpng.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "outputs.h"

bool EncodePng(const Image& image, std::string& bytes, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // One encode into a buffer of the largest size the image can take.
    bytes.resize(PNG_IMAGE_PNG_SIZE_MAX(png));
    // size goes in as the buffer's capacity and comes back as the bytes used, which is why the
    // string is cut down afterwards.
    png_alloc_size_t size = bytes.size();
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr)) {
        error = std::string("cannot encode a PNG: ") + png.message;
        return false;
    }
    bytes.resize(size);
    return true;
}

bool WritePng(const std::string& path, const Image& image, std::string& error)
{
    std::string bytes;
    // A failed encode stops here, before any output is opened.
    return EncodePng(image, bytes, error) && WriteOutput(path, {}, bytes, error);
}

bool ReadPng(const std::string& path, Image& image, std::string& error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    // Must come after the header read, which sets the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: RGB takes 3 bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
