// qxcam plot: a picture of the flight, drawn with cairo as SVG or PNG.
#include <algorithm>
#include <filesystem>

#include <cairo-svg.h>
#include <cairo.h>
#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include "camera.h"
#include "commands.h"
#include "file_io.h"
#include "flight_samples.h"
#include "number_text.h"
#include "output_format.h"
#include "plot_draw.h"
#include "tool_error.h"
#include "view_math.h"

namespace {

// Caps the marks drawn, not the knots read. The stride below is the knot count divided by this,
// rounded up: 80 knots give stride 1, 81 give 2 and so 41 marks, 200 give 3 and 67 marks.
constexpr std::size_t kMaxKnotsShown = 80;

PlotData CollectPlotData(const Flight& flight, float bank)
{
    PlotData data;
    const std::string name = std::filesystem::path(flight.shownName).filename().string();
    data.title = name;
    data.length = flight.length;
    data.bank = bank;

    // A closing copy would put a second mark on knot 0, so it is left out of the marks and of the
    // count: 13 stored knots with a closing copy show as 12.
    const std::size_t count = flight.knots.size();
    const bool closed = EndsWithClosingCopy(flight.knots);
    const std::size_t shown = closed ? count - 1 : count;
    data.closed = closed;
    // Past about 80 knots the picture shows every n-th one.
    const std::size_t every =
        std::max<std::size_t>(1, (shown + kMaxKnotsShown - 1) / kMaxKnotsShown);
    data.subtitle = fmt::format("{} knots{}{}  \u00b7  length {:.1f} units  \u00b7  bank {}", shown,
                                closed ? " in a closed loop" : "",
                                every > 1 ? fmt::format(" (every {}th shown)", every) : "",
                                flight.length, FloatText(bank));
    // The stored index i goes along with each mark, so a thinned picture still carries the knots'
    // own numbers; knotDistance is read with the same index.
    for (std::size_t i = 0; i < shown; i += every) {
        const KnotRecord& k = flight.knots[i];
        data.knots.push_back({static_cast<int>(i), k.position.x, k.position.y, k.position.z,
                              k.direction.x, k.direction.y, k.direction.z, flight.knotDistance[i]});
    }

    // The bank must be set before the sampling, because the roll of each curve point is worked out
    // from the sampled view.
    ApplyBank(bank);
    // About one sample per page pixel along the path, and a few per chord.
    const int samples = std::clamp(static_cast<int>(shown) * 24, 1200, 8000);
    // The sample count is held between its two limits: 10 knots would give 240 and get 1200, 100
    // get 2400, 400 would give 9600 and get 8000.
    for (const FlightSample& s : SampleAlongPath(flight, samples))
        data.curve.push_back({s.distance, s.position.x, s.position.y, s.position.z,
                              RollDegrees(BasisFromView(s.view))});
    return data;
}

void Render(const PlotData& data, bool svg, const PendingOutput& out)
{
    // The SVG surface writes to the temporary file itself; the PNG one is only pixels in memory
    // until cairo_surface_write_to_png below.
    cairo_surface_t* surface =
        svg ? cairo_svg_surface_create(out.TempPath().c_str(), kPlotWidth, kPlotHeight)
            : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kPlotWidth),
                                         static_cast<int>(kPlotHeight));
    cairo_t* cr = cairo_create(surface);
    DrawPlot(cr, data);
    // Read before the context is destroyed, since a drawing error stays recorded in it; a failed
    // drawing is then not written as PNG.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && !svg)
        status = cairo_surface_write_to_png(surface, out.TempPath().c_str());
    // Finishing writes out what the SVG surface still holds, so a write error shows only in the
    // status read after it.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // FailFile throws, so it comes after both cairo objects are released.
    if (status != CAIRO_STATUS_SUCCESS)
        FailFile(out.Shown(), std::string("cannot draw: ") + cairo_status_to_string(status));
}

} // namespace

void RunPlot(const PlotOptions& options)
{
    const std::string ext = LowerExtension(options.output);
    if (ext != ".svg" && ext != ".png")
        FailFile(options.output, "unknown picture format; name an .svg or a .png file");
    CheckBank(options.bank);

    CameraScope camera;
    const Flight flight = LoadFlight(options.file);
    // Written as a negation so that a NaN length is refused too.
    if (!(flight.length > 0.0f))
        FailFile(options.file, "the path has no length; there is nothing to draw");
    const PlotData data = CollectPlotData(flight, options.bank);

    PendingOutput out(options.output);
    Render(data, ext == ".svg", out);
    // Let go of cairo's and fontconfig's caches, so that the process ends
    // with nothing allocated (leak checkers then stay quiet).
    cairo_debug_reset_static_data();
    // Comes after cairo's reset, as cairo's font caches can hold fontconfig objects until then.
    FcFini();
    out.Commit();
}
