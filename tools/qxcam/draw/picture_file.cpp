/*
 * Renders a drawing callback in memory as SVG or PNG and passes the finished bytes on to be
 * written. RenderPicture does the cairo work and turns a bad status into an error, WritePicture
 * adds the writing of one file, and WritePictures repeats that for a set in both formats.
 * ReleaseDrawingCaches stands apart and belongs after the last of them.
 */
#include "draw/picture_file.h"

#include <filesystem>

#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include "file_io.h"
#include "formats/output_format.h"
#include "tool_error.h"

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool IsPictureFile(const std::string& file)
{
    const std::string ext = LowerExtension(file);
    return ext == ".svg" || ext == ".png";
}

std::string RenderPicture(const std::string& file, double width, double height,
                          const std::function<void(cairo_t*)>& draw)
{
    const bool svg = LowerExtension(file) == ".svg";
    std::string bytes;
    // A failed creation still returns a surface, in an error state that cairo_create hands to the
    // context, so the status checks below catch it.
    cairo_surface_t* surface =
        svg ? cairo_svg_surface_create_for_stream(AppendBytes, &bytes, width, height)
            : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                         static_cast<int>(height));
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && !svg)
        status = cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
    // Finishing sends the rest of the SVG to `bytes`, so it must come before the surface status is
    // read and the string returned.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        FailFile(file, std::string("cannot draw: ") + cairo_status_to_string(status));
    return bytes;
}

void WritePicture(const std::string& file, const std::vector<std::string>& inputs, double width,
                  double height, const std::function<void(cairo_t*)>& draw)
{
    PendingOutput out(file, inputs);
    out.WriteAll(RenderPicture(file, width, height, draw));
    out.Commit();
}

std::vector<std::string> WritePictures(const std::string& folder,
                                       const std::vector<std::string>& inputs,
                                       const std::vector<PictureJob>& pictures)
{
    MakeOutputFolder(folder);
    std::vector<std::string> written;
    // The drawing runs once per format, so it must be repeatable. If one throws, the files
    // committed before it stay.
    for (const PictureJob& picture : pictures)
        for (const char* ext : {".png", ".svg"}) {
            const std::string file =
                (std::filesystem::path(folder) / (picture.name + ext)).string();
            WritePicture(file, inputs, picture.width, picture.height, picture.draw);
            written.push_back(file);
        }
    return written;
}

void ReleaseDrawingCaches()
{
    // Cairo goes first because its font caches hold fontconfig objects; no cairo object may still
    // be alive here.
    cairo_debug_reset_static_data();
    FcFini();
}
