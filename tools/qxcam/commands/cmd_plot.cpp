// qxcam plot: a picture of the flight, drawn with cairo as SVG or PNG.
#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "commands/command.h"
#include "draw/picture_file.h"
#include "draw/plot_draw.h"
#include "draw/plot_frame.h"
#include "file_io.h"
#include "flight/camera.h"
#include "flight/flight_samples.h"
#include "flight/view_math.h"
#include "formats/number_text.h"
#include "message_text.h"
#include "tool_error.h"

namespace {

struct PlotOptions {
    std::string file;
    std::string output;
    float bank = 5.0f;
};

// The most knots CollectPlotData passes on to be drawn.
constexpr std::size_t kMaxKnotsShown = 80;

// Also applies the bank factor as a side effect, so RunPlot calls it while its CameraScope is
// alive.
PlotData CollectPlotData(const Flight& flight, float bank)
{
    PlotData data;
    // cairo draws UTF-8 only.
    data.title = ShowableText(std::filesystem::path(flight.shownName).filename().string());
    data.length = flight.length;
    data.bank = bank;

    // The closing copy lies on the first knot, so it is left out of the count in the subtitle and
    // of the markers.
    const std::size_t count = flight.knots.size();
    const bool closed = EndsWithClosingCopy(flight.knots);
    const std::size_t shown = closed ? count - 1 : count;
    data.closed = closed;
    // Past about 80 knots the picture shows every n-th one.
    const std::size_t every =
        std::max<std::size_t>(1, (shown + kMaxKnotsShown - 1) / kMaxKnotsShown);
    data.subtitle = fmt::format("{}{}{}  \u00b7  length {} units  \u00b7  bank {}",
                                Counted(shown, "knot"), closed ? " in a closed loop" : "",
                                every > 1 ? fmt::format(" (1 in {} shown)", every) : "",
                                LengthText(flight.length), FloatText(bank));
    // The stride is a division rounded up: 80 knots give 1, 81 give 2 (41 drawn), 200 give 3 (67
    // drawn). Each entry keeps its index in the flight, not its place among those drawn.
    for (std::size_t i = 0; i < shown; i += every) {
        const KnotRecord& k = flight.knots[i];
        data.knots.push_back({static_cast<int>(i), k.position.x, k.position.y, k.position.z,
                              k.direction.x, k.direction.y, k.direction.z, flight.knotDistance[i]});
    }

    // Comes before the sampling, because the roll of each curve point is worked out from the
    // sampled view.
    ApplyBank(bank);
    // About one sample per page pixel along the path, and a few per chord.
    const int samples = std::clamp(static_cast<int>(shown) * 24, 1200, 8000);
    // At 24 samples a knot, 10 knots are raised to the floor of 1200, 100 ask for 2400, and 400
    // are held at 8000.
    for (const FlightSample& s : SampleAlongPath(flight, samples))
        data.curve.push_back({s.distance, s.position.x, s.position.y, s.position.z,
                              RollDegrees(BasisFromView(s.view))});
    return data;
}

void RunPlot(const PlotOptions& options)
{
    // The name is checked before the output is opened or the flight loaded.
    if (!IsPictureFile(options.output))
        FailFile(options.output, "unknown picture format; name an .svg or a .png file");
    CheckBank(options.bank);

    // Commit is the last step, so an exception while loading, collecting or rendering leaves this
    // function before anything is committed.
    PendingOutput out(options.output, {options.file});
    CameraScope camera;
    const Flight flight = LoadFlight(options.file);
    // Written as a negated comparison so that a NaN length is refused along with zero; "length <=
    // 0" would let NaN through.
    if (!(flight.length > 0.0f))
        FailFile(options.file, "the path has no length; there is nothing to draw");
    const PlotData data = CollectPlotData(flight, options.bank);

    // The whole picture is rendered into memory first, and only then written out.
    const std::string bytes = RenderPicture(options.output, kPlotWidth, kPlotHeight,
                                            [&](cairo_t* cr) { DrawPlot(cr, data); });
    ReleaseDrawingCaches();
    out.WriteAll(bytes);
    out.Commit();
}

Command AddPlot(CLI::App& app)
{
    auto options = std::make_shared<PlotOptions>();
    CLI::App* command = app.add_subcommand(
        "plot", "Draw the flight: top view, side view, knots, bank roll (SVG or PNG)");
    command->add_option("FILE", options->file, "path file")->required();
    command->add_option("-o,--output", options->output, "picture to write, .svg or .png")
        ->required();
    AddBankOption(command, &options->bank);
    return {command,
            [options] {
                RunPlot(*options);
                return 0;
            },
            [options] { return options->file; }};
}

// 50 places plot after info (10) and before report (70) in the help.
const CommandRegistration registration{50, AddPlot};

} // namespace
