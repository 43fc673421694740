// A cairo picture as the bytes of an SVG or PNG file, drawn in memory, so
// that the file is written by the output rule like every other output.
#ifndef QXCAM_TOOL_PICTURE_FILE_H
#define QXCAM_TOOL_PICTURE_FILE_H

#include <functional>
#include <string>
#include <vector>

#include <cairo.h>

// Whether the file names a picture qxcam writes (.svg or .png, any case).
bool IsPictureFile(const std::string& file);

// The bytes of the picture of the given size in points (PNG pixels), SVG
// or PNG as `file`'s extension says, drawn by `draw`. Throws ToolError
// naming the file when cairo fails.
std::string RenderPicture(const std::string& file, double width, double height,
                          const std::function<void(cairo_t*)>& draw);

// Renders the picture and writes it to `file` by the output rule (never one
// of `inputs`). Throws ToolError.
void WritePicture(const std::string& file, const std::vector<std::string>& inputs, double width,
                  double height, const std::function<void(cairo_t*)>& draw);

// A picture of a set: its file name without extension, size and drawing.
struct PictureJob {
    std::string name;
    double width, height;
    std::function<void(cairo_t*)> draw;
};

// Writes each picture into `folder` (made when missing) as NAME.png and
// NAME.svg, never over one of `inputs`. Returns the files written.
std::vector<std::string> WritePictures(const std::string& folder,
                                       const std::vector<std::string>& inputs,
                                       const std::vector<PictureJob>& pictures);

// Lets go of cairo's and fontconfig's caches, so that a process that drew
// ends with nothing allocated (leak checkers then stay quiet). Call once,
// after the last picture.
void ReleaseDrawingCaches();

#endif
