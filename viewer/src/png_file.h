// PNG files through libpng: 8-bit RGB.
#ifndef QXCAM_VIEWER_PNG_FILE_H
#define QXCAM_VIEWER_PNG_FILE_H

#include <string>

#include "image.h"

// The PNG file's bytes of an image. False with libpng's message.
bool EncodePng(const Image& image, std::string& bytes, std::string& error);

// Writes the image as a PNG by the output rule (run_outputs.h).
bool WritePng(const std::string& path, const Image& image, std::string& error);

// Reads any 8-bit PNG as RGB (palette and grey images are expanded, alpha
// dropped).
bool ReadPng(const std::string& path, Image& image, std::string& error);

#endif
